/*
 * Edits one stored instalment of a sale in a modal dialog and can then spread the rest of the sale
 * total over the other instalments. The caller fills the in-fields of the global AlterarParcela.
 * FormShow, handed to ui::Abertura in the constructor, clears the two outcome flags and fills the
 * payment forms. cxBConfirnarClick checks the input, saves the instalment through VendaGravar with
 * the row values it should leave, and may then send the batch built by ParcelasRedistribuirSql.
 * Results go back to the caller only through AlterarParcela: the form code, the rounded amount and
 * the Confirmado and Redistribuida flags.
 */
#include "sale/UAlterarParcela.h"

#include "sale/UVendaEscritas.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/ValorEdit.h"
#include "sale/UPagamento.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The one record shared by the calling page and this dialog; inputs and results pass only through
// it, never through the dialog's own members.
AlterarParcelaVariaveis AlterarParcela;

namespace {
// Sentinel for "no due date": it is both the date edit's minimum and its starting value, and the
// minimum shows as the blank special text.
const QDate DataVazia(1900, 1, 1);
} // namespace

// Which rows stay fixed and which are re-spread depends on whether the edited number is the last.
// Example: rows 1 to 4, total 100, instalment 1 edited to 30, ultima -1. Since 1 is not 4, rows at
// or below 1 are fixed (sum 30, count 1). The 70 left is shared over 4 - 1 = 3 rows. 70/3 is
// stored as 23.33, and the leftover 0.01 goes to row 4, the highest above 1, which becomes 23.34.
QString ParcelasRedistribuirSql(int empresa, const QString& pedido, int numero, int quantidade, int ultima, const Money& total)
{
    // With ultima at -1, the row count quantidade stands in for the highest instalment number.
    const bool ultimaEditada = numero == (ultima >= 0 ? ultima : quantidade);
    const QString n = QString::number(numero);
    // The later instalments take the rest; after the last one, the earlier
    // ones do. The down payment is only ever changed by its own edit.
    const QString outras = ultimaEditada ? QStringLiteral("PARCEL < ") + n + QStringLiteral(" and PARCEL > 0")
                                         : QStringLiteral("PARCEL > ") + n;
    // The fixed rows keep their amounts and are subtracted from the total; in the last-edited case
    // this also keeps the down payment fixed.
    const QString fixas = ultimaEditada ? QStringLiteral("(PARCEL >= ") + n + QStringLiteral(" or PARCEL = 0)")
                                        : QStringLiteral("PARCEL <= ") + n;
    // The filter for every statement of the batch; the sale code goes through CodigoSql here, so
    // callers pass it raw.
    const QString onde = QStringLiteral("EMPCODIGO=%1 and PEDIDO=%2").arg(empresa).arg(CodigoSql(pedido));
    // In the batch, @PARTOT becomes the quantity passed minus the fixed rows counted on the
    // server. The IF skips the division when no rows are left to share. @VALDIF, the rounding
    // difference, is added to @UP, the highest-numbered re-spread row. Finally the commission
    // amount of every row of the sale is recomputed from its instalment.
    return TransacaoMontar({
        QStringLiteral("DECLARE @VALTOT NUMERIC(12,2),@PARTOT INT,@VALPAG NUMERIC(12,2),@PARPAG INT,@VALPAR NUMERIC(12,2),"
                       "@VALALT NUMERIC(12,2),@VALDIF NUMERIC(12,2),@UP INT"),
        QStringLiteral("SELECT @VALTOT=") + total.toFixed(2) + QStringLiteral(",@PARTOT=") + QString::number(quantidade),
        QStringLiteral("SELECT @VALPAG=ISNULL(Sum(PARCVAL),0),@PARPAG=ISNULL(Count(PARCEL),0) From PARCELSAIDA WHERE ") + onde +
            QStringLiteral(" and ") + fixas,
        QStringLiteral("SELECT @UP=MAX(PARCEL) FROM PARCELSAIDA Where ") + onde + QStringLiteral(" and ") + outras,
        QStringLiteral("SELECT @VALALT=(@VALTOT-@VALPAG),@PARTOT=(@PARTOT-@PARPAG)"),
        QStringLiteral("IF @PARTOT <> 0 SELECT @VALPAR=(@VALALT/@PARTOT)"),
        QStringLiteral("SELECT @VALDIF=(@VALALT-(@VALPAR*@PARTOT))"),
        QStringLiteral("Update PARCELSAIDA Set PARCVAL=@VALPAR Where ") + onde + QStringLiteral(" and ") + outras,
        QStringLiteral("Update PARCELSAIDA Set PARCVAL=(PARCVAL+@VALDIF) Where ") + onde + QStringLiteral(" and PARCEL=@UP"),
        QStringLiteral("Update PARCELSAIDA set COMISSVAL=(PARCVAL*(COMISSAO/100)) Where ") + onde,
    });
}

void TFAlterarParcela::ParcelasRelerPedir()
{
    // The page refills its instalments from the server when it sees both.
    AlterarParcela.AlterarParcelaConfirmado = true;
    AlterarParcela.AlterarParcelaRedistribuida = true;
}

TFAlterarParcela::TFAlterarParcela(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAlterarParcela"));
    setWindowTitle(QStringLiteral("Alterar Parcela"));
    // FormShow resets the outcome flags and refills the form list, so it has to run before each
    // use of the dialog.
    ui::Abertura::instalar(this, [this] { FormShow(); });
    cxTextEdit1 = new QLineEdit(this);
    cxTextEdit1->setReadOnly(true);
    cxDateEdit1 = new QDateEdit(this);
    cxDateEdit1->setCalendarPopup(true);
    cxDateEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cxDateEdit1->setMinimumDate(DataVazia);
    // With the minimum date shown as a blank, the initial DataVazia value looks empty, and
    // vencimentoVazio reads it as no date.
    cxDateEdit1->setSpecialValueText(QStringLiteral(" "));
    cxDateEdit1->setDate(DataVazia);
    // One money field: what it shows is what is sent, at the places the instalment keeps.
    cxCurrencyEdit1 = new ValorEdit(this, Db::CasasColuna(QStringLiteral("PARCVAL")));
    cxCurrencyEdit1->setAlignment(Qt::AlignRight);
    cxComboBox1 = new QComboBox(this);
    cxComboBox1->setEditable(false);
    cxBConfirnar = new QPushButton(QStringLiteral("Confirnar"), this);
    cxBCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxCurrencyEdit1->setObjectName(QStringLiteral("cxCurrencyEdit1"));
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    cxBConfirnar->setObjectName(QStringLiteral("cxBConfirnar"));
    cxBCancelar->setObjectName(QStringLiteral("cxBCancelar"));

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Parcela"), cxTextEdit1);
    campos->addRow(QStringLiteral("Vencimento"), cxDateEdit1);
    campos->addRow(QStringLiteral("Valor"), cxCurrencyEdit1);
    campos->addRow(QStringLiteral("Forma de Pagto"), cxComboBox1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cxBConfirnar);
    botoes->addWidget(cxBCancelar);
    auto* geral = new QVBoxLayout(this);
    geral->addLayout(campos);
    geral->addLayout(botoes);

    // Both handlers go through ui::guardado; cxBConfirnarClick can rethrow a DbError from the
    // first write.
    connect(cxBConfirnar, &QPushButton::clicked, this, ui::guardado([this] { cxBConfirnarClick(); }));
    connect(cxBCancelar, &QPushButton::clicked, this, ui::guardado([this] { cxBCancelarClick(); }));
}

// An invalid date, or one at or before the 1900 sentinel, counts as empty; since the sentinel is
// also the minimum, only the untouched or reset value qualifies.
bool TFAlterarParcela::vencimentoVazio() const { return !cxDateEdit1->date().isValid() || cxDateEdit1->date() <= DataVazia; }

// Puts the edit back to the sentinel, which shows as blank.
void TFAlterarParcela::vencimentoLimpar() { cxDateEdit1->setDate(DataVazia); }

void TFAlterarParcela::FormShow()
{
    // Cleared on each showing, so a cancelled dialog leaves both flags false and the caller keeps
    // its list as it was.
    AlterarParcela.AlterarParcelaConfirmado = false;
    AlterarParcela.AlterarParcelaRedistribuida = false;
    cxComboBox1->clear();
    // Only forms with imp_reg = 'S' are offered; the same filter is applied again when the choice
    // is looked up on confirm.
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select FORMPAGTIPO from FORMA_PAGTO WHERE imp_reg= 'S' order by FORMPAGTIPO"));
    for (q.first(); !q.eof(); q.next()) cxComboBox1->addItem(q.field(QStringLiteral("FORMPAGTIPO")).asTrimmed());
    q.close();
    // When the incoming form is not in the list, findText gives -1 and nothing is selected;
    // confirming then stops at the missing-form message.
    cxComboBox1->setCurrentIndex(cxComboBox1->findText(AlterarParcela.AlterarParcelaForma.trimmed()));
    // Instalment number 0 is the down payment and shows as "Entrada".
    cxTextEdit1->setText(AlterarParcela.AlterarParcelaNumero == 0 ? QStringLiteral("Entrada")
                                                                  : QString::number(AlterarParcela.AlterarParcelaNumero));
}

// The checks run in screen order: due date, value, form, then the credit limit for forms marked
// 'D'. Each one stops with a message and moves focus to its field, and nothing is written until
// all of them pass.
void TFAlterarParcela::cxBConfirnarClick()
{
    // An entry that Money::parse cannot read gives no value and is reported as not informed.
    const std::optional<Money> valor = Money::parse(cxCurrencyEdit1->text());
    const QString forma = cxComboBox1->currentText().trimmed();
    if (vencimentoVazio()) {
        ui::Informar(QStringLiteral("O Vencimento deve ser informado!"));
        FocoDefinir(cxDateEdit1);
        return;
    }
    if (!valor) {
        ui::Informar(QStringLiteral("O Valor deve ser informado!"));
        FocoDefinir(cxCurrencyEdit1);
        return;
    }
    auto formaFaltando = [this] {
        ui::Informar(QStringLiteral("A Forma de pagto deve ser informado!"));
        FocoDefinir(cxComboBox1);
    };
    if (forma.isEmpty()) return formaFaltando();

    // The form is looked up again by its display text; one that no longer matches the filter gets
    // the same message as a missing form.
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select FORMPAG,TITINT from FORMA_PAGTO WHERE imp_reg= 'S' and FORMPAGTIPO=") + SqlTexto(forma));
    if (q.isEmpty()) {
        q.close();
        return formaFaltando();
    }
    const QString codigo = CodigoSql(q.field(QStringLiteral("FORMPAG")).asString());
    const bool credito = q.field(QStringLiteral("TITINT")).asTrimmed() == QLatin1String("D");
    q.close();
    // Stored before the credit check, so the code is set even when the credit limit then stops the
    // save.
    AlterarParcela.AlterarParcelaFormaCodigo = codigo;
    // Only forms whose TITINT is 'D' are bound by the customer's credit balance, and the amount
    // compared is the one typed, before rounding.
    if (credito && *valor > AlterarParcela.AlterarParcelaCredito) {
        ui::Informar(QStringLiteral("O Valor maior que o saldo de credito do cliente!"));
        FocoDefinir(cxCurrencyEdit1);
        return;
    }

    // QString::toLongLong gives 0 for a company code that is not a number.
    const int empresa = int(CodigoSql(AlterarParcela.AlterarParcelaEmpresa).toLongLong());
    const QString pedido = CodigoSql(AlterarParcela.AlterarParcelaPedido);
    const QString parcela = QStringLiteral(" Where PEDIDO=%1 and EMPCODIGO=%2 AND PARCEL=%3")
                                .arg(pedido, QString::number(empresa), QString::number(AlterarParcela.AlterarParcelaNumero));
    const QDate vencimento = cxDateEdit1->date();
    // Cleared before the writes; only the failure path or a completed spread sets it again.
    AlterarParcela.AlterarParcelaRedistribuida = false;
    // The values are absolute, so sending them again does no harm; after any
    // failure the page shows the instalments the server holds.
    // On the sale's one road: an earlier write of the sale is settled first,
    // and one whose read-back fails stays with the sale until its next move.
    // Rounded once, to the places the instalment keeps: what is sent, read back and shown.
    const Money novo = Db::ValorColuna(*valor, Db::CasasColuna(QStringLiteral("PARCVAL")));
    // Written before the save, so after a failure it still holds the rounded amount that was
    // attempted.
    AlterarParcela.AlterarParcelaValor = novo;
    try {
        // The envelope names the change and its values, and the lambda runs the UPDATE. The
        // ConferirLinhaAcima argument gives the key columns EMPCODIGO, PEDIDO and PARCEL and the
        // values the row should then hold for FROMPAG, PARCVENC and PARCVAL.
        VendaGravar(
            empresa, pedido,
            VendaEnvio{VendaEscrita::ParcelaAlteracao, QStringLiteral("a parcela"),
                       {{QStringLiteral("parcela"), AlterarParcela.AlterarParcelaNumero}, {QStringLiteral("forma"), codigo},
                        {QStringLiteral("vencimento"), vencimento}, {QStringLiteral("valor"), novo.toSql()}},
                       {}, {}},
            [&] {
                // The due date goes in compact form inside quotes; the amount is the rounded novo,
                // the same value listed for the check below.
                DM1->Executar(QStringLiteral("UPDATE PARCELSAIDA SET FROMPAG=%1,PARCVENC='%2',PARCVAL=%3")
                                  .arg(codigo, DataCompactaFormatar(vencimento), ValorSqlFormatar(novo))
                              + parcela);
                return QVariant();
            },
            Db::ConferirLinhaAcima(Db::Linha{QStringLiteral("PARCELSAIDA"),
                                             {{QStringLiteral("EMPCODIGO"), empresa},
                                              {QStringLiteral("PEDIDO"), pedido.toLongLong()},
                                              {QStringLiteral("PARCEL"), AlterarParcela.AlterarParcelaNumero}},
                                             {{QStringLiteral("FROMPAG"), codigo},
                                              {QStringLiteral("PARCVENC"), vencimento},
                                              {QStringLiteral("PARCVAL"), QVariant::fromValue(novo)}}}));
    } catch (const DbError&) {
        // ParcelasRelerPedir raises both flags before the DbError goes on up, and accept is
        // skipped.
        ParcelasRelerPedir();
        throw;
    }
    // The instalment is saved: whatever follows, the caller must show it.
    AlterarParcela.AlterarParcelaConfirmado = true;

    // Asked only once the instalment is saved; declining leaves the other rows unchanged and
    // Redistribuida false.
    if (ui::Confirmar(QStringLiteral("Deseja corrigir o valor das demais parcelas?"))) {
        try {
            // The spread is worked out from the stored instalments and the
            // total, so the same batch again gives the same instalments.
            const Money total = AlterarParcela.AlterarParcelaTotal;
            // The raw sale code is passed, since ParcelasRedistribuirSql applies CodigoSql itself.
            const QString lote = ParcelasRedistribuirSql(empresa, AlterarParcela.AlterarParcelaPedido, AlterarParcela.AlterarParcelaNumero,
                                                         AlterarParcela.AlterarParcelaQuantidade, AlterarParcela.AlterarParcelaUltima, total);
            // Same kind of envelope as the edit, with the total in place of the row values, and an
            // empty Db::Leitura instead of a row check.
            VendaGravar(
                empresa, pedido,
                VendaEnvio{VendaEscrita::ParcelaAlteracao, QStringLiteral("a correção das demais parcelas"),
                           {{QStringLiteral("parcela"), AlterarParcela.AlterarParcelaNumero}, {QStringLiteral("redistribui"), total.toSql()}},
                           {}, {}},
                [&lote] {
                    DM1->Executar(lote);
                    return QVariant();
                },
                Db::Leitura{});
            // Set once the batch returns; the catch sets it too, so after the question either
            // outcome makes the page reread.
            AlterarParcela.AlterarParcelaRedistribuida = true;
        } catch (const DbError& e) {
            // Whatever the server kept, the page reads the instalments back.
            AlterarParcela.AlterarParcelaRedistribuida = true;
            // A failed spread is reported but not rethrown: the instalment is already saved, so
            // the dialog still accepts.
            ui::Erro(QStringLiteral("Não foi possível corrigir o valor das demais parcelas!\r") + e.mensagem());
        }
    }
    // Reached only after the instalment was saved, whether or not the spread ran or succeeded.
    accept();
}
