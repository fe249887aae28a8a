#include "UVendaItens.h"
#include "UFinalizacao.h"

#include "UDMPE.h"
#include "UDevolucao.h"
#include "UParametrosEmpresa.h"
#include "UListaLeitura.h"
#include "UTabelaModelo.h"
#include "UVendaDeixada.h"
#include "UVendaEstado.h"
#include "UVendaEscritas.h"
#include "UVendaVida.h"
#include "core/Sessao.h"
#include "products/UPesqProd.h"
#include "products/UTintometria.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"

#include <QAction>
#include <QComboBox>
#include "platform/widgets/DataHoraEdit.h"
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableView>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

void visivel(QWidget* w, bool v)
{
    if (w) w->setVisible(v);
}

// A code held as text that must be a whole number; blank is 0.
bool codigoLer(const QString& texto, int& valor)
{
    const QString s = texto.trimmed();
    if (s.isEmpty()) {
        valor = 0;
        return true;
    }
    bool ok = false;
    valor = s.toInt(&ok);
    return ok;
}

int numero(const QString& s) { return int(CodigoNumero(s)); }

void pedidoMostrar(ItensTela& t)
{
    if (t.Label5)
        t.Label5->setText(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(Sessao.VendaPedido.trimmed().toLongLong()));
}

void vendaAbertaMarcar(ItensTela& t, bool aberta)
{
    if (t.VendaAbertaMarcar) {
        t.VendaAbertaMarcar(aberta);
    } else {
        Venda.VendaAberta = aberta;
        // A sale opened here ends any finishing left over from the last one.
        if (aberta) FinalizacaoVendaAberta();
    }
}

// With the seller required: a shown seller field must hold a name (refused
// otherwise); a hidden one gives the sale the code semCampo.
bool VendedorExigir(ItensTela& t, const QString& semCampo)
{
    if (!Venda.Param.ParamVendProd) return true;
    if (!t.dxLayoutCVendedor || t.dxLayoutCVendedor->isHidden()) {
        Sessao.VendedorCodigo = semCampo;
        return true;
    }
    if (!t.cxComboBox1 || !t.cxComboBox1->currentText().trimmed().isEmpty()) return true;
    ui::Informar(QStringLiteral("O Vendedor deve ser informado!"));
    if (t.Edit1) t.Edit1->clear();
    t.focar(t.cxComboBox1);
    return false;
}

void totaisDaVendaReiniciar()
{
    Totais.VendaDescontoTotal = Money();
    Totais.VendaJurosTotal = Money();
    Totais.VendaDescontoPercentual = Money();
    Totais.VendaJurosPercentual = Money();
}

// A return line under switch 372 must be released before it stays in the
// sale: its line is read and the release dialog asked; an unreleased return
// ends the add silently (the dialog has removed the line).
void DevolucaoLiberarLinha(ItensTela& t)
{
    // A line left unreleased (its read or its removal failed) shows in the
    // list; the payment and the finishing wait until it is removed. Only its
    // add asks the release: added again, the line is asked for it again.
    auto naoLiberada = [&t] {
        ui::Protegido([&t] { ItensCarregar(t); });
        ui::Abortar();
    };
    DevolucaoLinha d;
    d.produto = Itens.ItemProduto;
    d.cliente = Sessao.ClienteCodigo;
    d.pedido = Sessao.VendaPedido;
    try {
        SqlQuery& q = DM1->Abrir(
            QStringLiteral("Select S.PRODUTO,SAIDPRODVALUN,PRODCODBARRA,SAIDPRODQUANT,PRODNOME From SAIDA_PROD_ENT S "
                           "left join PRODUTO P on P.PRODUTO=S.PRODUTO Where EMPCODIGO=")
            + QString::number(Sessao.EmpresaCodigo) + QStringLiteral(" and PEDIDO=") + QString::number(numero(Sessao.VendaPedido))
            + QStringLiteral(" and S.PRODUTO=") + QString::number(numero(Itens.ItemProduto)));
        if (!q.isEmpty()) {
            d.codBarra = q.field(QStringLiteral("PRODCODBARRA")).asTrimmed();
            d.nome = q.field(QStringLiteral("PRODNOME")).asTrimmed();
            d.valorUnitario = q.field(QStringLiteral("SAIDPRODVALUN")).asMoney();
            d.quantidade = q.field(QStringLiteral("SAIDPRODQUANT")).asMoney();
        }
        q.close();
    } catch (const DbError& e) {
        ui::Erro(QString::fromUtf8("A devolução do produto %1 não pôde ser lida para a liberação: %2\r"
                                   "Remova-a e inclua-a de novo para liberá-la antes de continuar a venda.")
                     .arg(d.produto, e.mensagem().trimmed()));
        naoLiberada();
    }
    const DevolucaoLiberacao r = t.DevolucaoLiberar ? t.DevolucaoLiberar(d) : DevolucaoLiberacao{};
    if (!r.liberada) naoLiberada();
    int indicador = 0;
    if (codigoLer(r.indicador, indicador) && indicador != 0) {
        SqlQuery& c = DM1->Abrir(
            QStringLiteral("Select CLIENOME from CLIENTE C WITH (NOLOCK),TIPO_CADASTRO T WITH (NOLOCK) where T.TIPCAD=C.TIPCAD "
                           "and INDICASN='S' and CLIESITUACAO not in('E') AND CLIECODIGO='")
            + QString::number(indicador) + QStringLiteral("'"));
        const QString nome = c.isEmpty() ? QString() : c.field(QStringLiteral("CLIENOME")).asTrimmed();
        c.close();
        Itens.VendaIndicador = QString::number(indicador);
        if (t.cxComboBox2) t.cxComboBox2->setCurrentText(nome);
    }
}

// Focuses the list's row of this kind and item; whether it is there.
bool LinhaFocar(ItensTela& t, const QString& tipo, const QString& item)
{
    TabelaModelo* m = t.cxGrid2TableView1;
    if (!m) return false;
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->valor(r, ItemColuna::Tipo).toString() == tipo && m->valor(r, ItemColuna::Item).toString() == item) {
            if (t.cxGrid2) t.cxGrid2->setCurrentIndex(m->index(r, ItemColuna::Tipo));
            return true;
        }
    return false;
}

// An add the server holds though its answer was lost: the code leaves the
// field (Enter again or leaving it must not add a second line), the list is
// read again from the server, a new return line still asks for its release,
// and the new line goes on as after an answered add: shown, its sizes, and
// its quantity asked when its product requires it. The line is the one the
// add's token kept (`item`, of the kind `tipo` sent): its product is read
// from the list, never guessed from the product's lines.
void ItemGravadoAposPerda(ItensTela& t, const QString& tipo, const QString& item, const QString& codigo)
{
    Itens.VendaItemAdicionado = true;
    Itens.CodigoRecusado.clear();
    if (t.Edit1 && t.Edit1->text() == codigo) t.Edit1->clear();
    ItensCarregar(t);
    const bool achada = LinhaFocar(t, tipo, item);
    if (!achada) {
        t.focar(t.Edit1);
        Itens.EntradaConcluida = true;
        return;
    }
    const int linha = t.cxGrid2 ? t.cxGrid2->currentIndex().row() : -1;
    const QString produto = linha < 0 ? QString() : t.cxGrid2TableView1->valor(linha, ItemColuna::Produto).toString();
    Venda.ItemOperacao = tipo;
    Venda.VendaItem = item;
    Itens.ItemProduto = produto;
    try {
        if (tipo == QLatin1String("D") && ParamSistemLer(Sessao.EmpresaCodigo, 372) == QLatin1String("S")) {
            DevolucaoLiberarLinha(t);
            ItensCarregar(t);
            LinhaFocar(t, tipo, item);
        }
    } catch (...) {
        // Unreleased, the dialog removed the line: the list shows the server's.
        ui::Protegido([&t] { ItensCarregar(t); });
        t.focar(t.Edit1);
        throw;
    }
    // The focused row is read again as it is, not added a second time.
    Itens.VendaItemAdicionado = false;
    ItemCarregar(t);
    Itens.VendaItemAdicionado = true;
    GradeMostrar(t);
    if (Itens.ItemInformaQuantidade == QLatin1String("S") && t.QuantidadeDialogo) t.QuantidadeDialogo();
    t.focar(t.Edit1);
    Itens.EntradaConcluida = true;
}

const QString AberturaOQue = QStringLiteral("a abertura da venda");

// The sale screen's attempt at opening its sale: one for the run, whichever
// form sends the first item (the product field, the search, the quantity
// dialog). An opening whose answer was lost is taken as the screen's sale
// only by its retry, in this run and on this day; the next day, or once the
// program stopped, the next item is a new move and opens a sale of its own.
quint64 AberturaTentativa()
{
    static const quint64 n = Db::AberturaNova();
    return n;
}

// The sale the server opened becomes the screen's open sale: its number
// shown, the open-sale flags and signal, the shop selector held.
// `token`: the opening's, whose owed step the sale's own replaces.
void vendaAbertaAdotar(ItensTela& t, qint64 pedido, const QString& token)
{
    Sessao.VendaPedido = QString::number(pedido);
    // Closing the screen cancels it: a program stopped first owes that cancel.
    VendaDeixadaGuardar({Sessao.EmpresaCodigo, Sessao.VendaPedido, true, false, Sessao.UsuarioCodigo, QString(), {}, {}},
                        Venda.Tipo.VendaTipoNome, token);
    pedidoMostrar(t);

    if (t.cxMemo3) t.cxMemo3->clear();
    Itens.VendaCriadaAqui = true;
    Venda.PagamentoGravado = false;
    if (t.cxCBLoja) t.cxCBLoja->setEnabled(false);
    if (t.cxPageControl1 && t.cxTabSheet2) t.cxPageControl1->setCurrentWidget(t.cxTabSheet2);
    // Marked open last: its first signal may fail (told), and the sale is
    // then still wholly this screen's, made here.
    vendaAbertaMarcar(t, true);
}

} // namespace

void CodigoAcertadoLimpar(ItensTela& t, const QVariantMap& enviado)
{
    if (!t.Edit1 || enviado.value(QStringLiteral("escrita")).toString() != VendaEscrita::Item) return;
    if (t.Edit1->text() == enviado.value(QStringLiteral("codigo")).toString()) t.Edit1->clear();
}

bool VendaItensAcertar(ItensTela& t)
{
    const std::optional<Db::Anterior> antes = VendaAcertar();
    if (!antes) return false;
    // A cancel or delete of the sale found written: nothing more goes to it.
    if (VendaEncerrada(*antes)) VendaForaEncerrar(QString());
    // Not written, the screen never showed it; the list stays marked for the finishing.
    if (antes->gravada) ItensCarregar(t);
    return true;
}



bool ItensAtuaisConferir(ItensTela& t)
{
    const QString confira = QStringLiteral("Confira a venda e tecle F10 de novo.");
    // Any write of the sale still unknown is settled first (told, the lists marked).
    std::optional<Db::Anterior> antes;
    try {
        antes = VendaAcertar();
    } catch (const DbError& e) {
        ui::Erro(e.mensagem());
        return false;
    }
    if (antes && VendaEncerrada(*antes)) VendaForaEncerrar(QString());
    if (!antes && !ListaDesatualizada(t.cxGrid2)) {
        // Return lines must all be released before the sale goes on.
        for (int i = 0; t.cxGrid2TableView1 && i < t.cxGrid2TableView1->rowCount(); ++i)
            if (t.cxGrid2TableView1->valor(i, ItemColuna::Tipo).toString() == u"D")
                return DevolucoesLiberadas(Sessao.EmpresaCodigo, numero(Sessao.VendaPedido));
        return true;
    }
    ItensCarregar(t);
    if (!ListaDesatualizada(t.cxGrid2)) ui::Informar(QStringLiteral("A lista de itens foi lida de novo do servidor.\r") + confira);
    return false;
}

QString VendaInicioRegistro(int empresa, int usuario)
{
    return Db::Registro(QStringLiteral("venda.inicio"), {empresa, usuario});
}

namespace {

// `abrindo`: the move is an opening itself (an item typed), which one of
// another attempt found written only now holds back once; any other move
// (a customer change, a close) is only told it.
void aberturaAcertar(ItensTela& t, bool abrindo)
{
    if (Venda.VendaAberta) return;
    const QString registro = VendaInicioRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo);
    const std::optional<Db::Pendente> p = Db::PendenteLer(registro);
    if (!p) return;
    // Any opening of this user is the same write, whatever customer it
    // carried: the attempt alone decides. Told (unless the start told it);
    // throws while the server cannot tell. The sale of one told at the
    // start, or not taken, stays as the server holds it.
    std::optional<Db::Conferencia> c;
    try {
        c = Db::JaGravada(registro, p->enviado, AberturaTentativa());
    } catch (const Db::AnteriorIgualErro& e) {
        if (abrindo) throw;
        ui::Informar(Db::MensagemAnterior(e.anterior().oQue, e.anterior().documento, true));
        return;
    }
    if (!c) return;
    if (!c->gravada) {
        VendaDeixadaAberturaSoltar(Sessao.EmpresaCodigo, p->token);
        return;
    }
    // The screen takes the sale with the type it was opened with.
    const QString tipo = p->enviado.value(QStringLiteral("TIP")).toString();
    if (!tipo.isEmpty() && Venda.VendaTipo.trimmed() != tipo) {
        Venda.VendaTipo = tipo;
        if (t.TipoSaidaCarregar) t.TipoSaidaCarregar();
        else ::TipoSaidaCarregar();
    }
    vendaAbertaAdotar(t, c->valor.toLongLong(), p->token);
    // The customer emptied meanwhile is the walk-in one; the sale takes the
    // customer the screen has now.
    if (Sessao.ClienteCodigo.trimmed().isEmpty()) Sessao.ClienteCodigo = Sessao.ClientePadrao;
    if (Sessao.ClienteCodigo.trimmed() != p->enviado.value(QStringLiteral("CLI")).toString() && t.ClienteAnexar) t.ClienteAnexar();
}

} // namespace

void VendaAberturaAcertar(ItensTela& t) { aberturaAcertar(t, false); }

void VendaIncluir(ItensTela& t)
{
    // An opening of this user left pending is settled before a type is asked
    // or another sale opened: the sale found there is the one opened now.
    if (!ui::Protegido([&t] { aberturaAcertar(t, true); }) || Venda.VendaAberta) return;
    if (Venda.VendaTipo.trimmed() == QLatin1String("0")) {
        QString tipo = QString::number(Sessao.UsuarioModulo);
        const bool escolheu = t.OperacaoEscolher && t.OperacaoEscolher(tipo);
        if (!escolheu) {
            // Before a sale exists there is nothing to cancel, and the cancel
            // button with no sale would offer to log the operator off.
            if (Venda.VendaAberta && t.VendaCancelar) t.VendaCancelar();
            return;
        }
        Venda.VendaTipo = tipo;
    }
    if (t.totais.cxVerticalGrid1) t.totais.cxVerticalGrid1->setColumnWidth(0, 215);

    // A sale that fails to open stays closed; the operator is told why, and
    // the next add tries again.
    ui::Protegido([&t] {
        if (t.TipoSaidaCarregar) t.TipoSaidaCarregar();
        else ::TipoSaidaCarregar();
        Venda.Param.EstoqueLojasOculto = ParamSistemLer(Sessao.EmpresaCodigo, 96) != QLatin1String("N");
        totaisDaVendaReiniciar();
        if (t.PagamentoReiniciar) t.PagamentoReiniciar();
        Itens.VendaIndicador = QStringLiteral("0");
        Venda.VendaReaberta = false;
        Venda.VendaTipoOriginal.clear();
        Itens.VendaTabelaPreco = 1;
        if (Sessao.ClienteCodigo.trimmed().isEmpty()) Sessao.ClienteCodigo = Sessao.ClientePadrao;

        int tipo = 0, cliente = 0;
        if (!codigoLer(Venda.VendaTipo, tipo) || !codigoLer(Sessao.ClienteCodigo, cliente)) {
            ui::Informar(QString::fromUtf8("Código do cliente inválido!"));
            ui::Abortar();
        }
        // The sale is numbered by the server. After a lost answer the number
        // it made comes from the write's token (@PED, kept in its transaction);
        // one whose outcome cannot be told stays pending on the opening's
        // record, which VendaAberturaAcertar settles before the next move.
        const int empresa = Sessao.EmpresaCodigo;
        const int usuario = Sessao.UsuarioCodigo;
        StoredProc& sp = DMPE->ADOSPVendaInicio;
        sp.set(QStringLiteral("EMP"), empresa);
        sp.set(QStringLiteral("TIP"), tipo);
        sp.set(QStringLiteral("CLI"), cliente);
        sp.set(QStringLiteral("USU"), usuario);
        sp.set(QStringLiteral("PED"), 0);
        Db::Envio envio{{{QStringLiteral("TIP"), tipo}, {QStringLiteral("CLI"), cliente}}, {}, {}};
        envio.valor = QStringLiteral("@PED");
        envio.abertura = AberturaTentativa();
        // The sale it opens is owed the close's cancel from the moment it is sent.
        // Refused, nothing opened, the step goes with it; unknown, its token tells after a stop.
        QString token;
        VendaDeixadaAberturaLevar(envio, empresa, usuario, &token);
        const Db::Gravacao g = Db::Gravar(
            VendaInicioRegistro(empresa, usuario), AberturaOQue, envio,
            [&sp] {
                sp.executar();
                return QVariant(sp.get(QStringLiteral("PED")).asInt());
            },
            Db::Leitura{});
        vendaAbertaAdotar(t, g.valor.toLongLong(), token);
    });
}

namespace {

// Loads the sale Sessao.VendaPedido. What the server holds decides how it
// comes back: a sale that is open (or finished and owing nothing) is marked
// open once its batch went through; a finished sale that still owes its
// receivables or coupon is shown as it is, to be concluded, and nothing is
// written to it. A refresh of the sale already open keeps the withdrawals the
// operator recorded for it.
void vendaCarregar(ItensTela& t, bool recarga)
{
    int pedido = 0;
    if (!codigoLer(Sessao.VendaPedido, pedido)) return;
    const QString e = QString::number(Sessao.EmpresaCodigo);
    const QString p = QString::number(pedido);
    PassoFinal devido = PassoFinal::Nenhum;
    try {
        const VendaServidor lido = VendaServidorLer(p);
        // A cancelled sale stays cancelled: loading it would mark it open again.
        if (lido.existe && lido.cancelada) {
            ui::Informar(QStringLiteral("A venda %1 foi cancelada e não pode ser aberta.").arg(p));
            ui::Abortar();
        }
        devido = PassoDevido(lido, p);
        if (devido == PassoFinal::Nenhum) {
            const QString liquido = QStringLiteral("((SAIDPRODQUANT*SAIDPRODVALUN)+(VALJUR+VALJURP)-(SAIDPRODVALDESC+VALDESAD))");
            const QString daVenda = QStringLiteral("EMPCODIGO=") + e + QStringLiteral(" AND PEDIDO=") + p;
            QStringList lote{
                QStringLiteral("UPDATE SAIDA_PROD SET CUSTMED=PRODCUSTMEDIO,ULTCUSTO=PRODULTPCCOMP FROM PRODUTO P WHERE "
                               "SAIDA_PROD.PRODUTO=P.PRODUTO AND EMPCODIGO=")
                    + e + QStringLiteral(" AND PEDIDO=") + p,
                QStringLiteral("UPDATE SAIDA_PROD SET MARKUP=(100-(((ULTCUSTO*SAIDPRODQUANT)*100)/") + liquido
                    + QStringLiteral(")) WHERE ") + daVenda + QStringLiteral(" AND ") + liquido + QStringLiteral("<>0"),
                QStringLiteral("UPDATE SAIDA_PROD Set MARGLU=(") + liquido + QStringLiteral("*100/(ULTCUSTO*SAIDPRODQUANT))-100 WHERE ")
                    + daVenda + QStringLiteral(" AND (ULTCUSTO*SAIDPRODQUANT)<>0"),
                QStringLiteral(" EXEC SP_SOMA_VENDA_PRODUTO ") + e + QStringLiteral(",") + p + QStringLiteral(",0,0,0,0,0"),
                QStringLiteral("UPDATE SAIDA SET VENDSTAT='A' WHERE EMPCODIGO=") + e + QStringLiteral(" AND PEDIDO=") + p};
            if (!recarga) lote << QStringLiteral("DELETE FROM SAIDA_PROD_RETIRADA WHERE EMPCOD=") + e + QStringLiteral(" AND PEDIDO=") + p;
            // One batch, in the transaction of the sale's road. A picked sale
            // is marked open from the status it was read with, a refreshed one
            // only while still open: a finish, cancel or re-opening elsewhere
            // since the read above refuses it whole, is told and leaves the
            // screen. A lost answer is read back from the header's status; a
            // sale that was open already cannot show it, and is told unknown.
            VendaEnvio envio{VendaEscrita::Carga, QStringLiteral("a abertura da venda %1 para edição").arg(p),
                             {{QStringLiteral("VENDSTAT"), lido.status}, {QStringLiteral("recarga"), recarga}}, QString(), {}};
            if (!recarga) {
                envio.status = lido.status;
                // Marked open here, the sale is owed the close's give-back from then on.
                envio.aoEnviar = [p](const QString&) {
                    VendaDeixadaGuardar({Sessao.EmpresaCodigo, p, false, true, Sessao.UsuarioCodigo, QString(), {}, {}},
                                        Venda.Tipo.VendaTipoNome);
                };
            }
            Db::Leitura leitura(Db::Linha{QStringLiteral("SAIDA"),
                                          {{QStringLiteral("EMPCODIGO"), Sessao.EmpresaCodigo}, {QStringLiteral("PEDIDO"), qint64(pedido)}},
                                          {{QStringLiteral("VENDSTAT"), QStringLiteral("A")}}});
            leitura.lerAntes = true;
            leitura.alemDasLinhas = QStringLiteral("o lote recalcula também os custos e as margens das linhas");
            VendaGravar(Sessao.EmpresaCodigo, p, envio,
                        [&lote]() -> QVariant {
                            DM1->Executar(lote);
                            return {};
                        },
                        leitura);
        }
    } catch (...) {
        // Not loaded: a sale that was not on the screen stays off it.
        if (!Venda.VendaAberta) Sessao.VendaPedido = QStringLiteral("0");
        throw;
    }
    if (devido == PassoFinal::Nenhum) {
        vendaAbertaMarcar(t, true);
    } else {
        FinalizacaoVendaAberta();
        Venda.VendaAberta = true;
        VidaServidorAplicar(p);
    }
    if (t.cxPageControl1 && t.cxTabSheet2) t.cxPageControl1->setCurrentWidget(t.cxTabSheet2);

    pedidoMostrar(t);
    SqlQuery& q = DMPE->ADOQConsig;
    q.close();
    q.setParam(QStringLiteral("EMPCODIGO"), Sessao.EmpresaCodigo);
    q.setParam(QStringLiteral("PEDIDO"), pedido);
    q.open();
    QString clienteNome;
    if (!q.isEmpty()) {
        auto f = [&q](const char* c) { return q.field(QLatin1String(c)); };
        const QString tipoNome = f("TIPSAIDNOME").asTrimmed();
        for (GradeVertical* g : {t.totais.cxVerticalGrid1, t.totais.cxVerticalGrid2})
            if (g) g->definir(g->objectName() + QStringLiteral("EditorRow1"), tipoNome);
        if (t.cxDateEdit3 && !f("DATPROG").isNull()) t.cxDateEdit3->setDateTime(f("DATPROG").asDateTime());
        if (t.cxTextEdit2) t.cxTextEdit2->setText(f("RETIRADPOR").asTrimmed());
        if (t.cxComboBox1) t.cxComboBox1->setCurrentText(f("VENDENOME").asTrimmed());
        if (t.cxMemo3) t.cxMemo3->setPlainText(f("SAIDOBS").asString());
        FinalizacaoCabecalhoLido(QString::number(pedido), f("SAIDOBS").asString(), int(f("ENDENTREGA").asInt()));
        Venda.VendaTipo = f("SAIDTIP").asTrimmed();
        Venda.VendaTipoOriginal = Venda.VendaTipo;
        Itens.CondicaoCarregada = f("CONDPAG").asTrimmed();
        Itens.ValorLiquidoCarregado = f("TOTAL").asMoney();
        Itens.AcrescimoCarregado = f("ACRESCI").asMoney();
        Totais.VendaJurosTotal = f("VALJURO").asMoney();
        Totais.VendaDescontoTotal = f("VALDESCADI").asMoney();
        Totais.VendaProdutosValor = f("SAIDVALPROD").asMoney();
        Sessao.ClienteCodigo = f("CLIECODIGO").asTrimmed();
        if (t.cxCurrencyEdit1) t.cxCurrencyEdit1->setText(Sessao.ClienteCodigo);
        Sessao.VendedorCodigo = f("VENDEDOR").asTrimmed();
        Itens.VendaIndicador = f("VENDEXTR").isNull() ? QStringLiteral("0") : f("VENDEXTR").asTrimmed();
        clienteNome = f("CLIENOME").asTrimmed();
    }
    q.close();
    // The sale follows the rules of its own type (its checks, its finishing,
    // the steps it owes), not those of whatever sale the screen held before.
    if (t.TipoSaidaCarregar) t.TipoSaidaCarregar();
    else ::TipoSaidaCarregar();

    Venda.VendaAberta = true;
    // A refresh keeps how the sale came to the screen: one created here is
    // still cancelled as a new sale, never finished by the re-opened road.
    if (!recarga) {
        Venda.VendaReaberta = true;
        Itens.VendaCriadaAqui = false;
        // Now with the type it was read with, which its give-back restores.
        if (devido == PassoFinal::Nenhum)
            VendaDeixadaGuardar({Sessao.EmpresaCodigo, p, false, true, Sessao.UsuarioCodigo, Venda.VendaTipoOriginal, {}, {}},
                                Venda.Tipo.VendaTipoNome);
    }
    // A loaded sale keeps its shop until it leaves the screen.
    if (t.cxCBLoja) t.cxCBLoja->setEnabled(false);

    if (t.ClienteAnexar) t.ClienteAnexar();
    if (!Sessao.ClientePadrao.isEmpty() && Sessao.ClienteCodigo == Sessao.ClientePadrao) {
        if (t.ComboBox2) t.ComboBox2->setCurrentText(clienteNome);
        if (t.cxVerticalGrid3) t.cxVerticalGrid3->definir(QStringLiteral("cxVerticalGrid3EditorRow1"), clienteNome);
    }

    ItensCarregar(t);
    if (t.VendedorIndicadorMostrar) t.VendedorIndicadorMostrar();
    Totais.VendaDescontoPercentual =
        Totais.VendaSubTotal.isZero() ? Money() : Totais.VendaDescontoTotal * Money(100) / Totais.VendaSubTotal;

    t.focar(t.Edit1);
    visivel(t.BBExcluirProdConsg, Venda.Tipo.TipoTransfOficial == QLatin1String("S"));
}

} // namespace

void VendaCarregar(ItensTela& t) { vendaCarregar(t, false); }

void VendaRecarregar(ItensTela& t) { vendaCarregar(t, true); }

void ProdutoIncluir(ItensTela& t)
{
    struct Marca {
        Marca() { Itens.ProdutoIncluindo = true; }
        ~Marca() { Itens.ProdutoIncluindo = false; }
    } marca;
    // Focused once at the end, while the add still runs: leaving the field
    // then must not send its code again.
    const ItensCaminho caminho;
    const QString codigo = t.Edit1 ? t.Edit1->text() : QString();
    if (Venda.Param.ParamPedidoComGrade == QLatin1String("S") && codigo.size() < 3) {
        ui::Erro(QString::fromUtf8("Código incorreto"));
        t.focar(t.Edit1);
        return;
    }
    if (Venda.ClienteObrigatorio == QLatin1String("S") && t.ComboBox2 && t.ComboBox2->currentText().isEmpty()) {
        ui::Informar(QStringLiteral("O Cliente deve ser informado!"));
        t.focar(t.ComboBox2);
        return;
    }
    if (!VendedorExigir(t, Sessao.UsuarioVendedor)) return;

    Itens.EntradaConcluida = false;
    if (!Venda.VendaAberta) VendaIncluir(t);
    if (!Venda.VendaAberta) return;

    if (t.cxImageComboBox1) Venda.ItemOperacao = t.cxImageComboBox1->currentData().toString();
    if (Sessao.VendedorCodigo.trimmed().isEmpty()) Sessao.VendedorCodigo = QStringLiteral("0");

    int cliente = 0, vendedor = 0, tipo = 0, deposito = 0;
    if (!codigoLer(Sessao.ClienteCodigo, cliente)) {
        ui::Informar(QString::fromUtf8("Código do cliente inválido!"));
        t.focar(t.ComboBox2);
        return;
    }
    if (!codigoLer(Sessao.VendedorCodigo, vendedor)) {
        ui::Informar(QString::fromUtf8("Código do vendedor inválido!"));
        t.focar(t.cxComboBox1);
        return;
    }
    codigoLer(Venda.VendaTipo, tipo);
    codigoLer(Venda.Param.VendaDeposito, deposito);

    StoredProc& sp = DMPE->ADOSPProduto;
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    sp.set(QStringLiteral("PED"), numero(Sessao.VendaPedido));
    sp.set(QStringLiteral("CBP"), codigo);
    sp.set(QStringLiteral("NOM"), QString());
    sp.set(QStringLiteral("CTP"), tipo);
    sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    sp.set(QStringLiteral("CLI"), cliente);
    sp.set(QStringLiteral("IDI"), 0);
    sp.set(QStringLiteral("VEN"), vendedor);
    sp.set(QStringLiteral("TEC"), 0);
    sp.set(QStringLiteral("DEP"), deposito);
    sp.set(QStringLiteral("FUT"), Venda.VendaFuturaPedido);
    sp.set(QStringLiteral("VAL"), QVariant::fromValue(Money()));
    sp.set(QStringLiteral("TAB"), Itens.VendaTabelaPreco);
    sp.set(QStringLiteral("TIP"), Venda.ItemOperacao);
    sp.set(QStringLiteral("PRO"), 0);
    sp.set(QStringLiteral("ITE"), 0);
    if (!t.conexao()) return;

    // Any earlier write of the sale is settled first, and the same add found
    // written is not sent twice. After a lost answer its token tells the
    // outcome and keeps the line the server made or raised (@ITE): the
    // product's lines could hold another workstation's add of it meanwhile.
    // The procedure refuses with @CHE 'N': a refusal, answered or found by
    // the token, adds nothing (no release asked, no list, no totals) and
    // leaves the code in the field for correction.
    const QString operacao = Venda.ItemOperacao == QLatin1String("D") ? QStringLiteral("D") : QStringLiteral("V");
    VendaEnvio envio{VendaEscrita::Item, QStringLiteral("o item %1").arg(codigo),
                     {{QStringLiteral("codigo"), codigo}, {QStringLiteral("operacao"), operacao}}, {}, {}};
    envio.valor = QStringLiteral("@ITE");
    envio.veredito = {QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
    Db::Gravacao g;
    try {
        g = VendaGravar(
            Sessao.EmpresaCodigo, Sessao.VendaPedido, envio,
            [&sp] {
                sp.executar();
                return QVariant();
            },
            Db::Leitura{});
    } catch (const DbError& e) {
        if (!e.recusada()) throw;
        Venda.ProcStatus = QStringLiteral("N");
        Venda.ProcMensagem = e.mensagem();
        Itens.CodigoRecusado = codigo;
        ui::Erro(e.mensagem());
        t.focar(t.Edit1);
        return;
    }
    if (g.respostaPerdida || g.jaGravada) {
        ItemGravadoAposPerda(t, operacao, QString::number(g.valor.toLongLong()), codigo);
        return;
    }

    Venda.ProcStatus = sp.che();
    Venda.ProcMensagem = sp.men();
    if (!Venda.ProcMensagem.trimmed().isEmpty()) ui::Informar(Venda.ProcMensagem);
    Itens.CodigoRecusado.clear();

    const bool devolucao = Venda.ItemOperacao == QLatin1String("D");
    Venda.VendaItem = QString::number(sp.get(QStringLiteral("ITE")).asInt());
    Itens.ItemProduto = QString::number(sp.get(QStringLiteral("PRO")).asInt());
    if (devolucao) {
        Itens.VendaIndicador = QString::number(sp.get(QStringLiteral("IDI")).asInt());
        if (Itens.VendaIndicador != QLatin1String("0") && t.IndicadorMostrar) t.IndicadorMostrar(Itens.VendaIndicador);
    }
    visivel(t.BBVisuEstoque, !Venda.Param.EstoqueLojasOculto);
    Itens.VendaItemAdicionado = true;

    if (devolucao && DevolucaoLiberacaoExigida(Sessao.EmpresaCodigo)) DevolucaoLiberarLinha(t);

    // An earlier write of the sale settled on the way marked the list: it is
    // read whole, with the totals, once.
    if (Venda.ProcStatus == QLatin1String("A") || ListaDesatualizada(t.cxGrid2)) {
        ItensCarregar(t);
        if (Venda.ProcStatus == QLatin1String("S")) {
            Itens.VendaItemAdicionado = false;
            LinhaFocar(t, operacao, Venda.VendaItem);
            ItemCarregar(t);
            Itens.VendaItemAdicionado = true;
        }
    } else {
        t.totalizar();
        if (Venda.ProcStatus == QLatin1String("S")) ItemCarregar(t);
    }

    GradeMostrar(t);
    if (Itens.ItemInformaQuantidade == QLatin1String("S") && t.QuantidadeDialogo) t.QuantidadeDialogo();

    if (t.Edit1) t.Edit1->clear();
    t.focar(t.Edit1);
    Itens.EntradaConcluida = true;
}

void Edit1Enter(ItensTela& t)
{
    const QString codigo = t.Edit1 ? t.Edit1->text() : QString();
    if (!codigo.isEmpty()) {
        ProdutoIncluir(t);
        return;
    }
    if (!Venda.VendaAberta) return;
    QString nome;
    if (t.totais.cxVerticalGrid2)
        nome = t.totais.cxVerticalGrid2->valor(t.totais.cxVerticalGrid2->objectName() + QStringLiteral("EditorRow1")).toString();
    if (ui::Confirmar(QStringLiteral("Deseja Confimar esta %1?").arg(nome)) && t.Avancar) t.Avancar();
}

bool TabelasPrecoCarregar(ItensTela& t, const MenuPreco& m)
{
    int cliente = 0, produto = 0;
    codigoLer(Sessao.ClienteCodigo, cliente);
    codigoLer(Itens.ItemProduto, produto);
    StoredProc& sp = DMPE->ADOSTabelaValores;
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    sp.set(QStringLiteral("PED"), numero(Sessao.VendaPedido));
    sp.set(QStringLiteral("CLI"), cliente);
    sp.set(QStringLiteral("PRO"), produto);
    sp.set(QStringLiteral("OPT"), Venda.ItemOperacao);
    sp.set(QStringLiteral("MEN"), QString());
    sp.executar();
    const QString men = sp.men();
    if (!men.trimmed().isEmpty()) ui::Informar(men);
    DMPE->ADOCExecut.desconectar();
    if (sp.che() == QLatin1String("N")) return false;

    const int linha = t.linhaFocada();
    const int tabelaLinha = linha < 0 ? 0 : t.cxGrid2TableView1->valor(linha, ItemColuna::TabPreco).toInt();
    Money* precos[] = {&Itens.PrecoTabela1, &Itens.PrecoTabela2, &Itens.PrecoTabela3, &Itens.PrecoTabela4};
    for (int n = 1; n <= 4; ++n) {
        const QString nome = sp.get(QStringLiteral("TB%1").arg(n)).asTrimmed();
        *precos[n - 1] = sp.get(QStringLiteral("VAL%1").arg(n)).asMoney();
        QAction* a = m.T[n - 1];
        if (!a) continue;
        a->setCheckable(true);
        a->setChecked(n == tabelaLinha);
        a->setVisible(n == 1 || !nome.isEmpty());
        a->setText(QStringLiteral("Tabela: ") + nome + QLatin1Char(' ') + ReaisFormatar(*precos[n - 1]));
    }
    Itens.PrecoPromocional = sp.get(QStringLiteral("VALP")).asMoney();
    if (m.P1) {
        m.P1->setVisible(sp.get(QStringLiteral("PRSN")).asTrimmed() == QLatin1String("S"));
        m.P1->setText(QStringLiteral("Valor Promicional ") + ReaisFormatar(Itens.PrecoPromocional));
    }
    return true;
}

void TabelaPrecoEscolher(ItensTela& t, int tabela)
{
    const Money precos[] = {Itens.PrecoPromocional, Itens.PrecoTabela1, Itens.PrecoTabela2, Itens.PrecoTabela3,
                            Itens.PrecoTabela4};
    if (tabela < 0 || tabela > 4) return;
    if (t.Edit3) t.Edit3->setText(precos[tabela].toBr(MascaraCasas(Venda.Param.FormatoPreco)));
    if (tabela > 0) Itens.ItemTabelaPreco = tabela;
    ItemCampoSair(t, ItemCampo::ValorUnitario);
}

QString ProdutoListaSql(const QString& texto)
{
    return QStringLiteral("Select PRODCODBARRA,PRODNOME,FABRNOME,PRODPRECVEND,PRODULTPCCOMP,PRODLUCRO,QESTOQUE From "
                          "PRODUTO,FABRICANTE Where PRODUTO.FABRICANTE=FABRICANTE.FABRICANTE and PRODATIV='A' and "
                          "PRODNOME like ")
        + SqlTexto(QLatin1Char('%') + PesquisaLikeEscapar(texto) + QLatin1Char('%'))
        + QStringLiteral(" and TIPOCAD<3 Order by PRODNOME");
}

bool ProdutoListaPesquisar(ItensTela& t, TabelaModelo* lista)
{
    const QString texto = t.Label1 ? t.Label1->text() : QString();
    Itens.DescricaoPesquisa = texto;
    const int linha = t.linhaFocada();
    const bool editavel = t.Label1Descricao
        ? !t.Label1Descricao->isHidden()
        : linha >= 0 && t.cxGrid2TableView1->valor(linha, ItemColuna::DescrVari).toString().trimmed() == QLatin1String("S");
    if (editavel || !Itens.DescricaoEntrou || texto.trimmed().isEmpty()) return false;
    if (!t.conexao()) return false;
    StoredProc& sp = DMPE->ADOSPPesqProd;
    sp.set(QStringLiteral("SQL"), ProdutoListaSql(texto));
    sp.abrir();
    if (lista) {
        lista->limpar();
        const SqlQuery& r = sp.resultado();
        for (int i = 0; i < r.recordCount(); ++i)
            lista->adicionar({r.fieldAt(i, QStringLiteral("PRODCODBARRA")).asTrimmed(),
                              r.fieldAt(i, QStringLiteral("PRODNOME")).asTrimmed(),
                              r.fieldAt(i, QStringLiteral("FABRNOME")).asTrimmed(),
                              QVariant::fromValue(r.fieldAt(i, QStringLiteral("PRODPRECVEND")).asMoney()),
                              QVariant::fromValue(r.fieldAt(i, QStringLiteral("QESTOQUE")).asMoney())});
    }
    return true;
}

void ProdutoPesquisaAbrir(ItensTela& t, QWidget* dono)
{
    const QString cliente = t.ComboBox2 ? t.ComboBox2->currentText() : QString();
    PesqProd.ClienteInformado = !cliente.isEmpty();
    PesqProd.VendedorInformado = t.cxComboBox1 && !t.cxComboBox1->currentText().isEmpty();
    if (Sessao.ClienteCodigo != Sessao.ClientePadrao) {
        PesqProd.PesqProdTexto = cliente;
        PesqProd.PesqProdCliente = Sessao.ClienteCodigo;
    } else {
        // A walk-in sale filters by no customer, not by the last one searched.
        PesqProd.PesqProdTexto.clear();
        PesqProd.PesqProdCliente = QStringLiteral("0");
    }
    PesqProd.PesqProdFlagA = false;
    PesqProd.PesqProdOperacao = Venda.ItemOperacao;
    PesqProd.PesqProdFlagB = true;
    {
        const VendaFormularioVigia vigia;
        PesqProdExecutar();
    }

    if (PesqProd.PesqProdItemIncluido) ItensCarregar(t);
    if (PesqProd.PesqProdSelecionou) {
        if (t.Edit1) t.Edit1->setText(PesqProd.PesqProdCodBarra);
        if (!PesqProd.PesqProdCodBarra.isEmpty()) ProdutoIncluir(t);
    }
}

namespace {

// The tinting form for one use with the sale's codes; whether it wrote an item.
bool TintometriaExecutar(QWidget* dono)
{
    Tintometria.TintometriaPedido = numero(Sessao.VendaPedido);
    Tintometria.TintometriaCliente = numero(Sessao.ClienteCodigo);
    Tintometria.TintometriaVendedor = numero(Sessao.VendedorCodigo);
    Tintometria.TintometriaIncluiu = false;
    TFTintometria dialogo(dono);
    ui::ModalExecutar(dialogo);
    dialogo.hide();
    return Tintometria.TintometriaIncluiu;
}

} // namespace

namespace {
bool tintometriaExecutar(QWidget* dono)
{
    const VendaFormularioVigia vigia;
    return TintometriaExecutar(dono);
}
} // namespace

void TintometriaIncluir(ItensTela& t, QWidget* dono)
{
    if (t.ComboBox2 && t.ComboBox2->currentText().isEmpty()) {
        ui::Informar(QStringLiteral("O Cliente deve ser informado!"));
        t.focar(t.ComboBox2);
        return;
    }
    if (!VendedorExigir(t, QStringLiteral("0"))) return;
    Tintometria.TintometriaModo = QStringLiteral("I");
    Tintometria.TintometriaCodigo = 0;
    Tintometria.TintometriaQuantidade = Money(1);
    Tintometria.TintometriaItem = 0;
    Tintometria.TintometriaLinhaLida.reset();
    if (!tintometriaExecutar(dono)) return;
    Venda.VendaItem = QString::number(Tintometria.TintometriaItem);
    ItensCarregar(t);
}

void TintometriaAlterar(ItensTela& t, QWidget* dono)
{
    const int linha = t.linhaFocada();
    if (linha < 0) return;
    TabelaModelo* m = t.cxGrid2TableView1;
    Tintometria.TintometriaModo = QStringLiteral("A");
    Tintometria.TintometriaCodigo = m->valor(linha, ItemColuna::Produto).toInt();
    Tintometria.TintometriaItem = m->valor(linha, ItemColuna::Item).toInt();
    Tintometria.TintometriaQuantidade = Money::fromVariant(m->valor(linha, ItemColuna::Quantidade));
    // The change goes only over the line as the list shows it.
    const ComoLido lida = VendaLinhaComoLida(
        QStringLiteral("SAIDA_PROD"),
        {{QStringLiteral("EMPCODIGO"), Sessao.EmpresaCodigo}, {QStringLiteral("PEDIDO"), numero(Sessao.VendaPedido)}, {QStringLiteral("ITEM"), Tintometria.TintometriaItem}},
        Tintometria.TintometriaQuantidade, Money::fromVariant(m->valor(linha, ItemColuna::ValorUnitario)),
        Money::fromVariant(m->valor(linha, ItemColuna::ValorDesconto)));
    Tintometria.TintometriaLinhaLida = lida;
    const bool escrito = tintometriaExecutar(dono);
    // Refused as changed elsewhere, the form took the line the server holds:
    // the list shows it too, whether or not the operator then confirmed.
    const bool relida = !Tintometria.TintometriaLinhaLida || Tintometria.TintometriaLinhaLida->lido != lida.lido;
    Tintometria.TintometriaLinhaLida.reset();
    if (!escrito && !relida) return;
    ItensCarregar(t);
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->valor(r, ItemColuna::Item).toInt() == Tintometria.TintometriaItem) {
            if (t.cxGrid2) t.cxGrid2->setCurrentIndex(m->index(r, ItemColuna::Item));
            break;
        }
}

void OperacaoMudar(ItensTela& t, QWidget* escolherCor)
{
    const QString operacao = t.cxImageComboBox1 ? t.cxImageComboBox1->currentData().toString() : Venda.ItemOperacao;
    Venda.ItemOperacao = operacao;
    ItemFocadoMostrar(t);
    if (Venda.Param.ParamTintometria && escolherCor) escolherCor->setVisible(operacao != QLatin1String("D"));
}

ProdutoCodigo ProdutoDoCodigo(const QString& codigo, bool comGrade)
{
    ProdutoCodigo r;
    r.codigo = codigo;
    if (comGrade && codigo.size() != 12) {
        bool ok = false;
        const qint64 n = codigo.left(5).toLongLong(&ok);
        if (ok && n >= 0) r.barra = QString::number(n);
    }
    r.condicao = QStringLiteral("(P.PRODCODBARRA=C.COD or P.CODINTERNO=C.COD or CAST(P.PRODUTO AS varchar(30))=C.COD");
    if (comGrade && codigo.size() == 12)
        r.condicao += QStringLiteral(" or P.PRODCODBARRA=(Select TOP 1 CAST(CAST(G.PRODUTO AS bigint) AS varchar(30)) From "
                                     "PRODUTO_GRADE_COD G Where G.CODIGO='0'+C.COD)");
    if (!r.barra.isEmpty()) r.condicao += QStringLiteral(" or P.PRODCODBARRA=C.BAR");
    r.condicao += QLatin1Char(')');
    r.cruzamento = QStringLiteral("(Select CAST(:COD AS varchar(30)) COD%1)")
                       .arg(r.barra.isEmpty() ? QString() : QStringLiteral(",CAST(:BAR AS varchar(30)) BAR"));
    return r;
}

void ProdutoCodigoVincular(SqlQuery& q, const ProdutoCodigo& p)
{
    q.setParam(QStringLiteral("COD"), p.codigo);
    if (!p.barra.isEmpty()) q.setParam(QStringLiteral("BAR"), p.barra);
}
