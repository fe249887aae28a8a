/*
 * Shows the history lines of one cash document. On each opening, FormShow runs SP_HISTORICO_CAIXA
 * with the code and company from the global HistoricoCaixa and loads the rows into a three-column
 * grid.
 */
#include "UHistoricoCaixa.h"

#include "core/UDM1.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"

#include <QHeaderView>
#include <QVBoxLayout>

HistoricoCaixaEntrada HistoricoCaixa;
TFHistoricoCaixa* FHistoricoCaixa = nullptr;

TFHistoricoCaixa::TFHistoricoCaixa(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FHistoricoCaixa"));
    setWindowTitle(QString::fromUtf8("Histórico"));
    setModal(true);
    ui::Abertura::instalar(this, [this] { FormShow(); });
    cxGrid1 = new Grade(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    HistoricoLista = new TabelaModelo({QString::fromUtf8("Histórico"), QStringLiteral("Data"), QStringLiteral("Valor")}, cxGrid1);
    // Two decimals on column 2, Valor.
    HistoricoLista->definirCasas(2, 2);
    cxGrid1->definirModelo(HistoricoLista);
    cxGrid1->definirTextoVazio(QString::fromUtf8("Nenhum histórico encontrado"));
    cxGrid1->tabela()->setWordWrap(true);
    // Rows grow to fit wrapped history text, and column 0 takes the spare width.
    cxGrid1->tabela()->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cxGrid1->tabela()->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto* l = new QVBoxLayout(this);
    l->addWidget(cxGrid1);
    resize(700, 400);
}

void TFHistoricoCaixa::FormShow()
{
    StoredProc sp(&DM1->ADOConnection1, QStringLiteral("SP_HISTORICO_CAIXA;1"));
    sp.retorno().entrada(QStringLiteral("COD"), ParamTipo::Integer).entrada(QStringLiteral("EMP"), ParamTipo::Integer);
    sp.set(QStringLiteral("COD"), HistoricoCaixa.HistoricoCaixaCodigo);
    sp.set(QStringLiteral("EMP"), HistoricoCaixa.HistoricoCaixaEmpresa);
    sp.abrir();
    ResultSet rs = sp.resultado().takeResult();
    // Result columns are looked up by name, so the grid keeps its own order whatever the procedure
    // returns.
    const QVector<int> origem{rs.indice(QStringLiteral("HISTORICO")), rs.indice(QStringLiteral("DATA")),
                              rs.indice(QStringLiteral("VALOR"))};
    HistoricoLista->carregar(std::move(rs.linhas), origem);
}
