/*
 * Shows a colour picker over the FormulaSW table. Each search builds its statement with
 * PesquisaCorSql from the typed text and PesquisaCor.PesquisaCorProduto, and CorPesquisar loads
 * the matching codes and names into the grid. The row button hands the choice back through
 * CorEscolher. The dialog exchanges data only through the global PesquisaCor: opening clears
 * PesquisaCorSelecionou, and CorEscolher sets the chosen code and the flag before accepting.
 */
#include "UPesquisaCor.h"

#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/SqlQuery.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PesquisaCorDados PesquisaCor;

// The text always filters by part of the colour name; an empty text leaves the pattern '%%', which
// matches every non-NULL name.
QString PesquisaCorSql(const QString& texto, const QString& produto)
{
    QString sql = QStringLiteral("SELECT distinct COD_COR Codigo,NOME_COR Cor FROM FormulaSW where NOME_COR like '%")
        + AspasDuplicar(texto) + QStringLiteral("%'");
    // Only a positive whole number restricts the list to colours whose formula base and size fit
    // that product. Example: " 15 " adds PRODUTO=15, while "0", "" or "abc" add nothing.
    bool ok = false;
    const qlonglong n = produto.trimmed().toLongLong(&ok);
    if (ok && n > 0)
        sql += QStringLiteral("\nand exists(SELECT PRODUTO FROM PRODUTO where PRODTNOME=FormulaSW.PRODUTO and PRODUTO.BASE=FormulaSW.BASE "
                              "and MEDIDA=CAPACIDADE AND PRODUTO=")
            + QString::number(n) + QStringLiteral(")");
    return sql;
}

TFPesquisaCor::TFPesquisaCor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPesquisaCor"));
    setWindowTitle(QStringLiteral("Pesquisar Cor"));
    // Runs at each opening, so a pick left over from an earlier use does not read as a new one.
    ui::Abertura::instalar(this, [this] {
        PesquisaCor.PesquisaCorSelecionou = false;
        edit_->setFocus();
    });
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Pesquisar Cor"), this));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("cxPesquisar"));
    QAction* buscar = edit_->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::TrailingPosition);
    buscar->setObjectName(QStringLiteral("cxPesquisarBotao"));
    v->addWidget(edit_);
    v->addWidget(new QLabel(QStringLiteral("Listagem de cor"), this));
    grade_ = new Grade(this);
    grade_->setObjectName(QStringLiteral("cxGridCor"));
    modelo_ = new TabelaModelo({QStringLiteral("Código"), QStringLiteral("Cor")}, grade_);
    grade_->definirModelo(modelo_);
    grade_->definirTextoVazio(QStringLiteral("Nenhuma Cor Localizada"));
    grade_->definirBotoes(0, {QStringLiteral("...")});
    v->addWidget(grade_, 1);
    connect(edit_, &QLineEdit::returnPressed, this, ui::guardado([this] { CorPesquisar(); }));
    connect(buscar, &QAction::triggered, this, ui::guardado([this] { CorPesquisar(); }));
    connect(grade_, &Grade::botaoClicado, this, ui::guardado([this](int linha, int, int) {
                grade_->linhaDefinir(linha);
                CorEscolher();
            }));
}

void TFPesquisaCor::CorPesquisar()
{
    SqlQuery q(&DM1->ADOConnection1);
    q.setText(PesquisaCorSql(edit_->text(), PesquisaCor.PesquisaCorProduto));
    q.open();
    std::vector<QVariantList> linhas;
    for (; !q.eof(); q.next()) linhas.push_back({q.field(QStringLiteral("Codigo")).asString(), q.field(QStringLiteral("Cor")).asString()});
    q.close();
    modelo_->carregar(std::move(linhas));
    // Makes the first row current, so a button press starts from a defined row.
    if (modelo_->rowCount() > 0) grade_->linhaDefinir(0);
}

void TFPesquisaCor::CorEscolher()
{
    const int linha = grade_->linhaAtual();
    // A row outside the model leaves PesquisaCor and the dialog as they are.
    if (linha < 0 || linha >= modelo_->rowCount()) return;
    PesquisaCor.PesquisaCorCodigo = modelo_->valor(linha, 0).toString();
    PesquisaCor.PesquisaCorSelecionou = true;
    accept();
}
