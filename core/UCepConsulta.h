#pragma once
// The public postal-code service, shared by the sale's delivery and the
// customer record: its address, the CEP mask and the reading of its reply.
#include <QByteArray>
#include <QString>

// The postal-code service's base address: [CEP] Endereco of the program's ini,
// or the public service when it is blank.
QString CepServicoBase();
// "12345678" -> "12345-678" when the text has exactly 8 digits; otherwise as typed.
QString CepFormatar(const QString& texto);

// What the service answered for a postal code.
struct CepEndereco {
    QString logradouro, bairro, localidade, uf, ibge;
};
// Reads the service's XML reply; false for a malformed reply or an unknown code.
// The IBGE code comes back as digits only, "0" otherwise.
bool CepRespostaLer(const QByteArray& xml, CepEndereco& e);

// One lookup, waited for without freezing the screen (the event loop runs);
// false for no answer within 15 s, an error or a reply that is not an address.
bool CepConsultarServico(const QString& cep, CepEndereco& e);
