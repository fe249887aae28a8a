#pragma once
// The coupon's NFC-e as the counter issues it: the document's fields from the
// note's item and payment rows and the company's data, and its XML. No widget
// and no database here: the issue (UCupomNFCe) reads the rows and sends.
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QByteArray>
#include <QDate>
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
    QString situacao;   // STICMS as stored, for the operator's messages
    int orig = 0;
    bool regimeNormal = false;
    QString cst;     // normal regime; empty: not in the table
    QString csosn;   // Simples Nacional; empty: not in the table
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

// What the layout's group of the item's CST or CSOSN carries, each value as
// its tag writes it: the writer writes this and the totals add it, so a note's
// totals are always the sum of its items.
CupomIcms IcmsDoGrupo(const CupomIcms& g);
// A value as a two-place tag of the layout writes it (ties away from zero).
Money ValorDaTag(Money v);

// The fixed import declaration of an import CFOP, from the program's ini
// ([Importacao]); empty number: no declaration.
struct NFeImportacao {
    QString nDI, xLocDesemb, UFDesemb, cExportador;
    QDate dDI;
};

// One item of a note, as both the coupon's issue and the rebuild of a stored
// note fill it and as one writer writes it.
struct NFeItem {
    int nItem = 0;
    QString cProd, xProd, NCM, EXTIPI, CFOP, uCom, uTrib, CEST, infAdProd, xPed, nItemPed;
    Money qCom, vUnCom, vProd, vFrete, vSeg, vDesc, vOutro;   // vProd as its tag carries it
    Money pDevol, vIPIDevol;
    bool importacao = false;   // carries the import declaration
    qint64 cProdANP = 0;
    QString descANP, UFCons;
    QString nDraw;
    std::optional<Money> vTotTrib;   // unset: no tag
    CupomIcms icms;
    bool ipi = false;                // the IPI group (NF-e only)
    QString ipiCST, cEnq, clEnq;
    Money ipiVBC, pIPI, vIPI;
    QString pisCST = QStringLiteral("99"), cofinsCST = QStringLiteral("99");
    Money pisVBC, pPIS, vPIS, cofinsVBC, pCOFINS, vCOFINS;
    Money vBCIBSCBS, vIBSUF, vIBSMun, vIBS, vCBS;
};

// The ICMS group of an item row (columns of NOTA_FISCAL_PROD) under the regime.
CupomIcms CupomIcmsMontar(const ResultSet& itens, int linha, int regime);
// One item row, numbered nItem.
NFeItem CupomItemMontar(const ResultSet& itens, int linha, int nItem, int regime);
// IBS state 0.10 %, municipal 0 %, CBS 0.90 % of the item's value as written.
void CupomIbsCbsCalcular(NFeItem& item);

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
CupomTotais CupomTotaisCalcular(const std::vector<NFeItem>& itens, Money frete);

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
    std::vector<NFeItem> itens;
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
// The <ICMS> group of an item; `item` names the item and its note in the
// message of the NFeErro thrown when its situation has no group.
void IcmsGrupoEscrever(QXmlStreamWriter& w, const CupomIcms& g, const QString& item);
// One <det>: the product, its taxes (IPI for an NF-e), returned IPI and the
// item's additional information. `documento` names the note in messages.
void ItemEscrever(QXmlStreamWriter& w, const NFeItem& i, bool nfce, const NFeImportacao& di, const QString& documento);
// The NFC-e's QR code and consultation address (infNFeSupl) for a key, from
// the state's address table and the component's CSC.
namespace nfe { class ComponenteDocumentos; }
void NFCeQrCodeMontar(const nfe::ComponenteDocumentos& comp, const QString& chave, int tpAmb, QString* qrCode, QString* urlChave);
// The item's <IBSCBS> group (CST 000, class 000001, rates 0.10 / 0 / 0.90 %).
void IbsCbsGrupoEscrever(QXmlStreamWriter& w, Money vBC, Money vIBSUF, Money vIBSMun, Money vIBS, Money vCBS);
// The document's <IBSCBSTot>.
void IbsCbsTotalEscrever(QXmlStreamWriter& w, Money vBC, Money vIBSUF, Money vIBSMun, Money vIBS, Money vCBS);

// The unsigned <NFe> with its declaration. Throws NFeErro when an item has a
// tax situation outside the tables or a field cannot be written.
QByteArray CupomNFCeXml(const CupomDocumento& d);

// The authorisation request carrying the signed document (batch 0, synchronous).
QByteArray CupomEnviNFe(const QByteArray& nfeAssinada);
QByteArray CupomConsSitNFe(int tpAmb, const QString& chave);

// The numeric code of the key the authority names in a 539 reason: the first
// valid 44-digit key in the text, its 8 digits; empty when none is there.
QString CupomCodigoDaDuplicidade(const QString& xMotivo);
// A random 8-digit code that differs from the number.
qint64 CupomCodigoNumericoNovo(qint64 nNF);
