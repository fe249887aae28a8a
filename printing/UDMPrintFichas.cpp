// The production sheets (outsourcing with their stage stubs, the production
// order with the piece's photo) and the weighing ticket of a sale.
#include "UDMPrint.h"
#include "UDMPrintLayout.h"
#include "UDMPrintRelatorios.h"

#include "core/Sessao.h"
#include "core/UFunctions.h"
#include "platform/report/Report.h"

using namespace report;

namespace {

// Bold caption style shared by the labels of both sheet layouts and the weighing ticket.
const Style Negrito = Style().bold();

// Replaces the query's statement line by line, in the given order, and reopens it. Closing and
// clearing first keeps any earlier statement from being left behind.
void Abrir(SqlQuery& q, const QStringList& linhas)
{
    q.close();
    q.clear();
    for (const QString& l : linhas) q.add(l);
    q.open();
}

// Reads the sheet codes from ImpParam.ImpFichaCodigos. The two messages are for a code that is not
// valid and for an empty list.
QList<qint64> Fichas()
{
    return CodigosLer(ImpParam.ImpFichaCodigos, QStringLiteral("Ficha inválida"), QStringLiteral("Nenhuma ficha informada para a impressão."));
}

// A name that is blank or only spaces falls back to PESPONTO, so "  " prints PESPONTO. Any other
// name is returned untrimmed.
QString Etapa(const QString& nome) { return nome.trimmed().isEmpty() ? QStringLiteral("PESPONTO") : nome; }

// One outsourcing sheet per page: its head, then a stub per stage to be cut off.
void Ficha(Report& r, const QStringList& etapas)
{
    // The detail band is 277 mm tall, which fills the usable A4 height, so each record's sheet
    // takes a page of its own.
    r.page(PageSetup::A4());
    Band& b = r.detail();
    b.height(277).text(0, 0, 130, 8, QString::fromUtf8("FICHA DE PRODUÇÃO"), Style().size(14).bold())
        .text(130, 0, 60, 8, QString::fromUtf8("Nº {cod_ficha}"), Style().size(14).bold().right())
        .barcode(120, 9, 70, 14, BarcodeType::Code39, QStringLiteral("cod_ficha"))
        .text(0, 10, 25, 6, QStringLiteral("Nome"), Negrito).field(25, 10, 95, 6, QStringLiteral("CLIENOME"))
        .text(0, 17, 25, 6, QStringLiteral("Quantidade"), Negrito).field(25, 17, 35, 6, QStringLiteral("quant_incial"), Style().quantity().left())
        .text(65, 17, 12, 6, QStringLiteral("Data"), Negrito).field(77, 17, 40, 6, QStringLiteral("dat_cad"), Style().date())
        .frame(0, 25, 190, 45).field(2, 26, 186, 43, QStringLiteral("descricao"), Style().wrap());
    // The head's description frame spans 25 to 70 mm, so the first stub starts 10 mm below it.
    double y = 80;
    for (const QString& etapa : etapas) {
        // A thin cut line sits 4 mm above each stub. With two stages the stubs cover 80–140 and
        // 150–210 mm, and the cut lines fall at 76 and 146 mm.
        b.line(0, y - 4, 190, y - 4, 0.1)
            .frame(0, y, 190, 60).text(2, y + 1, 110, 7, etapa, Style().size(12).bold())
            .text(112, y + 1, 76, 7, QString::fromUtf8("Nº {cod_ficha}"), Style().bold().right())
            .barcode(118, y + 9, 70, 14, BarcodeType::Code39, QStringLiteral("cod_ficha"))
            .text(2, y + 10, 14, 6, QStringLiteral("Data"), Negrito).line(16, y + 15, 70, y + 15)
            .text(2, y + 18, 24, 6, QStringLiteral("Quantidade"), Negrito).line(26, y + 23, 70, y + 23)
            .field(2, y + 26, 186, 20, QStringLiteral("descricao"), Style().wrap())
            .text(2, y + 50, 24, 6, QStringLiteral("Assinatura"), Negrito).line(26, y + 55, 120, y + 55);
        // Step of 70 mm: a 60 mm stub plus a 10 mm gap.
        y += 70;
    }
}

// One half of the production order; the order prints twice on its page.
void OrdemMetade(Band& b, double y, const QString& foto)
{
    // Small bold captions, each printed above its value.
    const Style rotulo = Style().size(7).bold();
    // Each half is a 132 mm frame. The second half starts at 145, so it ends at 277, the band's
    // height.
    b.frame(0, y, 190, 132).text(2, y + 1, 120, 8, QString::fromUtf8("ORDEM DE SEVIÇO "), Style().size(14).bold())
        .text(130, y + 1, 58, 8, QString::fromUtf8("Nº {cod_ficha}"), Style().size(14).bold().right());
    // Each entry gives a caption, the record column it shows, x, width, the row index and the
    // value format.
    const struct {
        const char* rotulo;
        const char* coluna;
        double x, w;
        int linha;
        Format f;
    } campos[] = {
        {"CLIENTE", "CLIENOME", 2, 120, 0, Format::Text},     {"DATA", "dat_cad", 125, 63, 0, Format::Date},
        {"PEÇA", "PRODNOME", 2, 120, 1, Format::Text},        {"CÓD. PEÇA", "PRODCODBARRA", 125, 63, 1, Format::Text},
        {"MASSA", "CORDES", 2, 60, 2, Format::Text},          {"KG MASSA", "PRODPESOB", 65, 55, 2, Format::Quantity},
        {"ENTREGA", "quant_incial", 125, 63, 2, Format::Quantity}, {"MATRIZ", "NOMCOL", 2, 120, 3, Format::Text},
        {"APLICAÇÃO", "ATLICAC", 2, 120, 4, Format::Text},
    };
    for (const auto& c : campos) {
        // Rows are 11 mm apart, starting 11 mm below the top of the half. The caption takes 4 mm
        // and the value 6 mm under it, so row 4 (APLICAÇÃO) sits at y+55.
        const double yy = y + 11 + c.linha * 11;
        b.text(c.x, yy, c.w, 4, QString::fromUtf8(c.rotulo), rotulo)
            .field(c.x, yy + 4, c.w, 6, QString::fromLatin1(c.coluna), Style().format(c.f).left());
    }
    // The photo frame fills the right side beside rows 4 and 5, where no field is placed. It
    // starts with an empty image; the name lets the beforePrint handler find it and swap the
    // picture in per record.
    b.frame(125, y + 44, 63, 23).image(126, y + 45, 61, 21, QImage()).named(foto);
    // The grid starts at y+68, just under the last field row, which ends at y+65.
    const double g = y + 68;
    b.text(2, g, 40, 5, QStringLiteral("DATA"), rotulo).text(45, g, 40, 5, QStringLiteral("QUANT."), rotulo)
        .text(88, g, 100, 5, QStringLiteral("OPERADOR"), rotulo);
    for (int i = 0; i < 6; ++i) b.line(2, g + 14 + i * 9, 188, g + 14 + i * 9, 0.1);
}

// A null or invalid value prints nothing. Otherwise the value is rounded half up to a whole number
// and followed by a space and the unit, so 12.5 becomes 13 followed by " kg".
QString Quilos(const QVariant& v, const char* unidade)
{
    if (v.isNull() || !v.isValid()) return {};
    return Money::fromVariant(v).rounded(0, Arredondamento::MetadeAcima).toBr(0) + QLatin1Char(' ') + QLatin1String(unidade);
}

} // namespace

void TDMPrint::ImprimirFicha1()
{
    // Every print method here disconnects ADOCRelatorio first, before it reopens its own query.
    ADOCRelatorio.desconectar();
    Abrir(ADOQFicha, FichaSql(Fichas()));
    Report r(QString::fromUtf8("Ficha de terceirização 1 canhoto"));
    // One stub for the first configured stage only.
    Ficha(r, {Etapa(ImpParam.ImpFichaEtapa1)});
    RelatorioLigar(r, ADOQFicha);
    RelatorioSaida(r);
}

void TDMPrint::ImprimirFicha2()
{
    ADOCRelatorio.desconectar();
    Abrir(ADOQFicha, FichaSql(Fichas()));
    Report r(QString::fromUtf8("Ficha de terceirização 2 canhoto"));
    // Two stubs, stage 1 then stage 2, at 80 and 150 mm.
    Ficha(r, {Etapa(ImpParam.ImpFichaEtapa1), Etapa(ImpParam.ImpFichaEtapa2)});
    RelatorioLigar(r, ADOQFicha);
    RelatorioSaida(r);
}

void TDMPrint::ImprimirFichaC()
{
    ADOCRelatorio.desconectar();
    // This sheet reads from ADOQFicaC, not ADOQFicha, with FichaCSql over the same sheet codes.
    Abrir(ADOQFicaC, FichaCSql(Fichas()));
    // The photo folder is read once and captured by the per-record handler below.
    const QString pasta = ProdutoFotosPasta();
    Report r(QString::fromUtf8("Ficha de Produção"));
    r.page(PageSetup::A4());
    Band& b = r.detail();
    b.height(277);
    // The two halves at 0 and 145 mm; the thin line at 138.5 falls midway in the gap between them.
    OrdemMetade(b, 0, QStringLiteral("FOTO1"));
    b.line(0, 138.5, 190, 138.5, 0.1);
    OrdemMetade(b, 145, QStringLiteral("FOTO2"));
    // For each record the photo named in PRODFOTO is loaded once, at the 800 given to
    // FotoCarregar, and set on both halves, so both copies show the same piece.
    b.beforePrint([pasta](BeforePrint& ev) {
        const QImage foto = FotoCarregar(pasta, ev.value(QStringLiteral("PRODFOTO")).toString(), 800);
        ev.band.find(QStringLiteral("FOTO1"))->image = foto;
        ev.band.find(QStringLiteral("FOTO2"))->image = foto;
    });
    RelatorioLigar(r, ADOQFicaC);
    RelatorioSaida(r);
}

void TDMPrint::ImprimiPesagemVenda()
{
    // Both codes are checked before any query is closed or reopened.
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const qint64 pedido = ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"));
    ADOCRelatorio.desconectar();
    ADOQEmpresa.close();
    ADOQEmpresa.setText(EmpresaSql);
    ADOQEmpresa.setParam(QStringLiteral("COD"), empresa);
    ADOQEmpresa.open();
    ADOQPesagemVenda.close();
    // The sale query is bound to the order through COD and to the company through EMP, the same
    // company code as the company query.
    ADOQPesagemVenda.setText(PesagemVendaSql);
    ADOQPesagemVenda.setParam(QStringLiteral("COD"), pedido);
    ADOQPesagemVenda.setParam(QStringLiteral("EMP"), empresa);
    ADOQPesagemVenda.open();

    // A blank trade name on the company row falls back to the session's trade name.
    QString loja = Valor(ADOQEmpresa, "EMPFANTASIA").trimmed();
    if (loja.isEmpty()) loja = Sessao.EmpFantasia;
    // An empty phone prints an empty line, not a bare "Fone: " caption.
    const QString fone = Valor(ADOQEmpresa, "EMPFONE1").trimmed();
    Report r(QStringLiteral("Report"));
    r.page(PageSetup::A4());
    Band& b = r.detail();
    // Three tickets to a page, each to be cut along its frame.
    b.height(92).frame(0, 1, 190, 89)
        .text(2, 2, 130, 7, loja, Style().size(12).bold()).text(2, 9, 130, 5, fone.isEmpty() ? QString() : QStringLiteral("Fone: ") + fone)
        .text(135, 2, 25, 7, QStringLiteral("Tichet"), Style().size(12).bold()).field(160, 2, 28, 7, QStringLiteral("PEDIDO"), Style().size(12).bold().right())
        .text(135, 9, 15, 5, QStringLiteral("Data"), Negrito).field(150, 9, 38, 5, QStringLiteral("SAIDATA"), Style().format(Format::DateTime).right())
        .text(2, 16, 22, 5, QStringLiteral("Placa"), Negrito).field(24, 16, 50, 5, QStringLiteral("PLACA"))
        .text(80, 16, 22, 5, QStringLiteral("Motarista"), Negrito).field(102, 16, 86, 5, QStringLiteral("RETIRADPOR"))
        .text(2, 22, 22, 5, QStringLiteral("Produto"), Negrito).field(24, 22, 164, 5, QStringLiteral("PRODNOME"))
        .text(2, 28, 22, 5, QStringLiteral("Cliente"), Negrito).field(24, 28, 164, 5, QStringLiteral("CLIENOME"))
        .text(2, 34, 22, 5, QStringLiteral("Endere~co"), Negrito).text(24, 34, 164, 5, QStringLiteral("{CLIEENDERECO} {COMPEND} - {CLIEBAIRRO}"))
        .text(2, 40, 22, 5, QStringLiteral("Cidade"), Negrito).text(24, 40, 164, 5, QStringLiteral("{CLIECIDADE} / {CLIEUF}   CEP {CLIECEP}"))
        .frame(2, 47, 186, 22)
        .text(4, 48, 58, 5, QStringLiteral("Peso Tara"), Negrito).text(66, 48, 58, 5, QStringLiteral("Peso Bruto"), Negrito)
        .text(128, 48, 58, 5, QStringLiteral("Peso Liquido"), Negrito)
        .text(4, 54, 58, 7, QString(), Style().size(12).bold()).named(QStringLiteral("TARA"))
        .text(66, 54, 58, 7, QString(), Style().size(12).bold()).named(QStringLiteral("BRUTO"))
        .text(128, 54, 58, 7, QString(), Style().size(12).bold()).named(QStringLiteral("LIQUIDO"))
        .text(4, 62, 45, 5, QStringLiteral("Desconto por Umidade"), Negrito).text(50, 62, 40, 5, QString()).named(QStringLiteral("DESCQUANT"))
        .text(2, 71, 25, 5, QString::fromUtf8("Observação"), Negrito).field(27, 71, 161, 12, QStringLiteral("SAIDOBS"), Style().wrap())
        .text(150, 84, 38, 5, QStringLiteral("Via {DESVIA}"), Style().right());
    // Runs for each ticket. The four named texts are filled from the record's same-named columns,
    // the weights in kg and the moisture discount in %. A null column leaves its text empty.
    b.beforePrint([](BeforePrint& ev) {
        for (const char* c : {"TARA", "BRUTO", "LIQUIDO"}) ev.band.find(QLatin1String(c))->text = Quilos(ev.value(QLatin1String(c)), "kg");
        ev.band.find(QStringLiteral("DESCQUANT"))->text = Quilos(ev.value(QStringLiteral("DESCQUANT")), "%");
    });
    // Bound after the layout is complete, so the fields read from ADOQPesagemVenda.
    RelatorioLigar(r, ADOQPesagemVenda);
    RelatorioSaida(r);
}
