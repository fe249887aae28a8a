#pragma once
// The boleto family of the print module: the loaded bank account, the titles
// loaded for printing or e-mail, their statements and their layout.
#include "platform/boleto/Boleto.h"
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace report { class Report; }

// The beneficiary and its account, as CarregarContaACBR leaves them.
struct BoletoCedente {
    boleto::Conta conta;
    QString nome, documento, cep, bairro, cidade, endereco, uf, fone;
    QString layout;             // "240" or "400"
    QString codigoTransmissao;
};

struct BoletoEndereco {
    QString logradouro, numero, bairro, cidade, uf, cep;
};

// One title of the boleto list.
struct BoletoTitulo {
    qint64 empresa = 0, titulo = 0;
    QString parcela;
    QDate vencimento, dataDocumento;
    QString numeroDocumento, especie;
    bool aceite = false;
    QDateTime dataProcessamento;
    QString carteira, nossoNumero;
    Money valor, moraDia, multaPercentual;
    QString sacadoNome, sacadoDocumento;   // the document's digits only
    BoletoEndereco endereco;
    QString localPagamento;
    QString ocorrencia, instrucao1, instrucao2;
    QStringList mensagem, detalhamento;
    QString logo;                          // the shop's logo, when there is one
    boleto::Codigos codigos;
};

// The values a loader hands the title filling.
struct BoletoTituloDados {
    QString numeroDocumento, especie, aceite, notaParcela, notaTitulo, instrucao1, instrucao2, ocorrencia;
    Money multa, moraDia, valor;
    QString nossoNumero, carteira;
    QDate dataDocumento, vencimento;
    QString sacadoNome, sacadoDocumento;
    BoletoEndereco endereco;
    QString localPagamento;
    QStringList detalhamento;
};

// The instalments of a title whose account is checked (the first row decides).
QStringList BoletoContaSelecaoSql(qint64 titulo, qint64 empresa);
// The renewal's opening (lock and check) inside its batch: the title's
// instalments still need it as the read found (no account; for the print,
// also overdue or the boleto expired). Ends with VendaAbertaFim().
QString BoletoRenovacaoCondicao(qint64 titulo, qint64 empresa, bool email);
// One bank account of CONT_BANC with its bank and company.
QStringList ContaBancSql(const QString& empresa, qint64 banco, const QString& conta);
// The titles to load, ordered by payer and due date for the e-mail.
QStringList BoletoTitulosSql(qint64 titulo, qint64 empresa, bool email);
// The payer's billing address: type 4, else the lowest type.
QStringList BoletoEnderecoSql(qint64 cliente);
// What a title pays for: a cash receipt's sales, or the instalments it renegotiated.
QStringList BoletoDetalheSql(qint64 empresa, qint64 titulo);
// The three codes written back into the instalment.
QString BoletoAtualizarSql(qint64 empresa, qint64 titulo, const QString& parcela, const boleto::Codigos& k);
// The detail block's lines from its rows, with the TOTAL line when the sum is not 0.
QStringList BoletoDetalheLinhas(const SqlQuery& detalhe);

// The collection bank of a bank number: 8 and 353 collect as Santander (33).
int BoletoBancoCobranca(int banco);
// A title as TituloBoletoPreencher fills it (the codes are computed after).
BoletoTitulo BoletoTituloMontar(const BoletoTituloDados& d, const QString& logo, const QDateTime& agora);

// The folder of the banks' logos, `Logos/Colorido` in the program folder.
QString BancoLogoPasta();
// The logo of bank `banco` in `pasta`: the first of <bank>.png, .bmp and .jpg
// that reads as a picture, the bank in three digits (001, 237); null when the
// shop has none.
QImage BancoLogo(const QString& pasta, qint64 banco);

// The slips of `titulos`, one page each: the payer's receipt, the detail
// block and the compensation slip with the barcode. `logos` is the folder of the banks' logos.
void BoletoRelatorioMontar(report::Report& r, const BoletoCedente& cedente, const std::vector<BoletoTitulo>& titulos, const QString& logos);
