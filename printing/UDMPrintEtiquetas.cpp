// Product labels: one row per label from the purchase entry or one product,
// laid out several to a row of the label sheet, with the price texts the
// server formats and the bar code drawn by its length.
#include "UDMPrint.h"
#include "UDMPrintEtiquetas.h"

#include "core/Sessao.h"
#include "platform/paths/Paths.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QFileInfo>

using namespace report;

// One row comes out per label to print. The three branches are combined with UNION ALL. The first
// takes purchase items without a grade row, summed by bar code. The second takes one product, only
// when @QTD is above 0. The third spreads a grade row over positions 1 to 13, with grade "01" to
// "13", keeping positive quantities. The numbered join then repeats each row qtd times, at most
// 10000. For example, qtd 3 gives three identical rows.
const QString EtiquetaProdutoSql = QStringLiteral(
    "DECLARE @COD INT,@EMP INT,@PAR INT,@PRO INT,@QTD INT,@TAM VARCHAR(5),@GRA CHAR(2),@INFO CHAR(1),@PGRAD CHAR(1)\n"
    "SELECT @COD=:COD,@EMP=:EMP,@PAR=:PAR,@PRO=:PRO,@QTD=:QTD,@TAM=:TAM,@GRA=:GRA,@INFO=:INFOV\n"
    "SELECT @PGRAD=ISNULL((SELECT ABILIT FROM PARAM_SISTEM WHERE EMP=@EMP AND CODIGO=356),'S')\n"
    "SELECT E.cod_barra,E.cod_barra+E.grade cod_grade,E.nome,E.tamanho,E.grade,E.qtd,\n"
    "CASE WHEN @INFO='S' THEN E.preco END valor,\n"
    "CASE WHEN @INFO<>'S' THEN '' WHEN @PAR<=1 THEN FORMAT(E.preco,'C','pt-BR')\n"
    "     ELSE CONVERT(VARCHAR(10),@PAR)+'X '+FORMAT(E.preco/@PAR,'C','pt-BR') END vlr_par,\n"
    "CASE WHEN @INFO='S' THEN E.avista END vlr_av,E.cor,E.referencia,E.marca,E.volume,E.locaLiza\n"
    "FROM (\n"
    " SELECT P.PRODCODBARRA cod_barra,MIN(P.PRODNOME) nome,'' tamanho,'00' grade,SUM(EP.ENTPRODQUANT) qtd,MIN(P.PRODPRECVEND) preco,\n"
    " MIN(P.VLRAVISTA) avista,MIN(MC.CORDES) cor,MIN(P.CODINTERNO) referencia,MIN(F.FABRNOME) marca,MAX(P.PRODVOLUME) volume,\n"
    " MIN(PL.LOCALIZ) locaLiza\n"
    " FROM ENTRA_PROD EP\n"
    " LEFT JOIN PRODUTO P ON P.PRODUTO=EP.PRODUTO\n"
    " LEFT JOIN MAQCOR MC ON MC.CORCOD=P.COR\n"
    " LEFT JOIN FABRICANTE F ON F.FABRICANTE=P.FABRICANTE\n"
    " LEFT JOIN PRODUTO_LOCAL PL ON PL.PRODUTO=EP.PRODUTO AND PL.DEPOSITO=EP.DEPOSITO\n"
    " WHERE EP.ORDCOMP=@COD AND EP.EMPCODIGO=@EMP\n"
    " AND NOT EXISTS(SELECT G.PRODUTO FROM ENTRA_PROD_GRADE G WHERE G.ORDCOMP=EP.ORDCOMP AND G.EMPCODIGO=EP.EMPCODIGO AND G.PRODUTO=EP.PRODUTO)\n"
    " GROUP BY P.PRODCODBARRA\n"
    " UNION ALL\n"
    " SELECT P.PRODCODBARRA,P.PRODNOME,ISNULL(@TAM,''),ISNULL(@GRA,'00'),@QTD,P.PRODPRECVEND,P.VLRAVISTA,MC.CORDES,P.CODINTERNO,F.FABRNOME,\n"
    " P.PRODVOLUME,PL.LOCALIZ\n"
    " FROM PRODUTO P\n"
    " LEFT JOIN MAQCOR MC ON MC.CORCOD=P.COR\n"
    " LEFT JOIN FABRICANTE F ON F.FABRICANTE=P.FABRICANTE\n"
    " LEFT JOIN PRODUTO_LOCAL PL ON PL.PRODUTO=P.PRODUTO AND PL.DEPOSITO=@EMP\n"
    " WHERE P.PRODUTO=@PRO AND @QTD>0\n"
    " UNION ALL\n"
    " SELECT CASE WHEN @PGRAD='S' AND ISNULL(PGC.COD_BARRA,'')<>'' THEN PGC.COD_BARRA ELSE P.PRODCODBARRA END,P.PRODNOME,\n"
    " ISNULL(PG.TAMANHO,''),RIGHT('0'+CONVERT(VARCHAR(2),U.POS),2),U.QTD,P.PRODPRECVEND,P.VLRAVISTA,MC.CORDES,P.CODINTERNO,F.FABRNOME,\n"
    " P.PRODVOLUME,PL.LOCALIZ\n"
    " FROM ENTRA_PROD_GRADE G\n"
    " CROSS APPLY (VALUES(1,G.GRADE1),(2,G.GRADE2),(3,G.GRADE3),(4,G.GRADE4),(5,G.GRADE5),(6,G.GRADE6),(7,G.GRADE7),(8,G.GRADE8),\n"
    "  (9,G.GRADE9),(10,G.GRADE10),(11,G.GRADE11),(12,G.GRADE12),(13,G.GRADE13)) U(POS,QTD)\n"
    " LEFT JOIN PRODUTO P ON P.PRODUTO=G.PRODUTO\n"
    " LEFT JOIN PRODUTO_GRADE PG ON PG.PRODUTO=G.PRODUTO AND PG.GRADE=U.POS\n"
    " LEFT JOIN PRODUTO_GRADE_COD PGC ON PGC.PRODUTO=G.PRODUTO AND PGC.GRADE=U.POS\n"
    " LEFT JOIN MAQCOR MC ON MC.CORCOD=P.COR\n"
    " LEFT JOIN FABRICANTE F ON F.FABRICANTE=P.FABRICANTE\n"
    " LEFT JOIN ENTRA_PROD EP ON EP.ORDCOMP=G.ORDCOMP AND EP.EMPCODIGO=G.EMPCODIGO AND EP.PRODUTO=G.PRODUTO\n"
    " LEFT JOIN PRODUTO_LOCAL PL ON PL.PRODUTO=G.PRODUTO AND PL.DEPOSITO=EP.DEPOSITO\n"
    " WHERE G.ORDCOMP=@COD AND G.EMPCODIGO=@EMP AND U.QTD>0\n"
    ") E\n"
    "JOIN (SELECT TOP 10000 ROW_NUMBER() OVER(ORDER BY A.number) N FROM master.dbo.spt_values A CROSS JOIN master.dbo.spt_values B) R\n"
    " ON R.N<=E.qtd\n"
    "ORDER BY E.nome,E.qtd");

// Finds the label layout by its model code. For an unknown code it returns a value-initialized
// layout, and EtiquetaProduto stops when that layout's codigo is zero.
EtiquetaLayout EtiquetaLayoutDe(int codigo)
{
    // Static, so the table is built on the first call only.
    static const std::vector<EtiquetaLayout> layouts{
        {19, QStringLiteral("ppR2COL50X40Logo"), 2, 50, 40},      {30, QStringLiteral("ppREtiqueta50X55X2Col"), 2, 50, 55},
        {31, QStringLiteral("ppREtiqueta30X35X3P1CM"), 3, 30, 35}, {32, QStringLiteral("ppR2Colunas75X100P25"), 2, 75, 100},
        {33, QStringLiteral("ppR2Colunas75X100P20"), 2, 75, 100},  {34, QStringLiteral("ppR2Colunas60X40"), 2, 60, 40},
        {35, QStringLiteral("ppR1Colunas40X80"), 1, 80, 40},       {36, QStringLiteral("ppR1Colunas30X100"), 1, 100, 30},
        {37, QStringLiteral("ppREtiqueta2Col60X40mm"), 2, 60, 40},
    };
    // Linear scan that returns the first entry whose code matches.
    for (const EtiquetaLayout& l : layouts)
        if (l.codigo == codigo) return l;
    return {};
}

namespace {

// Thirteen digits whose last is the EAN-13 check digit of the first twelve.
bool Ean13Valido(const QString& codigo)
{
    // Any length other than 13 fails before any digit is read.
    if (codigo.size() != 13) return false;
    int soma = 0;
    for (int i = 0; i < 13; ++i) {
        // Only ASCII '0' to '9' pass this check, so digitValue below never sees another kind of
        // digit.
        if (codigo.at(i) < QLatin1Char('0') || codigo.at(i) > QLatin1Char('9')) return false;
        // The first twelve digits are weighted 1,3,1,3 and so on from the left.
        if (i < 12) soma += codigo.at(i).digitValue() * (i % 2 ? 3 : 1);
    }
    // A weighted sum of 89 needs check digit (10-9)%10 = 1. A sum of 90 gives (10-0)%10 = 0,
    // because the outer modulo turns 10 into 0.
    return codigo.at(12).digitValue() == (10 - soma % 10) % 10;
}

} // namespace

// Picks the bar code text and its symbology for one label. ean13 true means EAN-13; otherwise the
// text is drawn as Code 128.
EtiquetaCodigo EtiquetaCodigoDe(int layout, const QString& codBarra, const QString& grade, const QString& codGrade)
{
    // Layout 19 always prints the bar code joined with its grade, as Code 128.
    if (layout == 19) return {false, codGrade};
    // Thirteen characters that no EAN-13 can carry still get a bar code: the same code as Code 128.
    if (codBarra.size() == 13) return {Ean13Valido(codBarra), codBarra};
    // The 13-character case has already returned, so a grade is appended only to codes of other
    // lengths. On layouts 32 to 35, "789123" with grade "03" becomes "78912303".
    const bool comTamanho = layout >= 32 && layout <= 35;
    return {false, comTamanho ? codBarra + grade : codBarra};
}

namespace {

// Returns a null image when the file is missing, so the label draws without a logo.
QImage LogoEtiquetas()
{
    // The labels take the logo of the working folder.
    const QString arquivo = QDir::current().filePath(QStringLiteral("LogoMarca.JPG"));
    return QFileInfo::exists(arquivo) ? QImage(arquivo) : QImage();
}

// The label rows, `colunas` to a row of the sheet: each label's columns carry its
// position as suffix ("nome_1", "nome_2"), and its bar code is settled here.
void LinhasMontar(Report& r, const SqlQuery& q, const EtiquetaLayout& l)
{
    // These columns come straight from the query. cod_grade and qtd are read only through the bar
    // code choice or not at all.
    static const QStringList campos{"cod_barra", "nome", "tamanho", "grade", "valor", "vlr_par", "vlr_av", "cor", "referencia", "marca", "locaLiza"};
    QStringList colunas;
    for (int k = 1; k <= l.colunas; ++k) {
        for (const QString& c : campos) colunas << c + QStringLiteral("_%1").arg(k);
        // Each position adds 14 columns: the eleven fields, the two bar code slots and the
        // formatted price.
        colunas << QStringLiteral("ean_%1").arg(k) << QStringLiteral("c128_%1").arg(k) << QStringLiteral("preco_%1").arg(k);
    }
    std::vector<QVariantList> linhas;
    // One report row holds `colunas` labels. For example, 5 records on a 2-column layout give 3
    // rows, and the last row's second half has no record.
    for (int i = 0; i < q.recordCount(); i += l.colunas) {
        QVariantList linha;
        for (int k = 0; k < l.colunas; ++k) {
            const int j = i + k;
            const bool existe = j < q.recordCount();
            // Positions past the last record get null in every field, which the band's beforePrint
            // uses to hide the name.
            for (const QString& c : campos) linha << (existe ? q.fieldAt(j, c).value() : QVariant());
            EtiquetaCodigo codigo;
            if (existe)
                codigo = EtiquetaCodigoDe(l.codigo, q.fieldAt(j, QStringLiteral("cod_barra")).asTrimmed(), q.fieldAt(j, QStringLiteral("grade")).asTrimmed(),
                                          q.fieldAt(j, QStringLiteral("cod_grade")).asTrimmed());
            // Layout 36 prints the code as text and draws no bar code, so both slots stay empty
            // for it.
            const bool semCodigo = l.codigo == 36 || codigo.dados.isEmpty();
            // At most one of the two slots is filled. The band draws both bar codes at the same
            // place, and the empty one is hidden.
            linha << (semCodigo || !codigo.ean13 ? QVariant() : QVariant(codigo.dados))
                  << (semCodigo || codigo.ean13 ? QVariant() : QVariant(codigo.dados));
            // The price as the labels write it, "R$ 1.234,56"; nothing when prices are not printed.
            const Field valor = existe ? q.fieldAt(j, QStringLiteral("valor")) : Field(QVariant(), QString());
            // The query gives a NULL valor unless prices were asked for, so preco stays null in
            // that case too.
            linha << (valor.isNull() ? QVariant() : QVariant(QStringLiteral("R$ ") + valor.asMoney().toBr(2)));
        }
        linhas.push_back(linha);
    }
    // The column list and every row share the same order, position by position.
    r.setData(colunas, std::move(linhas));
}

// One label at x of the row, as its layout prints it.
void EtiquetaMontar(Band& b, const EtiquetaLayout& l, int k, double x, const QImage& logo)
{
    // The suffix ties the elements to the columns LinhasMontar names for this position. The braces
    // in text templates use the same names.
    const QString s = QStringLiteral("_%1").arg(k);
    auto c = [&s](const char* n) { return QString::fromLatin1(n) + s; };
    // One unit is left on each side of the label, since every element starts at x + 1.
    const double w = l.largura - 2;
    const Style pequeno = Style().size(6), nome = Style().size(7).bold().wrap();
    double y = 1;
    // Places both bar code kinds in the same rectangle and moves y below it. Only the filled one
    // is shown at print time.
    auto codigos = [&](double altura) {
        b.barcode(x + 1, y, w, altura, BarcodeType::Ean13, c("ean")).named(c("ean"));
        b.barcode(x + 1, y, w, altura, BarcodeType::Code128, c("c128")).named(c("c128"));
        y += altura + 1;
    };
    switch (l.codigo) {
    // Only the Code 128 element is placed here, because layout 19's code is never EAN-13.
    case 19:
        b.image(x + 1, y, 14, 8, logo).field(x + 16, y, w - 15, 8, c("nome"), nome);
        y += 9;
        b.text(x + 1, y, w, 3, QStringLiteral("Tamanho : {tamanho%1}   Cor : {cor%1}").arg(s), pequeno)
            .text(x + 1, y + 3, w, 3, QStringLiteral("Ref. : {referencia%1}").arg(s), pequeno)
            .text(x + 1, y + 6, w / 2, 4, QStringLiteral("A vista"), pequeno).field(x + 1 + w / 2, y + 6, w / 2, 4, c("vlr_av"), Style().size(7).money())
            .text(x + 1, y + 10, w / 2, 4, QStringLiteral("A prazo"), pequeno).field(x + 1 + w / 2, y + 10, w / 2, 4, c("vlr_par"), Style().size(7).right());
        // Skips the 14 units of the size, reference and price lines plus a 1-unit gap.
        y += 15;
        b.barcode(x + 1, y, w, 12, BarcodeType::Code128, c("c128")).named(c("c128"));
        break;
    case 30:
        // Named so that the band can hide the instalment line when there is one instalment or
        // fewer.
        b.field(x + 1, y, w, 10, c("nome"), nome).field(x + 1, y + 11, w, 6, c("preco"), Style().size(11).bold().right())
            .field(x + 1, y + 17, w, 4, c("vlr_par"), Style().size(7).right()).named(c("vlr_par"))
            .text(x + 1, y + 22, w, 10, ImpParam.ImpEtiquetaTexto, Style().size(6).wrap());
        y += 33;
        // The bar code starts below the 33 units taken by the name, price, instalment and
        // free-text lines.
        codigos(18);
        break;
    case 31:
        // The price is printed from preco, the text LinhasMontar formats, and not from valor.
        b.text(x + 1, y, w, 3, Sessao.EmpFantasia, Style().size(5).bold()).field(x + 1, y + 3, w, 7, c("nome"), Style().size(6).bold().wrap())
            .field(x + 1, y + 10, w, 3, c("vlr_par"), Style().size(6)).field(x + 1, y + 13, w, 4, c("preco"), Style().size(8).bold().right());
        y += 18;
        codigos(14);
        break;
    case 32:
    case 33:
    case 34: {
        if (l.codigo != 34)
            b.text(x + 1, y, w, 4, Sessao.EmpFantasia, Style().size(8).bold())
                .text(x + 1, y + 4, w, 3, Sessao.EmpEndereco, pequeno)
                .text(x + 1, y + 7, w, 3, Sessao.EmpCidade + QStringLiteral(" - ") + Sessao.EmpUF + QStringLiteral("  ") + Sessao.EmpFone, pequeno);
        else b.text(x + 1, y, w, 3, Sessao.EmpCidade + QStringLiteral(" - ") + Sessao.EmpUF, pequeno);
        // Layouts 32 and 33 stack three header lines (11 units). Layout 34 has a single city line
        // (4 units).
        y += l.codigo != 34 ? 11 : 4;
        b.image(x + 1, y, 16, 8, logo).text(x + 18, y, w - 17, 4, QStringLiteral("Tamanho {tamanho%1}").arg(s), Style().size(8).bold())
            .text(x + 18, y + 4, w - 17, 4, QStringLiteral("Ref. {referencia%1}").arg(s), pequeno);
        y += 9;
        b.field(x + 1, y, w, 7, c("nome"), nome).field(x + 1, y + 7, w, 4, c("vlr_par"), Style().size(8).bold());
        y += 12;
        // Layout 34 is shorter, so its bar code is 9 high instead of 16.
        codigos(l.codigo == 34 ? 9 : 16);
        b.text(x + 1, y, w, 3, QStringLiteral("10 Dias para Troca"), Style().size(6).center());
        y += 4;
        if (l.codigo != 34) codigos(16);   // the stub the shop keeps
        break;
    }
    case 35:
        // Adds the location line above a 20-high bar code.
        b.field(x + 1, y, w, 8, c("nome"), nome).field(x + 1, y + 8, w, 4, c("vlr_par"), Style().size(8).bold())
            .text(x + 1, y + 12, w, 4, QStringLiteral("Localização {locaLiza%1}").arg(s), pequeno);
        y += 17;
        codigos(20);
        break;
    case 36:
        // No bar code is drawn; the code itself appears as right-aligned text next to the
        // instalment text.
        b.field(x + 1, y, w, 8, c("nome"), nome).field(x + 1, y + 9, w / 2, 5, c("vlr_par"), Style().size(8).bold())
            .field(x + 1 + w / 2, y + 9, w / 2, 5, c("cod_barra"), Style().size(8).right());
        break;
    case 37:
        b.image(x + 1, y, 12, 6, logo).field(x + 14, y, w - 13, 6, c("nome"), Style().size(6).bold().wrap());
        y += 7;
        b.field(x + 1, y, w / 2, 4, c("vlr_par"), Style().size(7).bold())
            .text(x + 1 + w / 2, y, w / 2, 4, QStringLiteral("{tamanho%1}  Ref. {referencia%1}").arg(s), Style().size(6).right());
        y += 5;
        // Two bar code pairs are stacked, 13 units apart, both for the same code.
        codigos(12);
        codigos(12);
        break;
    default: break;
    }
}

} // namespace

// Prints product labels for the configured model. When the code is unknown, nothing is opened or
// printed.
void TDMPrint::EtiquetaProduto()
{
    const EtiquetaLayout l = EtiquetaLayoutDe(ImpParam.ImpEtiquetaModelo);
    if (!l.codigo) return;
    ADOCRelatorio.desconectar();
    ADOQEtiquetaProduto.close();
    ADOQEtiquetaProduto.setText(EtiquetaProdutoSql);
    // A blank entry becomes 0, which matches no purchase or product in the query. Any other text
    // goes through ImpCodigo with the given message.
    auto numero = [](const QString& t, const char* erro) { return t.trimmed().isEmpty() ? qint64(0) : ImpCodigo(t, QString::fromUtf8(erro)); };
    ADOQEtiquetaProduto.setParam(QStringLiteral("COD"), numero(ImpParam.ImpEtiquetaCompra, "Compra inválida"));
    ADOQEtiquetaProduto.setParam(QStringLiteral("EMP"), ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida")));
    // Kept at 1 or more, so the query's division by @PAR never sees zero, and 1 prints the plain
    // price.
    ADOQEtiquetaProduto.setParam(QStringLiteral("PAR"), ImpParam.ImpEtiquetaParcelas < 1 ? 1 : ImpParam.ImpEtiquetaParcelas);
    ADOQEtiquetaProduto.setParam(QStringLiteral("PRO"), numero(ImpParam.ImpEtiquetaProduto, "Produto inválido"));
    // The single-product branch yields rows only when this quantity is above 0.
    ADOQEtiquetaProduto.setParam(QStringLiteral("QTD"), ImpParam.ImpEtiquetaQuantidade);
    // These values are cut to the query's declared sizes: VARCHAR(5), CHAR(2) and CHAR(1).
    ADOQEtiquetaProduto.setParam(QStringLiteral("TAM"), ImpParam.ImpEtiquetaTamanho.left(5));
    ADOQEtiquetaProduto.setParam(QStringLiteral("GRA"), ImpParam.ImpEtiquetaGrade.left(2));
    ADOQEtiquetaProduto.setParam(QStringLiteral("INFOV"), ImpParam.ImpEtiquetaValor.left(1));
    ADOQEtiquetaProduto.open();

    Report r(l.relatorio);
    // One page is one row of labels. For example, layout 31 gives 3 × 30 wide by 35 high, with no
    // margins.
    r.page(PageSetup{QSizeF(l.largura * l.colunas, l.altura), QMarginsF(0, 0, 0, 0), false});
    Band& b = r.detail().height(l.altura);
    // These are exactly the layouts whose EtiquetaMontar draws an image, so the file is read only
    // when needed.
    const bool comLogo = l.codigo == 19 || l.codigo == 32 || l.codigo == 33 || l.codigo == 34 || l.codigo == 37;
    const QImage logo = comLogo ? LogoEtiquetas() : QImage();
    // Each position starts one label width further. On layout 30 the second starts at x = 50.
    for (int k = 1; k <= l.colunas; ++k) EtiquetaMontar(b, l, k, (k - 1) * l.largura, logo);
    // Only layout 30 names its instalment field, so the hiding below has no effect on other
    // layouts.
    const bool parcelasOcultas = l.codigo == 30 && ImpParam.ImpEtiquetaParcelas <= 1;
    b.beforePrint([parcelasOcultas](BeforePrint& ev) {
        // Only the bar code the label's code asks for is drawn; an empty place draws nothing.
        for (Element& e : ev.band.elements()) {
            // The slot that EtiquetaCodigoDe left empty, or both on a position without a record,
            // draws nothing.
            if (e.kind == Element::Kind::Barcode) e.visible = !ev.value(e.text).toString().isEmpty();
            else if (e.kind == Element::Kind::Field && e.text.startsWith(QStringLiteral("nome_"))) e.visible = !ev.value(e.text).isNull();
            if (parcelasOcultas && e.name.startsWith(QStringLiteral("vlr_par_"))) e.visible = false;
        }
    });
    // Data is set after the band is built; its element texts name the columns made here.
    LinhasMontar(r, ADOQEtiquetaProduto, l);
    RelatorioSaida(r);
}
