#pragma once
// A sample NFC-e 4.00 of the tests, valid against the official schema once
// signed: the document a shop of CNPJ 12345678000195 in SP would issue.
#include <QByteArray>
#include <QDateTime>
#include <QString>

struct NFCeExemploDados {
    int itens = 3;
    qint64 numero = 1;
    int serie = 1;
    qint64 cNF = 12345678;
    int tpAmb = 2;
    QString cnpj = QStringLiteral("12345678000195");
    QDateTime emissao = QDateTime(QDate(2026, 12, 1), QTime(10, 30), Qt::OffsetFromUTC, -3 * 3600);
    QString qrCode;     // empty: no infNFeSupl (added by the test before signing)
    QString urlChave = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
};

QString NFCeExemploChave(const NFCeExemploDados& d);
// The unsigned <NFe>; with `qrCode` set, infNFeSupl follows infNFe.
QByteArray NFCeExemplo(const NFCeExemploDados& d);
// The message of an authorisation request carrying these signed documents.
QByteArray EnviNFeMontarTeste(const QList<QByteArray>& nfesAssinadas, qint64 idLote = 1);

// Other messages of the tests, as the authority's schemas want them.
QByteArray ConsStatServTeste(int tpAmb, int cUF = 35);
QByteArray ConsSitNFeTeste(int tpAmb, const QString& chave);
// An unsigned cancellation event (sign its infEvento).
QByteArray EventoCancelamentoTeste(int tpAmb, const QString& cnpj, const QString& chave, const QString& nProt,
                                   const QString& xJust = QStringLiteral("Cancelamento por erro de digitação do operador"));
// An unsigned voiding of a range of numbers (sign its infInut).
QByteArray InutilizacaoTeste(int tpAmb, const QString& cnpj, int modelo, int serie, qint64 ini, qint64 fin, int ano = 26);
