/*
 * A search dialog for NCM codes. PesqNCMSql builds a SELECT from the code and description fields,
 * and Pesquisar runs it and loads the grid. BBTranspClick stores the focused row's NCMCOD in the
 * global PesqNCM and accepts. The event filter routes Enter: in either field it searches, in the
 * grid it transports. Each opening resets only the confirmed flag, so the fields keep their text
 * and a caller must check PesqNCMConfirmado before reading the code.
 */
#include "UPesqNCM.h"

#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PesqNCMDados PesqNCM;

QString PesqNCMSql(const QString& codigo, const QString& descricao)
{
    QString sql = QStringLiteral("SELECT NCMCOD,NCMDES,NCMUN FROM NCM");
    // Whether a code was typed decides how the description clause starts. Example: code empty and
    // description "parafuso" give "WHERE NCMDES LIKE ..."; with both typed the result is "WHERE
    // NCMCOD LIKE ... AND NCMDES LIKE ...".
    const bool porCodigo = !codigo.isEmpty();
    if (porCodigo) sql += QStringLiteral(" WHERE NCMCOD LIKE ") + SqlTexto(QLatin1Char('%') + codigo + QLatin1Char('%'));
    if (!descricao.isEmpty())
        sql += (porCodigo ? QStringLiteral(" AND NCMDES LIKE ") : QStringLiteral(" WHERE NCMDES LIKE "))
               + SqlTexto(QLatin1Char('%') + descricao + QLatin1Char('%'));
    // The operator reads the list by code.
    return sql + QStringLiteral(" ORDER BY NCMCOD");
}

TFPesqNCM::TFPesqNCM(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPesqNCM"));
    setWindowTitle(QStringLiteral("Pesquisa de NCM"));
    // Only the flag is reset here: the two fields and the last result stay as they were.
    ui::Abertura::instalar(this, [] { PesqNCM.PesqNCMConfirmado = false; });
    auto* v = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    BBTransp = new QPushButton(QStringLiteral("Transportar"), this);
    BBTransp->setObjectName(QStringLiteral("BBTransp"));
    BBCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BBCancelar->setObjectName(QStringLiteral("BBCancelar"));
    barra->addWidget(BBTransp);
    barra->addWidget(BBCancelar);
    barra->addStretch();
    v->addLayout(barra);
    auto* campos = new QFormLayout;
    cxTextEdit1 = new QLineEdit(this);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxTextEdit2 = new QLineEdit(this);
    cxTextEdit2->setObjectName(QStringLiteral("cxTextEdit2"));
    campos->addRow(QStringLiteral("NCM"), cxTextEdit1);
    campos->addRow(QStringLiteral("Descrição"), cxTextEdit2);
    BBPesquisar = new QPushButton(QStringLiteral("Pesquisar"), this);
    BBPesquisar->setObjectName(QStringLiteral("BBPesquisar"));
    campos->addRow(BBPesquisar);
    v->addLayout(campos);
    cxGrid1 = new Grade(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    ADOQNCM = new TabelaModelo({QStringLiteral("NCM"), QStringLiteral("Descrição"), QStringLiteral("Unid.")}, cxGrid1);
    cxGrid1->definirModelo(ADOQNCM);
    cxGrid1->definirTextoVazio(QStringLiteral("Nenhum NCM encontrado"));
    v->addWidget(cxGrid1, 1);
    // None of the three buttons may become the default, so Enter is left entirely to eventFilter.
    for (QPushButton* b : {BBTransp, BBCancelar, BBPesquisar}) b->setAutoDefault(false);
    connect(BBPesquisar, &QPushButton::clicked, this, ui::guardado([this] { Pesquisar(); }));
    connect(BBTransp, &QPushButton::clicked, this, ui::guardado([this] { BBTranspClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, [this] { reject(); });
    // Both fields and the grid's table pass their keys through this dialog first.
    for (QObject* o : std::initializer_list<QObject*>{cxTextEdit1, cxTextEdit2, cxGrid1->tabela()}) o->installEventFilter(this);
}

bool TFPesqNCM::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        // Enter in the grid transports the focused row. Enter in either field searches. The key is
        // consumed in both cases.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (o == cxGrid1->tabela()) ui::Protegido([this] { BBTranspClick(); });
            else ui::Protegido([this] { Pesquisar(); });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFPesqNCM::Pesquisar()
{
    SqlQuery q(&DM1->ADOConnection1);
    q.setText(PesqNCMSql(cxTextEdit1->text().trimmed(), cxTextEdit2->text().trimmed()));
    q.open();
    ResultSet rs = q.takeResult();
    QVector<int> origem;
    // The model's three columns are found by name, so their order (code, description, unit) does
    // not depend on the SELECT.
    for (const char* c : {"NCMCOD", "NCMDES", "NCMUN"}) origem << rs.indice(QString::fromLatin1(c));
    ADOQNCM->carregar(std::move(rs.linhas), origem);
    if (ADOQNCM->rowCount() > 0) cxGrid1->linhaDefinir(0);
}

void TFPesqNCM::BBTranspClick()
{
    const int linha = cxGrid1->linhaAtual();
    // Without a focused row inside the result, nothing is stored and the dialog stays open.
    if (linha < 0 || linha >= ADOQNCM->rowCount()) return;
    PesqNCM.PesqNCMCodigo = ADOQNCM->valor(linha, 0).toString().trimmed();
    PesqNCM.PesqNCMConfirmado = true;
    accept();
}
