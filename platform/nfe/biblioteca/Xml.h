#pragma once
// The plugin's own routines. Inside the plugin failures are NFeErro; its
// interface turns them into text.
#include "platform/nfe/BibliotecaFiscal.h"

namespace nfe::biblioteca {

// libxml2 is set up once for the process, with no network access for documents.
void XmlIniciar();

void pfxLer(const QByteArray& pfx, const QString& senha, Certificado::Dados& d);
QByteArray xmlAssinar(const QByteArray& xml, const QString& elemento, const Certificado::Dados& c);
VerificacaoAssinatura xmlVerificarAssinatura(const QByteArray& xml);
// Throws when the schema is missing or invalid; the document's errors go to erros.
bool xmlValidar(const QByteArray& xml, const QString& esquema, QStringList& erros);
QByteArray xmlPrimeiroFilho(const QByteArray& xml, const QString& pai);
QString soapFalhaTexto(const QByteArray& envelope);

} // namespace nfe::biblioteca
