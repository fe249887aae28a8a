// The carnê: the shop's own booklet of a sale's open instalments that are not
// paid by boleto, one coupon per instalment, portrait or landscape by switch 56.
#include "UDMPrint.h"

#include "core/UDM1.h"
#include "platform/report/Report.h"
#include "platform/ui/Ui.h"

#include <stdexcept>

using namespace report;

namespace {

// Shared SELECT and joins for both carnê queries; each caller appends its own WHERE and ORDER BY
// line and joins the list with newlines. CLIECPF holds the CPF when CLIEFISIJUR is 'F' and the
// CNPJ otherwise, so the coupon's single document field shows either.
const QStringList kCarneColunas = {
    QStringLiteral("Select PARCTITREC,TITRECNUMDOC,PARTITRECVENC,TITRECDATA,PARTITRECVAL,PARTITRECSALDPG,CLIENOME,C.CLIECODIGO,CASE CLIEFISIJUR "
                   "WHEN 'F' THEN CLIECPF ELSE CLIECNPJ END AS CLIECPF,EMPFANTASIA From TIT_REC T"),
    QStringLiteral("LEFT JOIN PARCEL_TITREC P ON T.EMPCODIGO=P.EMPCODIGO and T.TITREC=P.TITREC"),
    QStringLiteral("LEFT JOIN CLIENTE C ON T.CLIECODIGO=C.CLIECODIGO"),
    QStringLiteral("LEFT JOIN FORMA_PAGTO F ON T.FORMPAG=F.FORMPAG"),
    QStringLiteral("left join EMPRESA E on T.EMPCODIGO=E.EMPCODIGO"),
    QStringLiteral("left join TIPO_COB on COBCOD=cod_tip"),
    QStringLiteral("left join VENDEDOR V on V.VENDEDOR=P.VENDEDOR"),
};

// Only CarneSql appends this filter. It keeps instalments still open ('A') whose payment form does
// not generate a boleto, and a null GERABOLETO counts as 'N'. CarneTituloSql has no such filter,
// so a title's carnê lists its instalments whatever their state.
const QString kCarneAbertas = QStringLiteral(" and ISNULL(GERABOLETO,'N')='N' AND PARTITRECABFEC='A'");

} // namespace

// Receipts recorded in the cash register for one sale. Carne binds :COD to the sale and :EMP to
// its company, then reads CODIGO and EMPCOD from every row.
const QString CaixaCodigoSql = QStringLiteral("SELECT CODIGO,EMPCOD\nFROM CAIXA_RECEB_PEDIDO\nWHERE CODVEN=:COD AND EMPVEN=:EMP");

QStringList CarneSql(qint64 recibo, qint64 empresa)
{
    // Ordered by due date so the coupons come out in instalment order. For example, recibo 120 and
    // empresa 3 give "Where CAIREC=120 and T.EMPCODIGO=3" followed by the open-instalment filter
    // and the ORDER BY.
    return kCarneColunas
           + QStringList{QStringLiteral("Where CAIREC=%1 and T.EMPCODIGO=%2").arg(recibo).arg(empresa) + kCarneAbertas + QStringLiteral(" Order by PARTITRECVENC")};
}

QStringList CarneTituloSql(const ImpressaoParametros::TituloFiltro& f)
{
    // CarneTitulo rejects a title or company of zero or less before it calls this. Rows are sorted
    // by client, then document, then due date.
    return kCarneColunas
           + QStringList{QStringLiteral("Where T.TITREC=%1 and T.EMPCODIGO=%2").arg(f.titulo).arg(f.empresa)
                         + QStringLiteral(" Order by CLIENOME,TITRECNUMDOC,PARTITRECVENC")};
}

namespace {

// One coupon per instalment: the payer's stub on the left, the coupon on the right.
void CarneMontar(Report& r, bool paisagem)
{
    r.setDocumentName(QStringLiteral("Carne"));
    PageSetup pg = paisagem ? PageSetup::A4Landscape() : PageSetup::A4();
    pg.marginsMm = QMarginsF(6.35, 6.35, 6.35, 6.35);
    r.page(pg);
    const double w = pg.usableWidth();
    // Height of one coupon band, 97 in landscape and 94 in portrait. The frames run from y 2 to
    // altura - 4 and the cut line sits at altura - 1, so each coupon keeps its own strip.
    const double altura = paisagem ? 97 : 94;
    const Style rot = Style().size(5.5), val = Style().size(8), neg = Style().size(8).bold();
    Band& b = r.detail().height(altura);
    // Horizontal layout: the stub takes ws and the coupon starts 4 further right. The coupon's
    // right column then starts at xd = w - wd. In portrait that gives x0 = 59 and xd = w - 45.
    const double ws = paisagem ? 75 : 55;   // the stub
    const double x0 = ws + 4, wc = w - x0;  // the coupon
    const double wd = paisagem ? 55 : 45;   // the right-hand column of the coupon
    // Stub.
    b.frame(0, 2, ws, altura - 6);
    b.text(1, 3, ws - 2, 4, QStringLiteral("RECIBO DO SACADO"), Style(neg).size(7));
    struct Campo {
        const char* rotulo;
        const char* coluna;
        Style estilo;
    };
    // Each stub field takes an 8-high row starting at y 8, with its label on the line and its
    // value 2.8 below. After all six rows y is 56, where the authentication label goes.
    const Campo canhoto[] = {
        {"CEDENTE", "EMPFANTASIA", val},
        {"VENCIMENTO", "PARTITRECVENC", Style(neg).date()},
        {"NUMERO DO DOCUMENTO", "TITRECNUMDOC", val},
        {"VALOR DA PARCELA", "PARTITRECSALDPG", Style(neg).money()},
        {"SACADO", "CLIENOME", val},
        {"PARCELA", "PARCTITREC", val},
    };
    double y = 8;
    for (const Campo& c : canhoto) {
        b.line(0, y, ws, y).text(1, y + 0.3, ws - 2, 2.5, QString::fromLatin1(c.rotulo), rot);
        b.field(1, y + 2.8, ws - 2, 4, QString::fromLatin1(c.coluna), c.estilo);
        y += 8;
    }
    b.line(0, y, ws, y).text(1, y + 0.3, ws - 2, 2.5, QStringLiteral("AUTENTICAÇÃO MECANICA"), rot);
    // Thin vertical rule in the gap between stub and coupon, where the two are cut apart.
    b.line(ws + 2, 2, ws + 2, altura - 4, 0.1);
    // Coupon.
    const double xd = x0 + wc - wd;
    b.frame(x0, 2, wc, altura - 6);
    // The divider stops at 58, the SACADO row, which spans the coupon's full width on its left
    // part.
    b.line(xd, 2, xd, 58);
    // Each box prints its small label just under its top line. An empty column name leaves the box
    // with only its label, to be filled in by hand.
    auto caixa = [&](double x, double yy, double larg, const QString& rotulo, const QString& coluna, const Style& s) {
        b.text(x + 1, yy + 0.3, larg - 2, 2.5, rotulo, rot);
        if (!coluna.isEmpty()) b.field(x + 1, yy + 2.8, larg - 2, 4, coluna, s);
    };
    caixa(x0, 2, xd - x0, QStringLiteral("LOCAL DE PAGAMENTO"), {}, val);
    caixa(xd, 2, wd, QStringLiteral("VENCIMENTO"), QStringLiteral("PARTITRECVENC"), Style(neg).date().right());
    b.line(x0, 10, x0 + wc, 10);
    caixa(x0, 10, xd - x0, QStringLiteral("CEDENTE"), QStringLiteral("EMPFANTASIA"), val);
    caixa(xd, 10, wd, QStringLiteral("DATA DE EMISSÃO"), QStringLiteral("TITRECDATA"), Style(val).date().right());
    b.line(x0, 18, x0 + wc, 18);
    caixa(x0, 18, xd - x0, QStringLiteral("NUMERO DO DOCUMENTO"), QStringLiteral("TITRECNUMDOC"), val);
    caixa(xd, 18, wd, QStringLiteral("VALOR DO DOCUMENTO"), QStringLiteral("PARTITRECSALDPG"), Style(neg).money());
    b.line(x0, 26, x0 + wc, 26);
    b.text(x0 + 1, 26.5, xd - x0 - 2, 6, QStringLiteral("Instruções (Todas informações deste bloqueto são de exclusiva responsabilidade do cedente"),
           Style(rot).wrap());
    // Four boxes stacked 8 apart in the right column at y 26, 34, 42 and 50, each closed by a line
    // at 34, 42, 50 and 58. The last of these meets the full-width line at 58.
    const char* direita[] = {"(-) DESCONTO / ABATIMENTO", "(+) MULTA / MORA", "(+) OUTROS ACRECIMOS", "(=) VALOR COBRADO"};
    for (int i = 0; i < 4; ++i) {
        caixa(xd, 26 + 8 * i, wd, QString::fromLatin1(direita[i]), {}, val);
        b.line(xd, 34 + 8 * i, x0 + wc, 34 + 8 * i);
    }
    b.line(x0, 58, x0 + wc, 58);
    b.text(x0 + 1, 58.3, 20, 2.5, QStringLiteral("SACADO"), rot);
    b.field(x0 + 1, 61, xd - x0 - 2, 4, QStringLiteral("CLIENOME"), val).field(x0 + 1, 65, xd - x0 - 2, 4, QStringLiteral("CLIECPF"), val);
    caixa(xd, 58, wd, QStringLiteral("PARCELAS"), QStringLiteral("PARCTITREC"), Style(neg).right());
    b.line(x0, 70, x0 + wc, 70);
    b.text(x0 + 1, 70.3, 40, 2.5, QStringLiteral("CODIGO DO CLIENTE"), rot).field(x0 + 1, 73, 40, 4, QStringLiteral("CLIECODIGO"), neg);
    // The barcode carries the client code, the same value printed just above it.
    b.barcode(x0 + 1, 78, 50, 9, BarcodeType::Code128, QStringLiteral("CLIECODIGO"));
    b.text(xd + 1, 70.3, wd - 2, 2.5, QStringLiteral("AUTENTICAÇÃO MECANICA"), rot);
    // Where to cut.
    b.line(0, altura - 1, w, altura - 1, 0.1);
}

// Switch 56: no row stops this carnê; VALOR 0 is landscape, any other portrait.
bool CarneLayout(qint64 empresa, bool* paisagem)
{
    // Reads switch 56 of the company passed in from PARAM_SISTEM.
    const SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT ABILIT,VALOR FROM PARAM_SISTEM WHERE EMP=%1 AND CODIGO=56").arg(empresa));
    // A blank ABILIT also stops the carnê. The caller then returns without a message, and ImpParam
    // and *paisagem are left untouched.
    if (q.isEmpty() || q.fieldAt(0, QStringLiteral("ABILIT")).asTrimmed().isEmpty()) return false;
    // The trimmed ABILIT is stored in the shared ImpParam before the layout is chosen.
    ImpParam.ImpHabilitado = q.fieldAt(0, QStringLiteral("ABILIT")).asTrimmed();
    *paisagem = q.fieldAt(0, QStringLiteral("VALOR")).asInt() == 0;
    return true;
}

// Any failure of a carnê is told, with its reason, and ends it.
template <typename F>
void CarneProteger(F f)
{
    // ui::Abort is passed on, so a cancellation leaves the caller too. Any other std::exception is
    // shown with its text and swallowed, so Carne then returns false. Exceptions that are not
    // std::exception are not caught here.
    try {
        f();
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::Informar(QStringLiteral("Problema na impressão do carne!\n") + QString::fromUtf8(e.what()));
    }
}

} // namespace

bool TDMPrint::CarneSaida(bool paisagem)
{
    // Precondition: ADOQCarne has been opened by Carne or CarneTitulo. With no rows, the report
    // connection is released and the error is shown.
    if (ADOQCarne.isEmpty()) {
        ADOCRelatorio.desconectar();
        ui::Erro(QStringLiteral("Nenhum titulo localizado!"));
        return false;
    }
    Report r;
    // Layout first, then the data binding, then the output; RelatorioLigar attaches ADOQCarne's
    // rows to the report's detail band.
    CarneMontar(r, paisagem);
    RelatorioLigar(r, ADOQCarne);
    // From the sale print dialog, the printer chosen there; from anywhere else
    // nothing is chosen and the default printer takes it.
    RelatorioSaida(r, ImpressoraDestino::Escolhida);
    // True once output returns; output failures propagate out as exceptions instead.
    return true;
}

bool TDMPrint::Carne()
{
    // Stays false on every early return and on any error caught by CarneProteger.
    bool saiu = false;
    CarneProteger([this, &saiu] {
        // ImpCodigo turns the text into a code, with the message to use when the text is not a
        // valid one.
        const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
        const qint64 pedido = ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"));
        bool paisagem = false;
        // The switch decides both whether to print and the orientation, before any query is
        // opened.
        if (!CarneLayout(empresa, &paisagem)) return;
        ADOCRelatorio.desconectar();
        // A sale number of 0 means the receipt was named directly in ImpDocumento.
        if (pedido != 0) {
            ADOQCaixaCodigo.close();
            ADOQCaixaCodigo.setText(CaixaCodigoSql);
            ADOQCaixaCodigo.setParam(QStringLiteral("COD"), pedido);
            ADOQCaixaCodigo.setParam(QStringLiteral("EMP"), empresa);
            ADOQCaixaCodigo.open();
            // Rows and column indices are taken before the query closes, so the loop below can use
            // ADOQCarne without this query held open.
            const std::vector<QVariantList> recibos = ADOQCaixaCodigo.result().linhas;
            const int iCod = ADOQCaixaCodigo.result().indice(QStringLiteral("CODIGO"));
            const int iEmp = ADOQCaixaCodigo.result().indice(QStringLiteral("EMPCOD"));
            ADOQCaixaCodigo.close();
            ADOCExecut.desconectar();
            if (recibos.empty()) {
                ui::Informar(QStringLiteral("Venda aguardado faturamento!"));
                return;
            }
            // The first receipt with open instalments is the sale's carnê.
            for (const QVariantList& l : recibos) {
                // ImpDocumento is overwritten for each receipt tried. It ends on the receipt
                // found, or on the last one when none has open instalments. In that case ADOQCarne
                // stays open and empty, and CarneSaida reports that no title was found.
                ImpParam.ImpDocumento = l.value(iCod).toString().trimmed();
                ADOQCarne.close();
                ADOQCarne.setText(CarneSql(ImpCodigo(ImpParam.ImpDocumento, QStringLiteral("Recibo inválido")),
                                           ImpCodigo(l.value(iEmp).toString(), QStringLiteral("Empresa do recibo inválida")))
                                      .join(QLatin1Char('\n')));
                ADOQCarne.open();
                // Example: receipts 10 and 11, where 10 is fully paid and 11 has open instalments;
                // 10 yields no rows, so the carnê prints for 11.
                if (!ADOQCarne.isEmpty()) break;
            }
        } else {
            // A receipt named without its sale belongs to the print's company.
            ADOQCarne.close();
            ADOQCarne.setText(CarneSql(ImpCodigo(ImpParam.ImpDocumento, QStringLiteral("Recibo inválido")), empresa).join(QLatin1Char('\n')));
            ADOQCarne.open();
        }
        // Reached only when the switch allows printing and, for a sale, some receipt exists.
        saiu = CarneSaida(paisagem);
    });
    return saiu;
}

void TDMPrint::CarneTitulo()
{
    CarneProteger([this] {
        const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
        bool paisagem = false;
        // The switch is checked before the title filter, so with switch 56 off this returns
        // silently even when no title was given.
        if (!CarneLayout(empresa, &paisagem)) return;
        if (ImpParam.ImpCarneFiltro.titulo <= 0 || ImpParam.ImpCarneFiltro.empresa <= 0)
            throw std::runtime_error("Título do carnê não informado.");
        ADOCRelatorio.desconectar();
        ADOQCarne.close();
        ADOQCarne.setText(CarneTituloSql(ImpParam.ImpCarneFiltro).join(QLatin1Char('\n')));
        ADOQCarne.open();
        // The result is not used; an empty title shows CarneSaida's error.
        CarneSaida(paisagem);
    });
}
