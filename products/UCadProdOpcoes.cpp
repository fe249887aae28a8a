/*
 * Keeps a product's four kinds of option (leathers, colours, insoles and soles) in link tables
 * joined to their code tables. kOpcoes gives each kind its table, columns and texts, indexed by
 * OpcaoTipo, and the Sql functions build every statement from that row. CadProdOpcoes gives each
 * kind a picker, an add button and a list, fills the pickers once and the lists on every show of
 * the tab, and sends each add, removal or Ativo switch at once through Db::Gravar under a key of
 * product, kind and code. After an add or removal the list is read again; a successful switch only
 * changes its row in place.
 */
#include "UCadProdOpcoes.h"

#include "UCadProd.h"
#include "UCadProdDados.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Leitura.h"
#include "platform/db/Pendencia.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QComboBox>
#include <QTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Rows must stay in the order of OpcaoTipo (Couro, Cor, Palmilha, Solado), because OpcaoDefinicao
// indexes this array by the enum's value.
const OpcaoDef kOpcoes[] = {
    {"PRODUTO_COURO", "COUCOD", "@CODCOU", "COURO", "CODCOU", "DESCOU", "Couro", "O Couro deve ser informado!",
     "Este Couro ja esta informado para este produto!", "Deseja mesmo excluir este couro deste produto?", "Nenhum couro informado"},
    {"PRODUTO_COR", "CORCOD", "@CODCOR", "MAQCOR", "MAQCOR", "CORDES", "Cor", "A Cor deve ser informado!",
     "Esta Cor ja esta informado para este produto!", "Deseja mesmo excluir esta cor deste produto?", "Nenhuma cor informada"},
    {"PRODUTO_PALMILHA", "PALCOD", "@PALCOD", "PALMILHA", "CODPAL", "DESPAL", "Palmilha", "A Palmilha deve ser informada!",
     "Esta Palmilha ja esta informado para este produto!", "Deseja mesmo excluir esta Palmilha deste produto?", "Nenhuma palmilha informada"},
    {"PRODUTO_SOLADO", "SOLCOD", "@SOLCOD", "SOLADO", "CODSOL", "DESSOL", "Solado", "O Solado deve ser informado!",
     "Esta Solado ja esta informado para este produto!", "Deseja mesmo excluir este solado deste produto?", "Nenhum solado informado"},
};

// Turns the table's UTF-8 C strings into QString, so the accented texts survive.
QString L(const char* s) { return QString::fromUtf8(s); }
// Writes a code or product number as plain decimal text for the statements built below, e.g. 12
// gives "12".
QString numOpcoes(qint64 n) { return QString::number(n); }

}  // namespace

// Precondition: t is one of the four enum values; any other value reads past the end of kOpcoes.
const OpcaoDef& OpcaoDefinicao(OpcaoTipo t) { return kOpcoes[int(t)]; }

// Joins the link table to its code table for one product and sorts by description. The column
// order differs between kinds (Couro starts with CODPRO, Cor with CORCOD), so ListaAbrir finds
// every column by name. For Couro and product 12 the text ends "CODPRO=12 ORDER BY DESCOU".
QString OpcaoListaSql(OpcaoTipo t, qint64 produto)
{
    const QString p = numOpcoes(produto);
    switch (t) {
    case OpcaoTipo::Couro:
        return QStringLiteral("SELECT CODPRO,COUCOD,ATIVO,DESCOU FROM PRODUTO_COURO,COURO where COUCOD=CODCOU and CODPRO=") + p +
               QStringLiteral(" ORDER BY DESCOU");
    case OpcaoTipo::Cor:
        return QStringLiteral("SELECT CORCOD,CODPRO,CORDES,ATIVO FROM PRODUTO_COR,MAQCOR where CORCOD=MAQCOR AND CODPRO=") + p +
               QStringLiteral(" ORDER BY CORDES");
    case OpcaoTipo::Palmilha:
        return QStringLiteral("SELECT CODPRO,PALCOD,DESPAL,ATIVO FROM PRODUTO_PALMILHA,PALMILHA WHERE PALCOD=CODPAL and CODPRO=") + p +
               QStringLiteral(" ORDER BY DESPAL");
    case OpcaoTipo::Solado:
        return QStringLiteral("SELECT SOLCOD,CODPRO,DESSOL,ATIVO FROM PRODUTO_SOLADO,SOLADO WHERE SOLCOD=CODSOL AND CODPRO=") + p +
               QStringLiteral(" ORDER BY DESSOL");
    }
    // Reached only for a value outside the four kinds; the caller then gets an empty statement.
    return {};
}

QString OpcaoCodigosSql(OpcaoTipo t)
{
    const OpcaoDef& d = OpcaoDefinicao(t);
    // %2 appears twice, as the selected name and as the sort key; for Couro this gives "Select
    // CODCOU,DESCOU From COURO Order by DESCOU".
    return QStringLiteral("Select %1,%2 From %3 Order by %2").arg(L(d.codigo), L(d.nome), L(d.codigos));
}

// Builds one batch that checks and inserts together: @CHE starts as 'S' and becomes 'N', with @MEN
// holding the "already informed" text, when the link row exists; otherwise the row is inserted.
// The final select always returns che and men. For Couro, code 5 and product 12 it opens "DECLARE
// @CODCOU INT=5,@CODPRO INT=12,...".
QString OpcaoAdicionarSql(OpcaoTipo t, qint64 codigo, qint64 produto)
{
    const OpcaoDef& d = OpcaoDefinicao(t);
    const QString v = L(d.variavel);
    return QStringLiteral("DECLARE ") + v + QStringLiteral(" INT=") + numOpcoes(codigo) + QStringLiteral(",@CODPRO INT=") + numOpcoes(produto) +
           QStringLiteral(",@MEN VARCHAR(5000)='',@CHE CHAR(1)='S'\n") + QStringLiteral("if exists(SELECT CODPRO FROM ") + L(d.tabela) +
           QStringLiteral(" WHERE CODPRO=@CODPRO AND ") + L(d.chave) + QLatin1Char('=') + v + QStringLiteral(") SELECT @CHE='N',@MEN=") +
           SqlTexto(L(d.repetido)) + QStringLiteral("\nelse INSERT INTO ") + L(d.tabela) + QStringLiteral("(CODPRO,") + L(d.chave) +
           QStringLiteral(") VALUES(@CODPRO,") + v + QStringLiteral(")\nselect @CHE che,@MEN men");
}

QString OpcaoExcluirSql(OpcaoTipo t, qint64 codigo, qint64 produto)
{
    const OpcaoDef& d = OpcaoDefinicao(t);
    // Removes only the one link row of this product and code, e.g. "Delete From PRODUTO_SOLADO
    // Where SOLCOD=7 and CODPRO=12".
    return QStringLiteral("Delete From ") + L(d.tabela) + QStringLiteral(" Where ") + L(d.chave) + QLatin1Char('=') + numOpcoes(codigo) +
           QStringLiteral(" and CODPRO=") + numOpcoes(produto);
}

QString OpcaoAtivoSql(OpcaoTipo t)
{
    const OpcaoDef& d = OpcaoDefinicao(t);
    // Leaves :ATIVO, :PRO and :COD as parameters; AtivoGravar binds all three before executing.
    return QStringLiteral("Update ") + L(d.tabela) + QStringLiteral(" set ATIVO=:ATIVO Where CODPRO=:PRO and ") + L(d.chave) +
           QStringLiteral("=:COD");
}

namespace {

// The list: the name, the "Ativo" check box written at once, and the remove button.
class OpcoesModelo : public TabelaModelo {
public:
    using TabelaModelo::TabelaModelo;
    // Called with the row and the new state; it returns whether the server write succeeded. The
    // constructor sets it to AtivoGravar for this model's kind.
    std::function<bool(int, bool)> gravar;
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        // Only column 1 (Ativo) is checkable; the name column and the button column keep the base
        // flags.
        return i.column() == 1 ? TabelaModelo::flags(i) | Qt::ItemIsUserCheckable : TabelaModelo::flags(i);
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        // Every edit other than a check-box change on column 1 is refused, and so is every edit
        // while no writer is set.
        if (i.column() != 1 || role != Qt::CheckStateRole || !gravar) return false;
        // The check state comes as an int, so it is compared with Qt::Checked; a partial state
        // counts as inactive.
        const bool ativo = v.toInt() == Qt::Checked;
        // The model changes only after the write has succeeded; on a refusal setData returns false
        // and the box keeps its old state.
        if (!gravar(i.row(), ativo)) return false;
        // Stores the same 'S'/'N' text that the ATIVO column holds, so the row matches what a
        // reload would read.
        definir(i.row(), 1, ativo ? QStringLiteral("S") : QStringLiteral("N"));
        return true;
    }
};

}  // namespace

// Builds the tab as a 2x2 grid of group boxes. The arrays of widget names are indexed like
// kOpcoes, so position i always belongs to OpcaoTipo(i).
CadProdOpcoes::CadProdOpcoes(TFCadProd* form) : QObject(form), f_(form)
{
    setObjectName(QStringLiteral("CadProdOpcoes"));
    auto* g = new QGridLayout(f_->cxTabSheet15);
    const char* seletores[] = {"cxLookupComboBox2", "cxLookupComboBox3", "cxLookupComboBox4", "cxLookupComboBox5"};
    const char* botoes[] = {"cxButton7", "cxButton13", "cxButton8", "cxButton9"};
    // The colour list's own name in the form clashes with the change log's grid.
    const char* listas[] = {"cxGrid8", "cxGrid9Cor", "cxGrid10", "cxGrid11"};
    for (int i = 0; i < 4; ++i) {
        const OpcaoTipo t = OpcaoTipo(i);
        const OpcaoDef& d = OpcaoDefinicao(t);
        auto* caixa = new QGroupBox(L(d.titulo), f_->cxTabSheet15);
        auto* v = new QVBoxLayout(caixa);
        auto* h = new QHBoxLayout;
        Seletores[i] = new QComboBox(caixa);
        Seletores[i]->setObjectName(QString::fromLatin1(seletores[i]));
        Adicionar[i] = new QPushButton(QStringLiteral("Adicionar"), caixa);
        Adicionar[i]->setObjectName(QString::fromLatin1(botoes[i]));
        // Keeps the button from becoming the default button, so Enter typed in the form does not
        // press it.
        Adicionar[i]->setAutoDefault(false);
        h->addWidget(Seletores[i], 1);
        h->addWidget(Adicionar[i]);
        v->addLayout(h);
        Listas[i] = new Grade(caixa);
        Listas[i]->setObjectName(QString::fromLatin1(listas[i]));
        // Three columns: the option's name, the Ativo box and an untitled column that holds the
        // remove button placed below.
        auto* m = new OpcoesModelo({L(d.titulo), QStringLiteral("Ativo"), QString()}, Listas[i]);
        m->definirMarca(1);
        // t is captured by value, so each list writes its switch for its own kind.
        m->gravar = [this, t](int linha, bool ativo) { return AtivoGravar(t, linha, ativo); };
        Modelos[i] = m;
        Listas[i]->definirModelo(m);
        Listas[i]->definirBotoes(2, {QStringLiteral("Excluir")});
        Listas[i]->definirTextoVazio(L(d.listaVazia));
        v->addWidget(Listas[i], 1);
        // i/2 and i%2 place the boxes row by row: 0 at (0,0), 1 at (0,1), 2 at (1,0), 3 at (1,1).
        g->addWidget(caixa, i / 2, i % 2);
        connect(Adicionar[i], &QPushButton::clicked, this, ui::guardado([this, t] { OpcaoAdicionar(t); }));
        // Only the row of the pressed button is used; the other two arguments are ignored.
        connect(Listas[i], &Grade::botaoClicado, this, ui::guardado([this, t](int linha, int, int) { OpcaoExcluir(t, linha); }));
    }
}

// Every show reloads all four lists for the current product. The code tables are read only on the
// first show, because codigosLidos_ stays true afterwards.
void CadProdOpcoes::cxTabSheet15Show()
{
    for (int i = 0; i < 4; ++i) ListaAbrir(OpcaoTipo(i));
    if (codigosLidos_) return;
    for (int i = 0; i < 4; ++i) {
        const OpcaoDef& d = OpcaoDefinicao(OpcaoTipo(i));
        SqlQuery q(&f_->ADOCTabelas);
        q.setText(OpcaoCodigosSql(OpcaoTipo(i)));
        q.open();
        // Blocks the combo's signals while it is cleared and refilled, so the refill fires no
        // change notifications.
        const QSignalBlocker b(Seletores[i]);
        Seletores[i]->clear();
        for (q.first(); !q.eof(); q.next())
            Seletores[i]->addItem(q.field(L(d.nome)).asTrimmed(), q.field(L(d.codigo)).asInt());
        // Leaves no choice selected, so an add without a pick is refused with the kind's message.
        Seletores[i]->setCurrentIndex(-1);
    }
    // Set only after all four pickers have loaded; if a query throws earlier, the next show tries
    // them all again.
    codigosLidos_ = true;
}

void CadProdOpcoes::ListaAbrir(OpcaoTipo t)
{
    const OpcaoDef& d = OpcaoDefinicao(t);
    SqlQuery q(&f_->ADOCTabelas);
    q.setText(OpcaoListaSql(t, CadProd.CadProdProduto));
    q.open();
    ResultSet rs = q.takeResult();
    // Stores where this kind's key column landed in the result, because column order differs per
    // kind. OpcaoExcluir and AtivoGravar read each row's code through this index.
    chave_[int(t)] = rs.indice(L(d.chave));
    // Maps the model's columns to name, ATIVO and -1; the button column has no source field.
    Modelos[int(t)]->carregar(std::move(rs.linhas), {rs.indice(L(d.nome)), rs.indice(QStringLiteral("ATIVO")), -1});
}

void CadProdOpcoes::OpcaoAdicionar(OpcaoTipo t)
{
    const OpcaoDef& d = OpcaoDefinicao(t);
    QComboBox* c = Seletores[int(t)];
    // Both an unset index and an empty text count as no pick.
    if (c->currentIndex() < 0 || c->currentText().isEmpty()) {
        ui::Informar(L(d.vazio));
        FocoDefinir(c);
        return;
    }
    // The code comes from the item data stored by cxTabSheet15Show, not from the shown text.
    const qint64 codigo = c->currentData().toLongLong(), produto = CadProd.CadProdProduto;
    // The batch refuses an option the product already holds ('N' in @CHE,
    // its words in @MEN), declared with the write: a refusal is told as one,
    // its answer come or lost.
    Db::Envio envio{{{QStringLiteral("TIPO"), QStringLiteral("incluir")}}, QString(), {}};
    envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
    // Set inside the write when the error reports an uncertain outcome; the handler below then
    // reloads the list before telling the refusal.
    bool perdida = false;
    try {
        Db::Gravar(opcaoRegistro(t, codigo), QStringLiteral("o item \"") + c->currentText() + QLatin1Char('"'), envio,
                   [&] {
                       try {
                           DM1->Abrir(OpcaoAdicionarSql(t, codigo, produto)).close();
                       } catch (const DbError& e) {
                           // Only records the uncertainty and rethrows, so Db::Gravar still
                           // handles the error itself.
                           perdida = e.incerto();
                           throw;
                       }
                       return QVariant();
                   },
                   Db::Leitura{});
    } catch (const DbError& e) {
        // Only refusals are handled here; every other database error goes on to the caller.
        if (!e.recusada()) throw;
        // Refused without its answer: the list shows the row the server holds.
        if (perdida) ListaAbrir(t);
        ui::Informar(e.mensagem());
        FocoDefinir(c);
        return;
    }
    // On success the list is read again and the picker is cleared. After a refusal the pick is
    // kept and the focus returns to it.
    ListaAbrir(t);
    c->setCurrentIndex(-1);
}

void CadProdOpcoes::OpcaoExcluir(OpcaoTipo t, int linha)
{
    TabelaModelo* m = Modelos[int(t)];
    // Ignores a click with no rows or a negative row before asking anything.
    if (m->rowCount() == 0 || linha < 0) return;
    if (!ui::Confirmar(L(OpcaoDefinicao(t).pergunta))) return;
    // The code comes from the row's source data through chave_, so the list's sort order does not
    // matter.
    const qint64 codigo = m->origemValor(linha, chave_[int(t)]).toLongLong(), produto = CadProd.CadProdProduto;
    const OpcaoDef& d = OpcaoDefinicao(t);
    // A lost answer is read back by the option's row being gone.
    Db::Linha gone{L(d.tabela), {{QStringLiteral("CODPRO"), produto}, {L(d.chave), codigo}}};
    // Marks the check row as one that must be absent after the write, which is how a removal is
    // confirmed.
    gone.exclusao = true;
    Db::Gravar(opcaoRegistro(t, codigo), QStringLiteral("a exclusão do item"),
               Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("excluir")}}, QStringLiteral("código %1").arg(codigo), {}},
               [&] {
                   DM1->Executar(OpcaoExcluirSql(t, codigo, produto));
                   return QVariant();
               },
               gone);
    // Runs only when Db::Gravar returns; if it throws, the list is left as it was.
    ListaAbrir(t);
}

QString CadProdOpcoes::opcaoRegistro(OpcaoTipo t, qint64 codigo) const
{
    // The key holds product, kind number and code, so each option of each product gets its own
    // record, e.g. {12, 0, 5} for leather 5 of product 12.
    return Db::Registro(QStringLiteral("produto.opcao"), {CadProd.CadProdProduto, int(t), codigo});
}

bool CadProdOpcoes::AtivoGravar(OpcaoTipo t, int linha, bool ativo)
{
    const OpcaoDef& d = OpcaoDefinicao(t);
    const qint64 codigo = Modelos[int(t)]->origemValor(linha, chave_[int(t)]).toLongLong(), produto = CadProd.CadProdProduto;
    const QString valor = ativo ? QStringLiteral("S") : QStringLiteral("N");
    // Parameter names match the placeholders of OpcaoAtivoSql.
    const QVariantMap p{{QStringLiteral("ATIVO"), valor}, {QStringLiteral("PRO"), produto}, {QStringLiteral("COD"), codigo}};
    // The switch is set as the list shows it: the row may already hold it.
    Db::Leitura leitura = Db::ConferirLinhaAcima(
        Db::Linha{L(d.tabela), {{QStringLiteral("CODPRO"), produto}, {L(d.chave), codigo}}, {{QStringLiteral("ATIVO"), valor}}});
    leitura.lerAntes = true;
    // feito is the result ui::Protegido gives for the whole write, and it becomes setData's
    // answer.
    const bool feito = ui::Protegido([&] {
        Db::Gravar(
            opcaoRegistro(t, codigo), QStringLiteral("a situação do item"),
            Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("ativo")}, {QStringLiteral("ATIVO"), valor}}, QString(), {}},
            [&] {
                SqlQuery q(&DM1->ADOCExecut);
                q.setText(OpcaoAtivoSql(t));
                // Binds all three entries of p by name before running the update.
                for (auto i = p.begin(); i != p.end(); ++i) q.setParam(i.key(), i.value());
                q.execSql();
                return QVariant();
            },
            leitura);
    });
    // Whatever happened, the list shows what the server holds when it can be read.
    if (!feito) QTimer::singleShot(0, this, [this, t] { ui::Protegido([this, t] { ListaAbrir(t); }); });
    return feito;
}
