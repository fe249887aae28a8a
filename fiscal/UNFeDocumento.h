#pragma once
// The NF-e (or NFC-e) of a note the database holds, as the fiscal module
// rebuilds it when neither its file nor a stored copy exists: the items with
// their tax groups (the program's own decision table, apart from the
// counter's NFC-e rules) and the document with its XML. No database here:
// the module reads the rows and hands them over.
#include "UCupomNFCeDocumento.h"

#include <QDate>

// What an item needs from its note.
struct NFeItemContexto {
    int regime = 1;        // REGIMET: 3 normal regime, anything else Simples Nacional
    int casasVUnit = 2;    // CASADVUNIT
    QString ufDestino;     // NFUF
};

// Gross value: unit × quantity rounded half to even to 2 places, or to
// CASADVUNIT places when that is more. The item carries it as its two-place
// tag writes it, and the note's total is the sum of what the items carry.
Money NFeValorBruto(Money unitario, Money quantidade, int casasVUnit);
// One row of NOTA_FISCAL_PROD (the item query's columns), numbered nItem.
NFeItem NFeItemMontar(const ResultSet& itens, int linha, int nItem, const NFeItemContexto& c);

struct NFeReferencia {
    int tipo = 0;   // 1 NF-e, 2 model 1/1A, 3 rural producer, 4 fiscal coupon
    QString refNFe, AAMM, CNPJ, IE, mod, serie, nNF, nECF, nCOO;
    int cUF = 0;
};

struct NFeDuplicata {
    QString nDup;
    QDate dVenc;
    Money vDup;
};

struct NFeNota {
    // Identification.
    int cUF = 0;
    qint64 cNF = 0;
    QString natOp;
    QString modelo = QStringLiteral("55");
    int serie = 0;
    qint64 nNF = 0;
    QDateTime dhEmi, dhSaiEnt;
    int tpNF = 1, idDest = 1, cMunFG = 0, tpImp = 1, tpEmis = 1, tpAmb = 2, finNFe = 1;
    std::vector<NFeReferencia> referencias;
    EmitenteXml emitente;
    // Recipient.
    QString destCNPJ, destCPF, destEstrangeiro, destNome, destIE, destISUF, destFone, destCEP, destLgr, destNro, destCpl, destBairro,
        destMun, destUF, destEmail, destCPais, destXPais;
    int destCMun = 0, indIEDest = 9;
    bool destEndereco = false;
    // Export.
    bool exporta = false;
    QString UFSaidaPais, xLocExporta, xLocEmbarq, xLocDespacho;
    QStringList autXML;
    NFeImportacao importacao;
    std::vector<NFeItem> itens;
    QString qrCode, urlChave;   // an NFC-e's infNFeSupl
    // Totals.
    Money vBC, vICMS, vICMSDeson, vBCST, vST, vProd, vFrete, vSeg, vDesc, vIPI, vIPIDevol, vPIS, vCOFINS, vOutro, vNF;
    Money vBCIBSCBS, vIBSUF, vIBSMun, vIBS, vCBS, vNFTot;
    // Transport.
    int modFrete = 9;
    QString transpDoc, transpNome, transpIE, transpEnder, transpMun, transpUF;
    bool retTransp = false;
    Money retVServ, retVBC, retPICMS, retVICMS;
    QString retCFOP;
    int retCMun = 0;
    QString veicPlaca, veicUF, reboquePlaca, reboqueUF;
    bool volume = false;
    qint64 qVol = 0;
    QString esp, marca;
    Money pesoL, pesoB;
    // Billing and payments.
    QString nFat;               // empty: no billing group
    bool faturaValores = false;
    Money vOrig, fatDesc, vLiq;
    std::vector<NFeDuplicata> duplicatas;
    std::vector<CupomPagamento> pagamentos;
    QString infAdFisco, infCpl;

    QString chave() const;
};

// The item totals into the note: ICMS, ST, relief, gross values, IBS/CBS,
// each the sum of what the items' tags carry.
void NFeTotaisSomar(NFeNota& n);
// The unsigned <NFe> with its declaration.
QByteArray NFeNotaXml(const NFeNota& n);

// tPag of an instalment's TITINT for the model (the two tables differ for I, M, V and T).
CupomPagamento NFePagamentoTipo(const QString& titint, bool nfce);
// indIEDest of a domestic NF-e recipient.
int NFeIndicadorIE(const QString& documento, const QString& ufEmitente, const QString& ieDigitos);
