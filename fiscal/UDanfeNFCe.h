#pragma once
// The NFC-e DANFE on an 80 mm roll, read from the signed document: issuer,
// items, totals and payments, the consultation address and key, the consumer,
// the note's number and protocol, and its QR code.
#include "UDMS1.h"
#include "platform/money/Money.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <vector>

namespace report { class Report; }

struct DanfeNFCeDados {
    QString chave;   // 44 digits
    QString modelo;  // "55" or "65"
    QString natOp;
    QString nProt;   // the authorisation's protocol, when the document carries it
    QDateTime autorizacao;
    QString destEndereco, destIE;
    Money vBC, vICMS, vBCST, vST, vSeg, vOutro, vIPI;
    QString infCpl, infAdFisco;
    QString tpNF = QStringLiteral("1");
    int tpAmb = 2;
    QString nNF, serie;
    QDateTime emissao;
    QString emitNome, emitFantasia, emitCnpj, emitIE, emitEndereco;
    QString emitIEST;             // state registration as tax substitute, when the note has one
    QString emitCRT;              // the issuer's tax regime: 1 Simples Nacional
    QString emitCEP, emitFone;
    QDateTime saida;              // dhSaiEnt: exit or entry date and time, when the note has it
    struct Item {
        QString nItem, cProd, xProd, uCom, NCM, CFOP;
        Money qCom, vUnCom, vProd;
        QString cst;   // origin + CST, or origin + CSOSN
        Money vBC, pICMS, vICMS, vIPI, pIPI;
        QString infAdProd;   // the item's additional information
    };
    std::vector<Item> itens;
    Money vProd, vDesc, vFrete, vNF, vTroco;
    struct Pagamento {
        QString tPag, xPag;
        Money vPag;
    };
    std::vector<Pagamento> pagamentos;
    QString destCpf, destCnpj, destNome;
    // The recipient's address in its own fields (destEndereco joins them).
    QString destLgr, destNro, destCpl, destBairro, destMun, destUF, destCEP, destFone;
    // Invoice and instalments (cobr): fat and each dup.
    bool temCobranca = false;
    QString nFat;
    Money fatVOrig, fatVDesc, fatVLiq;
    bool temFatura = false;
    struct Duplicata {
        QString nDup;
        QDate dVenc;
        Money vDup;
    };
    std::vector<Duplicata> duplicatas;
    QString qrCode, urlChave;
    // Transport (transp): who pays the freight, the carrier, its vehicle and the volumes.
    QString modFrete;
    QString transpCnpj, transpCpf, transpNome, transpIE, transpEndereco, transpMunicipio, transpUF;
    QString veicPlaca, veicUF, veicRNTC;
    struct Volume {
        QString qVol, esp, marca, nVol;
        Money pesoL, pesoB;
    };
    std::vector<Volume> volumes;
    // Services under the municipal tax (ISSQNtot), with the issuer's municipal registration.
    bool temIssqn = false;
    QString emitIM;
    Money vServ, vBCISS, vISS;
};

// Throws NFeErro when the text is not an NFC-e.
DanfeNFCeDados DanfeNFCeLer(const QByteArray& xml);
// An NF-e or NFC-e (also inside nfeProc); throws NFeErro when it is neither.
DanfeNFCeDados DanfeDadosLer(const QByteArray& xml);

// The payment kind as the DANFE names it ("Dinheiro", "Cartão de Crédito"...).
QString DanfeFormaPagamento(const QString& tPag, const QString& xPag);
// A quantity or value with `casas` decimals, or with as many more (up to four)
// as the document carries: the paper never shows a figure rounded off.
QString DanfeNumero(Money v, int casas, bool agrupar = true);
// A CPF or CNPJ with its punctuation (other texts as they are).
QString DanfeDocumentoFormatar(const QString& d);
// The key in groups of four digits.
QString DanfeChaveFormatada(const QString& chave);

struct DanfeNFCeOpcoes {
    QString protocolo;
    QDateTime autorizacao;
    QString sistema;   // the maker's credit line
    bool cancelada = false;
    int casasQuantidade = 3, casasValor = 2;
    bool nomeFantasia = false;   // the trade name heads it, above the legal name
    double margemEsquerda = 3, margemDireita = 3, margemSuperior = 3, margemInferior = 3;
    QImage logo;                 // the company's logo, above the issuer; none when null
};
// The company's logo of the fiscal settings (LOGO_MARCA, a Windows path mapped
// below the program's root); a null image when unset or unreadable.
QImage DanfeLogoCarregar(const QString& caminho);
void DanfeNFCeMontar(report::Report& r, const DanfeNFCeDados& d, const DanfeNFCeOpcoes& o);

// The last authorised coupon (CupomNFCe) to the coupon printer of the fiscal
// module's DANFE settings with its copies (direto), or to the report output.
// A refused print job shows its message.
void CupomDanfeImprimir(bool direto);
void CupomDanfeImprimir(DanfeSaidaModo modo);
