#pragma once
// The extract of a SAT coupon (CF-e SAT) on a roll, read from its XML: issuer,
// items, totals and payments, the consumer, the SAT's number, the key with its
// barcode and the QR code of the consultation.
#include "platform/money/Money.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

namespace report { class Report; }

struct ExtratoSATDados {
    QString chave;   // 44 digits
    QString nCFe, nserieSAT, numeroCaixa;
    QDateTime emissao;
    int tpAmb = 1;
    QString emitNome, emitFantasia, emitCnpj, emitIE, emitEndereco;
    QString destDocumento, destNome;
    struct Item {
        QString nItem, cProd, xProd, uCom;
        Money qCom, vUnCom, vProd, vDesc;
    };
    std::vector<Item> itens;
    Money vProd, vDesc, vOutro, vDescSubtot, vAcresSubtot, vCFe, vTroco, vTributos;
    struct Pagamento {
        QString cMP;
        Money vMP;
    };
    std::vector<Pagamento> pagamentos;
    QString infCpl;
    QString assinaturaQRCODE;
};

// Throws NFeErro when the text is not a CF-e SAT.
ExtratoSATDados ExtratoSATLer(const QByteArray& xml);
// The consultation's QR code: key|date and time|total|consumer|signature.
QString ExtratoSATQrCode(const ExtratoSATDados& d);

struct ExtratoSATOpcoes {
    double largura = 80;   // the roll, mm
    double margemSuperior = 2, margemInferior = 2, margemEsquerda = 2, margemDireita = 2;
    QString sistema;
};
void ExtratoSATMontar(report::Report& r, const ExtratoSATDados& d, const ExtratoSATOpcoes& o);
