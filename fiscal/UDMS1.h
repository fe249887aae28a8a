#pragma once
#include "UDMFiscal.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

class Field;

// How a DANFE goes out: straight to its printer, previewed in the report
// output, or through the report output to choose the printer.
enum class DanfeSaidaModo { Direto, Visualizar, Escolher };

// The fiscal data module's inputs and its copy of the company's settings,
// process-wide: callers set the inputs before each operation.
struct DMS1Variaveis {
    QString NFeEmpresa;
    QString NFeNumero;
    QString NFeModelo;            // "55" NF-e, "65" NFC-e
    QString NFeSerie;
    int NFeDanfeTipo = 0;         // 1 report NFC-e renderer, 2 the other one, else keep the current
    QString NFeVisuImp;
    QString NFeCnpj;
    QString NFeChave;
    EmpresaNFeConfig Config;

    // What the note's operations leave.
    QString NFeCancelada;         // CANCELADA as LocalizarArquivo found it; 'S' marks the DANFE cancelled
    QString NFeArquivoXml;        // ARQXML: a Windows path, as every workstation reads it
    QString NFeArquivoPdf;
    int NFeConsultaStatus = 0;
    QString NFeConsultaMotivo;
    QString NFeMensagem, NFeRetornoCodigo;
    bool NFeEnviada = false, NFeXmlGerado = false, NFeXmlGravado = false;

    // The voiding of a range.
    QString NFeNumeroInicial, NFeNumeroFinal, NFeJustificativa, NFeAno;
    bool NFeInutilizada = false;
    QString NFeInutMensagem;
    QByteArray NFeInutRetorno;    // the authority's answer, as stored
};
extern DMS1Variaveis DMS1Valores;
inline void DMS1ValoresReiniciar() { DMS1Valores = DMS1Variaveis{}; }

// A note's key as the statements bind it.
struct NotaFiscalChave {
    int empresa = 0;
    int numero = 0;
    QString modelo, serie;
};

// Fiscal data module.
class TDMS1 : public TDMFiscal {
    Q_OBJECT
public:
    explicit TDMS1(QObject* parent = nullptr) : TDMFiscal(QStringLiteral("DMS1"), parent) {}

    // The component's note list: the one document loaded (its XML as stored).
    QByteArray NotasFiscais;
    // The mark the DANFE renderers print over a cancelled note.
    bool DanfeCancelada = false;
    // Where the DANFE goes; the coupon dialog sets it from its check boxes.
    DanfeSaidaModo DanfeSaida = DanfeSaidaModo::Visualizar;

    // The settings of NFeEmpresa into the module values and the components;
    // throws on a missing settings row and on a certificate that cannot be loaded.
    void LerConfiguracao();

    // Makes sure the note's XML file exists, restoring it from its stored copy.
    void LocalizarArquivo();
    // Loads the stored XML of the note into NotasFiscais; without one, builds it.
    void xmlcarregar();
    // Builds the note's document from its rows into NotasFiscais.
    void xmlcriar();
    // Loads or builds the note's document, signs, validates and consults it, and
    // records the outcome (NOTA_FISCAL, NOTA_FISCAL_NFe, the stored XML).
    void notafiscalenviar();
    // Voids NFeNumeroInicial to NFeNumeroFinal at the authority.
    void notafiscalInutilizar();
    // The DANFE of the stored XML, marked cancelled as LocalizarArquivo left NFeCancelada.
    void ImprimirDANFE();
    // The same with the cancelled mark read with the XML.
    void nfeImprimir();
    // The DANFE of the note's XML file as PDF in the PDF folder; returns the file written.
    QString ImprimirPDF();

    // Prints the loaded note (NotasFiscais) through the current renderer; a
    // document kept without its authorisation shows the protocol given.
    void Imprimir(const QString& protocolo = {});

    NotaFiscalChave notaChave() const;
};

extern TDMS1* DMS1;

// The note's authorisation protocol as NOTA_FISCAL_NFe keeps it, for a
// document kept without its own (signed only, as older copies are); empty
// when the document carries one.
QString NotaProtocoloFaltante(const NotaFiscalChave& n, const QByteArray& xml);

// The XML a stored-XML column answered, as the bytes of the document.
QByteArray XmlDoCampo(const Field& f);

// The note's XML of one kind ('D' document, 'C' cancellation, 'I' voiding)
// into NOTA_FISCAL_XML, usable; the XML is bound as its bytes. As statement
// text to run inside a batch that binds :EMP, :NF, :MOD, :SER, :TIP and :XML.
QString NotaXmlLocalSql();
// The same into the support database's nota_fiscal_xml, with :DOCEMP for docemp.
QString NotaXmlSuporteSql();
// Runs it on the support connection of DMS1; nothing when the support
// database is not set up. Throws DbError.
void NotaXmlSuporteGravar(int docemp, const NotaFiscalChave& n, QChar tipo, const QByteArray& xml);
// A document of the note kept with it (NotaXmlLocalSql; 'D' the document, 'I'
// a voiding's answer), under the note's record in one batch: a lost answer is
// told by the write's token. Throws DbError as Db::Gravar does.
void NotaXmlLocalGravar(const NotaFiscalChave& n, QChar tipo, const QByteArray& xml, const QString& oQue);
// Marks the note (CANCELADA as `cancelada`, PROTOCOCAN) and releases the
// sales of its cash receipt unless another live note of the company holds
// them: statement text binding :EMP, :NF, :MOD, :SER, :CAN and :PROTCAN.
QString NotaCancelarLiberarSql();
// The note's NFIMP and CANCELADA as an answer of the authority about the note
// gives them: authorised (100, 150), cancelled (101, 151), its number voided
// (102) or denied (110, 301, 302: the number is used), both out of use, 'I'.
// Any other answer says nothing
// of the note (a paralysed service, a refused certificate, a key it does not
// hold) and changes nothing: none.
struct NotaStatusAutoridade {
    QString nfimp, cancelada;
};
std::optional<NotaStatusAutoridade> NotaStatusDaAutoridade(int cStat);
// The note as the owner of unknown write outcomes names it: every write on
// the note (its issue's marks, its document, its cancellation and the proof a
// cancellation still owes) belongs to this one record.
QString NotaRegistro(const NotaFiscalChave& n);
// The condition a write to an unissued note carries in its own batch: the
// server refuses it with `texto` when the note was issued meanwhile (another
// workstation, the emitter program), under a lock on the note's row.
QString NotaNaoEmitidaSql(const NotaFiscalChave& n, const QString& texto);
// What a write of a note carries of the note as the operator saw it: the
// batch's condition (statements that each refuse the batch with their own
// words, under a lock on the note) and those words, so that a refusal by one
// of them is told as such.
class DbError;
struct NotaCondicao {
    QString sql;
    QStringList recusas;
    // The words of the condition that refused `e`; empty when none did (or
    // the outcome is unknown).
    QString motivo(const DbError& e) const;
};
// The one condition of NotaNaoEmitidaSql.
NotaCondicao NotaNaoEmitida(const NotaFiscalChave& n, const QString& texto);
// The note's key as its rows name it (EMPCODIGO, NF, MODELO, SERIE).
QVariantMap NotaLinhaChave(const NotaFiscalChave& n);
// Binds the note's key on a query.
class SqlQuery;
void NotaVincular(SqlQuery& q, const NotaFiscalChave& n);

// The authority's answer about one note, to its sending (retEnviNFe) or to a
// consultation by key (retConsSitNFe): the message's own status and those of
// its protocol block and of the events registered for the note.
namespace nfe { struct RespostaSoap; }
struct NFeEventoRegistrado {
    QString tpEvento;       // "110111" cancellation
    int cStat = 0;          // of the event's result: 135, 155
    QString xMotivo, nProt;
    QByteArray documento;   // the <procEventoNFe> as the authority keeps it
};
struct NFeRetorno {
    bool ok = false;        // an answer came and could be read
    QString erro;
    QString tpAmb, verAplic, cUF, xMotivo, nRec;
    int cStat = 0;
    // protNFe/infProt
    bool temProtocolo = false;
    int protStat = 0;
    QString protMotivo, nProt, digVal;
    std::vector<NFeEventoRegistrado> eventos;
    QByteArray conteudo;    // the answer as received
    // The sending's answer for the document: the protocol's when there is one.
    int status() const { return temProtocolo ? protStat : cStat; }
    QString motivo() const { return temProtocolo ? protMotivo : xMotivo; }
    // A consultation's answer is the note's present state. Its protocol block
    // keeps the authorisation, so a cancelled note still carries a 100 there.
    int situacao() const { return cStat; }
    // The cancellation the authority registered for the note, if any.
    const NFeEventoRegistrado* cancelamento() const;
};
NFeRetorno NFeRetornoLer(const nfe::RespostaSoap& r);
// The note's state at the authority by its 44-digit key; no answer is `ok`
// false with the reason, never an earlier note's state.
NFeRetorno NFeConsultar(nfe::ComponenteDocumentos& c, int tpAmb, const QString& chave);

// Signs and sends a voiding through the component (its model set from the
// voiding's); `resposta` gets the answer as received. Throws NFeErro when it
// could not be sent or the answer has no result.
namespace nfe { struct Inutilizacao; struct InutilizacaoRetorno; }
nfe::InutilizacaoRetorno NotaInutilizar(nfe::ComponenteDocumentos& c, const nfe::Inutilizacao& i, QByteArray* resposta);

// A fiscal file named by its Windows path, below the program's root.
bool ArquivoFiscalGravar(const QString& caminhoWindows, const QByteArray& dados);
QByteArray ArquivoFiscalLer(const QString& caminhoWindows);
bool ArquivoFiscalExiste(const QString& caminhoWindows);
