/*
 * Lists a referrer's commissioned sales and prints them. The typed filters are gathered into a
 * ComissaoIndicadorFiltro. ComissaoIndicadorConsultaMontar turns that filter into a statement in
 * four parts, and the search sends its text as the SQL parameter of SP_PESQUISAS_CADASTROS and
 * loads the rows into the list. The statement that filled the list is kept in Consulta, and
 * printing runs that same text on the print module's query, so the report matches the list. An
 * empty Consulta means the last search did not complete, and nothing is printed.
 */
#include "UComissIndicadorSelBaixa.h"

#include "UFinanceiroTela.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/report/Report.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "printing/UDMPrint.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

ComissIndicadorVariaveis ComissIndicador;
TFComissIndicadorSelBaixa* FComissIndicadorSelBaixa = nullptr;

namespace {

// The sale total, as the list shows it and the search text writes it.
const QString kTotalVenda = QStringLiteral("((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER))");
const QString kClienteColuna =
    QStringLiteral("CASE DESCCLIE WHEN '' THEN right('00000'+convert(varchar(10),SAIDA.CLIECODIGO),6)+' - '+CLIENOME ELSE "
                   "right('00000'+convert(varchar(10),SAIDA.CLIECODIGO),6)+' - '+DESCCLIE END");

// The percentage over 100 written in full with a decimal point: 5 gives 0.05,
// 2.345 gives 0.02345 (a percentage has four places, so its rate has six).
QString TaxaSql(const Money& percentual)
{
    // Builds the text from the raw integer of the Money with integer division, so no floating
    // point rounding enters the statement. The sign is taken off first so that % and / split the
    // magnitude into whole and fraction: 5 is raw 50000, escala is 1000000, the fraction pads to
    // 050000 and chops to 05, giving 0.05.
    qint64 bruto = percentual.raw();
    const bool negativo = bruto < 0;
    if (negativo) bruto = -bruto;
    constexpr qint64 escala = Money::Escala * 100;
    QString fracao = QStringLiteral("%1").arg(bruto % escala, 6, 10, QLatin1Char('0'));
    while (fracao.endsWith(QLatin1Char('0'))) fracao.chop(1);
    QString texto = QString::number(bruto / escala);
    if (!fracao.isEmpty()) texto += QLatin1Char('.') + fracao;
    return negativo ? QLatin1Char('-') + texto : texto;
}

// Dates go as quoted yyyyMMdd literals, which SQL Server reads the same under any language or date
// format setting.
QString DataSql(const QDate& d) { return QLatin1Char('\'') + d.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('\''); }

} // namespace

QString ComissaoIndicadorColuna(const Money& percentual, bool chave51)
{
    // Without a percentage the server works out each sale's commission from its order and company.
    // With switch 51 a second server function takes the percentage as its argument. Otherwise the
    // rate multiplies the sale total inline, so 5 gives (total*0.05).
    if (percentual.isZero()) return QStringLiteral("DBO.FN_COMISS_VALOR(PEDIDO,SAIDA.EMPCODIGO)");
    if (chave51) return QStringLiteral("DBO.FN_COMISS_VALOR_PRE(PEDIDO,SAIDA.EMPCODIGO,") + percentual.toSql() + QLatin1Char(')');
    return QLatin1Char('(') + kTotalVenda + QLatin1Char('*') + TaxaSql(percentual) + QLatin1Char(')');
}

ComissaoIndicadorConsulta ComissaoIndicadorConsultaMontar(const ComissaoIndicadorFiltro& f)
{
    ComissaoIndicadorConsulta c;
    // The result columns carry the names the commission report reads, so the
    // list and the print run the very same statement.
    c.selecao = QStringLiteral("SELECT CAIXSN,PEDIDO,SAIDA.EMPCODIGO,FATENV,TIPSAIDNOME,") + kClienteColuna
                + QStringLiteral(" CLIENTE,SAIDATA,") + kTotalVenda + QStringLiteral(" VLR_PRODUTO,") + f.coluna
                + QStringLiteral(" COMISSAO,VENDENOME,COMDATBAI,COMBAISN,'' INDICADOR,EMPFANTASIA"
                                 " FROM SAIDA"
                                 " LEFT JOIN CLIENTE ON CLIENTE.CLIECODIGO=SAIDA.CLIECODIGO"
                                 " LEFT JOIN TIPO_SAIDA ON SAIDTIP=TIPSAID"
                                 " LEFT JOIN VENDEDOR ON VENDEDOR.VENDEDOR=SAIDA.VENDEDOR"
                                 " LEFT JOIN EMPRESA ON EMPRESA.EMPCODIGO=SAIDA.EMPCODIGO"
                                 " WHERE COMISS='S' AND CANCELADO='N' AND VENDSTAT='S' AND SAIDA.VENDEXTR=")
                + QString::number(f.cliente);

    // With Consolidar, the sales of every company the logged-in user is linked to in
    // USUARIO_EMPRESA; without it, only the working company's sales.
    if (f.consolidar)
        c.filtros = QStringLiteral(" and exists(select USUCOD from USUARIO_EMPRESA where USUARIO_EMPRESA.EMPCODIGO=SAIDA.EMPCODIGO and USUCOD=")
                    + QString::number(f.usuario) + QLatin1Char(')');
    else
        c.filtros = QStringLiteral(" AND SAIDA.EMPCODIGO=") + QString::number(f.empresa);
    // The sale date is cast to a date so that a sale at any hour of the last day still falls in
    // the range; a null date adds no limit.
    if (f.de.isValid()) c.filtros += QStringLiteral(" AND (CAST (SAIDATA as date))>=") + DataSql(f.de);
    if (f.ate.isValid()) c.filtros += QStringLiteral(" AND (CAST (SAIDATA as date))<=") + DataSql(f.ate);
    if (f.baixadoDe.isValid()) c.filtros += QStringLiteral(" AND COMDATBAI>=") + DataSql(f.baixadoDe);
    if (f.baixadoAte.isValid()) c.filtros += QStringLiteral(" AND COMDATBAI<=") + DataSql(f.baixadoAte);
    // The search matches one text made of order number, sale type, customer and total with a
    // decimal comma. Each typed space becomes %, so the words must appear in the order typed with
    // anything between them: "12 Maria" matches order 12 of a customer named Maria. The typed text
    // goes in as a quoted literal.
    if (!f.pesquisa.isEmpty())
        c.filtros += QStringLiteral(" AND convert(varchar(10),PEDIDO)+' '+TIPSAIDNOME+' '+") + kClienteColuna
                     + QStringLiteral("+' '+REPLACE(convert(varchar(20),") + kTotalVenda
                     + QStringLiteral("),'.',',')+' ' LIKE '%'+REPLACE(") + SqlTexto(f.pesquisa) + QStringLiteral(",' ','%')+'%'");

    // The status is chosen by FATENV, N for unpaid and S for paid; Todas adds no condition.
    switch (f.status) {
    case ComissaoStatus::APagar: c.status = QStringLiteral(" AND FATENV='N'"); break;
    case ComissaoStatus::Pagas: c.status = QStringLiteral(" AND FATENV='S'"); break;
    case ComissaoStatus::Todas: break;
    }
    c.ordem = QStringLiteral(" Order by SAIDATA");
    return c;
}

TFComissIndicadorSelBaixa::TFComissIndicadorSelBaixa(QWidget* parent)
    : QDialog(parent), ADOSPPesquisa(&DM1->ADOConnection1, QStringLiteral("SP_PESQUISAS_CADASTROS;1"))
{
    setObjectName(QStringLiteral("FComissIndicadorSelBaixa"));
    setWindowTitle(QString::fromUtf8("Comissão Indicador Selecionar Baixa"));
    setModal(true);
    // FormShow, installed here as the opening action, sets Consolidar and runs the first search.
    ui::Abertura::instalar(this, [this] { FormShow(); });
    // The single input is declared with the same length that ComissaoIndicadorPesquisar checks
    // before each search.
    ADOSPPesquisa.retorno().entrada(QStringLiteral("SQL"), ParamTipo::VarChar, ComissaoIndicadorSqlMaximo);

    LBTitulo = new QLabel(this);
    LBTitulo->setObjectName(QStringLiteral("LBTitulo"));
    auto data = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nome));
        // An unfilled or partly typed date does not parse as dd/MM/yyyy, so data() gives a null
        // date and that filter is left out.
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        return e;
    };
    EditDe = data("EditDe");
    EditAte = data("EditAte");
    EditBaixadoDe = data("EditBaixadoDe");
    EditBaixadoAte = data("EditBaixadoAte");
    CBStatus = new QComboBox(this);
    CBStatus->setObjectName(QStringLiteral("CBStatus"));
    CBStatus->addItems({QStringLiteral("A pagar"), QStringLiteral("Pagas"), QStringLiteral("Todas")});
    CBConsolidar = new QCheckBox(QStringLiteral("Consolidar"), this);
    CBConsolidar->setObjectName(QStringLiteral("CBConsolidar"));
    EditPesquisar = new QLineEdit(this);
    EditPesquisar->setObjectName(QStringLiteral("EditPesquisar"));
    AcaoPesquisar = EditPesquisar->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    AcaoPesquisar->setObjectName(QStringLiteral("AcaoPesquisar"));
    AcaoPesquisar->setToolTip(QStringLiteral("Pesquisar"));

    cxGrid1 = new Grade(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // The headers follow the Coluna enum order, and ComissaoIndicadorPesquisar maps the result
    // columns in that same order.
    Lista = new TabelaModelo({QStringLiteral("Baixado"), QStringLiteral("Data"), QStringLiteral("Data Baixa"), QString::fromUtf8("Código"),
                              QStringLiteral("Tipo"), QStringLiteral("Cliente"), QStringLiteral("Vendedor"), QStringLiteral("Vlr. Total"),
                              QStringLiteral("Vlr. Comiss."), QStringLiteral("Loja")},
                             cxGrid1);
    Lista->definirMarca(Baixado);
    Lista->definirCasas(VlrTotal, 2);
    Lista->definirCasas(VlrComiss, 2);
    // The footer counts the sales and sums the totals and commissions of the rows shown.
    Lista->definirResumo(Codigo, TabelaModelo::Resumo::Contagem);
    Lista->definirResumo(VlrTotal, TabelaModelo::Resumo::Soma);
    Lista->definirResumo(VlrComiss, TabelaModelo::Resumo::Soma);
    cxGrid1->definirModelo(Lista);
    cxGrid1->definirAgrupavel(true);
    cxGrid1->definirTextoVazio(QStringLiteral("Nenhuma venda encontrada"));
    BBImprimir = financeiro::Botao(this, "BBImprimir", QStringLiteral("Imprimir"));
    BBFechar = financeiro::Botao(this, "BBFechar", QStringLiteral("Fechar"));

    auto* filtros = new QHBoxLayout;
    filtros->addWidget(financeiro::Painel(this, QStringLiteral("De"), EditDe));
    filtros->addWidget(financeiro::Painel(this, QStringLiteral("ate"), EditAte));
    filtros->addWidget(financeiro::Painel(this, QStringLiteral("Baixado de"), EditBaixadoDe));
    filtros->addWidget(financeiro::Painel(this, QStringLiteral("ate"), EditBaixadoAte));
    filtros->addWidget(financeiro::Painel(this, QStringLiteral("Status"), CBStatus));
    filtros->addWidget(CBConsolidar);
    filtros->addWidget(financeiro::Painel(this, QStringLiteral("Pesquisar"), EditPesquisar), 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BBImprimir);
    botoes->addWidget(BBFechar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(LBTitulo);
    raiz->addLayout(filtros);
    raiz->addWidget(cxGrid1, 1);
    raiz->addLayout(botoes);
    resize(1000, 560);

    connect(AcaoPesquisar, &QAction::triggered, this, ui::guardado([this] { ComissaoIndicadorPesquisar(); }));
    connect(BBImprimir, &QPushButton::clicked, this, ui::guardado([this] { BBImprimirClick(); }));
    // Fechar only rejects the dialog; the form gives nothing back.
    connect(BBFechar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFComissIndicadorSelBaixa::FormShow()
{
    LBTitulo->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
    // Consolidar starts from the caller's setting in ComissIndicador; the first search then runs
    // with every other filter empty.
    CBConsolidar->setChecked(ComissIndicador.ComissIndicadorConsolidar);
    ComissaoIndicadorPesquisar();
}

QDate TFComissIndicadorSelBaixa::data(const QLineEdit* e) const
{
    return QDate::fromString(e->text(), QStringLiteral("dd/MM/yyyy"));
}

void TFComissIndicadorSelBaixa::ComissaoIndicadorPesquisar()
{
    const qint64 empresa = Sessao.EmpresaCodigo;
    const Money percentual = ComissIndicador.ComissIndicadorPercentual;
    // Switch 51 is read only when there is a percentage, because without one the column follows
    // the sale's own rules whatever the switch says.
    const bool chave51 = !percentual.isZero() && ParamSistemLer(int(empresa), 51).trimmed().toUpper() == u"S";
    ComissaoIndicadorFiltro f;
    f.cliente = ComissIndicador.ComissIndicadorCliente;
    f.coluna = ComissaoIndicadorColuna(percentual, chave51);
    f.consolidar = CBConsolidar->isChecked();
    f.empresa = empresa;
    f.usuario = Sessao.UsuarioCodigo;
    f.de = data(EditDe);
    f.ate = data(EditAte);
    f.baixadoDe = data(EditBaixadoDe);
    f.baixadoAte = data(EditBaixadoAte);
    f.pesquisa = EditPesquisar->text();
    // A combo with no current item (-1) falls back to index 0, A pagar; the indexes follow the
    // ComissaoStatus order.
    f.status = static_cast<ComissaoStatus>(qMax(0, CBStatus->currentIndex()));
    // Only a search that ran is printed: one refused or too long leaves nothing.
    Consulta = {};
    const ComissaoIndicadorConsulta consulta = ComissaoIndicadorConsultaMontar(f);

    // The list is emptied before the length check, so a refused search shows no rows left over
    // from the one before.
    Lista->limpar();
    const QString sql = consulta.sql();
    // The procedure would cut a longer text and run whatever is left of it.
    if (sql.size() > ComissaoIndicadorSqlMaximo) {
        ui::Erro(QStringLiteral("O texto de \"Pesquisar\" é longo demais para a pesquisa!"));
        return;
    }
    ADOSPPesquisa.fechar();
    ADOSPPesquisa.set(QStringLiteral("SQL"), sql);
    ADOSPPesquisa.abrir();
    // The rows are taken out of the result before the procedure closes, so the list keeps them
    // after the close.
    ResultSet rs = ADOSPPesquisa.resultado().takeResult();
    ADOSPPesquisa.fechar();
    // Result column names in Coluna order; FATENV fills the Baixado mark.
    static const char* const origem[] = {"FATENV",      "SAIDATA",  "COMDATBAI", "PEDIDO",  "TIPSAIDNOME",
                                         "CLIENTE",     "VENDENOME", "VLR_PRODUTO", "COMISSAO", "EMPFANTASIA"};
    QVector<int> colunas;
    for (const char* c : origem) colunas << rs.indice(QLatin1String(c));
    Lista->carregar(std::move(rs.linhas), colunas);
    // Consulta is set only after the rows have loaded, so an exception from the procedure or from
    // the loading leaves it empty.
    Consulta = consulta;
}

void TFComissIndicadorSelBaixa::BBImprimirClick()
{
    if (Consulta.vazia()) {
        ui::Informar(QString::fromUtf8("Nada foi impresso: a última pesquisa não foi feita. Pesquise de novo antes de imprimir."));
        return;
    }
    if (!DMPrint) throw std::runtime_error("O módulo de impressão não está disponível.");
    // The kept statement runs directly on the print module's sales query, not through the
    // procedure. ppRVendedorMontar then builds the report on that query, with LBTitulo's text
    // passed in.
    SqlQuery& q = DMPrint->ADOQVendasR;
    q.close();
    q.setText(Consulta.sql());
    q.open();
    report::Report r;
    ppRVendedorMontar(r, q, LBTitulo->text());
    // To the report output, from which the operator previews, prints or saves it.
    ImpParam.ImpDireto = false;
    DMPrint->RelatorioSaida(r);
}
