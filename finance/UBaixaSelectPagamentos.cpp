// The settlement's payment page: the payment and change lists, their totals
// and the cash payment.
#include "UBaixaSelect.h"

#include "UBaixaSelectSql.h"
#include "UBaixaPIX.h"
#include "UComissIndicadorSelBaixa.h"
#include "UInfoPagto.h"
#include "UParcelasBaixa.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "core/UFunctionsPreco.h"
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Formats with two decimals through Money::toBr. Every value this page shows goes through it, so
// the figures, totals and credit panels all use the same form.
QString DinheiroPagamentos(const Money& v) { return v.toBr(2); }

} // namespace

// Opens the payment page. The renegotiation increment, renegotiated value and credit used go back
// to zero first, because the totals are rebuilt from the payment rows.
void TFBaixaSelect::BBProximoClick()
{
    aguardar(QStringLiteral("Aguarde processando acertos da baixa de titulos!"));
    BaixaSelect.BaixaRenegociacaoAcrescimo = Money();
    BaixaSelect.BaixaRenegociado = Money();
    BaixaSelect.BaixaCreditoUsado = Money();
    const QString data = EditDataBaixa->text();
    // The typed text replaces the stored one only when its third character is a slash, as in a
    // dd/MM/yyyy entry. Anything else keeps the date text already held.
    if (data.size() > 2 && data.at(2) == u'/') BaixaDataTexto = data;
    const QDate lida = QDate::fromString(BaixaDataTexto, QStringLiteral("dd/MM/yyyy"));
    // A text that does not parse as dd/MM/yyyy (for example, an impossible day or month) falls
    // back to today. The time is always set to midnight.
    BaixaSelect.BaixaData = QDateTime(lida.isValid() ? lida : QDate::currentDate(), QTime(0, 0));
    cxPageControl1->setCurrentWidget(TabPagamento);
    // Shows zero until TotaisMostrar writes the amount the payment rows hold.
    Creditos->definir(QString::fromUtf8("Comissão baixada"), QStringLiteral("0,00"));
    figurasMostrar();
    // The commission balance must be read before CreditosChequesSomar, because that call ends in
    // TotaisMostrar, which shows the balance. On any exception the wait notice is closed before
    // rethrowing, so it does not stay on screen.
    try {
        ComissaoIndicadorSaldoMostrar();
        CreditosChequesSomar();
    } catch (...) {
        aguardarFim();
        throw;
    }
    aguardarFim();
    FocoDefinir(BBAVista);
}

void TFBaixaSelect::figurasMostrar()
{
    Figuras->definir(QStringLiteral("Quant. Parcelas"), Somas.parcelas);
    Figuras->definir(QStringLiteral("Valor das Parcelas"), DinheiroPagamentos(Somas.valor));
    Figuras->definir(QStringLiteral("Valor Juros"), DinheiroPagamentos(Somas.juros));
    Figuras->definir(QStringLiteral("Valor Multas"), DinheiroPagamentos(Somas.multa));
    Figuras->definir(QStringLiteral("Valor desconto"), DinheiroPagamentos(Somas.desconto));
    Figuras->definir(QStringLiteral("Vlr Honorarios"), DinheiroPagamentos(Somas.honorarios));
    Figuras->definir(QStringLiteral("Custas Judiciais"), DinheiroPagamentos(Somas.custas));
}

// Both PagamentosSql and TrocosSql take the :COD and :EMP parameters, bound here to the batch and
// company. The grid reads the open query before it is closed.
void TFBaixaSelect::linhasCarregar(BaixaLinhasGrade* grade, const QString& sql)
{
    SqlQuery q(&DM1->ADOCRelatorio);
    q.setText(sql);
    q.setParam(QStringLiteral("COD"), baixa());
    q.setParam(QStringLiteral("EMP"), empresa());
    q.open();
    grade->carregar(q);
    q.close();
}

void TFBaixaSelect::PagamentosCarregar() { linhasCarregar(GradePagamentos, PagamentosSql); }

void TFBaixaSelect::TrocosCarregar() { linhasCarregar(GradeTrocos, TrocosSql); }

// Adds the row only to the grid and leaves its two trailing fields empty. Nothing is written to
// the server here.
void TFBaixaSelect::PagamentoLinhaIncluir(const Money& valor, const QString& forma, int parcela, const QString& classe)
{
    GradePagamentos->incluir({valor, forma, parcela, classe, {}, {}});
}

void TFBaixaSelect::TrocoLinhaIncluir(const Money& valor, const QString& forma, int parcela, const QString& classe)
{
    GradeTrocos->incluir({valor, forma, parcela, classe, {}, {}});
}

// Order: the batch must be free, a valid row chosen and the deletion confirmed. Then the PIX check
// runs, then the server delete. The grid loses the row only after the delete returned.
void TFBaixaSelect::PagamentoExcluir()
{
    if (!BaixaLivre()) return;
    const int linha = GradePagamentos->linhaAtual();
    if (linha < 0 || linha >= GradePagamentos->linhas()) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo excluir este \"Recebimento\"?"))) return;
    const BaixaLinha l = GradePagamentos->linha(linha);
    bool outraBaixa = false;
    // Only rows with a PIX id go through PixExcluivel. When it refuses, the lists are reloaded
    // from the server instead of touching the grid.
    if (!l.pixId.trimmed().isEmpty() && !PixExcluivel(l.pixId.trimmed(), outraBaixa)) {
        // The screen shows what the server holds (a charge settled just now included).
        ListasRecarregar();
        return;
    }
    // The renegotiation title goes along, so a renegotiation-class row also takes its title with
    // it. If the delete throws, LinhaExcluir has already reloaded the lists, and the lines below
    // are skipped.
    LinhaExcluir(PagamentoExcluirSql(baixa(), empresa(), l.parcela, CodigoNumero(BaixaSelect.BaixaRenegociacaoTitulo), false));
    // The credit, commission and renegotiation totals follow the rows that remain.
    GradePagamentos->remover(linha);
    CreditosChequesSomar();
    // The flag was set by PixExcluivel when the charge is concluded in another batch. The user is
    // told after the row is gone, so the missing value can be paid some other way.
    if (outraBaixa)
        ui::Informar(QString::fromUtf8("O PIX %1 foi concluído em outra baixa: o recebimento dele foi excluído desta baixa.\n"
                                       "Informe outro pagamento para o valor que falta.")
                         .arg(l.pixId.trimmed()));
}

void TFBaixaSelect::LinhaExcluir(const QStringList& lote)
{
    // A delete that failed (or whose answer was lost) leaves the lists showing
    // what the server holds, and F10 then checks those figures. A lost answer
    // is told by its token: a delete found done is never sent again, as the
    // row's number may by then be another row's.
    const bool troco = lote.join(QLatin1Char('\n')).contains(QLatin1String("FROM RECEB_TIT_TROCO"));
    try {
        // The write is keyed by company and batch, and carries the batch text as LOTE under TIPO
        // "exclusao". The lambda runs the statements and returns no value.
        Db::Gravar(BaixaLinhasRegistro(empresa(), baixa()), troco ? QString::fromUtf8("a exclusão do troco") : QString::fromUtf8("a exclusão do recebimento"),
                   Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("exclusao")}, {QStringLiteral("LOTE"), lote.join(QLatin1Char('\n'))}},
                             QString(), {}},
                   [&] {
                       DM1->Executar(lote);
                       return QVariant();
                   },
                   Db::Leitura());
    } catch (const DbError&) {
        ListasRecarregar();
        throw;
    }
}

// Returns true when the row may be deleted. outraBaixa is only ever set to true here, so the
// caller starts it at false. If the txid appears on more than one row, the status of the last one
// read is kept.
bool TFBaixaSelect::PixExcluivel(const QString& txid, bool& outraBaixa)
{
    // Money a paid charge brought in must stay inside a batch: a PIX row is
    // deleted only when the server says it is pending and the bank has no
    // payment for it.
    const QString naoExcluido = QString::fromUtf8(" O recebimento não foi excluído.");
    QString status;
    bool achou = false;
    try {
        SqlQuery& q = DM1->Abrir(PixPagamentosSql(baixa(), empresa()));
        // The whole list of the batch's PIX rows is read, and the txid is compared after trimming,
        // as the caller trims it too.
        for (q.first(); !q.eof(); q.next())
            if (q.field(QStringLiteral("pix_txid")).asTrimmed() == txid) {
                achou = true;
                status = q.field(QStringLiteral("pix_status")).asTrimmed().toUpper();
            }
        q.close();
        if (!achou) {
            ui::Informar(QString::fromUtf8("Este PIX não está mais nesta baixa.") + naoExcluido);
            return false;
        }
        // Concluded by another settlement, the charge's money is that one's:
        // this row claims nothing and may go, paid or not.
        for (const auto& c : PixConcluidosOutraBaixa(baixa(), empresa()))
            if (c.first == txid) outraBaixa = true;
        // A charge concluded in another batch is allowed before any status check, even a paid one.
        if (outraBaixa) return true;
        // A pending status is checked once more with the webhook. An unknown answer refuses, and a
        // paid answer turns the status to "S", which the check below then refuses.
        if (status == u"N") {
            const PixWebhookSituacao s = PixWebhookConsultar(txid);
            if (s == PixWebhookSituacao::Desconhecido) {
                ui::Erro(QString::fromUtf8("Não foi possível confirmar se este PIX foi pago.") + naoExcluido);
                return false;
            }
            if (s == PixWebhookSituacao::Pago) status = QStringLiteral("S");
        }
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::Erro(QString::fromUtf8("Não foi possível saber se este PIX foi pago:\n") + QString::fromUtf8(e.what()) + u'\n'
                 + naoExcluido.trimmed());
        return false;
    }
    // Any status other than "N" counts as paid, including one the webhook has just confirmed.
    if (status != u"N") {
        ui::Erro(QString::fromUtf8("Este PIX já foi pago: o recebimento não pode ser excluído."));
        return false;
    }
    return true;
}

// Same flow as the payment delete, without the PIX check. Zero is passed as the renegotiation
// title because the change batch has no renegotiation branch.
void TFBaixaSelect::TrocoExcluir()
{
    if (!BaixaLivre()) return;
    const int linha = GradeTrocos->linhaAtual();
    if (linha < 0 || linha >= GradeTrocos->linhas()) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo excluir este \"Troco\"?"))) return;
    const BaixaLinha l = GradeTrocos->linha(linha);
    LinhaExcluir(PagamentoExcluirSql(baixa(), empresa(), l.parcela, 0, true));
    GradeTrocos->remover(linha);
    CreditosChequesSomar();
}

// The balance is read per client and company, both passed as text. The commission button shows
// only for a positive balance; zero or a negative one hides it.
void TFBaixaSelect::ComissaoIndicadorSaldoMostrar()
{
    BaixaSelect.BaixaComissaoSaldo = ComissaoIndicadorSaldo(QString::number(cliente()), QString::number(empresa()));
    Creditos->definir(QString::fromUtf8("Comissão"), DinheiroPagamentos(BaixaSelect.BaixaComissaoSaldo) + u' ');
    BBComissao->setVisible(BaixaSelect.BaixaComissaoSaldo > Money());
}

// The shared ComissIndicador state is filled before the dialog, which reads it.
void TFBaixaSelect::ComissaoIndicadorMostrar()
{
    ComissIndicadorReiniciar();
    ComissIndicador.ComissIndicadorCliente = int(cliente());
    ComissIndicador.ComissIndicadorPercentual = ClientePercentualComissao;
    ComissIndicador.ComissIndicadorConsolidar = false;
    TFComissIndicadorSelBaixa f(this);
    FComissIndicadorSelBaixa = &f;
    f.LBTitulo->setText(BaixaSelect.BaixaClienteNome);
    // The destructor clears the pointer to the stack dialog even when ModalExecutar throws.
    struct Limpar {
        ~Limpar() { FComissIndicadorSelBaixa = nullptr; }
    } limpar;
    ui::ModalExecutar(f);
}

// The server gives the credit and cheque sums. When no row comes back, the previous values stay.
// Received and informed change come from the grid totals, so the grids must be current before this
// runs.
void TFBaixaSelect::CreditosChequesSomar()
{
    SqlQuery& q = DM1->Abrir(CreditosChequesSql(empresa(), baixa()));
    if (!q.eof()) {
        BaixaSelect.BaixaCreditoLancado = q.field(QStringLiteral("SALCRED")).asMoney();
        BaixaSelect.BaixaChequesVista = q.field(QStringLiteral("SALCHEQA")).asMoney();
        BaixaSelect.BaixaChequesPrazo = q.field(QStringLiteral("SALCHEQP")).asMoney();
    }
    q.close();
    BaixaSelect.BaixaRecebido = GradePagamentos->total();
    BaixaSelect.BaixaTrocoInformado = GradeTrocos->total();
    totaisReconstruir();
    TotaisMostrar();
}

// Derives the credit, commission and renegotiation figures by class: "D" is credit, "S" is
// commission, "R" is renegotiation. For example, rows D 50, S 20 and R 100 give credit 50,
// commission 20 and renegotiated 100.
void TFBaixaSelect::totaisReconstruir()
{
    // Never kept apart from the rows: a row whose write or delete was lost
    // would otherwise leave a credit, a commission payout or a renegotiation
    // that no payment row holds.
    BaixaSelectEstado& b = BaixaSelect;
    Money credito, comissao, renegociado;
    // With no renegotiation row the title is "0". Each renegotiation row overrides it with its
    // document number when nonzero, otherwise with the current title if that is nonzero, so the
    // last such row wins.
    QString titulo = QStringLiteral("0");
    for (int i = 0; i < GradePagamentos->linhas(); ++i) {
        const BaixaLinha l = GradePagamentos->linha(i);
        if (l.classe == u"D") {
            credito += l.valor;
        } else if (l.classe == u"S") {
            comissao += l.valor;
            // The commission form follows the last commission row with a form code. It is never
            // cleared here.
            if (l.formaCodigo != 0) b.BaixaComissaoForma = QString::number(l.formaCodigo);
        } else if (l.classe == u"R") {
            renegociado += l.valor;
            if (CodigoNumero(l.documento) != 0) titulo = QString::number(CodigoNumero(l.documento));
            else if (CodigoNumero(b.BaixaRenegociacaoTitulo) != 0) titulo = b.BaixaRenegociacaoTitulo;
        }
    }
    b.BaixaCreditoUsado = credito;
    b.BaixaComissaoUsada = comissao;
    b.BaixaRenegociado = renegociado;
    b.BaixaRenegociacaoTitulo = titulo;
}

void TFBaixaSelect::TotaisMostrar()
{
    const BaixaSelectEstado& b = BaixaSelect;
    Totais->definir(QStringLiteral("Total"), DinheiroPagamentos(b.BaixaValorTotal));
    Totais->definir(QStringLiteral("Recebido"), DinheiroPagamentos(b.BaixaRecebido));
    // For example, a total of 100 with 120 received gives a remaining amount of -20, so Troco
    // shows 20,00. With 80 received it shows 0,00.
    const Money falta = b.BaixaValorTotal - b.BaixaRecebido;
    Totais->definir(QStringLiteral("Troco"), falta >= Money() ? QStringLiteral("0,00") : DinheiroPagamentos(-falta));
    Totais->definir(QStringLiteral("Troco informado"), DinheiroPagamentos(b.BaixaTrocoInformado));
    Creditos->definir(QStringLiteral("Creditos"), DinheiroPagamentos(b.BaixaCreditoSaldo) + u' ');
    Creditos->definir(QStringLiteral("Creditos Utilizados"), DinheiroPagamentos(b.BaixaCreditoLancado));
    Creditos->definir(QString::fromUtf8("Comissão"), DinheiroPagamentos(b.BaixaComissaoSaldo) + u' ');
    Creditos->definir(QString::fromUtf8("Comissão baixada"), DinheiroPagamentos(b.BaixaComissaoUsada));
    // Balance = total − (credit posted + commission balance). For example, total 100, credit 30
    // and commission 10 give 60,00.
    Creditos->definir(QStringLiteral("Saldo a receber"),
                      DinheiroPagamentos(b.BaixaValorTotal - (b.BaixaCreditoLancado + b.BaixaComissaoSaldo)));
}

// Fills the shared BaixaPIX state the dialog reads. An empty txId opens a new charge, and a given
// one opens that existing charge.
void TFBaixaSelect::pixAbrir(const Money& valor, const QString& txId)
{
    if (!BaixaLivre()) return;
    const BaixaSelectEstado& b = BaixaSelect;
    BaixaPIXReiniciar();
    BaixaPIX.PixChave = PixChave;
    BaixaPIX.PixFormaPagamento = PixFormaPagamento;
    BaixaPIX.PixCliente = b.BaixaCliente;
    BaixaPIX.PixDocumento = b.BaixaClienteDocumento;
    BaixaPIX.PixNome = b.BaixaClienteNome;
    BaixaPIX.PixValor = valor;
    BaixaPIX.PixTxId = txId;
    BaixaPIX.PixEmpresa = QString::number(empresa());
    if (txId.isEmpty()) {
        // Only a new charge needs to know what it pays.
        BaixaPIX.PixTipoLancamento = QStringLiteral("2");
        BaixaPIX.PixLancamento = b.BaixaCodigo;
    }
    {
        TFBaixaPIX f(this);
        FBaixaPIX = &f;
        ui::ModalExecutar(f);
        FBaixaPIX = nullptr;
    }
    // The lists are reloaded only when the dialog reports a change.
    if (!BaixaPIX.PixAlterado) return;
    ListasRecarregar();
}

// Only a row with a PIX id opens the dialog, with that row's value and id.
void TFBaixaSelect::PixBaixar()
{
    const int linha = GradePagamentos->linhaAtual();
    if (linha < 0 || linha >= GradePagamentos->linhas()) return;
    const BaixaLinha l = GradePagamentos->linha(linha);
    if (!l.pixId.trimmed().isEmpty()) pixAbrir(l.valor, l.pixId);
}

void TFBaixaSelect::ParcelasBaixaMostrar()
{
    TFParcelasBaixa f(this);
    FParcelasBaixa = &f;
    ui::ModalExecutar(f);
    FParcelasBaixa = nullptr;
}

// For example, total 100 and 70 received suggests mode "R" with 30. For total 100, 130 received
// and 10 change already informed, it suggests "T" with 20. An exact payment gives "T" with minus
// the informed change.
void TFBaixaSelect::PagamentoSugerir(QString& modo, Money& valor) const
{
    const BaixaSelectEstado& b = BaixaSelect;
    const Money falta = b.BaixaValorTotal - b.BaixaRecebido;
    if (falta > Money()) {
        modo = QStringLiteral("R");
        valor = falta;
    } else {
        modo = QStringLiteral("T");
        valor = b.BaixaRecebido - b.BaixaValorTotal - b.BaixaTrocoInformado;
    }
}

// The suggestion is computed first, so the optional adjust step can override any InfoPagto field
// before the dialog opens. Returns whether the user confirmed.
bool TFBaixaSelect::PagamentoInformar(const QString& classe, const QString& parcelado, const std::function<void()>& ajustar)
{
    InfoPagtoReiniciar();
    InfoPagto.InfoPagtoClasse = classe;
    InfoPagto.InfoPagtoParcelado = parcelado;
    PagamentoSugerir(InfoPagto.InfoPagtoModo, InfoPagto.InfoPagtoValor);
    if (ajustar) ajustar();
    TFInfoPagto f(this);
    FInfoPagto = &f;
    ui::ModalExecutar(f);
    FInfoPagto = nullptr;
    return InfoPagto.InfoPagtoConfirmou;
}

void TFBaixaSelect::PagamentoConcluido()
{
    CreditosChequesSomar();
    const BaixaSelectEstado& b = BaixaSelect;
    // Focus goes to save only when received − total − informed change is exactly zero, the same
    // balance BaixaValorConferir checks.
    if ((b.BaixaRecebido - b.BaixaValorTotal - b.BaixaTrocoInformado).isZero()) FocoDefinir(SBSalvar);
}

void TFBaixaSelect::recebimentoGravar(qint64 forma, const Money& valor, const QString& nome, const QString& classe)
{
    AVistaDados d;
    d.empresa = empresa();
    d.baixa = baixa();
    d.forma = forma;
    d.total = BaixaSelect.BaixaValorTotal;
    d.valor = valor;
    // The new number is one past the grid's highest. The server keeps the form's existing number
    // when it updates that row instead.
    d.parcela = GradePagamentos->parcelaMaior() + 1;
    const QStringList sql = AVistaRecebimentoSql(d);
    QVariantMap r;
    // The payment of this form holds the value, under the new number or the
    // one it had (the write replaces the form's payment).
    const Db::Gravacao g = LinhasGravar(false, {{0, forma, classe, valor, {}, 0}}, [&] {
        SqlQuery& q = DM1->Abrir(sql);
        if (q.eof()) {
            q.close();
            throw DbError(QString::fromUtf8("O servidor não respondeu ao pagamento."));
        }
        r = {{QStringLiteral("PAR"), q.field(QStringLiteral("PAR")).asInt()},
             {QStringLiteral("ATPAG"), q.field(QStringLiteral("ATPAG")).asTrimmed().toUpper()},
             {QStringLiteral("ATTRO"), q.field(QStringLiteral("ATTRO")).asTrimmed().toUpper()}};
        q.close();
        return QVariant(true);
    });
    // When the answer was lost, the grid is left untouched.
    if (g.respostaPerdida) return;
    // ATPAG "S" means an existing row of this form was updated, so the payment list is reloaded
    // instead of appending. ATTRO "T" (change inserted) and "S" (change updated) both reload the
    // change list; "N" means no change was written.
    const bool pagamentos = r.value(QStringLiteral("ATPAG")).toString() == u"S";
    const bool trocos = r.value(QStringLiteral("ATTRO")).toString() != u"N";
    if (!pagamentos) GradePagamentos->incluir({valor, nome, int(r.value(QStringLiteral("PAR")).toLongLong()), classe, {}, {}, forma, {}});
    if (pagamentos || trocos) listasLer([&] {
        if (pagamentos) PagamentosCarregar();
        if (trocos) TrocosCarregar();
    });
}

void TFBaixaSelect::BBAVistaClick()
{
    if (!BaixaLivre()) return;
    // Class "A", not split in instalments. Mode "R" records a payment; any other mode records
    // change.
    if (!PagamentoInformar(QStringLiteral("A"), QStringLiteral("N"))) return;
    const qint64 forma = CodigoNumero(InfoPagto.InfoPagtoForma);
    if (InfoPagto.InfoPagtoModo == u"R") {
        recebimentoGravar(forma, InfoPagto.InfoPagtoValor, InfoPagto.InfoPagtoFormaNome, QStringLiteral("A"));
    } else {
        AVistaDados d;
        d.empresa = empresa();
        d.baixa = baixa();
        d.forma = forma;
        d.total = BaixaSelect.BaixaValorTotal;
        d.valor = InfoPagto.InfoPagtoValor;
        // The change takes the number after the change grid's highest, which the insert uses.
        d.parcela = GradeTrocos->parcelaMaior() + 1;
        const QStringList sql = AVistaTrocoSql(d, InfoPagto.InfoPagtoFormaNome);
        QString nome, atualizou;
        Money troco;
        // The change goes under the first cash form: a cash-class row of that value.
        const Db::Gravacao g = LinhasGravar(true, {{0, 0, QStringLiteral("A"), d.valor, {}, 0}}, [&] {
            SqlQuery& q = DM1->Abrir(sql);
            if (q.eof()) {
                q.close();
                throw DbError(QString::fromUtf8("O servidor não respondeu ao pagamento."));
            }
            troco = q.field(QStringLiteral("TROCO")).asMoney();
            nome = q.field(QStringLiteral("FORNON")).asTrimmed();
            atualizou = q.field(QStringLiteral("ATTRO")).asTrimmed().toUpper();
            q.close();
            return QVariant(true);
        });
        if (!g.respostaPerdida) {
            // "S" means an existing change row was updated, so the list is reloaded. Otherwise the
            // grid gains a row with the server's amount and form name.
            if (atualizou == u"S") listasLer([this] { TrocosCarregar(); });
            else GradeTrocos->incluir({troco, nome, d.parcela, QStringLiteral("A"), {}, {}, 0, {}});
        }
    }
    // Runs after either path, and also after a lost answer, so the totals match the grids.
    PagamentoConcluido();
}
