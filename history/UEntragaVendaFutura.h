#pragma once
// "Entrega de Venda Futura": a delivery of part of a sale sold for later
// delivery. The lines still owed are rebuilt in the work table on showing;
// the operator ticks the lines and quantities handed over now, and the server
// records the delivery from the ticked lines. Calling order: set
// EntregaVendaFutura's inputs, create the dialog, run it modally
// (ui::ModalExecutar). Nothing is read back.
//
// A delivery's papers (its document and the receipt of what was handed over)
// are owed from before its write goes: kept on the workstation
// (core/PassosDevidos) with the write's token and what they show, until they
// are printed or the delivery is known not recorded. A program stopped in
// between leaves them to the next start of the counter or opening of a
// delivery (EntregasDevidasImprimir), which prints them under the delivery's
// own number, kept with its token.

#include "core/PassosDevidos.h"
#include "platform/db/SqlQuery.h"
#include "platform/db/StoredProc.h"
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace report { class Report; }
class Grade;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class EntregaModelo;

struct EntregaVendaFuturaDados {
    QString EntregaEmpresa;   // the sale's company code as text
    QString EntregaPedido;    // the sale number as text
    // The last delivery type validated; kept for the life of the process.
    QString EntregaTipoNome;
    QString EntregaTipoCodigo;
    int EntregaNumero = 0;        // the delivery document made by the server
    bool EntregaGravada = false;  // this showing's delivery was recorded
};
extern EntregaVendaFuturaDados EntregaVendaFutura;
inline void EntregaVendaFuturaReiniciar() { EntregaVendaFutura = EntregaVendaFuturaDados{}; }

// The work lines of the sale rebuilt: one per item not yet fully delivered,
// taking and owing what is still owed.
QString EntregaLinhasRecriarSql(qint64 empresa, qint64 pedido, int usuario);
// The grid's lines; :EMP, :COD.
extern const QString EntregaProdutoSql;
// The first ticked line of the sale that meets the extra condition ("" for any).
QStringList EntregaVerificarSql(qint64 empresa, qint64 pedido, const QString& condicao);

// A line the delivery takes, as the dialog read it: its quantity ticked here
// and what the sale's line had delivered then.
struct EntregaLinhaLida {
    qint64 produto = 0;
    qint64 item = 0;
    Money quantidade;
    Money entregue;
};
// The condition the delivery carries before its procedure, inside the write's
// own transaction (whose end alone tells a procedure's own rollback): each
// line still open and ticked with its quantity, and the sale's line delivered
// no further since it was read (another delivery meanwhile), else the batch
// refuses with EntregaAlteradaTexto and nothing is delivered.
QString EntregaCondicaoSql(qint64 empresa, qint64 pedido, const std::vector<EntregaLinhaLida>& linhas);
extern const QString EntregaAlteradaTexto;
// The lines shown in the delivery receipt: ticked, with what is taken now.
std::unique_ptr<report::Report> EntregaRelatorio(int numero, qint64 pedido, const QString& tipo, const QString& retirado,
                                                 const QString& observacao, const std::vector<QVariantList>& linhas);

// The kind of a delivery's owed papers (PassosDevidos), one per delivery
// write, named by its token.
inline const QString kPassoEntrega = QStringLiteral("entrega.comprovantes");
// The papers the company's deliveries still owe, each told and printed once,
// without the dialog (the counter's start, a delivery's opening): the number
// from what became of the delivery's write (PassosDevidos::DesfechoLer: one
// still unknown in the journal is settled there and told, one the server
// cannot tell yet stays owed and is told), a delivery found not recorded owes
// nothing, and a paper that fails stays owed and is told. `aConfirmar`: the
// sale whose delivery dialog opens; its delivery still unknown in the journal,
// never told, is left to that dialog's Confirmar, whose settling keeps the
// same bags typed again from going twice, and prints them then. Throws nothing.
void EntregasDevidasImprimir(int empresa, qint64 aConfirmar = 0);

class TFEntragaVendaFutura : public QDialog {
    Q_OBJECT
public:
    explicit TFEntragaVendaFutura(QWidget* parent = nullptr);

    QComboBox* cxTipo;              // "Tipo"
    QLineEdit* EditRetirado;        // "Retirado por"
    QPlainTextEdit* MemoObservacao; // "Obseervação"
    QCheckBox* CBSelecionar;        // "Selecionar produtos"
    Grade* DBGrid1;
    QPushButton* SBConfirmar;       // "Confirmar"
    QPushButton* BBCancelar;        // "Cancelar"

    SqlQuery ADOQProduto;
    StoredProc ADOSPEntrega{nullptr, QStringLiteral("VENDA_ENTREGA")};

    void FormShow();
    void CBSelecionarClick();
    void SBConfirmarClick();
    // The delivery type's code; false (after its message) when the name is not a delivery type.
    bool TipoEntregaValidar();

private:
    friend class EntregaModelo;
    void produtoAbrir(qint64 produto = -1);
    void posicionar(qint64 produto);
    // Writes an edited cell to the work line (or the product's location).
    void linhaGravar(int linha, int coluna, const QVariant& valor);
    // The checks before a delivery (false after telling which failed); throws DbError when the server cannot be read.
    bool verificar(qint64 emp, qint64 ped);
    // Sends the delivery checked and prints its documents.
    void confirmarEnviar(const QString& reg, const QVariantMap& enviado);
    // The ticked lines as the receipt shows them.
    std::vector<QVariantList> entreguesLer() const;
    // The papers this Confirm's delivery will owe, with what they show.
    PassosDevidos::Passo passoMontar() const;
    // The delivery is recorded: its papers (unless another opening printed
    // them meanwhile), and the dialog closes.
    void concluir(const QVariant& numero);
    int marcadas() const;   // the lines the grid shows ticked
    // Another workstation delivered or prepared the sale's lines anew: told, and the lines read again.
    void linhasAlteradasInformar();
    qint64 empresa() const;
    qint64 pedido() const;
    EntregaModelo* modelo_;
    bool lido_ = false;   // this opening rebuilt and read the work lines
    // This opening's preparation of the work lines: the cells' and the
    // selection's writes name it, so an earlier opening's write (its rows since
    // prepared anew) never stands for one of this opening, even after the
    // program stopped.
    QString preparacao_;
    // The papers owed by this dialog's last delivery sent (kept before it went).
    std::optional<PassosDevidos::Passo> passo_;
};

extern TFEntragaVendaFutura* FEntragaVendaFutura;
