/*
 * A search dialog for fiscal operation codes (CFOP). PesqCFOPSql builds a SELECT on COD_FISCAL
 * from the three text fields and the direction radio. Pesquisar runs that SELECT on DM1's
 * connection and loads the rows into the grid's model. BBTranspClick writes the focused row's
 * CODIGO into the global PesqCFOP and accepts. That global is the only way a result reaches the
 * caller. Each opening clears Edit1 and the confirmed flag, so a caller should read PesqCFOPCodigo
 * only when PesqCFOPConfirmado is true after the dialog returns.
 */
#include "UPesqCFOP.h"

#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

// The result slot that callers read after the dialog closes. PesqCFOPReiniciar in the header puts
// it back to its defaults.
PesqCFOPDados PesqCFOP;

// Each non-empty text adds one "contains" match, and the matches are joined with "and". Example:
// natureza "venda", the other texts empty and tipo 1 give "... From COD_FISCAL Where DESCRICAO
// like <SqlTexto of %venda%> and ENTSAID = 'S' Order by CODIGO".
QString PesqCFOPSql(const QString& natureza, const QString& descricao, const QString& codigo, int tipo)
{
    QStringList condicoes;
    auto contem = [&condicoes](const char* coluna, const QString& texto) {
        if (!texto.isEmpty())
            condicoes << QString::fromLatin1(coluna) + QStringLiteral(" like ") + SqlTexto(QLatin1Char('%') + texto + QLatin1Char('%'));
    };
    // The columns are crossed with the parameter names: natureza searches DESCRICAO and descricao
    // searches INFORMA. The grid titles follow the same pairing.
    contem("DESCRICAO", natureza);
    contem("INFORMA", descricao);
    contem("CODIGO", codigo);
    if (tipo == 0) condicoes << QStringLiteral("ENTSAID = 'E'");
    else if (tipo == 1) condicoes << QStringLiteral("ENTSAID = 'S'");
    QString sql = QStringLiteral("Select CODIGO,DESCRICAO,INFORMA,ENTSAID From COD_FISCAL");
    // With no texts and no direction there is no Where, and the whole table is listed in CODIGO
    // order.
    if (!condicoes.isEmpty()) sql += QStringLiteral(" Where ") + condicoes.join(QStringLiteral(" and "));
    return sql + QStringLiteral(" Order by CODIGO");
}

TFPesqCFOP::TFPesqCFOP(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPesqCFOP"));
    setWindowTitle(QStringLiteral("Pesquisa de (CFOP)"));
    // On each opening only Edit1 is cleared and the confirmed flag reset. The CFOP and description
    // fields keep their earlier text.
    ui::Abertura::instalar(this, [this] {
        Edit1->clear();
        PesqCFOP.PesqCFOPConfirmado = false;
    });
    auto* v = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    auto botao = [this, barra](QPushButton*& b, const char* nome, const QString& texto) {
        b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        // With autoDefault off, a focused button does not become the dialog's default, so Enter is
        // not turned into a click on it.
        b->setAutoDefault(false);
        barra->addWidget(b);
    };
    botao(BBTransp, "BBTransp", QStringLiteral("Transportar"));
    botao(BBCancelar, "BBCancelar", QStringLiteral("Cancelar"));
    botao(BBPrimeiro, "BBPrimeiro", QStringLiteral("Primeiro"));
    botao(BBAnterior, "BBAnterior", QStringLiteral("Anterior"));
    botao(BBProximo, "BBProximo", QStringLiteral("Próximo"));
    botao(BBUltimo, "BBUltimo", QStringLiteral("Último"));
    barra->addStretch();
    v->addLayout(barra);
    auto* campos = new QFormLayout;
    auto edicao = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        return e;
    };
    Edit3 = edicao("Edit3");
    Edit1 = edicao("Edit1");
    Edit2 = edicao("Edit2");
    campos->addRow(QStringLiteral("CFOP:"), Edit3);
    campos->addRow(QStringLiteral("Natureza da Operação:"), Edit1);
    campos->addRow(QStringLiteral("Descrição:"), Edit2);
    auto* tipos = new QWidget(this);
    auto* th = new QHBoxLayout(tipos);
    th->setContentsMargins(0, 0, 0, 0);
    RadioGroup1 = new QButtonGroup(this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // The button ids 0, 1 and 2 are exactly the tipo values that PesqCFOPSql tests, so checkedId()
    // can be passed to it unchanged.
    int id = 0;
    for (const char* t : {"Entrada", "Saida", "Todos"}) {
        auto* r = new QRadioButton(QString::fromLatin1(t), tipos);
        r->setObjectName(QStringLiteral("RadioGroup1_%1").arg(id));
        RadioGroup1->addButton(r, id++);
        th->addWidget(r);
    }
    RadioGroup1->button(2)->setChecked(true);
    campos->addRow(QStringLiteral("Tipo:"), tipos);
    BBPesquisar = new QPushButton(QStringLiteral("Pesquisar"), this);
    BBPesquisar->setObjectName(QStringLiteral("BBPesquisar"));
    BBPesquisar->setAutoDefault(false);
    campos->addRow(BBPesquisar);
    v->addLayout(campos);
    cxGrid1 = new Grade(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    ADOQCFOP = new TabelaModelo({QStringLiteral("CFOP"), QStringLiteral("Natureza da Operação"), QStringLiteral("Descrição"),
                                 QStringLiteral("Tipo")},
                                cxGrid1);
    cxGrid1->definirModelo(ADOQCFOP);
    cxGrid1->definirTextoVazio(QStringLiteral("Nenhum CFOP encontrado"));
    v->addWidget(cxGrid1, 1);

    connect(BBPesquisar, &QPushButton::clicked, this, ui::guardado([this] { Pesquisar(); }));
    // Typing in any of the three fields searches again. textEdited fires only for user edits, so
    // the Edit1->clear() at opening does not start a search.
    for (QLineEdit* e : {Edit1, Edit2, Edit3}) connect(e, &QLineEdit::textEdited, this, ui::guardado([this] { Pesquisar(); }));
    connect(BBTransp, &QPushButton::clicked, this, ui::guardado([this] { BBTranspClick(); }));
    connect(cxGrid1->tabela(), &QTableView::doubleClicked, this, ui::guardado([this] { BBTranspClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, [this] { reject(); });
    // Clamps the target row into the result. Example: with 5 rows, Próximo on row 4 asks for 5 and
    // stays on 4, and Anterior on row 0 asks for -1 and stays on 0. On an empty grid nothing
    // happens.
    auto mover = [this](int para) {
        const int n = ADOQCFOP->rowCount();
        if (n == 0) return;
        cxGrid1->linhaDefinir(std::clamp(para, 0, n - 1));
    };
    connect(BBPrimeiro, &QPushButton::clicked, this, [mover] { mover(0); });
    connect(BBAnterior, &QPushButton::clicked, this, [this, mover] { mover(cxGrid1->linhaAtual() - 1); });
    connect(BBProximo, &QPushButton::clicked, this, [this, mover] { mover(cxGrid1->linhaAtual() + 1); });
    connect(BBUltimo, &QPushButton::clicked, this, [this, mover] { mover(ADOQCFOP->rowCount() - 1); });
    // The dialog sees the table's keys first, so eventFilter can take Enter.
    cxGrid1->tabela()->installEventFilter(this);
}

bool TFPesqCFOP::eventFilter(QObject* o, QEvent* e)
{
    if (o == cxGrid1->tabela() && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        // Enter on the grid transports the row. Returning true stops the key there, so the table
        // and the dialog never handle it as well.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            ui::Protegido([this] { BBTranspClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFPesqCFOP::Pesquisar()
{
    SqlQuery q(&DM1->ADOConnection1);
    // The three texts are trimmed before they go into the statement, so a field holding only
    // spaces adds no condition.
    q.setText(PesqCFOPSql(Edit1->text().trimmed(), Edit2->text().trimmed(), Edit3->text().trimmed(), RadioGroup1->checkedId()));
    q.open();
    ResultSet rs = q.takeResult();
    QVector<int> origem;
    // Each result column is found by name, so the model's four columns keep the order CFOP,
    // nature, description, type whatever order the SELECT returns.
    for (const char* c : {"CODIGO", "DESCRICAO", "INFORMA", "ENTSAID"}) origem << rs.indice(QString::fromLatin1(c));
    ADOQCFOP->carregar(std::move(rs.linhas), origem);
    // The first row gets focus, so Enter or Transportar works right after a search.
    if (ADOQCFOP->rowCount() > 0) cxGrid1->linhaDefinir(0);
}

void TFPesqCFOP::BBTranspClick()
{
    const int linha = cxGrid1->linhaAtual();
    // With no focused row, or a row past the end, nothing is stored and the dialog stays open.
    if (linha < 0 || linha >= ADOQCFOP->rowCount()) return;
    // Model column 0 holds CODIGO, because of the origem order used in Pesquisar.
    PesqCFOP.PesqCFOPCodigo = ADOQCFOP->valor(linha, 0).toString().trimmed();
    PesqCFOP.PesqCFOPConfirmado = true;
    accept();
}
