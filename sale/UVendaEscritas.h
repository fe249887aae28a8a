#pragma once
// The one road of a sale's own writes. Every write on a sale (an item by code
// or from the product search, a tinted item, a formula, a change of a line, a
// unit removed, a discount, the payment, an instalment removed, a consignment
// return) goes under the sale's one record of the owner of unknown outcomes,
// Db::VendaRegistro(empresa, pedido), with `enviado` saying which write it was
// ("escrita") and every value it set. So an unknown outcome of any of them is
// settled by the next move on the sale, whatever that move is, and an earlier
// write is never taken for another one.
//
// Before any move on a sale (the next add, a removal, F3, Alt+U, F4, F10, F11,
// closing the screen, another sale picked):
//
//   if (const auto antes = VendaAcertar(Sessao.EmpresaCodigo, Sessao.VendaPedido)) ...;
//
// It throws DbError (incerto) while the server still cannot tell: the move
// must not go on. An earlier write settled (written or not) has been told to
// the operator and the screen's item and instalment lists are marked as not
// current, so that the finishing reads them again before it goes on.
#include "core/ComoLido.h"
#include "core/VendaAberta.h"
#include "platform/money/Money.h"
#include "platform/db/Pendencia.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

// The kinds of write on a sale, as enviado["escrita"].
namespace VendaEscrita {
inline const QString Item = QStringLiteral("item");                    // SP_VENDA_PRODUTO by the typed code
inline const QString ItemPesquisa = QStringLiteral("item.pesquisa");   // F4 of the product search
inline const QString ItemTingido = QStringLiteral("item.tingido");     // the tinting form
inline const QString Formula = QStringLiteral("formula");              // the automotive formula
inline const QString ItemAlteracao = QStringLiteral("item.alteracao"); // a line's quantity, price, discount, description
inline const QString Unidade = QStringLiteral("unidade");              // F3 / scan removal
inline const QString ItemExclusao = QStringLiteral("item.exclusao");   // a whole line removed
inline const QString Desconto = QStringLiteral("desconto");            // the sale's discount and surcharge
inline const QString Pagamento = QStringLiteral("pagamento");          // the instalments recorded
inline const QString ParcelaExclusao = QStringLiteral("parcela.exclusao");   // one or all instalments removed
inline const QString ParcelaAlteracao = QStringLiteral("parcela.alteracao"); // an instalment edited, the others spread again
inline const QString Devolucao = QStringLiteral("consignacao.devolucao");    // a consignment return scanned
inline const QString Consignacao = QStringLiteral("consignacao.confirmacao"); // the returns applied
inline const QString Cliente = QStringLiteral("cliente");              // the sale header's customer
inline const QString Vendedor = QStringLiteral("vendedor");            // the sale header's seller
inline const QString Observacao = QStringLiteral("observacao");        // the sale header's observation (F1)
inline const QString Cabecalho = QStringLiteral("cabecalho");          // the observation and delivery address before the finishing
inline const QString Entrega = QStringLiteral("entrega");              // the programmed delivery date (F10 of the items)
inline const QString Finalizacao = QStringLiteral("finalizacao");      // VENDA_FINAL
inline const QString DevolucaoLiberacao = QStringLiteral("devolucao.liberacao");  // a return line released by a supervisor
inline const QString DevolucaoExclusao = QStringLiteral("devolucao.exclusao");    // a return line not released, removed
inline const QString Exclusao = kVendaExclusao;                       // a re-opened sale deleted with its last line
inline const QString Carga = QStringLiteral("carga");                  // a picked or refreshed sale marked open, its lines' costs recomputed
inline const QString Retirada = QStringLiteral("retirada");            // a line's withdrawals from other shops' stock
inline const QString EstoqueFechamento = QStringLiteral("estoque.fechamento");   // the verification's stock closed (VENDA_CONFERI_ESTOQ_FECHA)
} // namespace VendaEscrita

// The sale screen's lists that a write settled elsewhere, or a read that
// failed, leaves behind what the server holds (set by the screen; empty hooks
// do nothing). Marked, they are read again before the payment is confirmed
// or the sale finished.
struct VendaEscritasGanchos {
    std::function<void(const QString& motivo)> ItensMarcar;      // the item list and totals
    std::function<void(const QString& motivo)> ParcelasMarcar;   // the instalment list
    std::function<void()> AbertaDeNovo;   // a cancel found not written: the sale is open again (its open-sale signal)
    // An earlier write of the sale settled, by whatever move (what it sent,
    // "escrita" its kind): the screen clears what it left for a retry, so
    // the retry never goes out beside it.
    std::function<void(const QVariantMap& enviado)> Acertada;
    // F1's observation is on the server: the payment page's memo, which the
    // finishing writes to the header, shows it.
    std::function<void(const QString& observacao)> ObservacaoMostrar;
};
extern VendaEscritasGanchos VendaEscritasTela;
// Marks both lists as not current, with the reason shown on them.
void VendaListasMarcar(const QString& motivo);

// The sale's record (a blank or non-numeric number is sale 0).
QString VendaEscritaRegistro(int empresa, const QString& pedido);

// Settles whatever the sale holds: nothing pending gives nullopt; otherwise
// the earlier write's outcome (what it sent in `enviado`, "escrita" its kind),
// already told to the operator, the screen's lists marked. One the program's
// start told gives nullopt too, unless it ended the sale: the screen read the
// sale after it, so the move goes on (its follow-up, a payment found recorded,
// done). Throws DbError (incerto) with Db::MensagemAindaDesconhecido while the
// server cannot tell.
std::optional<Db::Anterior> VendaAcertar(int empresa, const QString& pedido);
// The sale of the session.
std::optional<Db::Anterior> VendaAcertar();
// Whether the sale holds a write whose outcome is unknown.
bool VendaPendente(int empresa, const QString& pedido);
// The kind of the sale's pending write, empty for none.
QString VendaPendenteEscrita(int empresa, const QString& pedido);

// A write on the sale.
struct VendaEnvio {
    QString escrita;        // VendaEscrita::...
    QString oQue;           // "o item 7891234"
    QVariantMap enviado;    // every value it sets ("escrita" is added)
    QString documento;      // how the operator knows it (may be empty)
    std::function<QVariantMap()> marcar;   // the mark read just before it, after any earlier write was settled
    // A header value the screen sends as it shows it (on F10, on leaving a
    // field): the rows are read first, and when the server already holds it
    // nothing is sent and the operator, who changed nothing, is not told so.
    // A lost answer of one sent is then read back against a value the row
    // did not hold.
    bool nadaMudouCalado = false;
    // The write was decided by the sale's status as read (VENDSTAT): the
    // batch's condition asks for that status instead of "not finished".
    std::optional<QString> status;
    // What the write made, kept with its token (Db::Envio::valor): a
    // procedure's own answer ("@ITE") still known after a lost answer.
    QString valor;
    // How its server refuses without an error (Db::Envio::veredito).
    Db::Veredito veredito;
    // The rows as the operator saw them (a line, the sale's discount): the
    // batch compares each column under the sale's lock and refuses whole,
    // ComoLidoAlterado, when another workstation changed one since.
    std::vector<ComoLido> comoLido;
    // Called before the batch goes (Db::Envio::aoEnviar): a step the write
    // makes owed is kept there, or the write does not go.
    std::function<void(const QString& token)> aoEnviar;
};

// A line of the sale as the operator saw it (its quantity, unit price and
// discount), for VendaEnvio::comoLido; `tabela` and `chave` find it as the write does.
ComoLido VendaLinhaComoLida(const QString& tabela, const QVariantMap& chave, const Money& quantidade, const Money& valorUnitario,
                            const Money& desconto);
// Runs `escrever` with the sale's condition and `linhas` as read opening each
// of its batches (a form of another area writing on the sale runs it inside
// core's road, whose condition it replaces with this larger one).
QVariant VendaComoLidoEscrever(int empresa, qint64 pedido, const std::optional<QString>& status, const std::vector<ComoLido>& linhas,
                               const std::function<QVariant()>& escrever);
// "O item 3 foi alterado em outra estação ...", with what it holds now when it could be read.
struct ItemAtual;
QString VendaLinhaAlteradaMensagem(qint64 item, const ItemAtual* agora);

// For a write that reads what it changes before sending (a unit off the
// quantity just read): settles the sale first as VendaGravar does and answers
// whether this same write (kind and values) was found written.
std::optional<Db::Conferencia> VendaJaGravada(int empresa, const QString& pedido, const QString& escrita, const QVariantMap& enviado);

// Db::Gravar on the sale's record. A write to the sale on the screen asks the
// sale's state table first (VidaEntrar, for the way into the sale its kind
// belongs to): a sale finished here, or whose finishing is unknown, takes no
// edit from any control; the operator is told what it owes and the move ends
// with nothing sent. An earlier write of the sale that is not
// this one is settled first as VendaAcertar does (told, the lists marked);
// this same write found written stands (jaGravada, nothing sent). Each batch
// the write sends carries the sale's condition (core/VendaAberta.h): a sale
// finished, cancelled or deleted elsewhere, or a cancel of it found written,
// writes nothing, is told and resets the screen (the move ends silently).
// The write says what it sets (Db::Leitura: rows or a named kind): rows that
// already hold every value send nothing (Gravacao::nadaMudou, a done move).
Db::Gravacao VendaGravar(int empresa, const QString& pedido, const VendaEnvio& envio,
                         const std::function<QVariant()>& escrever, const Db::Leitura& leitura);

// A form of another area (the product search, the tinting form, the formula)
// writes on the sale through the owner itself, so an earlier write of the
// sale it settles meanwhile is told there but never reaches this screen.
// Held while such a form is open: when it closes, an earlier write the sale
// held that is gone (settled) marks the lists, as VendaAcertar does.
class VendaFormularioVigia {
public:
    VendaFormularioVigia();
    ~VendaFormularioVigia();
    VendaFormularioVigia(const VendaFormularioVigia&) = delete;
    VendaFormularioVigia& operator=(const VendaFormularioVigia&) = delete;

private:
    QString registro_;
    std::optional<Db::Pendente> antes_;   // the sale's pending write when the form opened
};
