// The sale's tint formulas: whether it has any (machine-made or manual), and
// the production order of each machine-made one.
#include "UDMPrint.h"
#include "UDMPrintLayout.h"

#include "core/UDM1.h"
#include "platform/report/Report.h"

using namespace report;

// Builds one batch that leaves a single row whose IMPRIMIR column holds the result. It is 'A' when
// any line of the sale has TIP_FORMULA=2. It is 'S' when none has 2 but some line has 1, and 'N'
// otherwise, so type 2 wins when both are present. The company and sale numbers are written into
// the text as plain integers.
QStringList TintometriaVerificarSql(qint64 empresa, qint64 pedido)
{
    return {
        QStringLiteral("DECLARE @CHE CHAR(1),@EMP INT,@COD INT"),
        QStringLiteral("Select @CHE='N',@EMP=%1,@COD=%2").arg(empresa).arg(pedido),
        QStringLiteral("IF EXISTS(SELECT ITEM FROM SAIDA_PROD WHERE EMPCODIGO=@EMP and PEDIDO=@COD and TIP_FORMULA=2) SET @CHE='A'"),
        QStringLiteral("ELSE IF EXISTS(SELECT ITEM FROM SAIDA_PROD WHERE EMPCODIGO=@EMP and PEDIDO=@COD and TIP_FORMULA=1) SET @CHE='S'"),
        QStringLiteral("Select @CHE IMPRIMIR"),
    };
}

// Gives one row per sale line that has ID_FORM_AUTO set, in item order. Every join is a LEFT JOIN,
// so a line with no customer, seller or formula record still comes back with nulls. CONCDIL maps
// 'C' to CONCENTRADO and any other value, null included, to DILUIDO. Montadora falls back to
// cod_mot when no manufacturer row exists.
const QString TintoMetriaFormulaSql = QStringLiteral(
    "SELECT SP.PEDIDO,SP.ITEM,SP.SAIDPRODQUANT,CASE SP.FORM_CON_DIL WHEN 'C' THEN 'CONCENTRADO' ELSE 'DILUIDO' END CONCDIL,"
    "SP.FORM_VOLUME,C.CLIENOME,V.VENDENOME,S.SAIDTRASFDAT,\n"
    "MA.dec_marca,F.cod_form,F.des_cor,ISNULL(MO.des_motadora,F.cod_mot) Montadora,F.cod_universal,F.ano_cor,F.linha,F.tip_base,"
    "F.cod_unid,F.veiculo,F.sistema,F.pais,F.variante,F.origem,F.utilizacao\n"
    "FROM SAIDA_PROD SP\n"
    "JOIN SAIDA S ON S.EMPCODIGO=SP.EMPCODIGO AND S.PEDIDO=SP.PEDIDO\n"
    "LEFT JOIN CLIENTE C ON C.CLIECODIGO=S.CLIECODIGO\n"
    "LEFT JOIN VENDEDOR V ON V.VENDEDOR=S.VENDEDOR\n"
    "LEFT JOIN tintometria_cad_formula F ON F.id_formula=SP.ID_FORM_AUTO\n"
    "LEFT JOIN tintometria_cad_montadora MO ON MO.cod_mot=F.cod_mot\n"
    "LEFT JOIN tintometria_cad_marca MA ON MA.cod_marca=F.cod_marca\n"
    "WHERE SP.EMPCODIGO=:EMP AND SP.PEDIDO=:COD AND SP.ID_FORM_AUTO IS NOT NULL\n"
    "ORDER BY SP.ITEM");

// The components of one formula are the lines whose ITEM_PAI is that formula line's ITEM. codigo
// is '' when id_base is null, and nome falls back to the product name when des_base is null.
const QString TintoMetriaProdutosSql = QStringLiteral(
    "SELECT ISNULL(SP.id_base,'') codigo,ISNULL(SP.des_base,P.PRODNOME) nome,SP.QTD_FORMULA\n"
    "FROM SAIDA_PROD SP\n"
    "LEFT JOIN PRODUTO P ON P.PRODUTO=SP.PRODUTO\n"
    "WHERE SP.EMPCODIGO=:EMP AND SP.PEDIDO=:COD AND SP.ITEM_PAI=:ITEM\n"
    "ORDER BY SP.ITEM");

// Both codes are checked by ImpCodigo before the connection is touched, so a bad value throws
// without running anything. The trimmed 'A', 'S' or 'N' is left in ImpParam.ImpTintometria. The
// execute channel is disconnected before and after the query.
void TDMPrint::TintometriaVerificar()
{
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const qint64 pedido = ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"));
    DM1->ADOCExecut.desconectar();
    SqlQuery& q = DM1->Abrir(TintometriaVerificarSql(empresa, pedido));
    ImpParam.ImpTintometria = q.field(QStringLiteral("IMPRIMIR")).asTrimmed();
    DM1->ADOCExecut.desconectar();
}

// Sets ImpCorDescricao to "S", which NomeProdutoSql reads: with "S" the item name column ignores
// des_cor. Then it prints one production order per machine-made formula of the sale.
void TDMPrint::TintometriaFormula()
{
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const qint64 pedido = ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"));
    ADOCRelatorio.desconectar();
    ImpEst.ImpCorDescricao = QStringLiteral("S");
    ADOQEmpresa.close();
    ADOQEmpresa.setText(EmpresaSql);
    ADOQEmpresa.setParam(QStringLiteral("COD"), empresa);
    ADOQEmpresa.open();
    const QString loja = Valor(ADOQEmpresa, "EMPFANTASIA");

    ADOQTintoMetriaFormula.close();
    ADOQTintoMetriaFormula.setText(TintoMetriaFormulaSql);
    ADOQTintoMetriaFormula.setParam(QStringLiteral("EMP"), empresa);
    ADOQTintoMetriaFormula.setParam(QStringLiteral("COD"), pedido);
    ADOQTintoMetriaFormula.open();

    const ResultSet& formulas = ADOQTintoMetriaFormula.result();
    // One job per formula: a refusal after the first says how many went out.
    ViasImprimir(int(formulas.linhas.size()), QString::fromUtf8("ordens de produção"), [&](int i) {
        // Reads column c of formula row i, and gives an empty string when the result has no such
        // column instead of failing.
        auto v = [&](const char* c) {
            const QString n = QString::fromLatin1(c);
            return ADOQTintoMetriaFormula.hasField(n) ? ADOQTintoMetriaFormula.fieldAt(i, n).asString() : QString();
        };
        const QString concentrado = v("CONCDIL");
        // For brand X, volume 3.6, colour BRANCO and CONCDIL DILUIDO this gives "X 3.6 Lt BRANCO -
        // DILUIDO".
        const QString formula = v("dec_marca") + QStringLiteral(" ") + v("FORM_VOLUME") + QStringLiteral(" Lt ") + v("des_cor")
            + QStringLiteral(" - ") + concentrado;

        // Reopened for each formula with that row's ITEM, so each order's subreport lists only its
        // own bases.
        ADOQTintoMetriaProdutos.close();
        ADOQTintoMetriaProdutos.setText(TintoMetriaProdutosSql);
        ADOQTintoMetriaProdutos.setParam(QStringLiteral("EMP"), empresa);
        ADOQTintoMetriaProdutos.setParam(QStringLiteral("COD"), pedido);
        ADOQTintoMetriaProdutos.setParam(QStringLiteral("ITEM"), ADOQTintoMetriaFormula.fieldAt(i, QStringLiteral("ITEM")).value());
        ADOQTintoMetriaProdutos.open();

        // Starts with the concentrate text and adds one line per non-empty extra column. With only
        // pais = BR set, the result is "DILUIDO\nPais BR".
        QString detalhes = concentrado;
        const std::pair<const char*, const char*> extras[] = {
            {"Código Universal ", "cod_unid"}, {"Veiculo ", "veiculo"}, {"Sistema ", "sistema"}, {"Pais ", "pais"},
            {"Variante ", "variante"},         {"Origem ", "origem"},   {"Utilização ", "utilizacao"},
        };
        for (const auto& [rotulo, coluna] : extras)
            if (!v(coluna).isEmpty()) detalhes += QLatin1Char('\n') + QString::fromUtf8(rotulo) + v(coluna);

        // A new report for each formula, fed only row i, so {PEDIDO} and every field in the title
        // come from this formula alone.
        Report r(QStringLiteral("FormulaTintas"));
        Report componentes;
        r.page(PageSetup::receipt80());
        // Every x position and width below is measured against this usable width of the 80 mm
        // receipt page.
        const double L = r.pageSetup().usableWidth();
        const Style b = Style().bold();
        r.setData(formulas.colunas, {formulas.linhas[size_t(i)]});
        r.title().height(64)
            .text(0, 0, L, 5, QStringLiteral("ORDEM DE PRODUÇÃO"), Style().bold().size(10).center())
            .text(0, 5, L, 4, loja, Style().center())
            .text(0, 9, L, 4, QStringLiteral("CUPOM {PEDIDO}"), Style().bold().center())
            .text(0, 14, L, 4, v("dec_marca"), b)
            .text(0, 18, 18, 4, QStringLiteral("Formula"), b).field(18, 18, L - 18, 4, "cod_form")
            .text(0, 22, 18, 4, QStringLiteral("Marca"), b).field(18, 22, L - 18, 4, "dec_marca")
            .text(0, 26, 18, 4, QStringLiteral("Código"), b).field(18, 26, L - 18, 4, "cod_universal")
            .text(0, 30, L, 4, formula, Style().stretch()).named("Formula")
            .text(0, 35, 22, 4, QStringLiteral("Montadora"), b).field(22, 35, L - 22, 4, "Montadora")
            .text(0, 39, 22, 4, QStringLiteral("Volume"), b).field(22, 39, L - 22, 4, "FORM_VOLUME")
            .text(0, 43, 22, 4, QStringLiteral("Tipo Base"), b).field(22, 43, L - 22, 4, "tip_base")
            .text(0, 47, 22, 4, QStringLiteral("Linha"), b).field(22, 47, L - 22, 4, "linha")
            .text(0, 51, L, 4, detalhes, Style().stretch()).named("Detalhes");
        // The customer, seller, date and quantity block carries the components subreport, so the
        // base list prints under it.
        r.detail().height(20)
            .text(0, 1, 20, 4, QStringLiteral("Cliente"), b).field(20, 1, L - 20, 4, "CLIENOME")
            .text(0, 5, 20, 4, QStringLiteral("Vendedor"), b).field(20, 5, L - 20, 4, "VENDENOME")
            .field(0, 9, L, 4, "SAIDTRASFDAT", Style().format(Format::DateTime))
            .text(0, 13, 25, 4, QStringLiteral("Quantidade"), b).field(25, 13, 25, 4, "SAIDPRODQUANT", Style().quantity())
            .subreport(componentes);
        componentes.pageHeader().height(5).line(0, 0.3, L, 0.3).text(0, 0.5, 16, 4, QStringLiteral("QUANT"), Style().bold().right())
            .text(18, 0.5, 16, 4, QStringLiteral("CODIGO"), b).text(34, 0.5, L - 34, 4, QStringLiteral("DESCRIÇÃO"), b);
        componentes.detail().height(4).field(0, 0, 16, 4, "QTD_FORMULA", Style().money()).field(18, 0, 16, 4, "codigo")
            .field(34, 0, L - 34, 4, "nome", Style().stretch());
        // The footer of the component list totals QTD_FORMULA under its column.
        componentes.summary().height(5).line(0, 0.3, 16, 0.3).sum(0, 0.5, 16, 4, "QTD_FORMULA", Style().money().bold());
        RelatorioLigar(componentes, ADOQTintoMetriaProdutos);
        // Each formula goes to the default printer as a separate job.
        FrxSaida(r, ImpressoraDestino::Padrao);
    });
    ADOCRelatorio.desconectar();
}
