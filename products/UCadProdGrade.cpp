/*
 * Composes the SQL for a product's thirteen size labels (PRODUTO_GRADE) and its size codes
 * (PRODUTO_GRADE_COD), and drives it from a Qt tab of the product form. The free functions check
 * the generation fields, produce labels and build statement text, quoting values through SqlTexto
 * and writing numbers as plain digits. CadProdGrade builds the widgets in its constructor and
 * reacts to buttons, grid buttons, Return in the code field and label fields losing focus. Rotulos
 * (labels on screen), Lidos (labels as last read or written), LinhaLida, GradesExcluidas and
 * GravarNaSaida are kept in step across Carregar, generation, deletion, label exits and
 * GradeGravar, which the form calls at save through its GradeGravar hook. Writes of the sizes row
 * go through tamanhosGravar under one record per product, and a label is written only over the
 * value in Lidos.
 */
#include "UCadProdGrade.h"

#include "UCadProd.h"
#include "UCadProdDados.h"
#include "core/ComoLido.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

// --- Rules and statements ---------------------------------------------------------------------

std::optional<GradeFalha> GradeGeracaoValidar(const QString& inicio, const QString& fim, const QString& passo)
{
    // Empty checks run in field order (first, last, step), and the index returned picks the field
    // that gets the focus in BBGeraGClick.
    if (inicio.trimmed().isEmpty()) return GradeFalha{QStringLiteral("Erro: O Campo Grade Inicial deve ser Informado!"), 0};
    if (fim.trimmed().isEmpty()) return GradeFalha{QStringLiteral("Erro: O Campo Grade Final deve ser Informado!"), 1};
    if (passo.trimmed().isEmpty()) return GradeFalha{QStringLiteral("Erro: O Campo Entervalo entre Grade deve ser Informado!"), 2};
    bool ok = false;
    // The step is parsed before the two numbers, so a bad step is reported even when the first or
    // last is also unparsable.
    const int p = passo.trimmed().toInt(&ok);
    // Example: "0" parses with ok true and gets the zero message, while "-2" or a lone "-"
    // (allowed by the field's validator) fall to the next line's message.
    if (ok && p == 0) return GradeFalha{QStringLiteral("Erro: O Campo Entervalo não pode ter valor Zero!"), 2};
    // A step below zero would never reach the last number.
    if (!ok || p < 0) return GradeFalha{QStringLiteral("Erro: O Campo Entervalo deve ser maior que Zero!"), 2};
    // The parsed values are discarded: only whether each parses is checked. A lone "-" is not
    // empty but fails toInt, so it is reported as not informed.
    bool ok1 = false, ok2 = false;
    inicio.trimmed().toInt(&ok1);
    fim.trimmed().toInt(&ok2);
    if (!ok1) return GradeFalha{QStringLiteral("Erro: O Campo Grade Inicial deve ser Informado!"), 0};
    if (!ok2) return GradeFalha{QStringLiteral("Erro: O Campo Grade Final deve ser Informado!"), 1};
    // A last number below the first passes here, and GradeGerar then returns thirteen empty
    // labels.
    return std::nullopt;
}

GradeRotulos GradeGerar(int inicio, int fim, int passo)
{
    GradeRotulos r;
    // A non-positive step would loop forever or never advance, so it yields all empty labels.
    if (passo <= 0) return r;
    int n = 0;
    // The counter is qint64 so adding the step to a value near the int limit cannot overflow
    // before the comparison. Example: 34 to 44 by 2 gives "34","36","38","40","42","44" and seven
    // empty labels; 1 to 100 by 1 stops at "13".
    for (qint64 v = inicio; v <= fim && n < 13; v += passo) r[size_t(n++)] = QString::number(v);
    return r;
}

namespace {

// Numbers go into the statements as bare decimal digits, never quoted.
QString numGrade(qint64 n) { return QString::number(n); }

QString colunasGrade()
{
    QString c;
    // Produces ",GRADE1,...,GRADE13" with a leading comma: GradeLerSql drops it with mid(1), while
    // the insert statements keep it after PRODUTO.
    for (int i = 1; i <= 13; ++i) c += QStringLiteral(",GRADE%1").arg(i);
    return c;
}

}  // namespace

QString GradeLerSql()
{
    return QStringLiteral("Select ") + colunasGrade().mid(1) + QStringLiteral(" From PRODUTO_GRADE Where PRODUTO = :COD");
}

QString GradeInserirSql(qint64 produto, const GradeRotulos& r)
{
    QStringList v;
    // All thirteen labels are quoted, empty ones included, in the same order as the columns from
    // colunasGrade.
    for (const QString& s : r) v << SqlTexto(s);
    return QStringLiteral("Insert InTo PRODUTO_GRADE(PRODUTO") + colunasGrade() + QStringLiteral(") Values (") + numGrade(produto) +
           QLatin1Char(',') + v.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString GradeExcluirSql(qint64 produto) { return QStringLiteral("Delete from PRODUTO_GRADE Where PRODUTO = ") + numGrade(produto); }

// A size's label and its codes' description: one transaction, both or neither.
static QStringList emTransacao(QStringList l)
{
    // Prepending in this order leaves SET XACT_ABORT ON first and BEGIN TRAN second, so a runtime
    // error in SQL Server rolls back both statements.
    l.prepend(QStringLiteral("BEGIN TRAN"));
    l.prepend(QStringLiteral("SET XACT_ABORT ON"));
    l << QStringLiteral("COMMIT TRAN");
    return l;
}

QStringList GradeRotulo1Sql(qint64 produto, const QString& rotulo, bool existe)
{
    // existe picks update or insert; the insert sets only PRODUTO and GRADE1. The second statement
    // renames every code of position '01' to the new label.
    return emTransacao({existe ? QStringLiteral("Update PRODUTO_GRADE Set GRADE1=") + SqlTexto(rotulo) + QStringLiteral(" Where PRODUTO=") + numGrade(produto)
                   : QStringLiteral("Insert InTo PRODUTO_GRADE(PRODUTO,GRADE1)Values(") + numGrade(produto) + QLatin1Char(',') +
                         SqlTexto(rotulo) + QLatin1Char(')'),
            QStringLiteral("Update PRODUTO_GRADE_COD Set DESGRADE=") + SqlTexto(rotulo) + QStringLiteral(" Where PRODUTO=") +
                numGrade(produto) + QStringLiteral(" and GRADE='01'")});
}

QStringList GradeRotuloSql(qint64 produto, int n, const QString& rotulo)
{
    // Two-digit position matching the GRADE value stored for codes, e.g. n=3 gives "03", the same
    // data the size combo holds.
    const QString pos = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    return emTransacao({QStringLiteral("Update PRODUTO_GRADE Set GRADE%1=").arg(n) + SqlTexto(rotulo) + QStringLiteral(" Where PRODUTO=") + numGrade(produto),
                        QStringLiteral("Update PRODUTO_GRADE_COD Set DESGRADE=") + SqlTexto(rotulo) + QStringLiteral(" Where PRODUTO=") +
                            numGrade(produto) + QStringLiteral(" and GRADE='") + pos + QLatin1Char('\'')});
}

QStringList GradeGravarSql(qint64 produto, const GradeRotulos& r)
{
    QStringList v, s;
    for (int i = 0; i < 13; ++i) {
        // Labels are trimmed here, unlike GradeInserirSql, which quotes them as given.
        v << SqlTexto(r[size_t(i)].trimmed());
        s << QStringLiteral("GRADE%1=").arg(i + 1) + SqlTexto(r[size_t(i)].trimmed());
    }
    // The three strings form one T-SQL if/else only together: the first opens a begin, the second
    // closes it with "end else begin", the third ends it.
    return {QStringLiteral("if not exists(select PRODUTO from PRODUTO_GRADE where PRODUTO=") + numGrade(produto) + QStringLiteral(") begin"),
            QStringLiteral("Insert InTo PRODUTO_GRADE(PRODUTO") + colunasGrade() + QStringLiteral(")Values(") + numGrade(produto) +
                QLatin1Char(',') + v.join(QLatin1Char(',')) + QStringLiteral(") end else begin"),
            QStringLiteral("update PRODUTO_GRADE set ") + s.join(QLatin1Char(',')) + QStringLiteral(" WHERE PRODUTO=") + numGrade(produto) +
                QStringLiteral(" end")};
}

QString GradeCodigosSql()
{
    // The left join keeps codes with no colour, whose CORDES comes back NULL.
    return QStringLiteral("Select GRADE,CODIGO,DESGRADE,CORDES From PRODUTO_GRADE_COD left join MAQCOR on MAQCOR = CODCOR "
                          "Where PRODUTO = :COD");
}

QString GradeCoresSql() { return QStringLiteral("Select MAQCOR,CORDES From MAQCOR Order by CORDES"); }

QString GradeCodigoIncluirSql(const QString& codigo, const QString& posicao, qint64 produto, qint64 cor)
{
    // Arguments in order: code, position, product, an empty string, colour (0 when none is
    // chosen).
    return QStringLiteral("EXEC SP_PRODUTO_GRADE_CODIGO ") + SqlTexto(codigo) + QLatin1Char(',') + SqlTexto(posicao) + QLatin1Char(',') +
           numGrade(produto) + QStringLiteral(",'',") + numGrade(cor);
}

QString GradeCodigoExcluirSql(qint64 produto, const QString& posicao, const QString& codigo)
{
    return QStringLiteral("delete from PRODUTO_GRADE_COD where PRODUTO=") + numGrade(produto) + QStringLiteral(" and GRADE=") +
           SqlTexto(posicao) + QStringLiteral(" and CODIGO=") + SqlTexto(codigo);
}

// --- The page ---------------------------------------------------------------------------------

namespace {

// The product's sizes are one row: every write to it (generated, a label
// left, all removed) belongs to one record, settled before the next.
QString tamanhosRegistro(qint64 produto) { return Db::Registro(QStringLiteral("produto.grade"), {produto}); }

// A write of the sizes' row under the write owner (`leitura`: the rows it
// sets, if any), inside `condicao` (the row as the tab read it, if compared).
void tamanhosGravar(qint64 produto, const QString& oQue, const QVariantMap& enviado, const QStringList& sql, const Db::Leitura& leitura,
                    const std::vector<ComoLido>& condicao = {})
{
    // The statements run through ComoLidoEscrever with the given conditions, inside
    // ProdutoLinhaGravar under the product's single sizes record.
    ProdutoLinhaGravar(tamanhosRegistro(produto), oQue, Db::Envio{enviado, QStringLiteral("produto %1").arg(produto), {}},
                       [&] {
                           return ComoLidoEscrever(condicao, [&] {
                               DM1->Executar(sql);
                               return QVariant();
                           });
                       },
                       leitura);
}

Db::Linha tamanhosLinha(qint64 produto, QVariantMap enviado = {})
{
    Db::Linha l{QStringLiteral("PRODUTO_GRADE"), {{QStringLiteral("PRODUTO"), produto}}, std::move(enviado)};
    // A row built with no values stands for the row being gone: BBExcluirClick uses it this way,
    // and generation and the save pass the labels to be found.
    l.exclusao = l.enviado.isEmpty();
    return l;
}

// Same format as in GradeRotuloSql, e.g. 7 gives "07".
QString posicaoTexto(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Whether the server already holds the label: in its column of the sizes'
// row and as the description of every code of that size (any number of them,
// none possibly).
bool rotuloJaAssim(qint64 produto, int n, const QString& rotulo)
{
    // The label must first be in column GRADEn of the row; otherwise the server does not hold it
    // yet.
    if (!Db::ConferirLinha(tamanhosLinha(produto, {{QStringLiteral("GRADE%1").arg(n), rotulo}})).gravada) return false;
    // Counts the codes of that size whose description differs. ISNULL makes a NULL description
    // equal to an empty label and different from any other label.
    const ResultSet r = Db::LeituraExecutar(
        QStringLiteral("SELECT COUNT(*) N FROM PRODUTO_GRADE_COD WHERE PRODUTO=:PRODUTO AND GRADE=:GRADE AND "
                       "ISNULL(DESGRADE,'')<>:DESGRADE"),
        {{QStringLiteral("PRODUTO"), produto}, {QStringLiteral("GRADE"), posicaoTexto(n)}, {QStringLiteral("DESGRADE"), rotulo}});
    const int i = r.indice(QStringLiteral("N"));
    // A result with no row or no N column is an error rather than being taken as zero.
    if (r.linhas.empty() || i < 0) throw DbError(QStringLiteral("Os códigos da grade não foram contados."));
    // Zero differing codes, including a size with no codes, means the label is already fully in
    // place.
    return r.linhas.front().value(i).toInt() == 0;
}

// A label left: its column of the sizes' row and the description of every
// code of that size. Leaving a label as the server already holds it sends
// nothing; one settled first is sent. Over a row there (`lidos`: its labels as
// the tab read them, following its own writes) the label goes only over the
// one read: another workstation's since refuses it (ComoLidoAlterado).
void rotuloGravar(qint64 produto, int n, const QString& rotulo, const QStringList& sql, GradeRotulos& lidos, bool linhaExiste)
{
    const QString coluna = QStringLiteral("GRADE%1").arg(n);
    const QVariantMap enviado{{coluna, rotulo}};
    // Only a pending write with other contents is settled here; one with the same contents is left
    // for the write below.
    if (const auto p = Db::PendenteLer(tamanhosRegistro(produto)); p && p->enviado != enviado) {
        // An earlier write of the row still unknown: found written, what it set is what the tab read.
        if (const auto a = Db::Acertar(tamanhosRegistro(produto)); a && a->gravada)
            for (int i = 0; i < 13; ++i)
                if (const QString c = QStringLiteral("GRADE%1").arg(i + 1); a->enviado.contains(c)) lidos[size_t(i)] = a->enviado.value(c).toString();
    }
    // The server is compared only when nothing is pending for the record.
    if (!Db::HaPendente(tamanhosRegistro(produto))) {
        bool jaAssim = false;
        try {
            jaAssim = rotuloJaAssim(produto, n, rotulo);
        } catch (const DbError& e) {
            // Nothing was sent: a read that failed is a plain refusal.
            throw DbError(e.mensagem(), e.sql(), e.codigo(), false);
        }
        // Nothing is sent, but Lidos still follows the label, so the next exit compares against
        // it.
        if (jaAssim) {
            lidos[size_t(n - 1)] = rotulo;
            return;
        }
    }
    std::vector<ComoLido> condicao;
    // Without a row as read there is no value to compare, so the write goes unconditioned.
    if (linhaExiste)
        condicao.push_back(ComoLido{QStringLiteral("PRODUTO_GRADE"), {{QStringLiteral("PRODUTO"), produto}}, {{coluna, lidos[size_t(n - 1)]}}});
    tamanhosGravar(produto, n == 1 ? QString::fromUtf8("a grade 1") : QStringLiteral("a grade %1").arg(n), enviado, sql, Db::Leitura{},
                   condicao);
    // Runs only after the write returns; on an exception Lidos keeps the earlier label.
    lidos[size_t(n - 1)] = rotulo;
}

}  // namespace

// The form is the QObject parent, so it owns this object.
CadProdGrade::CadProdGrade(TFCadProd* form) : QObject(form), f_(form)
{
    setObjectName(QStringLiteral("CadProdGrade"));
    // Every widget is built on the form's cxTabSheet21 page.
    QWidget* aba = f_->cxTabSheet21;
    auto* v = new QVBoxLayout(aba);
    auto* geracao = new QHBoxLayout;
    auto numero = [aba](const char* nome) {
        auto* e = new QLineEdit(aba);
        e->setObjectName(QString::fromLatin1(nome));
        // Up to six digits with an optional minus; an empty text or a lone "-" also passes, which
        // is why GradeGeracaoValidar checks parsing.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,6}")), e));
        return e;
    };
    cxCurrencyEdit9 = numero("cxCurrencyEdit9");
    cxCurrencyEdit10 = numero("cxCurrencyEdit10");
    cxCurrencyEdit11 = numero("cxCurrencyEdit11");
    geracao->addWidget(new QLabel(QStringLiteral("Gerar grade do nº"), aba));
    geracao->addWidget(cxCurrencyEdit9);
    geracao->addWidget(new QLabel(QStringLiteral("ate"), aba));
    geracao->addWidget(cxCurrencyEdit10);
    geracao->addWidget(new QLabel(QStringLiteral("Intervalo entre as Grade"), aba));
    geracao->addWidget(cxCurrencyEdit11);
    BBGeraG = new QPushButton(QStringLiteral("Gerar Grade"), aba);
    BBGeraG->setObjectName(QStringLiteral("BBGeraG"));
    BBExcluir = new QPushButton(QStringLiteral("Excluir Grades"), aba);
    BBExcluir->setObjectName(QStringLiteral("BBExcluir"));
    for (QPushButton* b : {BBGeraG, BBExcluir}) {
        b->setAutoDefault(false);
        geracao->addWidget(b);
    }
    // Shown only once Carregar finds a row or labels are generated.
    BBExcluir->hide();
    geracao->addStretch();
    v->addLayout(geracao);
    auto* rotulos = new QGridLayout;
    for (int i = 0; i < 13; ++i) {
        auto* e = new QLineEdit(aba);
        e->setObjectName(QStringLiteral("EG%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        e->setMaxLength(3);   // the column's size: a longer label would be refused by the server
        EG[size_t(i)] = e;
        // Header labels are "T 1", then "T2" to "T13".
        rotulos->addWidget(new QLabel(i == 0 ? QStringLiteral("T 1") : QStringLiteral("T%1").arg(i + 1), aba), 0, i);
        rotulos->addWidget(e, 1, i);
        // The filter turns each field's focus loss into RotuloSair for that position.
        e->installEventFilter(this);
    }
    v->addLayout(rotulos);
    auto* codigo = new QHBoxLayout;
    cxImageComboBox3 = new QComboBox(aba);
    cxImageComboBox3->setObjectName(QStringLiteral("cxImageComboBox3"));
    // Item data "01" to "13" is the position sent for a code and matched by findData in
    // GradeCodigoEditar.
    for (int i = 1; i <= 13; ++i) cxImageComboBox3->addItem(QStringLiteral("T%1").arg(i), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    cxLookupComboBox8 = new QComboBox(aba);
    cxLookupComboBox8->setObjectName(QStringLiteral("cxLookupComboBox8"));
    cxButtonEdit1 = new QLineEdit(aba);
    cxButtonEdit1->setObjectName(QStringLiteral("cxButtonEdit1"));
    cxButtonEdit1->setMaxLength(30);
    // The trailing action is the include button for the code field.
    QAction* incluir = cxButtonEdit1->addAction(f_->style()->standardIcon(QStyle::SP_DialogApplyButton), QLineEdit::TrailingPosition);
    incluir->setObjectName(QStringLiteral("cxButtonEdit1Botao"));
    codigo->addWidget(new QLabel(QStringLiteral("Tamanho"), aba));
    codigo->addWidget(cxImageComboBox3);
    codigo->addWidget(new QLabel(QStringLiteral("Cor"), aba));
    codigo->addWidget(cxLookupComboBox8, 1);
    codigo->addWidget(new QLabel(QStringLiteral("Código"), aba));
    codigo->addWidget(cxButtonEdit1, 1);
    v->addLayout(codigo);
    v->addWidget(new QLabel(QStringLiteral("Listagem de codigos de tamanho"), aba));
    cxGrid2 = new Grade(aba);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    Codigos = new TabelaModelo({QStringLiteral("Tamanho"), QStringLiteral("Descrição"), QStringLiteral("Cor"), QStringLiteral("Códgio")},
                               cxGrid2);
    Codigos->definirResumo(0, TabelaModelo::Resumo::Contagem);
    cxGrid2->definirModelo(Codigos);
    // Column 0 offers Excluir (button 0) and Editar (button 1); column 3 offers Copiar (0) and
    // Excluir (1).
    cxGrid2->definirBotoes(0, {QStringLiteral("Excluir"), QStringLiteral("Editar")});
    cxGrid2->definirBotoes(3, {QStringLiteral("Copiar"), QStringLiteral("Excluir")});
    cxGrid2->definirTextoVazio(QStringLiteral("Nenhum código de Tamanho informado"));
    v->addWidget(cxGrid2, 1);

    connect(BBGeraG, &QPushButton::clicked, this, ui::guardado([this] { BBGeraGClick(); }));
    connect(BBExcluir, &QPushButton::clicked, this, ui::guardado([this] { BBExcluirClick(); }));
    connect(incluir, &QAction::triggered, this, ui::guardado([this] { GradeCodigoIncluir(); }));
    connect(cxGrid2, &Grade::botaoClicado, this, ui::guardado([this](int linha, int coluna, int botao) {
                // The clicked row becomes current first, because the edit and delete handlers read
                // linhaAtual.
                cxGrid2->linhaDefinir(linha);
                // Column 0 button 1 edits, column 3 button 0 copies the code, and every other pair
                // (column 0 button 0, column 3 button 1) deletes.
                if (coluna == 0 && botao == 1) GradeCodigoEditar();
                else if (botao == 0 && coluna == 3)
                    QApplication::clipboard()->setText(Codigos->valor(linha, 3).toString());
                else GradeCodigoExcluir();
            }));
    cxButtonEdit1->installEventFilter(this);
    // The form calls this during its save, and GradeGravar writes only when labels were left for
    // it.
    f_->GradeGravar = [this] { GradeGravar(); };
}

bool CadProdGrade::eventFilter(QObject* o, QEvent* e)
{
    if (o == cxButtonEdit1 && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        // Return or Enter includes the code, and returning true keeps the key from the line edit
        // and any default button.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            ui::Protegido([this] { GradeCodigoIncluir(); });
            return true;
        }
    }
    // Only while the form is visible and ui::CampoDeixado accepts the event; the matching label
    // field runs RotuloSair with its 1-based position.
    if (e->type() == QEvent::FocusOut && f_->isVisible() && ui::CampoDeixado(e))
        for (int i = 0; i < 13; ++i)
            if (o == EG[size_t(i)]) ui::Protegido([this, i] { RotuloSair(i + 1); });
    // Every other event passes on unchanged.
    return QObject::eventFilter(o, e);
}

void CadProdGrade::rotulosMostrar()
{
    for (int i = 0; i < 13; ++i) EG[size_t(i)]->setText(Rotulos[size_t(i)]);
}

void CadProdGrade::Limpar()
{
    // Resets all label state for another product; coresLidas_ is kept, so the colour list is not
    // read again.
    Rotulos = GradeRotulos{};
    Lidos = GradeRotulos{};
    LinhaLida = false;
    rotulosMostrar();
    GradesExcluidas = false;
    GravarNaSaida = false;
    BBExcluir->hide();
    Codigos->limpar();
    cxButtonEdit1->clear();
    cxImageComboBox3->setCurrentIndex(0);
    // Leaves edit mode, which GradeCodigoEditar marks by disabling the grid.
    cxGrid2->setEnabled(true);
}

void CadProdGrade::Carregar()
{
    // With no row the labels stay empty, LinhaLida is false and the delete button is hidden.
    SqlQuery q(&f_->ADOCTabelas);
    q.setText(GradeLerSql());
    q.setParam(QStringLiteral("COD"), CadProd.CadProdProduto);
    q.open();
    Rotulos = GradeRotulos{};
    if (!q.isEmpty())
        for (int i = 0; i < 13; ++i) Rotulos[size_t(i)] = q.field(QStringLiteral("GRADE%1").arg(i + 1)).asTrimmed();
    // Lidos starts equal to what was read, the baseline every label exit is compared against.
    Lidos = Rotulos;
    LinhaLida = !q.isEmpty();
    rotulosMostrar();
    BBExcluir->setVisible(!q.isEmpty());
}

void CadProdGrade::BBExcluirClick()
{
    // Declining returns with GradesExcluidas unchanged; BBGeraGClick and RotuloSair set it to
    // false first and read it afterwards.
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo Excluir das as grade deste Produto?"))) return;
    const qint64 produto = CadProd.CadProdProduto;
    // The deletion is checked against the row being gone (a row with no values), so a lost answer
    // is settled by reading it back.
    tamanhosGravar(produto, QString::fromUtf8("a exclusão das grades"), {{QStringLiteral("TIPO"), QStringLiteral("excluir")}},
                   {GradeExcluirSql(produto)}, Db::ConferirLinhaAcima(tamanhosLinha(produto)));
    // Reached only when the write returns; an exception leaves the flag and labels as they were.
    GradesExcluidas = true;
    Rotulos = GradeRotulos{};
    Lidos = GradeRotulos{};
    LinhaLida = false;
    rotulosMostrar();
}

void CadProdGrade::BBGeraGClick()
{
    if (const auto falha = GradeGeracaoValidar(cxCurrencyEdit9->text(), cxCurrencyEdit10->text(), cxCurrencyEdit11->text())) {
        ui::Erro(falha->mensagem);
        // falha->campo 0, 1 or 2 picks first, last or step.
        FocoDefinir(std::array<QLineEdit*, 3>{cxCurrencyEdit9, cxCurrencyEdit10, cxCurrencyEdit11}[size_t(falha->campo)]);
        return;
    }
    GradesExcluidas = false;
    bool existe = false;
    {
        SqlQuery q(&f_->ADOCTabelas);
        q.setText(GradeLerSql());
        q.setParam(QStringLiteral("COD"), CadProd.CadProdProduto);
        q.open();
        existe = !q.isEmpty();
    }
    // An existing row must be deleted, with confirmation, before new labels are generated; with no
    // row deletion is taken as done.
    if (existe) BBExcluirClick();
    else GradesExcluidas = true;
    if (!GradesExcluidas) return;   // the operator kept the sizes there are
    BBExcluir->show();
    // The fields were validated above, so these conversions parse.
    Rotulos = GradeGerar(cxCurrencyEdit9->text().trimmed().toInt(), cxCurrencyEdit10->text().trimmed().toInt(),
                         cxCurrencyEdit11->text().trimmed().toInt());
    // A new product keeps the labels for the save; an existing one has them inserted now.
    GravarNaSaida = f_->ProdutoNovo();
    if (!GravarNaSaida) {
        const qint64 produto = CadProd.CadProdProduto;
        QVariantMap rotulos;
        // All thirteen columns are sent and checked afterwards, so the insert is settled by the
        // row holding exactly these labels.
        for (int i = 0; i < 13; ++i) rotulos.insert(QStringLiteral("GRADE%1").arg(i + 1), Rotulos[size_t(i)]);
        tamanhosGravar(produto, QString::fromUtf8("a grade gerada"), rotulos, {GradeInserirSql(produto, Rotulos)},
                       Db::ConferirLinhaAcima(tamanhosLinha(produto, rotulos)));
        Lidos = Rotulos;
        LinhaLida = true;
    }
    rotulosMostrar();
}

void CadProdGrade::RotuloSair(int n)
{
    QLineEdit* e = EG[size_t(n - 1)];
    const qint64 produto = CadProd.CadProdProduto;
    // A new product's labels go again, all together, with the save.
    if (f_->ProdutoNovo()) GravarNaSaida = true;
    // Label 1 both names position 01 and decides whether the row exists.
    if (n == 1) {
        SqlQuery q(&f_->ADOCTabelas);
        q.setText(GradeLerSql());
        q.setParam(QStringLiteral("COD"), produto);
        // Emptying label 1 asks to delete every label. If declined, or there is no row, the old
        // GRADE1 is put back (empty when there was no row).
        if (e->text().trimmed().isEmpty()) {
            GradesExcluidas = false;
            q.open();
            const bool existe = !q.isEmpty();
            const QString antigo = existe ? q.field(QStringLiteral("GRADE1")).asTrimmed() : QString();
            if (existe) BBExcluirClick();
            if (!GradesExcluidas) e->setText(antigo);
            return;
        }
        Rotulos[0] = e->text().trimmed();
        q.open();
        const bool existe = !q.isEmpty();
        // existe picks update or insert for label 1. On refusal the tab has already been reloaded,
        // so codes are not read again here.
        if (!rotuloGravarComoLido(1, GradeRotulo1Sql(produto, Rotulos[0], existe))) return;
        // Code descriptions were renamed with the label, so the list is read again.
        GradeCodigosCarregar();
        return;
    }
    // Emptying labels 2 to 13 sends nothing, and Rotulos keeps the earlier value.
    if (e->text().trimmed().isEmpty()) return;
    // A later label requires label 1 first; the typed text is dropped and focus moves to label 1.
    if (EG[0]->text().trimmed().isEmpty()) {
        FocoDefinir(EG[0]);
        e->clear();
        ui::Informar(QStringLiteral("A Grade 1 deve ser a primeira a ser informada!"));
        return;
    }
    Rotulos[size_t(n - 1)] = e->text().trimmed();
    if (!rotuloGravarComoLido(n, GradeRotuloSql(produto, n, Rotulos[size_t(n - 1)]))) return;
    GradeCodigosCarregar();
}

bool CadProdGrade::rotuloGravarComoLido(int n, const QStringList& sql)
{
    try {
        // A new product's labels before its save have no row yet: nothing there to compare.
        rotuloGravar(CadProd.CadProdProduto, n, Rotulos[size_t(n - 1)], sql, Lidos, LinhaLida);
    } catch (const DbError& e) {
        // Any error other than a row changed elsewhere propagates unchanged.
        if (!ComoLidoAlterado(e)) throw;
        // The labels as the server holds them now; leaving the field again writes over the one shown.
        Carregar();
        GradeCodigosCarregar();
        ui::Informar(ComoLidoMensagem(QString::fromUtf8("O rótulo da grade %1").arg(n)));
        return false;
    }
    // Label 1 makes the row when there was none.
    if (n == 1) LinhaLida = true;
    return true;
}

void CadProdGrade::GradeGravar()
{
    // Nothing is written unless labels were left for the save and label 1 is filled.
    if (!GravarNaSaida || EG[0]->text().trimmed().isEmpty()) return;
    GradeRotulos r;
    QVariantMap rotulos;
    for (int i = 0; i < 13; ++i) {
        // Raw texts go to GradeGravarSql, which trims them; the compared map is trimmed here so
        // both agree.
        r[size_t(i)] = EG[size_t(i)]->text();
        rotulos.insert(QStringLiteral("GRADE%1").arg(i + 1), r[size_t(i)].trimmed());
    }
    const qint64 produto = CadProd.CadProdProduto;
    // The save writes the row as the tab shows it: the labels left may be there already.
    Db::Leitura leitura = Db::ConferirLinhaAcima(tamanhosLinha(produto, rotulos));
    leitura.lerAntes = true;
    tamanhosGravar(produto, QString::fromUtf8("a grade"), rotulos, GradeGravarSql(produto, r), leitura);
    // Once written, later exits write directly, with Lidos and LinhaLida matching the new row.
    GravarNaSaida = false;
    for (int i = 0; i < 13; ++i) Lidos[size_t(i)] = r[size_t(i)].trimmed();
    LinhaLida = true;
}

void CadProdGrade::GradeCodigosCarregar()
{
    SqlQuery q(&f_->ADOCTabelas);
    q.setText(GradeCodigosSql());
    q.setParam(QStringLiteral("COD"), CadProd.CadProdProduto);
    q.open();
    ResultSet rs = q.takeResult();
    QVector<int> origem;
    // Result column indices in display order: Tamanho, Descrição, Cor, Código. A column not found
    // gives -1.
    for (const char* c : {"GRADE", "DESGRADE", "CORDES", "CODIGO"}) origem << rs.indice(QString::fromLatin1(c));
    // Rows added later are appended as the list shows them.
    std::vector<QVariantList> linhas;
    for (const QVariantList& l : rs.linhas) {
        QVariantList r;
        // A missing column becomes an empty cell instead of shifting the others.
        for (int o : origem) r << (o >= 0 ? l.value(o) : QVariant());
        linhas.push_back(r);
    }
    Codigos->carregar(std::move(linhas));
}

void CadProdGrade::cxTabSheet21Show()
{
    // Colours are read once per page object; later shows only reload the codes.
    if (!coresLidas_) {
        SqlQuery q(&f_->ADOCTabelas);
        q.setText(GradeCoresSql());
        q.open();
        // Signals are blocked so refilling the combo does not fire selection handlers.
        const QSignalBlocker b(cxLookupComboBox8);
        cxLookupComboBox8->clear();
        for (q.first(); !q.eof(); q.next())
            cxLookupComboBox8->addItem(q.field(QStringLiteral("CORDES")).asTrimmed(), q.field(QStringLiteral("MAQCOR")).asInt());
        // No colour starts selected, so a code is included without one unless one is picked.
        cxLookupComboBox8->setCurrentIndex(-1);
        coresLidas_ = true;
    }
    GradeCodigosCarregar();
}

void CadProdGrade::GradeCodigoIncluir()
{
    const QString codigo = cxButtonEdit1->text().trimmed();
    if (codigo.isEmpty()) {
        ui::Informar(QStringLiteral("O Código deve ser informado!"));
        FocoDefinir(cxButtonEdit1);
        return;
    }
    // No selection or an empty text gives colour 0; the compared row then leaves CODCOR out.
    const qint64 cor = cxLookupComboBox8->currentIndex() < 0 || cxLookupComboBox8->currentText().isEmpty()
                           ? 0
                           : cxLookupComboBox8->currentData().toLongLong();
    const QString posicao = cxImageComboBox3->currentData().toString();
    const qint64 produto = CadProd.CadProdProduto;
    const QString sql = GradeCodigoIncluirSql(codigo, posicao, produto, cor);
    // A code without a colour is read back by its size alone: the procedure may keep no colour as 0 or as NULL.
    Db::Linha codigoLinha{QStringLiteral("PRODUTO_GRADE_COD"), {{QStringLiteral("PRODUTO"), produto}, {QStringLiteral("CODIGO"), codigo}},
                          {{QStringLiteral("GRADE"), posicao}}};
    if (cor != 0) codigoLinha.enviado.insert(QStringLiteral("CODCOR"), cor);
    // A code is the product's in one size and colour: after a lost answer the
    // server is read for the code in that size and colour, and the list then
    // shows what the server holds instead of being patched on a guess.
    const QVariant operacao = Db::Gravar(
        Db::Registro(QStringLiteral("produto.grade.codigo"), {produto, codigo}), QString::fromUtf8("o código de tamanho"),
        Db::Envio{{{QStringLiteral("CODIGO"), codigo}, {QStringLiteral("GRADE"), posicao}, {QStringLiteral("CODCOR"), cor}},
                  QStringLiteral("código ") + codigo, {}},
        [&] {
            SqlQuery& q = DM1->Abrir(sql);
            // The procedure's answer is OPERACAO and DESCRICAO; an empty result gives two empty
            // strings.
            QVariantList r{q.isEmpty() ? QString() : q.field(QStringLiteral("OPERACAO")).asTrimmed(),
                           q.isEmpty() ? QString() : q.field(QStringLiteral("DESCRICAO")).asTrimmed()};
            q.close();
            return QVariant(r);
        },
        Db::ConferirLinhaAcima(codigoLinha)).valor;
    const QVariantList resposta = operacao.toList();
    const QVariantList linha = {posicao, resposta.value(1), cor == 0 ? QString() : cxLookupComboBox8->currentText(), codigo};
    // A disabled grid means a row is being edited, and that row's index is the one to replace.
    const int editada = cxGrid2->isEnabled() ? -1 : cxGrid2->linhaAtual();
    // The list is patched only from a two-item answer: "I" appends, otherwise the edited row is
    // replaced, and when no row was being edited the list is read again.
    if (resposta.size() != 2) GradeCodigosCarregar();   // found on the server after a lost answer
    else if (resposta.value(0).toString() == QLatin1String("I")) Codigos->adicionar(linha);
    else if (editada >= 0 && editada < Codigos->rowCount())
        for (int c = 0; c < 4; ++c) Codigos->definir(editada, c, linha[c]);
    else GradeCodigosCarregar();   // a code changed that no row was being edited for
    // Moves to the next size, staying at T13 when already there (index 12 plus one clamped to
    // count minus one).
    cxImageComboBox3->setCurrentIndex(std::min(cxImageComboBox3->currentIndex() + 1, cxImageComboBox3->count() - 1));
    cxButtonEdit1->clear();
    cxGrid2->setEnabled(true);
}

void CadProdGrade::GradeCodigoEditar()
{
    const int linha = cxGrid2->linhaAtual();
    if (linha < 0) return;
    // Matches the row's position against the combo's "01".."13" data.
    cxImageComboBox3->setCurrentIndex(cxImageComboBox3->findData(Codigos->valor(linha, 0).toString().trimmed()));
    // The colour is matched by its description; no match gives -1, so the code is sent with no
    // colour.
    cxLookupComboBox8->setCurrentIndex(cxLookupComboBox8->findText(Codigos->valor(linha, 2).toString().trimmed()));
    cxButtonEdit1->setText(Codigos->valor(linha, 3).toString().trimmed());
    // Disabling the grid marks edit mode for GradeCodigoIncluir.
    cxGrid2->setEnabled(false);
}

void CadProdGrade::GradeCodigoExcluir()
{
    const int linha = cxGrid2->linhaAtual();
    // No rows or no current row: nothing to delete.
    if (Codigos->rowCount() == 0 || linha < 0) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo excluir este Registro?"))) return;
    const QString codigo = Codigos->valor(linha, 3).toString().trimmed(), posicao = Codigos->valor(linha, 0).toString().trimmed();
    const qint64 produto = CadProd.CadProdProduto;
    // The row is identified by product, position and code and checked for being gone.
    Db::Linha excluida{QStringLiteral("PRODUTO_GRADE_COD"),
                       {{QStringLiteral("PRODUTO"), produto}, {QStringLiteral("GRADE"), posicao}, {QStringLiteral("CODIGO"), codigo}}, {}};
    excluida.exclusao = true;
    // An earlier write of the code still unknown is settled (and told) before
    // it goes; a lost answer is read back by the code being gone.
    ProdutoLinhaGravar(Db::Registro(QStringLiteral("produto.grade.codigo"), {produto, codigo}), QString::fromUtf8("a exclusão do código de tamanho"),
                       Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("excluir")}}, QStringLiteral("código ") + codigo, {}},
                       [&] {
                           DM1->Executar(GradeCodigoExcluirSql(produto, posicao, codigo));
                           return QVariant();
                       },
                       Db::ConferirLinhaAcima(excluida));
    // Removed from the list only after the deletion returns; an exception leaves the row shown.
    Codigos->remover(linha);
}
