// The A4 sale documents of the print models (1, 8 to 16 and 18): one layout of
// blocks - company title with logo and header lines, customer, items, returns,
// services, payment, totals, observation - that each model trims or extends,
// and the before-print handlers the layouts share.
#include "UDMPrint.h"
#include "UDMPrintLayout.h"

#include "core/Sessao.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/paths/Paths.h"
#include "platform/report/Report.h"

#include <QFileInfo>
#include <QImage>
#include <stdexcept>

using namespace report;

namespace {

// Where a model's A4 document differs from the common layout.
struct VendaA4 {
    QString nome;                 // the report's name
    bool centralizado = false;    // model 1: no logo, centred company, "CUPON"
    bool logo = true;
    bool fantasia = false;        // EMPFANTASIA with both phones (model 18)
    bool cnpjNaLinha2 = false;    // models 10, 18
    bool fone2NaLinha2 = false;   // model 11
    bool quadroEntrega = false;   // model 9's title band handler
    bool veiculo = false;         // vehicle block when the sale has one
    bool veiculoAnoCor = false;   // model 10: "ANO", "COR"
    bool linhaCliente9 = false;   // model 9's written customer line
    Itens itens;
    bool devolucoes = true;
    bool servicos = true;
    bool servicoHoras = false;
    bool pagamento = true;
    bool totais = true;
    bool enderecos = false;       // models 13, 14
    bool assinaturas = false;     // model 11's boxes
    bool entregador = false;      // model 13
    bool avista = false;          // model 10's quote layout
    bool somaProdutos = false;    // "Valor Total dos Produtos"
    bool mensagensLista = false;  // model 10's footer lines
    bool romaneio = false;        // the picking list's sums
    QString logoArquivo;          // empty: ImpLogoArquivo
    QString rodape;               // model 10 quote: the footer memo
    bool checkList = false;       // model 16
    bool textoImprevenda = false; // model 18
    bool folha = false;           // model 8's header written by its detail handler
    bool folhaDesconto = false;
};

QImage LogoCarregar(const QString& arquivo)
{
    if (arquivo.trimmed().isEmpty() || !QFileInfo::exists(arquivo)) return {};
    return QImage(arquivo);
}

// Company header lines written by the routine.
std::pair<QString, QString> CabecalhoLinhas(const SqlQuery& emp, const VendaA4& o)
{
    const QString l1 = Valor(emp, "EMPENDERECO") + QStringLiteral(", ") + Valor(emp, "NUMERO");
    QString l2 = Valor(emp, "EMPCIDADE") + QStringLiteral(" - ") + Valor(emp, "EMPUF") + QStringLiteral(" - CEP ")
        + Valor(emp, "EMPCEP") + QStringLiteral(" - Fone ") + Valor(emp, "EMPFONE1");
    if (o.cnpjNaLinha2) l2 += QStringLiteral(" - CNPJ ") + Valor(emp, "EMPCNPJ");
    if (o.fone2NaLinha2 && !NumerosExtrair(Valor(emp, "EMPFONE2")).isEmpty()) l2 += QStringLiteral(" - ") + Valor(emp, "EMPFONE2");
    return {l1, l2};
}

// Everything one A4 document owns while it prints.
struct DocumentoA4 {
    Report venda, itens, devolucoes, servicos, parcelas, totais, enderecos, telefones, mensagens;
    bool separador = false;
};

void Montar(TDMPrint& dm, const VendaA4& o, DocumentoA4& d)
{
    const SqlQuery& emp = dm.ADOQEmpresa;
    Report& r = d.venda;
    r.setDocumentName(o.nome);
    r.page(PageSetup::A4());
    RelatorioLigar(r, dm.ADOQVendas);
    const double L = 190;
    const Style bold = Style().bold();

    // 1. Title.
    Band& t = r.title();
    if (o.centralizado) {
        t.height(22)
            .text(0, 0, L, 7, Valor(emp, "EMPNOME"), Style().size(13).bold().center())
            .text(0, 7, L, 4, Valor(emp, "EMPCNPJ"), Style().center());
        const auto [l1, l2] = CabecalhoLinhas(emp, o);
        t.text(0, 11, L, 4, l1, Style().center()).named("linha1").text(0, 15, L, 4, l2, Style().center()).named("linha2");
        t.text(0, 19, 95, 3.5, QStringLiteral("CUPON {PEDIDO}"), bold).field(95, 19, 95, 3.5, "SAIDATA", Style().format(Format::DateTime).right());
    } else {
        const bool comQuadro = o.quadroEntrega;
        t.height(comQuadro ? AlturaTituloComEntrega : AlturaTituloSemEntrega);
        double x = 0;
        if (o.logo) {
            t.image(0, 0, 38, 22, LogoCarregar(o.logoArquivo.isEmpty() ? ImpEst.ImpLogoArquivo : o.logoArquivo)).named("Logo");
            x = 40;
        }
        const double w = 150 - x;
        if (o.fantasia)
            t.text(x, 0, w, 6, Valor(emp, "EMPFANTASIA"), Style().size(12).bold())
                .text(x, 6, w, 4, Valor(emp, "EMPFONE1") + QStringLiteral("  ") + Valor(emp, "EMPFONE2"));
        else
            t.text(x, 0, w, 6, Valor(emp, "EMPNOME"), Style().size(12).bold()).text(x, 6, w, 4, Valor(emp, "EMPCNPJ"));
        // The header lines run under the document's number, across the page.
        const auto [l1, l2] = CabecalhoLinhas(emp, o);
        if (!o.checkList)
            t.text(x, 15.5, 190 - x, 4, l1, Style().size(7.5)).named("linha1").text(x, 19.5, 190 - x, 4, l2, Style().size(7.5)).named("linha2");
        t.field(150, 0, 40, 6, "TIPSAIDNOME", Style().size(11).bold().right())
            .field(150, 6, 40, 5, "CODVENDA", Style().size(10).bold().right())
            .text(150, 11, 40, 4, QStringLiteral("{DAT} {HORA}"), Style().right());
        if (comQuadro) {
            t.frame(x, 24.6, w, 5.6).named("ppShape25").field(x + 1, 24.8, w - 2, 5.2, "ENTREGA", Style().size(9).bold()).named("ENTREGA");
            t.beforePrint([&dm](BeforePrint& ev) { ppTitleBand1BeforePrint(ev, dm); });
        }
    }

    // 2. Customer (the report's detail band: one sale).
    Band& c = r.detail();
    c.height(o.veiculo ? 30 : 24).line(0, 0.5, L, 0.5);
    if (o.folha) {
        // Model 8: the header labels its detail handler writes.
        c.text(0, 1.5, 120, 4.5, QString(), bold).named("LabelCliente")
            .text(0, 6, 190, 4, QString()).named("LabelEndereco")
            .text(0, 10, 190, 4, QString()).named("LabelBairro")
            .text(0, 14, 190, 4, QString()).named("LabelReferencia")
            .text(120, 1.5, 70, 4.5, QString(), Style().right()).named("LabelFone")
            .text(0, 18, 60, 4, QStringLiteral("FATURA {PEDIDO}"))
            .text(60, 18, 60, 4, QStringLiteral("DATA {DAT}"))
            .text(120, 18, 70, 4, QStringLiteral("HORA {HORA}"), Style().right());
        if (o.folhaDesconto)
            c.text(0, 22, 95, 4, QString()).named("LabelEmpEndereco").text(95, 22, 95, 4, QString(), Style().right()).named("LabelEmpCidade");
        else
            c.text(0, 22, 60, 4, QString()).named("LabelSubTotal").text(60, 22, 70, 4, QString()).named("LabelDescAdi")
                .text(130, 22, 60, 4, QString(), Style().bold().right()).named("LabelTotal");
        c.text(0, 26, 95, 4, QStringLiteral("INDICADOR: {INDICADOR}")).text(95, 26, 95, 4, QStringLiteral("{ENDENTREG}"));
        c.height(31).line(0, 30.5, L, 30.5).named("ppLine168");
        const bool desconto = o.folhaDesconto;
        c.beforePrint([&dm, &d, desconto](BeforePrint& ev) { ppDetailBand59BeforePrint(ev, dm, d.separador, desconto); });
    } else {
        c.text(0, 1.5, 18, 4.5, QStringLiteral("CLIENTE:"), bold).field(18, 1.5, 112, 4.5, "CLIENTE", bold)
            .field(130, 1.5, 60, 4.5, "DOCUMENTO", Style().right());
        if (o.linhaCliente9)
            c.text(0, 6, L, 4, QStringLiteral("{CLIEENDERECO} - {CLIEBAIRRO}"))
                .text(0, 10, L, 4, QStringLiteral("{CLIECIDADE} - {CLIEUF} - CEP {CLIECEP} {COMPLENDER} {CLIEFONE1}")).named("LinhaCliente");
        else
            c.field(0, 6, 110, 4, "CLIEENDERECO").field(110, 6, 80, 4, "COMPLENDER").field(0, 10, 70, 4, "CLIEBAIRRO")
                .field(70, 10, 80, 4, "COMPLEMENTO").field(150, 10, 40, 4, "CLIEFONE1", Style().right());
        c.text(0, 14, 25, 4, QStringLiteral("REFERÊNCIA:")).field(25, 14, 165, 4, "PONTOREF")
            .text(0, 18.5, 20, 4, QStringLiteral("VENDEDOR:"), bold).field(20, 18.5, 80, 4, "VENDENOME");
        if (o.centralizado) c.text(100, 18.5, 90, 4, QStringLiteral("CLIENTE {CLIECODIGO}"), Style().right());
        if (o.veiculo) {
            const SqlQuery& v = dm.ADOQVendVeic;
            c.text(0, 23.5, 16, 4, QStringLiteral("PLACA"), bold).named("CaptionPlaca").text(16, 23.5, 30, 4, Valor(v, "PLACA")).named("Placa")
                .text(48, 23.5, 18, 4, QStringLiteral("MODELO"), bold).named("CaptionModelo").text(66, 23.5, 50, 4, Valor(v, "MODDES")).named("Modelo")
                .text(118, 23.5, 24, 4, QStringLiteral("ODOMETRO"), bold).named("CaptionOdometro").field(142, 23.5, 25, 4, "MAQHORTRAB").named("Odometro");
            if (o.veiculoAnoCor)
                c.text(0, 27, 10, 3, QStringLiteral("ANO"), bold).named("CaptionAno")
                    .text(10, 27, 30, 3, Valor(v, "MAQANO") + QStringLiteral("/") + Valor(v, "ANOMOD")).named("Ano")
                    .text(48, 27, 10, 3, QStringLiteral("COR"), bold).named("CaptionCor").text(58, 27, 50, 3, Valor(v, "CORDES")).named("Cor");
            const bool temVeiculo = !dm.ADOQVendVeic.isEmpty();
            c.beforePrint([&dm, temVeiculo](BeforePrint& ev) {
                // Models with a vehicle block show it only when the sale has a vehicle.
                if (!temVeiculo)
                    for (Element& e : ev.band.elements())
                        if (VeiculoElemento(e.name)) e.visible = false;
                ppDetailBand1BeforePrint(ev, dm);
            });
        }
    }
    if (o.checkList) CheckListMontar(c);
    if (o.textoImprevenda) {
        const double y = c.altura();
        c.height(y + 5).field(0, y, L, 5, "TEXTOIMPREVENDA", Style().stretch());
    }

    // 3-7. The lists below the customer.
    if (o.itens.mostrar) {
        ItensMontar(d.itens, o.itens, QString(), L);
        if (o.somaProdutos) d.itens.summary().height(6).text(100, 1, 60, 4.5, QStringLiteral("Valor Total dos Produtos"), bold)
                                .sum(160, 1, 30, 4.5, "VLRTOTAL", Style().money().bold());
        if (o.avista)
            d.itens.summary().height(6).text(0, 1, 40, 4.5, QStringLiteral("TOTAL A PRAZO"), bold).sum(40, 1, 35, 4.5, "VLRTOTAL", Style().money().bold())
                .text(100, 1, 40, 4.5, QStringLiteral("TOTAL A VISTA"), bold).sum(140, 1, 35, 4.5, "TOT_AV", Style().money().bold());
        if (o.romaneio)
            d.itens.summary().height(6).text(0, 1, 35, 4.5, QStringLiteral("TOTAL UNITARIO"), bold)
                .sum(35, 1, 25, 4.5, "SAIDPRODQUANT", Style().quantity().bold())
                .text(65, 1, 35, 4.5, QStringLiteral("TOTAL DE VOLUME"), bold).sum(100, 1, 25, 4.5, "VOLUME", Style().quantity().bold())
                .text(130, 1, 30, 4.5, QStringLiteral("TOTAL PESO"), bold).sum(160, 1, 30, 4.5, "PESO", Style().quantity().bold());
        RelatorioLigar(d.itens, dm.ADOQProdVend);
        c.subreport(d.itens);
        if (o.devolucoes) {
            Itens dev = o.itens;
            dev.avista = false;
            ItensMontar(d.devolucoes, dev, QStringLiteral("DEVOLUÇÂO DE MERCADORIAS"), L);
            RelatorioLigar(d.devolucoes, dm.ADOQProdDev);
            c.subreport(d.devolucoes);
        }
    }
    if (o.servicos) {
        ServicosMontar(d.servicos, o.servicoHoras, Valor(dm.ADOQVendas, "DESCSER"), L);
        RelatorioLigar(d.servicos, dm.ADOQVServico);
        c.subreport(d.servicos);
    }
    if (o.pagamento) {
        ParcelasMontar(d.parcelas, L);
        RelatorioLigar(d.parcelas, dm.ADOQVParcel);
        c.subreport(d.parcelas);
    }
    if (o.totais) {
        d.totais.detail().height(5).field(100, 0, 55, 5, "DESCR", bold).field(155, 0, 35, 5, "VAL", Style().money().bold());
        RelatorioLigar(d.totais, dm.ADOSPTotalVenda.resultado());
        c.subreport(d.totais);
    }
    if (o.enderecos) {
        SomenteComLinhas(d.enderecos.title().height(6).text(0, 1, L, 5, QStringLiteral("ENDEREÇOS"), bold));
        d.enderecos.detail().height(9).field(0, 0, 40, 4, "ENDDES", bold).field(40, 0, 90, 4, "ENDERECO").field(130, 0, 60, 4, "BAIRRO")
            .field(0, 4.5, 80, 4, "CIDADE").field(80, 4.5, 50, 4, "COMPLE").text(130, 4.5, 60, 4, QStringLiteral("Referência {REFERE}"));
        RelatorioLigar(d.enderecos, dm.ADOQEndereco);
        c.subreport(d.enderecos);
        SomenteComLinhas(d.telefones.title().height(6).text(0, 1, L, 5, QStringLiteral("TELEFONES"), bold));
        d.telefones.detail().height(4.5).field(0, 0, 50, 4, "FONDES").field(50, 0, 50, 4, "FONE").field(100, 0, 90, 4, "OBS");
        RelatorioLigar(d.telefones, dm.ADOQTelefone);
        c.subreport(d.telefones);
        if (o.nome == u"RVendaEnder") {
            Report& enderecos = d.enderecos;
            auto anterior = c.hook();
            c.beforePrint([&dm, &enderecos, anterior](BeforePrint& ev) {
                if (anterior) anterior(ev);
                ppDetailBand19BeforePrint(ev, dm, enderecos);
            });
        }
    }
    if (o.mensagensLista) {
        d.mensagens.detail().height(4.5).field(0, 0, L, 4.5, "MENSSG", Style().stretch());
        RelatorioLigar(d.mensagens, dm.ADOSPVendaMensagem.resultado());
    }

    // 8. Observation and signatures.
    Band& s = r.summary();
    s.height(18).line(0, 1, L, 1).text(0, 2, 40, 4.5, QStringLiteral("OBSERVAÇÃO"), bold)
        .field(0, 6.5, L, 4.5, "SAIDOBS", Style().stretch())
        .line(110, 15, 190, 15).field(110, 15.2, 80, 3.5, "RETIRADPOR", Style().center());
    if (o.assinaturas) {
        const double y = s.altura() + 2;
        s.height(y + 16)
            .frame(0, y, 94, 14).text(1, y + 1, 92, 4, QStringLiteral("ENTREGUE E CONFERIDO"), bold)
            .text(1, y + 9, 40, 4, QStringLiteral("DATA")).text(42, y + 9, 51, 4, QStringLiteral("ENTREGADOR"))
            .frame(96, y, 94, 14).text(97, y + 1, 92, 4, QStringLiteral("RETIRADO E CONFERIDO"), bold)
            .text(97, y + 9, 40, 4, QStringLiteral("DATA")).text(138, y + 9, 51, 4, QStringLiteral("CLIENTE"));
    }
    if (o.entregador) {
        const double y = s.altura() + 6;
        s.height(y + 5).line(0, y, 80, y).text(0, y + 0.3, 80, 4, QStringLiteral("entregador"), Style().center());
    }
    if (!o.rodape.isEmpty()) {
        const double y = s.altura() + 1;
        s.height(y + 5).text(0, y, L, 5, o.rodape, Style().stretch());
    }
    if (o.mensagensLista) s.subreport(d.mensagens);
}

// Steps every member takes after its own state: the sale's data, the logo, the
// document laid out, the printer, the output.
void Imprimir(TDMPrint& dm, const VendaA4& o, ImpressoraDestino destino = ImpressoraDestino::Escolhida)
{
    DocumentoA4 d;
    Montar(dm, o, d);
    dm.RelatorioSaida(d.venda, destino);
    dm.ADOCRelatorio.desconectar();
}

bool SwitchLigado(int codigo) { return ParamSistemLer(Sessao.EmpresaCodigo, codigo) == u"S"; }

} // namespace

bool VeiculoElemento(const QString& nome)
{
    static const QStringList nomes = {"CaptionPlaca", "Placa", "CaptionModelo", "Modelo", "CaptionOdometro", "Odometro",
                                      "CaptionAno", "Ano", "CaptionCor", "Cor"};
    return nomes.contains(nome);
}

void ppTitleBand1BeforePrint(BeforePrint& ev, TDMPrint&)
{
    const bool entrega = !ev.value(QStringLiteral("ENTREGA")).toString().trimmed().isEmpty();
    ev.band.height(entrega ? AlturaTituloComEntrega : AlturaTituloSemEntrega);
    if (Element* q = ev.band.find(QStringLiteral("ppShape25"))) q->visible = entrega;
    if (Element* e = ev.band.find(QStringLiteral("ENTREGA"))) e->visible = entrega;
}

void ppDetailBand1BeforePrint(BeforePrint& ev, TDMPrint& dm)
{
    const bool placa = !Valor(dm.ADOQVendVeic, "PLACA").trimmed().isEmpty();
    for (const char* n : {"CaptionPlaca", "CaptionModelo", "CaptionOdometro"})
        if (Element* e = ev.band.find(QString::fromLatin1(n))) e->visible = e->visible && placa;
}

void ppDetailBand19BeforePrint(BeforePrint& ev, TDMPrint& dm, Report& enderecos)
{
    dm.ADOQEndereco.close();
    dm.ADOQEndereco.setText(EnderecoSql);
    dm.ADOQEndereco.setParam(QStringLiteral("CLI"), ev.value(QStringLiteral("CLIECODIGO")));
    dm.ADOQEndereco.open();
    RelatorioLigar(enderecos, dm.ADOQEndereco);
}

void ppDetailBand59BeforePrint(BeforePrint& ev, TDMPrint& dm, bool& separador, bool desconto)
{
    auto v = [&ev](const char* c) { return ev.value(QString::fromLatin1(c)).toString(); };
    auto definir = [&ev](const char* nome, const QString& texto) {
        if (Element* e = ev.band.find(QString::fromLatin1(nome))) e->text = texto;
    };
    separador = !separador;
    if (Element* l = ev.band.find(QStringLiteral("ppLine168"))) l->visible = separador;
    const bool placa = !Valor(dm.ADOQVendVeic, "PLACA").trimmed().isEmpty();
    for (Element& e : ev.band.elements())
        if (VeiculoElemento(e.name)) e.visible = placa;
    const SqlQuery& emp = dm.ADOQEmpresa;
    if (!desconto) {
        definir("LabelSubTotal", QString());
        definir("LabelDescAdi", QString());
        const Money adicional = Money::fromVariant(ev.value(QStringLiteral("VALDESCADI")));
        if (adicional != Money()) {
            definir("LabelSubTotal", QStringLiteral("VLR SUB TOTAL: ") + Money::fromVariant(ev.value(QStringLiteral("SAIDVALPROD"))).toBr(2));
            definir("LabelDescAdi", QStringLiteral("VLR DESCONTO ADICIONAL: ") + adicional.toBr(2));
        }
        definir("LabelTotal", QStringLiteral("VLR TOTAL: ") + Money::fromVariant(ev.value(QStringLiteral("VLRTOTAL"))).toBr(2));
        definir("LabelFone", QStringLiteral("FONE ") + Valor(emp, "EMPFONE1"));
    } else {
        definir("LabelFone", QStringLiteral("Fone ") + Valor(emp, "EMPFONE1"));
        definir("LabelEmpEndereco", Valor(emp, "EMPENDERECO"));
        definir("LabelEmpCidade", Valor(emp, "EMPCIDADE") + QStringLiteral(" - ") + Valor(emp, "EMPUF") + QStringLiteral(" - CEP ")
                                      + Valor(emp, "EMPCEP") + QStringLiteral(" - Fone ") + Valor(emp, "EMPFONE1"));
    }
    definir("LabelCliente", v("CLIENTE") + QStringLiteral(" - ") + v("DOCUMENTO"));
    QString endereco = v("CLIEENDERECO");
    if (!v("COMPLENDER").trimmed().isEmpty()) endereco += QStringLiteral(" - ") + v("COMPLENDER");
    if (!v("CLIEFONE1").trimmed().isEmpty()) endereco += QStringLiteral(" - FONE ") + v("CLIEFONE1");
    definir("LabelEndereco", endereco);
    definir("LabelBairro", v("CLIEBAIRRO") + QStringLiteral(" - ") + v("CLIECIDADE") + QStringLiteral(" - ") + v("CLIEUF")
                               + QStringLiteral(" CEP ") + v("CLIECEP"));
    definir("LabelReferencia", v("PONTOREF"));
}

void TDMPrint::VendaExigir()
{
    if (!ADOQVendas.isEmpty()) return;
    ADOCRelatorio.desconectar();
    throw std::runtime_error(QStringLiteral("Venda %1 não encontrada para impressão.").arg(ImpParam.ImpPedido).toStdString());
}

bool TDMPrint::ImpressaoModelo(int codigo)
{
    switch (codigo) {
    case 1: ImpressaoCentralizado(); return true;
    case 2: Impressao40CM(); return true;
    case 3: Impressao40CVDO(); return true;
    case 4: Impressao40CFrx(); return true;
    case 5: ImpressaoCumpoTroca(); return true;
    case 6: ImpressaoMFMatricial(); return true;
    case 7: ImpressaoMFA4(); return true;
    case 8: ImpressaoMFMV(); return true;
    case 9: ImpressaoLogo(); return true;
    case 10: ImpressaoLogoVeiculo(); return true;
    case 11: ImpressaoLogoAssinat(); return true;
    case 12: ImpressaoLogoServico(); return true;
    case 13: ImpressaoLogoEndEntrega(); return true;
    case 14: ImpressaoLogoEntrega(); return true;
    case 15: ImpressaoOSSemProduto(); return true;
    case 16: ImpressaoCheckList(); return true;
    case 18: ImpressaoJoias(); return true;
    default: return false;
    }
}

void TDMPrint::ImpressaoCentralizado()
{
    ImpParam.ImpCozinhaItem.clear();
    Abrirtabelas();
    VendaExigir();
    VendaA4 o;
    o.nome = QStringLiteral("RVendaCentro");
    o.centralizado = true;
    o.logo = false;
    o.itens.colunas = {"PRODCODBARRA", "NOME", "SAIDPRODQUANT", "VLR_UNIT", "VLRTOTAL"};
    // Printed on the report's own printer, whatever the operator chose.
    Imprimir(*this, o, ImpressoraDestino::Padrao);
}

void TDMPrint::ImpressaoMFMV()
{
    ImpEst.ImpModelo = QStringLiteral("8");
    Abrirtabelas();
    VendaExigir();
    DescontoProduto();
    VendaA4 o;
    o.folhaDesconto = ImpEst.ImpVisualizaDesconto == u"S";
    o.nome = o.folhaDesconto ? QStringLiteral("ppRVendasMFolhaDesc") : QStringLiteral("ppRVendasMFolha");
    o.folha = true;
    o.itens.desconto = o.folhaDesconto;
    Imprimir(*this, o);
}

void TDMPrint::ImpressaoLogo()
{
    Abrirtabelas();
    VendaExigir();
    ImpEst.ImpModelo = QStringLiteral("9");
    DescontoProduto();
    VendaA4 o;
    o.nome = ImpEst.ImpVisualizaDesconto == u"S" ? QStringLiteral("RVendaDesc") : QStringLiteral("RVenda");
    o.quadroEntrega = true;
    o.veiculo = true;
    o.linhaCliente9 = true;
    o.itens.desconto = ImpEst.ImpVisualizaDesconto == u"S";
    Imprimir(*this, o);
}

namespace {

VendaA4 LogoVeiculo(bool marca)
{
    VendaA4 o;
    o.veiculo = true;
    o.veiculoAnoCor = true;
    o.cnpjNaLinha2 = true;
    o.itens.marca = marca;
    return o;
}

void Orcamento(VendaA4& o)
{
    o.nome = QStringLiteral("ppROrcamentoDesc");
    o.avista = true;
    o.itens.avista = true;
    o.pagamento = false;
    o.totais = false;
}

} // namespace

void TDMPrint::MensagensListaAbrir()
{
    ADOSPVendaMensagem.set(QStringLiteral("EMP"), ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida")));
    ADOSPVendaMensagem.set(QStringLiteral("PED"), ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido")));
    ADOSPVendaMensagem.abrir();
}

void TDMPrint::ImpressaoLogoVeiculoavpz()
{
    Abrirtabelas();
    VendaExigir();
    VendaA4 o = LogoVeiculo(ImpEst.ImpMostraMarca);
    Orcamento(o);
    o.logoArquivo = Paths::arquivoPrograma(QStringLiteral("LogoMarca.JPG"));
    MensagensRodape();
    o.rodape = ImpEst.ImpRodape;
    Imprimir(*this, o);
}

void TDMPrint::ImpressaoVendasRomaneio()
{
    ImpEst.ImpCorDescricao = QStringLiteral("N");
    Abrirtabelas();
    VendaExigir();
    VendaA4 o;
    o.nome = QStringLiteral("ppRVendaRomaneio");
    o.cnpjNaLinha2 = true;
    o.romaneio = true;
    o.itens.colunas = {"ITEM", "LOCALIZ", "PRODCODBARRA", "NOME"};
    if (ImpEst.ImpMostraMarca) o.itens.colunas << "FABRNOME";
    o.itens.colunas << "SAIDPRODQUANT" << "SAIDPRODUNID" << "PESO" << "VOLUME";
    if (ImpEst.ImpInfoAvista != u"S") {
        o.mensagensLista = true;
        MensagensListaAbrir();
    }
    Imprimir(*this, o);
}

void TDMPrint::ImpressaoLogoVeiculo()
{
    ImpEst.ImpCorDescricao = QStringLiteral("N");
    Abrirtabelas();
    VendaExigir();
    VendaA4 o = LogoVeiculo(ImpEst.ImpMostraMarca);
    if (ImpEst.ImpInfoAvista == u"S") {
        Orcamento(o);
        MensagensRodape();
        o.rodape = ImpEst.ImpRodape;
    } else {
        o.nome = ImpEst.ImpVisualizaDesconto == u"S" ? QStringLiteral("ppRVendaVeiculoDesc") : QStringLiteral("ppRVendaVeiculoSD");
        o.itens.desconto = ImpEst.ImpVisualizaDesconto == u"S";
        o.somaProdutos = true;
        o.mensagensLista = true;
        MensagensListaAbrir();
    }
    Imprimir(*this, o);
}

void TDMPrint::ImpressaoLogoAssinat()
{
    Abrirtabelas();
    VendaExigir();
    SwitchLigado(175);   // the seller field shows VENDENOME either way: the name, or the code the sale carries
    VendaA4 o;
    o.nome = QStringLiteral("RVenda1");
    o.fone2NaLinha2 = true;
    o.veiculo = true;
    o.assinaturas = true;
    o.itens.locacao = true;
    Imprimir(*this, o);
}

void TDMPrint::ImpressaoLogoServico()
{
    Abrirtabelas();
    VendaExigir();
    VendaA4 o;
    o.nome = QStringLiteral("RServico");
    o.veiculo = true;
    o.servicoHoras = true;
    Imprimir(*this, o);
}

void TDMPrint::ImpressaoLogoEndEntrega()
{
    Abrirtabelas();
    VendaExigir();
    VendaA4 o;
    o.nome = QStringLiteral("RVendaEnder");
    o.enderecos = true;
    o.entregador = true;
    o.itens.cor = true;
    Imprimir(*this, o);
}

void TDMPrint::ImpressaoLogoEntrega()
{
    Abrirtabelas();
    VendaExigir();
    VendaA4 o;
    o.nome = QStringLiteral("REnterga");
    o.itens.colunas = {"ITEM", "LOCALIZ", "PRODCODBARRA", "NOME", "FABRNOME", "SAIDPRODQUANT", "SAIDPRODUNID"};
    o.enderecos = true;
    o.pagamento = false;
    o.totais = false;
    Imprimir(*this, o);
}

void TDMPrint::ImpressaoOSSemProduto()
{
    Abrirtabelas();
    VendaExigir();
    VendaA4 o;
    o.nome = QStringLiteral("ppRServicoSProd");
    o.veiculo = true;
    o.itens.mostrar = false;
    Imprimir(*this, o);
}

void TDMPrint::ImpressaoCheckList()
{
    ImpParam.ImpCozinhaItem.clear();
    Abrirtabelas();
    VendaExigir();
    VendaA4 o;
    o.nome = QStringLiteral("ppRCheckList");
    o.checkList = true;
    o.veiculo = true;
    o.pagamento = false;
    o.totais = false;
    Imprimir(*this, o, ImpressoraDestino::Padrao);
}

void TDMPrint::ImpressaoJoias()
{
    Abrirtabelas();
    VendaExigir();
    SwitchLigado(175);
    VendaA4 o;
    o.nome = QStringLiteral("ppRVendaJoias");
    o.fantasia = true;
    o.cnpjNaLinha2 = true;
    o.textoImprevenda = true;
    o.somaProdutos = true;
    o.itens.marca = ImpEst.ImpMostraMarca;
    Imprimir(*this, o);
}
