/*
 * Builds and drives the widgets shared by the sales search and the quote folder: the item grid and
 * its column table, the result list with its field lookup and row moves, the keyboard filter, and
 * the calls that open the list, items and installments or ask to change or cancel a sale. A search
 * runs PesqMontar to turn the typed filters into the @SQL text, PesqListaAbrir to run it, and
 * PesqLista::abrir to load the rows, keeping the previous rows and showing the warning label when
 * the read fails. The item grid and its margin switch both index columns through Colunas, so their
 * positions agree only while both get the same vendas flag. Session values are read at each call,
 * and cancelling and report printing pass their state through the globals MultFunct and
 * ImpVendasFiltro.
 */
#include "UPesqVendasTela.h"

#include "core/Sessao.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "history/UMultFunct.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "printing/UDMPrint.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyle>

namespace {

// One item-grid column: the result field it shows, its header, whether it exists at all outside
// the sales search, and whether PesqItensMargem toggles it.
struct ItemColuna {
    const char* campo;
    const char* titulo;
    bool soVendas;   // only in the sales search
    bool margem;     // shown only with the margins switch
};
// The order here is the grid's column order; the grid builder, the margin switch and the item
// loader all walk it the same way, so moving or inserting an entry shifts every index at once.
const ItemColuna kItens[] = {
    {"STATUS", "Status", true, false},
    {"TIPO", "Tipo", false, false},
    {"OPERACAO", "Operação", false, false},
    {"ITEM", "Item", false, false},
    {"PRODCODBARRA", "Codigo de barras", false, false},
    {"CODINTERNO", "Referencia", false, false},
    {"DESCRICAO", "Descrição", false, false},
    {"UNID", "Unid", false, false},
    {"QUANT", "Quant", false, false},
    {"VALUNI", "Vlr unit.", false, false},
    {"VALUNIDESC", "Vlr Unit. Desc.", false, false},
    {"VALACRE", "Vlr Acrecimo", false, false},
    {"VALDESC", "Vlr Desconto", false, false},
    {"VALTOT", "Vlr Total", false, false},
    {"VALTOTCUSTO", "Vlr Total Custo", false, true},
    {"VALLUCRO", "Vlr Lucro", false, true},
    {"VALCOMIS", "Vlr Comissão", false, false},
    {"MARGEM", "Margem", false, true},
    {"MARKUP", "Mark Up", false, true},
    {"COMISSAO", "% Comissão", false, false},
    {"VALCUSTO", "Vlr Custo", false, true},
    {"VALCUSTMED", "Vlr Custo Medio", false, true},
    {"DATA", "Data", false, false},
    {"MARCA", "Marca", false, false},
    {"CORDES", "Cor", true, false},
    {"USUARIO", "Usuario", false, false},
    {"VENDENOME", "Vendedor", true, false},
    {"TECNOM", "Tecnico", true, false},
};

// Keeps table order and drops only the sales-only entries when vendas is false, so the quote
// folder gets 24 of the 28 columns; the pointers point into the static table and stay valid.
std::vector<const ItemColuna*> Colunas(bool vendas)
{
    std::vector<const ItemColuna*> r;
    for (const ItemColuna& c : kItens)
        if (vendas || !c.soVendas) r.push_back(&c);
    return r;
}

QIcon Icone(QStyle::StandardPixmap p) { return QApplication::style()->standardIcon(p); }

// Maps each wanted field to its position in the result, in the order given, and moves the rows
// into the model, so rs has no rows afterwards.
void Carregar(TabelaModelo* m, ResultSet&& rs, const QStringList& campos)
{
    QVector<int> mapa;
    for (const QString& c : campos) mapa << rs.indice(c);
    m->carregar(std::move(rs.linhas), mapa);
}

} // namespace

// Accepts zero to nine digits, so an empty box is allowed and any accepted text fits in an int.
void PesqCampoNumerico(QLineEdit* e)
{
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), e));
}

Grade* PesqItensGrade(QWidget* pai, bool vendas, TabelaModelo** modelo)
{
    auto* g = new Grade(pai);
    g->setObjectName(QStringLiteral("cxGrid2"));
    QStringList titulos;
    const auto cols = Colunas(vendas);
    for (const ItemColuna* c : cols) titulos << QString::fromUtf8(c->titulo);
    auto* m = new TabelaModelo(titulos, g);
    // Model column i is entry i of Colunas(vendas); icons, summaries and decimals are chosen by
    // field name, so they follow a column wherever it sits.
    for (int i = 0; i < int(cols.size()); ++i) {
        const QString campo = QLatin1String(cols[i]->campo);
        if (campo == u"STATUS") {
            m->definirImagem(i, QStringLiteral("N"), Icone(QStyle::SP_DialogApplyButton), QStringLiteral("Ativo"));
            m->definirImagem(i, QStringLiteral("S"), Icone(QStyle::SP_DialogCancelButton), QStringLiteral("Cancelado"));
        } else if (campo == u"TIPO") {
            m->definirImagem(i, QStringLiteral("1"), Icone(QStyle::SP_FileIcon), QStringLiteral("Produto"));
            m->definirImagem(i, QStringLiteral("2"), Icone(QStyle::SP_ComputerIcon), QStringLiteral("Serviço"));
        } else if (campo == u"OPERACAO") {
            m->definirImagem(i, QStringLiteral("1"), Icone(QStyle::SP_ArrowRight), QStringLiteral("Saida"));
            m->definirImagem(i, QStringLiteral("2"), Icone(QStyle::SP_ArrowLeft), QStringLiteral("Devolução"));
        } else if (campo == u"ITEM") m->definirResumo(i, TabelaModelo::Resumo::Contagem);
        for (const char* soma : {"QUANT", "VALACRE", "VALDESC", "VALTOT", "VALTOTCUSTO", "VALLUCRO", "VALCOMIS"})
            if (campo == QLatin1String(soma)) m->definirResumo(i, TabelaModelo::Resumo::Soma);
        for (const char* valor : {"VALUNI", "VALUNIDESC", "VALACRE", "VALDESC", "VALTOT", "VALTOTCUSTO", "VALLUCRO", "VALCOMIS", "VALCUSTO", "VALCUSTMED"})
            if (campo == QLatin1String(valor)) m->definirCasas(i, 2);
    }
    g->definirModelo(m);
    g->definirTextoVazio(QStringLiteral("Nenhuma iten encontrado"));
    *modelo = m;
    return g;
}

// Toggles only the six cost and margin columns by the index Colunas gives; vendas must be the
// value the grid was built with, or other columns are toggled.
void PesqItensMargem(Grade* g, bool vendas, bool visivel)
{
    const auto cols = Colunas(vendas);
    for (int i = 0; i < int(cols.size()); ++i)
        if (cols[i]->margem) g->colunaVisivel(i, visivel);
}

// Builds filter, product condition and the whole text into m; a PesqVendasErro from any of them is
// shown and yields false, and m may then be half filled.
bool PesqMontar(const PesqFiltros& f, const PesqChaves& chaves, QString (*filtroSql)(const PesqFiltros&, const PesqContexto&),
                const QString& base, const QString& ordem, PesqMontagem& m)
{
    PesqContexto c;
    c.empresa = Sessao.EmpresaCodigo;
    c.usuario = Sessao.UsuarioCodigo;
    c.indicadorCliente = chaves.INDCLI == u"S";
    // A user tied to a seller whose own-sales setting is S sees only that seller's sales; a seller
    // text of 0 keeps every seller in view.
    if (Sessao.UsuarioVendedor.trimmed() != u"0" && VendasPropriasLer() == u"S") c.vendedorProprio = CodigoNumero(Sessao.UsuarioVendedor);
    try {
        m.filtro = filtroSql(f, c);
        m.produto = PesqProdutoCondicao(f);
        m.sql = PesqSqlMontar(base, m.filtro, m.produto, ordem);
        return true;
    } catch (const PesqVendasErro& e) {
        ui::Informar(e.mensagem);
        return false;
    }
}

// Runs the built text through the search procedure, whose SQL parameter is sized to
// kPesqVendasSqlMaximo, and takes its result set.
ResultSet PesqListaAbrir(SqlConnection& c, const QString& sql)
{
    StoredProc sp(&c, QStringLiteral("SP_PESQUISAS_CADASTROS;1"));
    sp.retorno().entrada(QStringLiteral("SQL"), ParamTipo::VarChar, kPesqVendasSqlMaximo);
    sp.set(QStringLiteral("SQL"), sql);
    sp.abrir();
    return sp.resultado().takeResult();
}

// Loads the grid's fields in Colunas order and returns where CODPRO sits in the result, read
// before the rows are moved away.
int PesqItensAbrir(SqlConnection& c, const QString& sql, TabelaModelo* m, bool vendas)
{
    SqlQuery q(&c);
    q.add(sql);
    q.open();
    QStringList campos;
    for (const ItemColuna* col : Colunas(vendas)) campos << QLatin1String(col->campo);
    ResultSet rs = q.takeResult();
    const int produto = rs.indice(QStringLiteral("CODPRO"));
    Carregar(m, std::move(rs), campos);
    return produto;
}

void PesqParcelasAbrir(SqlConnection& c, qint64 pedido, TabelaModelo* m)
{
    SqlQuery q(&c);
    q.add(PesqVParcelasSql);
    q.setParam(QStringLiteral("EMPCODIGO"), Sessao.EmpresaCodigo);
    q.setParam(QStringLiteral("PEDIDO"), pedido);
    q.open();
    Carregar(m, q.takeResult(), {QStringLiteral("PARCEL"), QStringLiteral("PARCVENC"), QStringLiteral("PARCVAL"), QStringLiteral("FORMPAGTIPO")});
}

// Returns false only for a refused write, after showing the refusal; other database failures
// propagate. True also covers an answer that was lost, in which case no message is shown.
bool PesqVendaAlterar(SqlConnection& c, qint64 pedido)
{
    StoredProc sp(&c, QStringLiteral("VENDA_ALTERAR"));
    sp.entrada(QStringLiteral("COD"), ParamTipo::Integer)
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .entrada(QStringLiteral("TIP"), ParamTipo::VarChar, 1)
        .resposta(1000);
    sp.set(QStringLiteral("COD"), pedido);
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    sp.set(QStringLiteral("TIP"), QStringLiteral("A"));
    // The procedure's verdict ('N' in @CHE, its words in @MEN) is declared
    // with the write: a refusal is told as one, answer come or lost.
    Db::Envio envio{{{QStringLiteral("COD"), pedido}, {QStringLiteral("USU"), Sessao.UsuarioCodigo}, {QStringLiteral("TIP"), QStringLiteral("A")}},
                    QStringLiteral("venda %1").arg(pedido), {}};
    envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
    bool respondeu = false;
    try {
        // A record of its own: asking to change a sale never settles the sale's own writes.
        Db::Gravar(Db::Registro(QStringLiteral("venda.alteracao"), {Sessao.EmpresaCodigo, pedido}),
                   QStringLiteral("a abertura da venda %1 para alteração").arg(pedido), envio,
                   [&] {
                       sp.executar();
                       // Set only once executar returns, so the message below is read only from an
                       // answer that arrived.
                       respondeu = true;
                       return QVariant();
                   },
                   Db::Leitura{});
    } catch (const DbError& e) {
        if (!e.recusada()) throw;
        ui::Informar(e.mensagem());
        return false;
    }
    if (respondeu && !sp.men().trimmed().isEmpty()) ui::Informar(sp.men());
    return true;
}

// Passes the sale to the dialog through the MultFunct globals in Can mode and returns what it
// confirmed; the view is reset first so an earlier call's view never carries over when vista is
// null.
bool PesqVendaCancelar(QWidget* pai, qint64 pedido, const QString& tipoNome, const VendaVista* vista)
{
    MultFunct.MultFunctVista.reset();
    if (vista) MultFunct.MultFunctVista.emplace(*vista);
    MultFunct.MultFunctPedido = QString::number(pedido);
    MultFunct.MultFunctModo = QStringLiteral("Can");
    MultFunct.MultFunctTipoNome = tipoNome;
    MultFunct.MultFunctConfirmado = false;
    TFMultFunct d(pai);
    ui::ModalExecutar(d);
    d.hide();
    return MultFunct.MultFunctConfirmado;
}

// Names are stored upper-cased so campo works in any case, and a requested column the result lacks
// maps to -1. Whether rows exist is taken before the move empties rs.linhas; with rows, the first
// is selected, then the given sale if listed.
void PesqLista::carregar(ResultSet&& rs, const QStringList& colunas, qint64 posicionar)
{
    campos_.clear();
    for (int i = 0; i < rs.colunas.size(); ++i) campos_.insert(rs.colunas[i].toUpper(), i);
    QVector<int> mapa;
    for (const QString& c : colunas) mapa << campos_.value(c, -1);
    const bool linhas = !rs.linhas.empty();
    modelo_->carregar(std::move(rs.linhas), mapa);
    if (!linhas) return;
    grade_->linhaDefinir(0);
    if (posicionar) this->posicionar(posicionar);
}

// A failed read leaves the previous rows, marks the list stale and shows the warning before
// rethrowing; only a successful read clears the mark.
void PesqLista::abrir(const std::function<ResultSet()>& ler, const QStringList& colunas, qint64 posicionar)
{
    ResultSet rs;
    try {
        rs = ler();
    } catch (...) {
        desatualizada_ = true;
        if (aviso_) aviso_->show();
        throw;
    }
    desatualizada_ = false;
    if (aviso_) aviso_->hide();
    carregar(std::move(rs), colunas, posicionar);
}

QLabel* PesqListaAviso(QWidget* pai)
{
    auto* l = new QLabel(QString::fromUtf8("A lista não pôde ser atualizada: as linhas abaixo são da última leitura do servidor "
                                           "e podem não estar atuais."),
                         pai);
    l->setObjectName(QStringLiteral("LabelDesatualizada"));
    l->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    l->setWordWrap(true);
    l->hide();
    return l;
}

int PesqLista::linhaAtual() const
{
    const int l = grade_->linhaAtual();
    // A grid row outside the model, such as no selection, becomes -1.
    return l >= 0 && l < modelo_->rowCount() ? l : -1;
}

QVariant PesqLista::campo(const QString& nome) const
{
    const int l = linhaAtual();
    const int o = campos_.value(nome.toUpper(), -1);
    // An empty QVariant stands both for no current row and for a field the result lacks.
    if (l < 0 || o < 0) return {};
    return modelo_->origemValor(l, o);
}

qint64 PesqLista::pedidoLinha(int linha) const
{
    const int o = campos_.value(QStringLiteral("PEDIDO"), -1);
    // 0 for a row out of range or a result without PEDIDO, so 0 means no sale.
    if (linha < 0 || linha >= modelo_->rowCount() || o < 0) return 0;
    return modelo_->origemValor(linha, o).toLongLong();
}

// Selects the first row holding that sale; when none does, the selection stays.
void PesqLista::posicionar(qint64 pedido)
{
    for (int i = 0; i < modelo_->rowCount(); ++i)
        if (pedidoLinha(i) == pedido) {
            grade_->linhaDefinir(i);
            return;
        }
}

void PesqLista::mover(int passo)
{
    const int l = linhaAtual();
    // Clamps to the list: with 10 rows, row 8 and a step of 5 select row 9; with no current row
    // nothing moves.
    if (l >= 0) grade_->linhaDefinir(qBound(0, l + passo, modelo_->rowCount() - 1));
}

// The sale to focus when the current one leaves: the next row, or the previous from the last; with
// 3 rows at row 2 it gives row 1's sale, and 0 under two rows.
qint64 PesqLista::vizinho() const
{
    const int l = linhaAtual();
    if (l < 0 || modelo_->rowCount() < 2) return 0;
    return pedidoLinha(l + 1 < modelo_->rowCount() ? l + 1 : l - 1);
}

void PesqFocar(QWidget* alvo)
{
    // A hidden field is skipped, yet the key that points to it still counts as handled.
    if (!alvo->isHidden()) alvo->setFocus();
}

bool PesqTeclaAlt(int tecla, Qt::KeyboardModifiers m, std::initializer_list<QWidget*> memos,
                  std::initializer_list<std::pair<int, QWidget*>> campos)
{
    // Ctrl+T shows and Ctrl+F hides every memo; any other Ctrl key is left unhandled.
    if (m.testFlag(Qt::ControlModifier)) {
        if (tecla != Qt::Key_T && tecla != Qt::Key_F) return false;
        for (QWidget* w : memos) w->setVisible(tecla == Qt::Key_T);
        return true;
    }
    // The first pair whose key matches wins, even if its field is hidden.
    for (const auto& [letra, alvo] : campos) {
        if (letra != tecla) continue;
        PesqFocar(alvo);
        return true;
    }
    return false;
}

// Copies the trimmed filters into the global ImpVendasFiltro for the report; the quote folder
// filters by order date. A sale number that is not a whole number becomes 0.
void PesqRelatorioFiltroDefinir(const PesqFiltros& f, const PesqChaves& c, bool orcamentos)
{
    VendasPesquisaFiltro r;
    r.empresa = Sessao.EmpresaCodigo;
    r.usuario = Sessao.UsuarioCodigo;
    r.dataInicial = f.de;
    r.dataFinal = f.ate;
    r.dataDoPedido = orcamentos;
    r.consulta = true;
    r.telaVenda = orcamentos ? QStringLiteral("N") : QStringLiteral("S");
    if (orcamentos) r.orcamento = QStringLiteral("S");
    r.clienteTexto = f.cliente.trimmed();
    r.tipoNome = f.tipo.trimmed();
    r.placa = f.placa.trimmed();
    r.veiculo = f.veiculo.trimmed();
    r.retiradoPor = f.retirado.trimmed();
    r.observacao = f.observacao.trimmed();
    r.pedido = f.pedido.trimmed().toLongLong();
    r.vendedorNome = f.vendedor.trimmed();
    r.indicadorJuncao = c.INDCLI == u"S" ? VendasPesquisaFiltro::Indicador::Cliente : VendasPesquisaFiltro::Indicador::VendedorExterno;
    r.indicadorNome = f.indicador.trimmed();
    r.produtoCodBarra = f.codBarras.trimmed();
    r.produtoDescricao = f.descricao.trimmed();
    // Status T sets no status, so the report takes every quote.
    if (orcamentos && (f.status == QLatin1Char('A') || f.status == QLatin1Char('C'))) r.orcamentoStatus = QString(f.status);
    if (Sessao.UsuarioVendedor.trimmed() != u"0" && VendasPropriasLer() == u"S") r.vendedor = Sessao.UsuarioVendedor.trimmed().toLongLong();
    ImpVendasFiltro = r;
}

bool PesqTeclaFiltrar(QDialog* dialogo, QObject* o, QEvent* e, const std::function<bool(int, Qt::KeyboardModifiers)>& tratar)
{
    // Only key events of this dialog's widgets while it is shown, and only Alt combinations or F1
    // to F8, are taken; all others pass on.
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->window() != dialogo || !dialogo->isVisible()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const int tecla = k->key();
    const bool alt = k->modifiers().testFlag(Qt::AltModifier);
    const bool funcao = tecla >= Qt::Key_F1 && tecla <= Qt::Key_F8;
    if (!alt && !funcao) return false;
    // Accepting the override keeps application shortcuts from taking the key, so it comes back as
    // a KeyPress for tratar.
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    bool tratou = false;
    // A key whose action failed was taken all the same: it must not reach the
    // parent's filter and run the action a second time.
    const bool terminou = ui::Protegido([&] { tratou = tratar(tecla, k->modifiers()); });
    return tratou || !terminou;
}
