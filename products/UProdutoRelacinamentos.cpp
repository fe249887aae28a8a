/*
 * Maintains the relation groups of products in PRODUTO_RELACIONADOS, where rows sharing a CODREL
 * form a group and TIPRELAC marks the type, 'S' or 'R'. The free functions build T-SQL text, and
 * the ...Gravar helpers run it through Db::Gravar with a record key and a description for checking
 * a lost answer. TFProdutoRelacinamentos shows one of three pages behind a hidden tab bar, chosen
 * at opening by ProdRelac.ProdRelacModo: 'I' merges members of another product's groups, 'E'
 * manages a product's groups, and any other mode searches candidates for the principal. Input
 * comes from the global ProdRelac, and every write sets ProdRelacAlterado.
 */
#include "UProdutoRelacinamentos.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"

#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/SqlQuery.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

ProdRelacDadosT ProdRelac;

namespace {

// Ids enter the statements as bare digits, never quoted.
QString n(qint64 v) { return QString::number(v); }
// Only the two known types reach a statement.
QString tipoSql(QChar t) { return t == QLatin1Char('S') ? QStringLiteral("'S'") : QStringLiteral("'R'"); }

// Shared FROM of the product lists. The LEFT JOINs keep products without a colour, group, maker or
// subgroup, and those columns come back NULL. The subgroup join needs both SUBGRUPO and GRUPO to
// match.
const QString kDe = QStringLiteral(
    "From PRODUTO LEFT JOIN MAQCOR ON COR=MAQCOR LEFT JOIN GRUPO ON PRODUTO.GRUPO=GRUPO.GRUPO LEFT JOIN FABRICANTE ON "
    "PRODUTO.FABRICANTE=FABRICANTE.FABRICANTE LEFT JOIN SUBGRUPO ON PRODUTO.SUBGRUPO=SUBGRUPO.SUBGRUPO AND PRODUTO.GRUPO=SUBGRUPO.GRUPO");

QString cabeca()
{
    // Counts the outer product's rows of one type: 0 gives 'N', exactly 1 gives 'S', 2 or more
    // give 'D'. Example: a product in three 'R' groups reads RELACIONADO='D'.
    auto indicador = [](const char* tipo) {
        return QStringLiteral("(CASE (SELECT ISNULL(COUNT(PROCOD),0) FROM dbo.PRODUTO_RELACIONADOS WHERE PROCOD=PRODUTO AND "
                              "TIPRELAC='%1') WHEN 0 THEN 'N' WHEN 1 THEN 'S' ELSE 'D' END)")
            .arg(QLatin1String(tipo));
    };
    return QStringLiteral("Select PRODUTO.PRODUTO,PRODNOME,PRODPRECVEND,PRODCODBARRA,CODINTERNO,CORDES,GRUPNOME,FABRNOME,SUBGNOME,") +
           indicador("S") + QStringLiteral(" AS SIMILAR,") + indicador("R") + QStringLiteral(" AS RELACIONADO");
}

// The groups shared with a product, as an EXISTS on TAB1 (a row of PRODUTO).
QString parentesDe(const QString& produto)
{
    // True when the outer product, passing the PRODATIV and ATIVSN checks, has a row in some group
    // that also holds a row of produto. Since produto's own rows also satisfy it, the callers
    // exclude produto itself with PRODUTO<>.
    return QStringLiteral("EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB1 WHERE PROCOD=PRODUTO AND PRODATIV='A' AND ATIVSN='S' "
                          "AND EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB2 WHERE TAB2.CODREL=TAB1.CODREL AND PROCOD=%1))")
        .arg(produto);
}

// The product's group, or a new number taken under lock so no other
// workstation can take the same one before this transaction ends.
QStringList grupoObter(const QString& principal, QChar tipo)
{
    // Needs @COD declared beforehand and a surrounding transaction, because the hints keep the
    // locks only until COMMIT. When the principal is in several groups, SELECT @COD= keeps one of
    // them. Example: no row for product 15 and MAX(CODREL)=41 creates group 42 with the row
    // (42,15).
    return {QStringLiteral("IF EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS WITH (UPDLOCK, HOLDLOCK) WHERE PROCOD=%1)").arg(principal),
            QStringLiteral("BEGIN SELECT @COD=CODREL FROM PRODUTO_RELACIONADOS WHERE PROCOD=%1 END").arg(principal),
            QStringLiteral("ELSE"),
            QStringLiteral("BEGIN"),
            QStringLiteral(" SELECT @COD=ISNULL(MAX(CODREL),0)+1 FROM PRODUTO_RELACIONADOS WITH (UPDLOCK, HOLDLOCK)"),
            QStringLiteral(" INSERT INTO PRODUTO_RELACIONADOS(CODREL,PROCOD,TIPRELAC)VALUES(@COD,%1,%2)").arg(principal, tipoSql(tipo)),
            QStringLiteral("END")};
}

// Takes the list by value, so the caller's list is untouched. The result is one batch, with its
// lines joined by newlines.
QString transacao(QStringList corpo)
{
    // The two prepends land in reverse, so the text starts with SET XACT_ABORT ON and then BEGIN
    // TRAN. With XACT_ABORT on, a runtime error rolls back the whole transaction instead of
    // leaving part of the steps applied.
    corpo.prepend(QStringLiteral("BEGIN TRAN"));
    corpo.prepend(QStringLiteral("SET XACT_ABORT ON"));
    corpo << QStringLiteral("COMMIT TRAN");
    return corpo.join(QLatin1Char('\n'));
}

// Example: filtro("PRODNOME", " tinta ") gives " AND PRODNOME like '%tinta%'". A blank or
// all-space field adds nothing and so does not narrow the search.
QString filtro(const char* coluna, const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) return {};
    return QStringLiteral(" AND %1 like '%%2%'").arg(QLatin1String(coluna), AspasDuplicar(t));
}

QLineEdit* campo(QWidget* pai, const char* nome, bool somenteLeitura = false)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    e->setReadOnly(somenteLeitura);
    return e;
}

QPushButton* botao(QWidget* pai, const char* nome, const QString& texto)
{
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    // With autoDefault off, Enter in a field runs only that field's returnPressed and does not
    // also press this button.
    b->setAutoDefault(false);
    return b;
}

// Product rows of the lists: PRODUTO, then what is shown.
namespace Lista {
// Column indices shared by listaLinhas, listaModelo and the handlers. Total (13) is the shown
// width; listasCarregar appends the raw SIMILAR and RELACIONADO codes at Total and Total+1.
enum : int { Botao = 0, Tipo, CodBarra, Ref, Descricao, Grupo, Subgrupo, Marca, Cor, Preco, Similar, Relacionado, Produto, Total };
}

// Reads an open query from its first row and closes it. The Botao cell stays empty, and Tipo is
// filled only when comTipo is set, where any TIPO other than 'S' (blank included) gives
// Relacionados. The indicator cells keep the raw upper-case codes for the callers to translate.
std::vector<QVariantList> listaLinhas(SqlQuery& q, bool comTipo)
{
    std::vector<QVariantList> linhas;
    for (q.first(); !q.eof(); q.next()) {
        auto s = [&q](const char* c) { return q.field(QLatin1String(c)).asTrimmed(); };
        QVariantList l(Lista::Total);
        if (comTipo) l[Lista::Tipo] = s("TIPO").toUpper() == QLatin1String("S") ? QStringLiteral("Similar") : QStringLiteral("Relacionados");
        l[Lista::CodBarra] = s("PRODCODBARRA");
        l[Lista::Ref] = s("CODINTERNO");
        l[Lista::Descricao] = s("PRODNOME");
        l[Lista::Grupo] = s("GRUPNOME");
        l[Lista::Subgrupo] = s("SUBGNOME");
        l[Lista::Marca] = s("FABRNOME");
        l[Lista::Cor] = s("CORDES");
        l[Lista::Preco] = q.field(QStringLiteral("PRODPRECVEND")).value();
        l[Lista::Similar] = s("SIMILAR").toUpper();
        l[Lista::Relacionado] = s("RELACIONADO").toUpper();
        l[Lista::Produto] = q.field(QStringLiteral("PRODUTO")).asInt();
        linhas.push_back(l);
    }
    q.close();
    return linhas;
}

// Builds the 13-column model of a product grid, owned by the grid. The price shows two decimals,
// the button column is labelled botao, and the PRODUTO key is hidden but still read through
// Lista::Produto.
TabelaModelo* listaModelo(Grade* g, const QString& botao)
{
    auto* m = new TabelaModelo({botao, QStringLiteral("Tipo"), QStringLiteral("Código de barras"), QStringLiteral("Ref"),
                                QStringLiteral("Descrição"), QStringLiteral("Grupo"), QStringLiteral("Subgrupo"), QStringLiteral("Marca"),
                                QStringLiteral("Cor"), QStringLiteral("Preço"), QStringLiteral("Similar"), QStringLiteral("Relacionado"),
                                QStringLiteral("Produto")},
                               g);
    m->definirCasas(Lista::Preco, 2);
    g->definirModelo(m);
    g->definirBotoes(Lista::Botao, {botao});
    g->colunaVisivel(Lista::Produto, false);
    return m;
}

}  // namespace

// --- Statements ---------------------------------------------------------------------------

QString RelacIndicadorTexto(const QString& v)
{
    // Example: " d " gives "Mais de um grupo"; 'N', a blank or any unknown code gives "Não".
    const QString s = v.trimmed().toUpper();
    if (s == QLatin1String("S")) return QStringLiteral("Sim");
    if (s == QLatin1String("D")) return QStringLiteral("Mais de um grupo");
    return QStringLiteral("Não");
}

// With parentes false, lists the active products other than the principal that share no group with
// it, narrowed by the typed filters. With parentes true, lists those that do share one, ignores f
// and adds TIPO for the Tipo column.
QString RelacCandidatosSql(qint64 principal, const RelacFiltros& f, bool parentes)
{
    QString s = cabeca();
    // Takes one of the product's rows; a NULL TIPRELAC reads as 'R'.
    if (parentes) s += QStringLiteral(",(SELECT TOP 1 ISNULL(TIPRELAC,'R') FROM PRODUTO_RELACIONADOS WHERE PROCOD=PRODUTO.PRODUTO) AS TIPO");
    s += QLatin1Char('\n') + kDe + QStringLiteral("\nwhere PRODATIV='A' AND PRODUTO<>") + n(principal);
    s += (parentes ? QStringLiteral(" AND ") : QStringLiteral(" AND NOT ")) + parentesDe(n(principal));
    if (!parentes) {
        s += filtro("PRODCODBARRA", f.codBarra) + filtro("CODINTERNO", f.ref) + filtro("FABRNOME", f.marca) + filtro("PRODNOME", f.descricao) +
             filtro("GRUPNOME", f.grupo) + filtro("SUBGNOME", f.subgrupo);
    }
    return s;
}

// One row per group of the product, and none when the product is in no group.
QString RelacGruposSql(qint64 produto) { return QStringLiteral("SELECT CODREL Codigo FROM PRODUTO_RELACIONADOS WHERE PROCOD=") + n(produto); }

// Only members whose row in this group has ATIVSN='S' and whose product is active.
QString RelacGrupoMembrosSql(qint64 grupo)
{
    return cabeca() + QLatin1Char('\n') + kDe +
           QStringLiteral("\nwhere PRODATIV='A' AND EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS WHERE PROCOD=PRODUTO AND ATIVSN='S' AND CODREL=") +
           n(grupo) + QLatin1Char(')');
}

// One row per (group, member) pair over every group of outro, leaving outro itself out. A member
// sharing two groups with outro appears twice, which is what lets ItensPreparar decide whether to
// show the group column. Rows are ordered by group, then name.
QString RelacMembrosSql(qint64 outro)
{
    return QStringLiteral("SELECT CODREL As CODR,PRODUTO,PRODCODBARRA,PRODNOME FROM PRODUTO_RELACIONADOS AS TAB1,PRODUTO WHERE PROCOD=PRODUTO "
                          "AND PRODATIV='A' AND ATIVSN='S' AND PROCOD<>%1 AND EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB2 WHERE "
                          "TAB2.CODREL=TAB1.CODREL AND PROCOD=%1) ORDER BY CODREL,PRODNOME")
        .arg(outro);
}

// One transaction: grupoObter finds or creates the principal's group, then outro gets a row of the
// same type in it. Example: principal 15 in group 7, outro 20 and type 'S' add the row (7,20,'S').
QString RelacParSql(qint64 principal, qint64 outro, QChar tipo)
{
    QStringList l{QStringLiteral("DECLARE @COD INT")};
    l << grupoObter(n(principal), tipo)
      << QStringLiteral("INSERT INTO PRODUTO_RELACIONADOS(CODREL,PROCOD,TIPRELAC)VALUES(@COD,%1,%2)").arg(n(outro), tipoSql(tipo));
    return transacao(l);
}

// Takes the member out of the group it shares with the principal and dissolves the principal's
// rows when it is left alone. All of this goes through Db::Gravar under the pair's record.
void RelacRetirarGravar(qint64 principal, qint64 membro)
{
    // The group the two share names the row that goes (none: the member is
    // already out of it, and only the principal's lone row may still go).
    const ResultSet r = Db::LeituraExecutar(
        QStringLiteral("SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB1 WHERE PROCOD=:MEMBRO AND EXISTS(SELECT CODREL FROM "
                       "PRODUTO_RELACIONADOS AS TAB2 WHERE TAB2.CODREL=TAB1.CODREL AND PROCOD=:PRINCIPAL)"),
        {{QStringLiteral("MEMBRO"), membro}, {QStringLiteral("PRINCIPAL"), principal}});
    const int i = r.indice(QStringLiteral("CODREL"));
    // With no shared row, or no CODREL column in the result, grupo is 0; with several shared
    // groups, the first row read is used.
    const qint64 grupo = r.linhas.empty() || i < 0 ? 0 : r.linhas.front().value(i).toLongLong();
    // The row (grupo, membro) is marked as a deletion for ConferirLinhaAcima.
    Db::Linha fora{QStringLiteral("PRODUTO_RELACIONADOS"), {{QStringLiteral("CODREL"), grupo}, {QStringLiteral("PROCOD"), membro}}};
    fora.exclusao = true;
    Db::Leitura leitura = Db::ConferirLinhaAcima(fora);
    // Describes in words what the row check does not cover: the principal's own rows may go too.
    leitura.alemDasLinhas = QStringLiteral("o grupo do principal também sai quando nenhum produto ativo fica nele");
    Db::Gravar(Db::Registro(QStringLiteral("produto.relacao"), {principal, membro}), QStringLiteral("a retirada do produto do grupo"),
               Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("retirar")}, {QStringLiteral("CODREL"), grupo}},
                         QStringLiteral("produto %1").arg(membro), {}},
               [&] {
                   // The statement works out the shared group again inside its own transaction;
                   // grupo above only feeds the record and the check.
                   DM1->Executar(RelacRetirarDissolverSql(principal, membro));
                   return QVariant();
               },
               leitura);
}

// Uses the same record key ('produto.relacao', principal, other) as RelacRetirarGravar, so adding
// and removing the same pair go under one record. The empty Db::Leitura gives no row to check a
// lost answer against.
void RelacParGravar(qint64 principal, qint64 outro, QChar tipo)
{
    const QString t = tipoSql(tipo);
    Db::Gravar(
        Db::Registro(QStringLiteral("produto.relacao"), {principal, outro}), QStringLiteral("o produto relacionado"),
        Db::Envio{{{QStringLiteral("TIPRELAC"), t}}, QStringLiteral("produto %1").arg(outro), {}},
        [&] {
            DM1->Executar(RelacParSql(principal, outro, tipo));
            return QVariant();
        },
        Db::Leitura{});
}

// If the two share no group, @COD stays NULL. CODREL=NULL matches no row, so the DELETE then
// removes nothing.
QString RelacRetirarSql(qint64 principal, qint64 membro)
{
    return QStringList{QStringLiteral("DECLARE @COD INT"),
                       QStringLiteral("SELECT @COD=CODREL FROM PRODUTO_RELACIONADOS AS TAB1 WHERE PROCOD=%1 AND").arg(membro),
                       QStringLiteral("EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB2 WHERE TAB2.CODREL=TAB1.CODREL AND PROCOD=%1)").arg(principal),
                       QStringLiteral("DELETE FROM PRODUTO_RELACIONADOS WHERE CODREL=@COD AND PROCOD=%1").arg(membro)}
        .join(QLatin1Char('\n'));
}

// Takes the product out of every one of its groups at once.
QString RelacDissolverSql(qint64 produto) { return QStringLiteral("DELETE FROM PRODUTO_RELACIONADOS WHERE PROCOD=") + n(produto); }

// The IF covers only the DELETE on the following line. Example: principal 15 and member 20 alone
// in group 7: after 20 leaves, no other active member shares a group with 15, so every row of 15
// is deleted as well.
QString RelacRetirarDissolverSql(qint64 principal, qint64 membro)
{
    // Out of the group, and the principal's own row too when no active product
    // stays beside it: both or neither.
    return transacao({RelacRetirarSql(principal, membro),
                      QStringLiteral("IF NOT EXISTS(SELECT PROCOD FROM PRODUTO_RELACIONADOS AS TAB1,PRODUTO WHERE PROCOD=PRODUTO AND "
                                     "PRODATIV='A' AND ATIVSN='S' AND PROCOD<>%1 AND EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS "
                                     "AS TAB2 WHERE TAB2.CODREL=TAB1.CODREL AND PROCOD=%1))")
                          .arg(principal),
                      QStringLiteral(" ") + RelacDissolverSql(principal)});
}

// Removes one product's row from one group and nothing else; a group left with a single member
// stays.
QString RelacGrupoRetirarSql(qint64 grupo, qint64 produto)
{
    return QStringLiteral("DELETE FROM PRODUTO_RELACIONADOS WHERE CODREL=%1 AND PROCOD=%2").arg(grupo).arg(produto);
}

// Merges outro's group with the principal's. When the principal already has a group, the lower of
// the two codes survives and every row of the other is renumbered to it. Example: @CODS=4 and
// @CODP=9 move group 9 to 4; @CODS=12 and @CODP=9 move group 12 to 9. When the principal has no
// row, it joins group grupoOutro with the given type.
QString RelacUnirTodosSql(qint64 principal, qint64 outro, qint64 grupoOutro, QChar tipo)
{
    return transacao({QStringLiteral("DECLARE @COD INT,@CODP INT,@CODS INT,@PROS INT,@PROP INT"),
                      QStringLiteral("SELECT @PROS=%1,@PROP=%2").arg(outro).arg(principal),
                      QStringLiteral("SELECT @CODS=%1").arg(grupoOutro),
                      QStringLiteral("IF EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS WITH (UPDLOCK, HOLDLOCK) WHERE PROCOD=@PROP)"),
                      QStringLiteral("BEGIN "),
                      QStringLiteral(" SELECT @CODP=CODREL FROM PRODUTO_RELACIONADOS WHERE PROCOD=@PROP"),
                      QStringLiteral(" IF @CODS < @CODP"),
                      QStringLiteral(" BEGIN"),
                      QStringLiteral("  SET @COD=@CODS"),
                      QStringLiteral("  UPDATE PRODUTO_RELACIONADOS SET CODREL=@CODS WHERE CODREL=@CODP"),
                      QStringLiteral(" END"),
                      QStringLiteral(" ELSE"),
                      QStringLiteral(" BEGIN"),
                      QStringLiteral("  UPDATE PRODUTO_RELACIONADOS SET CODREL=@CODP WHERE CODREL=@CODS"),
                      QStringLiteral(" END"),
                      QStringLiteral("END"),
                      QStringLiteral("ELSE"),
                      QStringLiteral("BEGIN"),
                      QStringLiteral(" SELECT @COD=%1").arg(grupoOutro),
                      QStringLiteral(" INSERT INTO PRODUTO_RELACIONADOS(CODREL,PROCOD,TIPRELAC)VALUES(@COD,@PROP,%1)").arg(tipoSql(tipo)),
                      QStringLiteral("END")});
}

// Adds to the principal's group only the ticked (group, product) pairs, not whole groups; the
// pairs travel in the @SEL table variable.
QString RelacUnirAlgunsSql(qint64 principal, QChar tipo, const QList<QPair<qint64, qint64>>& escolhidos)
{
    QStringList valores;
    for (const auto& [grupo, produto] : escolhidos) valores << QStringLiteral("(%1,%2)").arg(grupo).arg(produto);
    QStringList l{QStringLiteral("DECLARE @COD INT"), QStringLiteral("DECLARE @SEL TABLE(CODREL INT,PROCOD INT)")};
    // An empty list skips the INSERT, since VALUES with no rows is not valid T-SQL. @SEL then
    // stays empty, and the statement only ensures the principal's group.
    if (!valores.isEmpty()) l << QStringLiteral("INSERT INTO @SEL(CODREL,PROCOD)VALUES") + valores.join(QLatin1Char(','));
    // A ticked pair whose product is no longer active, or whose row no longer has ATIVSN='S', is
    // skipped.
    l << grupoObter(n(principal), tipo)
      // A product chosen in two groups, or already in this one, gets no second row.
      << QStringLiteral("INSERT INTO PRODUTO_RELACIONADOS(CODREL,PROCOD,TIPRELAC)")
      << QStringLiteral("SELECT DISTINCT @COD,TAB1.PROCOD,%1 FROM PRODUTO_RELACIONADOS AS TAB1,PRODUTO,@SEL AS S WHERE TAB1.PROCOD=PRODUTO AND "
                        "PRODATIV='A' AND ATIVSN='S' AND S.CODREL=TAB1.CODREL AND S.PROCOD=TAB1.PROCOD AND NOT EXISTS(SELECT CODREL FROM "
                        "PRODUTO_RELACIONADOS AS TAB2 WHERE TAB2.CODREL=@COD AND TAB2.PROCOD=TAB1.PROCOD)")
             .arg(tipoSql(tipo));
    return transacao(l);
}

// --- The dialog -----------------------------------------------------------------------------

TFProdutoRelacinamentos::TFProdutoRelacinamentos(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FProdutoRelacinamentos"));
    setWindowTitle(QStringLiteral("Produtos similares"));
    // FormShow runs at opening, after montar has built every widget it fills.
    ui::Abertura::instalar(this, [this] { FormShow(); });
    montar();
    resize(900, 600);
}

void TFProdutoRelacinamentos::montar()
{
    auto* raiz = new QVBoxLayout(this);
    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    // With the tab bar hidden, the page changes only through the code's setCurrentWidget calls.
    cxPageControl1->tabBar()->hide();
    raiz->addWidget(cxPageControl1);
    auto pagina = [this](QWidget*& p, const char* nome, const QString& titulo) {
        p = new QWidget(cxPageControl1);
        p->setObjectName(QLatin1String(nome));
        cxPageControl1->addTab(p, titulo);
    };
    pagina(cxTabSheet1, "cxTabSheet1", QStringLiteral("Pesquisa"));
    pagina(cxTabSheet2, "cxTabSheet2", QStringLiteral("Itens relacionados"));
    pagina(cxTabSheet3, "cxTabSheet3", QStringLiteral("Grupo de relacionamento"));

    // Search page
    {
        auto* l = new QVBoxLayout(cxTabSheet1);
        auto* g = new QGridLayout;
        // The three arrays pair each field with its object name and label by index; filtros()
        // reads the fields in the same order.
        QLineEdit** campos[] = {&cxButtonEdit1, &cxButtonEdit2, &cxButtonEdit3, &cxButtonEdit4, &cxButtonEdit5, &cxButtonEdit6};
        const char* nomes[] = {"cxButtonEdit1", "cxButtonEdit2", "cxButtonEdit3", "cxButtonEdit4", "cxButtonEdit5", "cxButtonEdit6"};
        const char* rotulos[] = {"Código de barras", "Ref", "Marca", "Descrição", "Grupo", "Subgrupo"};
        for (int i = 0; i < 6; ++i) {
            QLineEdit* e = campo(cxTabSheet1, nomes[i]);
            *campos[i] = e;
            QAction* limpar = e->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
            limpar->setObjectName(QLatin1String(nomes[i]) + QStringLiteral("Limpar"));
            connect(limpar, &QAction::triggered, e, &QLineEdit::clear);
            connect(e, &QLineEdit::returnPressed, this, ui::guardado([this] { Pesquisar(); }));
            // Three fields per pair of grid rows: the label on the even row and the field below
            // it. Example: i=4 (Grupo) puts the label at row 2, column 1 and the field at row 3,
            // column 1.
            g->addWidget(new QLabel(QString::fromUtf8(rotulos[i]), cxTabSheet1), i / 3 * 2, i % 3);
            g->addWidget(e, i / 3 * 2 + 1, i % 3);
        }
        l->addLayout(g);
        auto* linha = new QHBoxLayout;
        auto* caixa = new QGroupBox(QStringLiteral("Adicinar como"), cxTabSheet1);
        auto* cl = new QHBoxLayout(caixa);
        cxRadioGroup1 = new QButtonGroup(caixa);
        cxRadioGroup1->setObjectName(QStringLiteral("cxRadioGroup1"));
        // The button ids are the characters 'S' and 'R'. idClicked hands the type back as
        // QChar(id), and FormShow finds each button by the same char.
        for (auto [texto, id] : {std::pair<const char*, char>{"Similar", 'S'}, {"Vende-se Jutos", 'R'}}) {
            auto* r = new QRadioButton(QString::fromUtf8(texto), caixa);
            r->setObjectName(QStringLiteral("cxRadioGroup1") + QLatin1Char(id));
            cxRadioGroup1->addButton(r, id);
            cl->addWidget(r);
        }
        linha->addWidget(caixa);
        linha->addStretch(1);
        cxButton3 = botao(cxTabSheet1, "cxButton3", QStringLiteral("Pesquisar"));
        linha->addWidget(cxButton3);
        l->addLayout(linha);
        l->addWidget(new QLabel(QStringLiteral("Listagem de produstos"), cxTabSheet1));
        cxGrid1 = new Grade(cxTabSheet1);
        cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
        // The candidate rows are loaded without Tipo, so that column is hidden here and stays
        // visible only in cxGrid2.
        ADOQPesquisa = listaModelo(cxGrid1, QStringLiteral("Adicionar"));
        cxGrid1->colunaVisivel(Lista::Tipo, false);
        // A second button column on Similar; the handler adds only for column Botao, so this one
        // only shows a message.
        cxGrid1->definirBotoes(Lista::Similar, {QStringLiteral("...")});
        cxGrid1->definirTextoVazio(QStringLiteral("Nenhum produto encontrado"));
        l->addWidget(cxGrid1, 2);
        l->addWidget(new QLabel(QStringLiteral("Listagem de item similares"), cxTabSheet1));
        cxGrid2 = new Grade(cxTabSheet1);
        cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
        ADOQSimilaRelac = listaModelo(cxGrid2, QStringLiteral("Retirar"));
        ADOQSimilaRelac->definirResumo(Lista::Descricao, TabelaModelo::Resumo::Contagem);
        cxGrid2->definirTextoVazio(QStringLiteral("Nenhum produto similar informado"));
        l->addWidget(cxGrid2, 1);
    }
    // Item page
    {
        auto* l = new QVBoxLayout(cxTabSheet2);
        Label1 = new QLabel(cxTabSheet2);
        Label1->setObjectName(QStringLiteral("Label1"));
        l->addWidget(Label1);
        auto* f = new QFormLayout;
        cxTextEdit1 = campo(cxTabSheet2, "cxTextEdit1", true);
        cxTextEdit2 = campo(cxTabSheet2, "cxTextEdit2", true);
        f->addRow(QStringLiteral("Código de barras"), cxTextEdit1);
        f->addRow(QStringLiteral("Descrição"), cxTextEdit2);
        l->addLayout(f);
        cxGrid3 = new Grade(cxTabSheet2);
        cxGrid3->setObjectName(QStringLiteral("cxGrid3"));
        ADOQProdRelacionados = new TabelaModelo({QStringLiteral("Conf"), QStringLiteral("Código de relacionamento"),
                                                 QStringLiteral("Código de barras"), QStringLiteral("Descrição"), QStringLiteral("Produto")},
                                                cxGrid3);
        // Column 0 holds 'S' or 'N' as the tick. The click handler and MarcarTodos set it, and
        // Confirmar reads it.
        ADOQProdRelacionados->definirMarca(0);
        cxGrid3->definirModelo(ADOQProdRelacionados);
        // Column 4 holds PRODUTO, hidden but read by Confirmar.
        cxGrid3->colunaVisivel(4, false);
        l->addWidget(cxGrid3, 1);
        cxCheckBox1 = new QCheckBox(QStringLiteral("Clique aqui para selecionar todos ou desmarcar os produtos"), cxTabSheet2);
        cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
        l->addWidget(cxCheckBox1);
        auto* b = new QHBoxLayout;
        b->addStretch(1);
        cxButton1 = botao(cxTabSheet2, "cxButton1", QStringLiteral("Confirmar"));
        cxButton2 = botao(cxTabSheet2, "cxButton2", QStringLiteral("Cancelar"));
        b->addWidget(cxButton1);
        b->addWidget(cxButton2);
        l->addLayout(b);
    }
    // Group page
    {
        auto* l = new QVBoxLayout(cxTabSheet3);
        auto* f = new QFormLayout;
        cxTextEdit3 = campo(cxTabSheet3, "cxTextEdit3", true);
        cxTextEdit4 = campo(cxTabSheet3, "cxTextEdit4", true);
        f->addRow(QStringLiteral("Código de Barras"), cxTextEdit3);
        f->addRow(QStringLiteral("Descrição"), cxTextEdit4);
        l->addLayout(f);
        auto* h = new QHBoxLayout;
        auto* esquerda = new QVBoxLayout;
        LabelGrupos = new QLabel(cxTabSheet3);
        LabelGrupos->setObjectName(QStringLiteral("LabelGrupos"));
        esquerda->addWidget(LabelGrupos);
        cxGrid4 = new Grade(cxTabSheet3);
        cxGrid4->setObjectName(QStringLiteral("cxGrid4"));
        // Column 1 is empty in the data and serves only as the Retirar button.
        ADOQGrupos = new TabelaModelo({QStringLiteral("Grupo"), QStringLiteral("Retirar")}, cxGrid4);
        cxGrid4->definirModelo(ADOQGrupos);
        cxGrid4->definirBotoes(1, {QStringLiteral("Retirar")});
        esquerda->addWidget(cxGrid4, 1);
        h->addLayout(esquerda, 1);
        auto* direita = new QVBoxLayout;
        direita->addWidget(new QLabel(QStringLiteral("Produtos do Grupo"), cxTabSheet3));
        cxGrid5 = new Grade(cxTabSheet3);
        cxGrid5->setObjectName(QStringLiteral("cxGrid5"));
        ADOQProdGrupos = listaModelo(cxGrid5, QStringLiteral("Retirar"));
        cxGrid5->colunaVisivel(Lista::Tipo, false);
        direita->addWidget(cxGrid5, 1);
        h->addLayout(direita, 3);
        l->addLayout(h, 1);
        auto* b = new QHBoxLayout;
        b->addStretch(1);
        cxButton4 = botao(cxTabSheet3, "cxButton4", QStringLiteral("Excluir todos"));
        cxButton5 = botao(cxTabSheet3, "cxButton5", QStringLiteral("Voltar"));
        b->addWidget(cxButton4);
        b->addWidget(cxButton5);
        l->addLayout(b);
    }

    connect(cxButton3, &QPushButton::clicked, this, ui::guardado([this] { Pesquisar(); }));
    // Changes the type used by later writes at once, without reloading any list.
    connect(cxRadioGroup1, &QButtonGroup::idClicked, this, [](int id) { ProdRelac.ProdRelacTipo = QChar(id); });
    connect(cxGrid1, &Grade::botaoClicado, this, ui::guardado([this](int linha, int coluna, int) {
                cxGrid1->linhaDefinir(linha);
                if (coluna == Lista::Botao) Adicionar(linha);
                else ui::Erro(QStringLiteral("O Código de Barras deve ser Informado!"));
            }));
    connect(cxGrid2, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int) {
                cxGrid2->linhaDefinir(linha);
                Retirar(linha);
            }));
    // Ticks change only after ItensPreparar has loaded the rows, and only through a click on the
    // Conf column; each click swaps S and N.
    connect(cxGrid3->tabela(), &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (!itensPreparados_ || i.column() != 0) return;
        const bool marcado = ADOQProdRelacionados->valor(i.row(), 0).toString() == QLatin1String("S");
        ADOQProdRelacionados->definir(i.row(), 0, marcado ? QStringLiteral("N") : QStringLiteral("S"));
    });
    connect(cxCheckBox1, &QCheckBox::clicked, this, [this](bool v) { MarcarTodos(v); });
    connect(cxButton1, &QPushButton::clicked, this, ui::guardado([this] { Confirmar(); }));
    connect(cxButton2, &QPushButton::clicked, this, ui::guardado([this] { Cancelar(); }));
    // Moving in the group list reloads the members of the group that is now current.
    connect(cxGrid4, &Grade::linhaMudou, this, ui::guardado([this](int) { GrupoMembrosCarregar(); }));
    connect(cxGrid4, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int) { GrupoExcluir(linha); }));
    connect(cxGrid5, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int) { GrupoMembroRetirar(linha); }));
    connect(cxButton4, &QPushButton::clicked, this, ui::guardado([this] { ExcluirTodos(); }));
    connect(cxButton5, &QPushButton::clicked, this, ui::guardado([this] { Voltar(); }));
}

void TFProdutoRelacinamentos::FormShow()
{
    // ProdRelacAlterado and the item-page guard start false at each opening; only a write sets the
    // flag again.
    ProdRelac.ProdRelacAlterado = false;
    itensPreparados_ = false;
    if (!ProdRelac.Legenda.isEmpty()) setWindowTitle(ProdRelac.Legenda);
    cxTextEdit1->setText(ProdRelac.ProdRelacCodBarra);
    cxTextEdit2->setText(ProdRelac.ProdRelacDescricao);
    const bool similar = ProdRelac.ProdRelacTipo == QLatin1Char('S');
    // Any type other than 'S' checks the 'R' button.
    cxRadioGroup1->button(similar ? 'S' : 'R')->setChecked(true);
    cxCheckBox1->setChecked(true);
    // 'I' opens on the item page for ProdRelacProdutoSimilar, and 'E' on the group page for
    // ProdRelacProdutoGrupos. Any other mode opens on the search page, which runs at once with
    // whatever the fields hold.
    switch (ProdRelac.ProdRelacModo.unicode()) {
    case 'I':
        cxPageControl1->setCurrentWidget(cxTabSheet2);
        ItensPreparar();
        break;
    case 'E':
        cxTextEdit3->setText(ProdRelac.ProdRelacCodBarra);
        cxTextEdit4->setText(ProdRelac.ProdRelacDescricao);
        cxPageControl1->setCurrentWidget(cxTabSheet3);
        GruposCarregar();
        break;
    default:
        cxPageControl1->setCurrentWidget(cxTabSheet1);
        Label1->setText(similar ? QStringLiteral("Selecionar os itens para adionar como similar")
                                : QStringLiteral("Selecionar os itens para adionar como relacionado"));
        Pesquisar();
    }
}

// Follows the order of the labels: bar code, Ref, brand, description, group, subgroup.
RelacFiltros TFProdutoRelacinamentos::filtros() const
{
    return {cxButtonEdit1->text(), cxButtonEdit2->text(), cxButtonEdit3->text(), cxButtonEdit4->text(), cxButtonEdit5->text(), cxButtonEdit6->text()};
}

void TFProdutoRelacinamentos::Pesquisar()
{
    // The filters are kept so that the reloads after an add or a removal repeat the last search
    // rather than text typed since then.
    ultimos_ = filtros();
    listasCarregar();
}

// Reloads both search-page lists: the candidates with the kept filters, and the principal's
// current group mates with TIPO. A non-zero posicionar moves the cursor to that product's row.
void TFProdutoRelacinamentos::listasCarregar(qint64 posicionarCandidato, qint64 posicionarParente)
{
    // Holds the candidate cursor from before the reload. After an add, the code below keeps the
    // same index, clamped to the last row: from row 5 with five rows left, the cursor lands on row
    // 4.
    const int antes = cxGrid1->linhaAtual();
    const qint64 principal = ProdRelac.ProdRelacProdutoPrincipal;
    auto carregar = [](TabelaModelo* m, Grade* g, const QString& sql, bool comTipo, qint64 posicionar) {
        SqlQuery& q = DM1->Abrir(sql);
        std::vector<QVariantList> linhas = listaLinhas(q, comTipo);
        // The indicators as read stay past the shown columns (SIMILAR, then RELACIONADO).
        for (QVariantList& l : linhas) {
            // Example: a row read with SIMILAR 'S' and RELACIONADO 'D' shows "Sim" and "Mais de um
            // grupo", and keeps 'S' and 'D' at Total and Total+1. Adicionar and Retirar read those
            // codes back through origemValor.
            l << l[Lista::Similar] << l[Lista::Relacionado];
            for (int c : {int(Lista::Similar), int(Lista::Relacionado)}) l[c] = RelacIndicadorTexto(l[c].toString());
        }
        m->carregar(std::move(linhas));
        // When the product appears in several rows, the last matching row becomes current.
        for (int r = 0; posicionar && r < m->rowCount(); ++r)
            if (m->valor(r, Lista::Produto).toLongLong() == posicionar) g->linhaDefinir(r);
    };
    carregar(ADOQPesquisa, cxGrid1, RelacCandidatosSql(principal, ultimos_, false), false, posicionarCandidato);
    carregar(ADOQSimilaRelac, cxGrid2, RelacCandidatosSql(principal, {}, true), true, posicionarParente);
    // After an add the row that took its place is the one after it.
    if (posicionarParente && !posicionarCandidato && antes >= 0 && ADOQPesquisa->rowCount() > 0)
        cxGrid1->linhaDefinir(std::min(antes, ADOQPesquisa->rowCount() - 1));
}

// Runs when Adicionar is pressed on a candidate.
void TFProdutoRelacinamentos::Adicionar(int linha)
{
    if (linha < 0 || linha >= ADOQPesquisa->rowCount()) return;
    const qint64 candidato = ADOQPesquisa->valor(linha, Lista::Produto).toLongLong();
    // Total+1 holds the raw RELACIONADO code saved by listasCarregar.
    const QString relacionado = ADOQPesquisa->origemValor(linha, Lista::Total + 1).toString();
    // A candidate with any 'R' row ('S' or 'D') goes to the item page, where the operator picks
    // which of its group mates join. Only a candidate with no such row is paired directly.
    if (relacionado != QLatin1String("N")) {
        ProdRelac.ProdRelacProdutoSimilar = QString::number(candidato);
        cxTextEdit1->setText(ADOQPesquisa->valor(linha, Lista::CodBarra).toString());
        cxTextEdit2->setText(ADOQPesquisa->valor(linha, Lista::Descricao).toString());
        cxPageControl1->setCurrentWidget(cxTabSheet2);
        ItensPreparar();
        return;
    }
    RelacParGravar(ProdRelac.ProdRelacProdutoPrincipal, candidato, ProdRelac.ProdRelacTipo);
    ProdRelac.ProdRelacAlterado = true;
    // The new group mate becomes current in the parent list, while the candidate cursor keeps its
    // index.
    listasCarregar(0, candidato);
}

// Runs when Retirar is pressed on a group mate.
void TFProdutoRelacinamentos::Retirar(int linha)
{
    if (linha < 0 || linha >= ADOQSimilaRelac->rowCount()) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo retirar este Produto do grupo de similares a estes produtos?"))) return;
    const qint64 membro = ADOQSimilaRelac->valor(linha, Lista::Produto).toLongLong();
    // Total holds the raw SIMILAR code.
    const QString similar = ADOQSimilaRelac->origemValor(linha, Lista::Total).toString();
    // Only a member with exactly one 'S' row is taken out here. 'N' or 'D' opens the group page
    // for that member, where the group is chosen.
    if (similar != QLatin1String("S")) {
        ProdRelac.ProdRelacProdutoGrupos = QString::number(membro);
        cxTextEdit3->setText(ADOQSimilaRelac->valor(linha, Lista::CodBarra).toString());
        cxTextEdit4->setText(ADOQSimilaRelac->valor(linha, Lista::Descricao).toString());
        cxPageControl1->setCurrentWidget(cxTabSheet3);
        GruposCarregar();
        return;
    }
    // The principal does not stay alone in a group: out and alone go together.
    RelacRetirarGravar(ProdRelac.ProdRelacProdutoPrincipal, membro);
    ProdRelac.ProdRelacAlterado = true;
    // The member is a candidate again, so the cursor goes to it in the candidate list.
    listasCarregar(membro, 0);
}

// Fills the item page with the group mates of ProdRelacProdutoSimilar. Without a number there, the
// page keeps its old rows and ticking stays off.
void TFProdutoRelacinamentos::ItensPreparar()
{
    const qint64 outro = CodigoNumero(ProdRelac.ProdRelacProdutoSimilar);
    if (outro == 0) return;
    Label1->setText(ProdRelac.ProdRelacTipo == QLatin1Char('S') ? QStringLiteral("Selecionar os itens para adionar como similar")
                                                                 : QStringLiteral("Selecionar os itens para adionar como relacionado"));
    setWindowTitle(QStringLiteral("Produtos relacionados com o ") + cxTextEdit2->text());
    SqlQuery& q = DM1->Abrir(RelacMembrosSql(outro));
    std::vector<QVariantList> linhas;
    QSet<qint64> grupos;
    // Every member starts ticked; the ticks stay here until "Confirmar".
    for (q.first(); !q.eof(); q.next()) {
        const qint64 g = q.field(QStringLiteral("CODR")).asInt();
        grupos.insert(g);
        linhas.push_back({QStringLiteral("S"), g, q.field(QStringLiteral("PRODCODBARRA")).asTrimmed(),
                          q.field(QStringLiteral("PRODNOME")).asTrimmed(), q.field(QStringLiteral("PRODUTO")).asInt()});
    }
    q.close();
    ADOQProdRelacionados->carregar(std::move(linhas));
    // The group column shows only when the members come from two or more groups.
    cxGrid3->colunaVisivel(1, grupos.size() >= 2);
    cxCheckBox1->setChecked(true);
    // From here on, clicks on Conf and the select-all box change the ticks.
    itensPreparados_ = true;
}

void TFProdutoRelacinamentos::MarcarTodos(bool marcar)
{
    // Does nothing before ItensPreparar has loaded the page.
    if (!itensPreparados_) return;
    for (int r = 0; r < ADOQProdRelacionados->rowCount(); ++r)
        ADOQProdRelacionados->definir(r, 0, marcar ? QStringLiteral("S") : QStringLiteral("N"));
}

namespace {

// The group writes of a product go under its record: one whose answer was
// lost is read back before the next.
void relacGravar(qint64 produto, const QString& oQue, const QVariantMap& enviado, const QString& sql, const Db::Leitura& leitura)
{
    Db::Gravar(Db::Registro(QStringLiteral("produto.relacao.grupos"), {produto}), oQue,
               Db::Envio{enviado, QStringLiteral("produto %1").arg(produto), {}},
               [&] {
                   DM1->Executar(sql);
                   return QVariant();
               },
               leitura);
}

// A product out of one group: read back by its row there being gone.
void relacRetirar(qint64 grupo, qint64 produto)
{
    Db::Linha fora{QStringLiteral("PRODUTO_RELACIONADOS"), {{QStringLiteral("CODREL"), grupo}, {QStringLiteral("PROCOD"), produto}}};
    fora.exclusao = true;
    relacGravar(produto, QStringLiteral("a retirada do produto do grupo"),
                {{QStringLiteral("TIPO"), QStringLiteral("retirar")}, {QStringLiteral("CODREL"), grupo}}, RelacGrupoRetirarSql(grupo, produto),
                Db::ConferirLinhaAcima(fora));
}

}  // namespace

// Writes the choice made on the item page. It then returns to the search in mode 'P', and closes
// the dialog as accepted in any other mode.
void TFProdutoRelacinamentos::Confirmar()
{
    const qint64 principal = ProdRelac.ProdRelacProdutoPrincipal;
    const qint64 outro = CodigoNumero(ProdRelac.ProdRelacProdutoSimilar);
    if (outro == 0) return;
    QList<QPair<qint64, qint64>> escolhidos;
    const int total = ADOQProdRelacionados->rowCount();
    for (int r = 0; r < total; ++r)
        if (ADOQProdRelacionados->valor(r, 0).toString() == QLatin1String("S"))
            escolhidos.append({ADOQProdRelacionados->valor(r, 1).toLongLong(), ADOQProdRelacionados->valor(r, 4).toLongLong()});
    // With nothing ticked, and after the operator confirms, only the two products are paired, as
    // in a direct add.
    if (escolhidos.isEmpty()) {
        if (!ui::Confirmar(QStringLiteral("Deseja mesmo confirmar sem nenhum produto selecionado?"))) return;
        RelacParGravar(principal, outro, ProdRelac.ProdRelacTipo);
    } else {
        // Every item joins: the two groups become one; some: they join the principal's.
        const bool todos = escolhidos.size() == total;
        // The merge takes outro's group from the first ticked row.
        const QString sql = todos ? RelacUnirTodosSql(principal, outro, escolhidos.first().first, ProdRelac.ProdRelacTipo)
                                  : RelacUnirAlgunsSql(principal, ProdRelac.ProdRelacTipo, escolhidos);
        QStringList itens;
        for (const auto& [grupo, produto] : escolhidos) itens << QStringLiteral("%1:%2").arg(grupo).arg(produto);
        // Recorded under the principal; ITENS lists the pairs as group:product, for example
        // "7:20,7:31".
        relacGravar(principal, QStringLiteral("a união dos grupos"),
                    {{QStringLiteral("TIPO"), todos ? QStringLiteral("unir todos") : QStringLiteral("unir alguns")},
                     {QStringLiteral("OUTRO"), outro},
                     {QStringLiteral("TIPRELAC"), QString(ProdRelac.ProdRelacTipo)},
                     {QStringLiteral("ITENS"), itens.join(QLatin1Char(','))}},
                    sql, Db::Leitura{});
    }
    ProdRelac.ProdRelacAlterado = true;
    // Mode 'P' returns to the search page and reloads; any other mode closes the dialog with
    // accept.
    if (ProdRelac.ProdRelacModo == QLatin1Char('P')) {
        cxPageControl1->setCurrentWidget(cxTabSheet1);
        listasCarregar();
    } else {
        accept();
    }
}

// Writes nothing. Mode 'P' returns to the search, and any other mode rejects the dialog.
void TFProdutoRelacinamentos::Cancelar()
{
    if (ProdRelac.ProdRelacModo == QLatin1Char('P')) {
        cxPageControl1->setCurrentWidget(cxTabSheet1);
        listasCarregar();
    } else {
        reject();
    }
}

// Loads the groups of ProdRelacProdutoGrupos and makes the first one current.
void TFProdutoRelacinamentos::GruposCarregar()
{
    LabelGrupos->setText(ProdRelac.ProdRelacTipo == QLatin1Char('S') ? QStringLiteral("Grupo de Similares") : QStringLiteral("Grupo de Relacionados"));
    SqlQuery& q = DM1->Abrir(RelacGruposSql(CodigoNumero(ProdRelac.ProdRelacProdutoGrupos)));
    std::vector<QVariantList> linhas;
    for (q.first(); !q.eof(); q.next()) linhas.push_back({q.field(QStringLiteral("Codigo")).asInt(), QString()});
    q.close();
    ADOQGrupos->carregar(std::move(linhas));
    if (ADOQGrupos->rowCount() > 0) cxGrid4->linhaDefinir(0);
    // The direct call also refreshes the member list, or clears it, when the product has no group
    // left.
    GrupoMembrosCarregar();
}

// Without a current group, the member list is emptied. Unlike listasCarregar, this load appends no
// raw codes, since nothing on the group page reads them back.
void TFProdutoRelacinamentos::GrupoMembrosCarregar()
{
    const int l = cxGrid4->linhaAtual();
    if (l < 0 || l >= ADOQGrupos->rowCount()) {
        ADOQProdGrupos->limpar();
        return;
    }
    SqlQuery& q = DM1->Abrir(RelacGrupoMembrosSql(ADOQGrupos->valor(l, 0).toLongLong()));
    std::vector<QVariantList> linhas = listaLinhas(q, false);
    for (QVariantList& r : linhas)
        for (int c : {int(Lista::Similar), int(Lista::Relacionado)}) r[c] = RelacIndicadorTexto(r[c].toString());
    ADOQProdGrupos->carregar(std::move(linhas));
}

void TFProdutoRelacinamentos::GrupoExcluir(int linha)
{
    if (linha < 0 || linha >= ADOQGrupos->rowCount()) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo retirar este grupo?"))) return;
    // Takes the product of the group page out of the group on the pressed row only. Its other
    // groups and the rest of this group stay.
    relacRetirar(ADOQGrupos->valor(linha, 0).toLongLong(), CodigoNumero(ProdRelac.ProdRelacProdutoGrupos));
    ProdRelac.ProdRelacAlterado = true;
    GruposCarregar();
}

void TFProdutoRelacinamentos::GrupoMembroRetirar(int linha)
{
    // The product of the row whose button was pressed, out of the group shown.
    const int g = cxGrid4->linhaAtual();
    // Needs a current group in cxGrid4 as well as a valid member row.
    if (g < 0 || linha < 0 || linha >= ADOQProdGrupos->rowCount()) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo retirar este Produto do grupo de similares a estes produtos?"))) return;
    relacRetirar(ADOQGrupos->valor(g, 0).toLongLong(), ADOQProdGrupos->valor(linha, Lista::Produto).toLongLong());
    ProdRelac.ProdRelacAlterado = true;
    GrupoMembrosCarregar();
}

void TFProdutoRelacinamentos::ExcluirTodos()
{
    const qint64 produto = CodigoNumero(ProdRelac.ProdRelacProdutoGrupos);
    // A lost answer is read back by none of the product's group rows being left.
    Db::Linha fora{QStringLiteral("PRODUTO_RELACIONADOS"), {{QStringLiteral("PROCOD"), produto}}};
    fora.exclusao = true;
    // Deletes every group row of the product, then leaves the page through Voltar, which closes
    // the dialog in mode 'E'.
    relacGravar(produto, QStringLiteral("a exclusão dos grupos do produto"), {{QStringLiteral("TIPO"), QStringLiteral("dissolver")}},
                RelacDissolverSql(produto), Db::ConferirLinhaAcima(fora));
    ProdRelac.ProdRelacAlterado = true;
    Voltar();
}

void TFProdutoRelacinamentos::Voltar()
{
    // In mode 'E' the dialog opened on this page, so leaving it closes the dialog. Otherwise the
    // page was reached from the search, which is shown and reloaded.
    if (ProdRelac.ProdRelacModo == QLatin1Char('E')) {
        accept();
        return;
    }
    cxPageControl1->setCurrentWidget(cxTabSheet1);
    listasCarregar();
}

void ProdutoRelacinamentosExecutar(QWidget* dono)
{
    // The dialog lives on the stack and runs modal; its effect shows afterwards in
    // ProdRelac.ProdRelacAlterado.
    TFProdutoRelacinamentos d(dono);
    ui::ModalExecutar(d);
}
