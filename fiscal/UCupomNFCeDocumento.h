#pragma once
// The coupon's NFC-e as the counter issues it: the document's fields from the
// note's item and payment rows and the company's data, and its XML. No widget
// and no database here: the issue (UCupomNFCe) reads the rows and sends.
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The issuing company's data the coupon keeps (the dialog and the coupon
// printing read them too).
struct CupomEmpresaDados {
    QString EMPFANTASIA, EMPCNPJ, EMPIE, EMPUF, EMPNOME, EMPFONE1, EMPCEP, EMPENDERECO, NUMERO, EMPBAIRRO;
    int CODCID = 0, CODEST = 0;
    QString EMPCIDADE;
    int REGIMET = 0;   // 1 Simples Nacional, 2 over the revenue limit, 3 normal regime
};

// Two decimals, ties to even, as every value of the coupon is rounded.
Money CupomArredondar(Money v);
// a × b rounded once to two decimals, ties to even (no rounding to four first).
Money CupomMultiplicar(Money a, Money b);

struct CupomIcms {
    int orig = 0;
    bool regimeNormal = false;
    QString cst;     // normal regime; empty: not one the coupon accepts
    QString csosn;   // Simples Nacional; empty: not one the coupon accepts
    int modBC = 0;   // the layout's code
    Money vBC, pICMS, vICMS, pRedBC;
    QString cBenefRBC;
    Money pCredSN, vCredICMSSN;
    bool st = false;
    int modBCST = 0;
    Money pMVAST, vBCST, pICMSST, vICMSST, pRedBCST;
    Money vICMSDeson;   // relieved ICMS, with its reason
    int motDesICMS = 0;
};

struct CupomItem {
    int nItem = 0;
    QString cProd, xProd, NCM, CFOP, uCom, CEST;
    Money qCom, vUnCom, vProd, vFrete, vDesc;
    CupomIcms icms;
    Money vBCIBSCBS, vIBSUF, vIBSMun, vIBS, vCBS;
};

// The ICMS group of an item row (columns of NOTA_FISCAL_PROD) under the regime.
CupomIcms CupomIcmsMontar(const ResultSet& itens, int linha, int regime);
// One item row, numbered nItem.
CupomItem CupomItemMontar(const ResultSet& itens, int linha, int nItem, int regime);
// IBS state 0.10 %, municipal 0 %, CBS 0.90 % of the base.
void CupomIbsCbsCalcular(CupomItem& item);

struct CupomPagamento {
    QString tPag;        // "01", "18", ...
    QString xPag;        // only for "99"
    int tpIntegra = 0;   // 2 for cards (not integrated), 0: no card group
    Money vPag;
};
// The kind of payment of a form's TITINT (its first letter).
CupomPagamento CupomPagamentoTipo(const QString& titint);

struct CupomTotais {
    Money vBC, vICMS, vBCST, vST, vProd, vFrete, vDesc, vNF;
    Money vBCIBSCBS, vIBSUF, vIBSMun, vIBS, vCBS, vNFTot;
};
CupomTotais CupomTotaisCalcular(const std::vector<CupomItem>& itens, Money frete);

struct CupomDocumento {
    // Identification.
    int cUF = 0;
    qint64 cNF = 0;
    QString modelo = QStringLiteral("65");
    int serie = 0;
    qint64 nNF = 0;
    QDateTime emissao;
    int tpAmb = 2;
    int tpEmis = 1;
    int cMunFG = 0;
    CupomEmpresaDados emitente;
    QString destDocumento;   // digits; empty: no recipient
    QString destNome;
    QStringList autXML;      // CNPJs allowed to download
    std::vector<CupomItem> itens;
    std::vector<CupomPagamento> pagamentos;
    CupomTotais totais;
    QString qrCode, urlChave;   // infNFeSupl

    QString chave() const;   // the 44 digits
};

class QXmlStreamWriter;
// The issuer as the <emit> group writes it (digits only where the layout wants them).
struct EmitenteXml {
    QString CNPJ, xNome, xFant, xLgr, nro, xBairro, xMun, UF, CEP, fone, IE, IM;
    int cMun = 0, CNAE = 0, CRT = 0;   // 0: left out
};
void EmitenteEscrever(QXmlStreamWriter& w, const EmitenteXml& e);
// The <pag> group.
void PagamentosEscrever(QXmlStreamWriter& w, const std::vector<CupomPagamento>& pagamentos);
// The <ICMS> group of an item; throws NFeErro when its situation has no group.
void IcmsGrupoEscrever(QXmlStreamWriter& w, const CupomIcms& g, int nItem);
// The item's <IBSCBS> group (CST 000, class 000001, rates 0.10 / 0 / 0.90 %).
void IbsCbsGrupoEscrever(QXmlStreamWriter& w, Money vBC, Money vIBSUF, Money vIBSMun, Money vIBS, Money vCBS);
// The document's <IBSCBSTot>.
void IbsCbsTotalEscrever(QXmlStreamWriter& w, Money vBC, Money vIBSUF, Money vIBSMun, Money vIBS, Money vCBS);

// The unsigned <NFe> with its declaration. Throws NFeErro when an item has a
// tax situation the coupon does not accept or a field cannot be written.
QByteArray CupomNFCeXml(const CupomDocumento& d);

// The authorisation request carrying the signed document (batch 0, synchronous).
QByteArray CupomEnviNFe(const QByteArray& nfeAssinada);
QByteArray CupomConsSitNFe(int tpAmb, const QString& chave);

// The numeric code of the key the authority names in a 539 reason: the first
// valid 44-digit key in the text, its 8 digits; empty when none is there.
QString CupomCodigoDaDuplicidade(const QString& xMotivo);
// A random 8-digit code that differs from the number.
qint64 CupomCodigoNumericoNovo(qint64 nNF);
