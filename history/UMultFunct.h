#pragma once
// The sale actions dialog: one action on one existing record, chosen by the
// mode the caller sets before showing it ("Can" cancels a sale with a reason).
// Calling order: set MultFunct's inputs, create the dialog, run it modally
// (ui::ModalExecutar), read MultFunct.MultFunctConfirmado.
//
// Where the company prints a cancellation document, it is owed from before the
// cancel goes: kept on the workstation (core/PassosDevidos) with the cancel's
// token until it is shown or the cancel is known not written. A program
// stopped in between leaves it to the next start of the counter or opening of
// this dialog (CancelamentosDevidosImprimir).

#include "core/ComoLido.h"
#include "history/VendaVista.h"
#include "platform/db/SqlQuery.h"
#include "platform/db/StoredProc.h"
#include "platform/money/Money.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <QString>
#include <memory>
#include <vector>

namespace report { class Report; }
namespace Db { struct Anterior; }
class Grade;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ValorEdit;

// Inputs and output of the dialog, process-wide as its callers expect.
struct MultFunctDados {
    QString MultFunctModo;          // "Can", "TEE", "TEV", "TTPE", "NFTransf", "Clie", "CliCod", "VendExt",
                                    // "AltVend", "VendProd", "OBS", "OBSVEND", "CAMIN", "CRED", "LIBDEL", "COTA"
    QString MultFunctPedido;        // the sale number (the document of the other modes)
    QString MultFunctTipoNome;      // the sale type's name
    int MultFunctEmpresa = 0;
    int MultFunctCodigo = 0;
    int MultFunctAtual = 0;
    QString MultFunctItemTipo;
    QString MultFunctProduto;
    QString MultFunctItem;
    QString MultFunctIndicadorAnterior;
    QString MultFunctVendedorAnterior;
    QString MultFunctLogReferencia;
    bool MultFunctConfirmado = false;   // output: the action was carried out
    // "Can": the sale as the caller's checks passed it before its question,
    // carried again in the cancel's own batch (none: the caller checked nothing more).
    std::optional<VendaVista> MultFunctVista;
};
extern MultFunctDados MultFunct;
inline void MultFunctReiniciar() { MultFunct = MultFunctDados{}; }

// --- Statements (numbers are parsed by the caller; texts are quoted here) ---

// The cancelled sale for its document; :EMPCODIGO, :PEDIDO.
extern const QString CancelVendSql;
// The store transfer of an entry ("TEE"), a sale ("TEV") or a payable ("TTPE").
QString MultFunctTransferirSql(const QString& modo, int origem, qint64 documento, int loja, int usuario);
// The billing customer ("Clie") or the customer and billing customer ("CliCod").
QString MultFunctClienteSql(const QString& modo, qint64 cliente, int empresa, qint64 pedido);

// A change of the sale's seller or indicator, with its audit line.
struct MultFunctAlteracao {
    int empresa = 0;              // MultFunctEmpresa
    int empresaSessao = 0;        // EmpresaCodigo
    qint64 pedido = 0;
    qint64 codigo = 0;            // the seller or indicator chosen; 0: none
    QString nome;                 // its name as the list shows it
    QString anterior;             // the previous one's name
    bool devolvidos = false;      // "Alterar nos itens devolvidos"
    int usuario = 0;
    QString referencia;           // MultFunctLogReferencia
    QString jurc = QStringLiteral("N"), proind = QStringLiteral("N");   // switches 312 and 311
    bool indicadorCliente = true; // switch 217: the indicators are customers, else external salespeople
};
// "VendExt": the indicator, its commissions and the audit line, one batch.
QString MultFunctIndicadorSql(const MultFunctAlteracao& a);
// "AltVend": the seller of the sale and of its items, and the audit line.
QString MultFunctVendedorSql(const MultFunctAlteracao& a);
// "VendProd": the seller of one sold item ("V") or one returned product.
QString MultFunctVendedorProdutoSql(int empresa, qint64 pedido, qint64 vendedor, bool vendido, qint64 itemOuProduto);
// "OBS": the internal observation as the dialog read it. A row whose text is
// NULL is a row all the same: the batch compares exactly what was read.
struct MultFunctObservacaoLida {
    bool existe = false;   // the sale has its row
    bool nula = false;     // its text is NULL
    QString texto;
};
// "OBS": the internal observation written (one row, replaced when the server
// holds it) or removed when empty, and the sale's mark, only while the server
// holds the observation as the dialog read it; otherwise the batch refuses
// and writes nothing.
QString MultFunctObservacaoSql(int empresa, qint64 pedido, const QString& texto, const MultFunctObservacaoLida& lida);
// "LIBDEL": the release of a sale for deletion.
// The conditions a change of the sale or transfer of the document carries in
// its own batch: the record still as the dialog was opened on it (not
// cancelled, not invoiced where that forbids the change, still in this store,
// the seller or indicator still `atual`), else the batch refuses with
// MultFunctAlteradaTexto and writes nothing. The columns a change writes over
// (the customer's, the lines' sellers, a credit entry's) are compared as read
// apart, by the record's rule (core/ComoLido).
QString MultFunctCondicaoSql(const QString& modo, int empresa, qint64 documento, qint64 atual);
extern const QString MultFunctAlteradaTexto;
// The same for the seller of one sold (`vendido`: by item) or returned (by product) line.
QString MultFunctVendedorProdutoCondicaoSql(int empresa, qint64 pedido, bool vendido, qint64 itemOuProduto, qint64 atual);
// The same for the sale's observation: the text the dialog read still stands.
QString MultFunctObservacaoVendaCondicaoSql(int empresa, qint64 pedido, const QString& lida);

QString MultFunctLiberarSql(qint64 pedido, int empresa, int usuario, const QString& motivo);
// "COTA": the candidate suppliers of a purchase quotation, all marked confirmed
// first; and the count of those still confirmed.
QString MultFunctCotacaoSql(qint64 cotacao, int empresa);
QString MultFunctCotacaoListaSql(qint64 cotacao, int empresa);
QString MultFunctCotacaoConfirmadosSql(qint64 cotacao, int empresa);

// The kind of a sale cancellation's owed document (PassosDevidos), one per
// cancel write, named by its token.
inline const QString kPassoCancelamento = QStringLiteral("venda.cancelamento.documento");
// The cancellation documents the company's cancelled sales still owe, each
// told and shown once without the dialog (the counter's start, the dialog's
// opening): whether the sale was cancelled asked by the cancel's token (one
// still unknown in the journal settled there, as the sale's next move would),
// a cancel found not written owes nothing, and a document that fails stays
// owed and is told. Throws nothing.
void CancelamentosDevidosImprimir(int empresa, QWidget* pai = nullptr);

// The cancellation document laid out from the rows of CancelVendSql and the
// working company's record (EMPFANTASIA, EMPNOME, EMPCNPJ, EMPIE).
std::unique_ptr<report::Report> CancelamentoRelatorio(const SqlQuery& venda, const SqlQuery& empresa);

// A row the dialog read, and what one of its writes sets there.
struct MultFunctLida {
    ComoLidoLinha* linha = nullptr;
    QVariantMap colunas;
};

class TFMultFunct : public QDialog {
    Q_OBJECT
public:
    explicit TFMultFunct(QWidget* parent = nullptr);
    ~TFMultFunct() override;

    QLabel* LBLoja;
    QComboBox* cxLookupComboBox3;    // "Loja"
    QLabel* LBCliente;
    QLineEdit* Edit1;                // "Cliente" (F5, Enter or its button: the customer search)
    QLabel* LBNome;
    QLineEdit* Edit2;                // "Nome"
    QLabel* LBValor;
    ValorEdit* Edit3;                // "Valor"
    QLabel* LBTipo;
    QComboBox* cxImageComboBox1;     // "Tipo": "Credito" C, "Debito" D
    QLabel* LBMotivo;
    QPlainTextEdit* Memo1;           // "Motivo"
    QCheckBox* cxCheckGroup1;        // "Alterar nos itens devolvidos"
    QLabel* LBVendedor;
    QComboBox* cxLookupComboBox2;    // "Vendedor"
    QLabel* LBIndicador;
    QComboBox* cxLookupComboBox1;    // "Indicador"
    Grade* DBGrid1;                  // the suppliers of "COTA"
    QPushButton* SBSalvar;           // "Confirmar"
    QPushButton* BBCancelar;         // "Cancelar"

    StoredProc ADOSPDeleteVenda{nullptr, QStringLiteral("VENDA_DELETE")};
    StoredProc ADOSPNFeTransf{nullptr, QStringLiteral("SP_NOTA_FISCAL_GERAR_NFe_TRANSF")};
    StoredProc ADOSPCred{nullptr, QStringLiteral("SP_CREDITO_CLIENTE_INCLUIR")};
    StoredProc ADOSPLojaNFe{nullptr, QStringLiteral("SP_API_TRANSFERENCIA_CONSULTA_LOJA_NF")};
    QString IMPEXCVENDSN;            // the company's setting, read on showing

    void FormShow();
    void SBSalvarClick();
    // Leaving Edit1: the customer's name, or "Cliente Não Cadastrado!".
    void Edit1Sair();
    void ClientePesquisar();
    // The cancelled sale's document previewed; false (told) when it could not be.
    bool CancelamentoImprimir();

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void prepararLoja();
    void prepararVendedor();
    void prepararIndicador();
    void cotacaoAbrir();
    void cotacaoAlternar(int linha);
    int lojaEscolhida() const;
    qint64 pedido() const;
    bool clienteExigir();
    void fechar(bool confirmado);
    // Confirm's work; SBSalvarClick adds what an earlier write found only now owes.
    void salvar();
    // An earlier write of this action, of these same values, sent by another
    // opening and found written only now: nothing went, the dialog stays open
    // for another one, and what that write leads to is done for it, once.
    void anteriorConcluir(const Db::Anterior& a);
    std::function<void()> anteriorAoFechar_;
    void canceladaConcluir();
    void ajustarAltura();
    // The sale's internal observation as the server holds it now.
    void observacaoLer();
    // Tells what another workstation did to the sale since the dialog opened,
    // after the batch refused; where only the field changed, the dialog takes
    // the server's value as read, so that Confirm again replaces it knowingly.
    void alteradaInformar(int empresa, qint64 documento);
    // "Clie", "CliCod": the sale's customer columns the change writes, as read
    // at the opening (or as the server held them when a change was refused).
    ComoLidoLinha clienteLido_;
    // "CliCod": the customer of the sale's release request (LIBERACAO_PROCESSOS.CADCLI),
    // which the change writes too; read absent when the sale has none.
    ComoLidoLinha liberacaoLida_;
    void clienteLer();
    // The change's comparison: the sale's customer columns and the release's, as read.
    std::vector<ComoLido> clienteCondicao() const;
    // "AltVend": the seller of each of the sale's lines, sold and returned
    // (written over when "Alterar nos itens devolvidos" is ticked); "VendExt":
    // the indicator of each returned line (likewise); as read likewise.
    struct LinhaLida {
        QString nome;   // how the operator is told it: "item 1", "produto devolvido 700, item 1"
        bool devolvida = false;
        ComoLidoLinha linha;
    };
    std::vector<LinhaLida> linhasLidas_;
    void linhasLer();
    QString linhasColuna() const;   // VENDCOD or CODINDICADOR
    // The batch's comparison of the lines the change writes.
    std::vector<ComoLido> linhasCondicao(bool devolvidos) const;
    // "AltVend", "VendExt": the sale's seller or indicator as the dialog was
    // opened on it; "VendProd": the one line's seller. Each follows the
    // dialog's own changes, as the lines do.
    ComoLidoLinha vendaLida_;
    void vendaLer();
    QString vendaColuna() const;   // VENDEDOR, VENDEXTR or VENDCOD
    // The rows a change to `codigo` writes: the sale's (or the line's) and the lines it covers.
    std::vector<MultFunctLida> alteracaoLidas(qint64 codigo, bool devolvidos);
    // "OBSVEND": the sale's observation as read at the opening (or as the
    // server held it when a save was refused), following the dialog's own saves.
    ComoLidoLinha obsVendLida_;
    void obsVendLer(const QString& texto);
    QString obsVendLida() const;
    // "CRED": the entry as loaded (none: a new entry, or none was found); its
    // row as read, every column the procedure writes.
    struct Credito {
        qint64 cliente = 0;
        QString tipo;
        Money valor;
        Money outro;   // the other type's value, none on an entry made here
        ComoLidoLinha linha;
    };
    std::optional<Credito> creditoLido_;
    std::optional<Credito> creditoLer();
    MultFunctObservacaoLida obsLida_;   // as the dialog read it (or as the server held it when a save was refused)
    bool indicadorCliente_ = true;   // where the indicator list was read from (switch 217)
};

extern TFMultFunct* FMultFunct;
