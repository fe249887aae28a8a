// Models 2 and 3: the sale as 40-column text for receipt printers, sent raw
// to the printer in Windows-1252 (model 3 previews as a page when asked).
#include "UDMPrint.h"
#include "UDMPrintLayout.h"
#include "UDMPrintTexto.h"

#include "core/UFunctions.h"
#include "platform/report/Report.h"
#include "platform/textprint/TextPrint.h"

#include <stdexcept>

namespace {

const QString N = QStringLiteral("N");
const QString S = QStringLiteral("S");

// A text of the database as the printer may get it, before it is cut to its column.
QString Campo(const SqlQuery& q, int i, const char* c) { return textprint::printableOnly(q.fieldAt(i, QString::fromLatin1(c)).asString()); }
Money Quantia(const SqlQuery& q, int i, const char* c) { return q.fieldAt(i, QString::fromLatin1(c)).asMoney(); }

// What the item and returns blocks add up while they print.
struct Contagem {
    // Money totals of sold and returned products and pieces; itens is the number of sold item
    // rows.
    Money produtos, devolucao, pecas, pecasDevolvidas;
    int itens = 0;
};

// The code field of an item: right-aligned in 14, or "%" and 13 for an item on promotion.
QString CodigoCampo(const QString& codigo, bool promocao)
{
    // Both forms are 14 wide. For example, code "123" on promotion becomes "%" followed by "123"
    // right-aligned in 13.
    return promocao ? QStringLiteral("%") + EspacosEsquerda(N, codigo, 13) : EspacosEsquerda(N, codigo, 14);
}

// The name loses its accents and is cut to 70 characters after the code field.
QString ItemNome(const QString& codigo, const QString& nome) { return codigo + QLatin1Char(' ') + AcentosRemover(nome).left(70); }

QString ItemValores(TextoLinhas& t, const Money& quant, int largQuant, int brancos, const Money& unit, const Money& total)
{
    // Layout: quantity right-aligned in largQuant, then brancos spaces, unit value in 10, two
    // spaces, total in 12. Sold items use 6 and 5, so the line is 35 wide.
    return t.numero(ImpQuantidade(quant), largQuant) + QString(brancos, QLatin1Char(' '))
           + t.valor(unit, 10) + QStringLiteral("  ") + t.valor(total, 12);
}

// The two lines of a sold or returned item; its quantity and total.
std::pair<Money, Money> ItemLinhas(TextoLinhas& t, const SqlQuery& q, int i, bool promocao, int largQuant, int brancos)
{
    t.linha(ItemNome(CodigoCampo(Campo(q, i, "PRODCODBARRA"), promocao), Campo(q, i, "NOME")));
    const Money quant = Quantia(q, i, "SAIDPRODQUANT");
    const Money total = Quantia(q, i, "VLRTOTAL");
    t.linha(ItemValores(t, quant, largQuant, brancos, Quantia(q, i, "VLR_UNIT"), total));
    return {quant, total};
}

void ItensListar(const TDMPrint& dm, TextoLinhas& t, Contagem& c, bool marcaPromocao)
{
    // itens is taken from the record count, not from the quantities; pieces and product value add
    // up each row's quantity and total.
    const SqlQuery& q = dm.ADOQProdVend;
    c.itens = q.recordCount();
    for (int i = 0; i < q.recordCount(); ++i) {
        // The "%" mark appears only when the caller asks for it and the row's PROMOCAO is "S".
        const auto [quant, total] = ItemLinhas(t, q, i, marcaPromocao && Campo(q, i, "PROMOCAO").trimmed() == u"S", 6, 5);
        c.pecas += quant;
        c.produtos += total;
    }
}

// Who collects the goods, the item table's heading and the items.
void RetiradoItens(const TDMPrint& dm, TextoLinhas& t, Contagem& c, const QString& sep, bool marcaPromocao)
{
    const QString retirado = Valor(dm.ADOQVendas, "RETIRADPOR");
    // The collector block prints only when RETIRADPOR has non-blank text.
    if (!retirado.trimmed().isEmpty()) {
        t.linha();
        t.linha(QStringLiteral("RETIRADO POR :"));
        t.linha(retirado);
    }
    t.linha(sep);
    t.linha(QStringLiteral("CODIGO         DESCRICAO"));
    t.linha(QStringLiteral("QUANT.     VALOR UNIT   VALOR TOTAL"));
    t.linha(sep);
    ItensListar(dm, t, c, marcaPromocao);
}

void ItensResumo(TextoLinhas& t, int itens, const Money& pecas)
{
    t.linha(QStringLiteral("QUANT. ITENS: %1 QUANT. PECAS: %2").arg(itens).arg(ImpQuantidade(pecas)));
}

// The returned items, between the products' value and the returns' value.
void Devolucoes(const TDMPrint& dm, TextoLinhas& t, Contagem& c, const QString& sep)
{
    const SqlQuery& d = dm.ADOQProdDev;
    t.linha();
    // Printed before the loop, so this shows the gross products value. The loop then subtracts
    // each returned total, leaving c.produtos net of returns.
    t.linha(QStringLiteral("VALOR DOS PRODUTOS :    ") + t.valor(c.produtos, 12));
    t.linha(sep);
    t.linha(QStringLiteral("DEVOLUCAO DE PRODUTOS"));
    t.linha(sep);
    for (int i = 0; i < d.recordCount(); ++i) {
        // Returns use a 5-wide quantity and 7 spaces, unlike the 6 and 5 of sold items.
        const auto [quant, total] = ItemLinhas(t, d, i, false, 5, 7);
        c.pecasDevolvidas += quant;
        c.devolucao += total;
        c.produtos -= total;
    }
}

void Parcelas(const TDMPrint& dm, TextoLinhas& t)
{
    const SqlQuery& p = dm.ADOQVParcel;
    // One line per instalment: number in 3, due date, value in 10, payment type padded to 15.
    for (int i = 0; i < p.recordCount(); ++i)
        t.linha(t.numero(QString::number(p.fieldAt(i, QStringLiteral("PARCEL")).asInt()), 3) + QLatin1Char(' ')
                + ImpVencimento(p.fieldAt(i, QStringLiteral("PARCVENC")).value()) + QLatin1Char(' ') + t.valor(Quantia(p, i, "PARCVAL"), 10)
                + QLatin1Char(' ') + EspacosDireita(S, Campo(p, i, "FORMPAGTIPO"), 15));
}

// An instalment that becomes a receivable title is signed by the customer.
bool ParcelaTitulo(const TDMPrint& dm)
{
    const SqlQuery& p = dm.ADOQVParcel;
    for (int i = 0; i < p.recordCount(); ++i)
        if (Campo(p, i, "TITINT").trimmed() == u"T") return true;
    return false;
}

void Assinatura(TextoLinhas& t, const QString& retirado, int vazias, int tracos)
{
    t.vazias(vazias);
    t.linha(QString(tracos, QLatin1Char('-')));
    // The collector's name, cut to 40, replaces the word ASSINATURA when it is given.
    t.linha(retirado.trimmed().isEmpty() ? QStringLiteral("ASSINATURA") : retirado.left(40));
}

QString Fatura(const SqlQuery& v, const QDateTime& agora)
{
    // The order number is zero-padded to 10. The sale date is null when there is no sale row. The
    // time comes from agora, not from the sale.
    return QStringLiteral("FATURA: ") + ZerosEsquerda(Valor(v, "PEDIDO"), 10) + QLatin1Char(' ')
           + ImpDataTexto(v.isEmpty() ? QVariant() : v.field(QStringLiteral("SAIDATA")).value()) + QStringLiteral(" - ")
           + agora.toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

void Impressao40CMMontar(const TDMPrint& dm, const QDateTime& agora, TextoLinhas& t)
{
    const SqlQuery& v = dm.ADOQVendas;
    const SqlQuery& e = dm.ADOQEmpresa;
    const QString s40(40, QLatin1Char('-'));
    // Tests trimmed text, so a field of blanks counts as empty.
    auto nb = [&](const char* c) { return !Valor(v, c).trimmed().isEmpty(); };
    t.linha(Valor(v, "TIPSAIDNOME").toUpper());
    t.linha(s40);
    t.linha(AcentosRemover(Valor(e, "EMPFANTASIA")));
    t.linha(AcentosRemover(Valor(e, "EMPENDERECO")) + QLatin1Char(',') + Valor(e, "NUMERO"));
    t.linha(QStringLiteral("FONE: ") + Valor(e, "EMPFONE1"));
    t.linha(Fatura(v, agora));
    t.linha(s40);
    t.linha(QStringLiteral("VENDEDOR : ") + Valor(v, "VENDENOME"));
    // Unlike the VDO layout, this test is not trimmed, so an INDICADOR of blanks still prints a
    // line.
    if (!Valor(v, "INDICADOR").isEmpty()) t.linha(Valor(v, "INDICADOR"));
    t.linha(s40);
    t.linha();
    t.linha(QStringLiteral("CLIENTE  : ") + AcentosRemover(Valor(v, "CLIENTE")));
    t.linha(Valor(v, "DOCUMENTO"));
    t.linha(QStringLiteral("EMNDERECO: "));
    // Each address part gets its own line and is skipped when blank.
    for (const char* c : {"CLIEENDERECO", "COMPLENDER", "CLIEBAIRRO"})
        if (nb(c)) t.linha(AcentosRemover(Valor(v, c)));
    if (nb("CLIECIDADE")) t.linha(AcentosRemover(Valor(v, "CLIECIDADE")) + QStringLiteral(" - ") + Valor(v, "CLIEUF"));
    if (nb("PONTOREF")) t.linha(AcentosRemover(Valor(v, "PONTOREF")));
    if (nb("CLIEFONE1")) t.linha(QStringLiteral("FONE ") + AcentosRemover(Valor(v, "CLIEFONE1")));
    Contagem c;
    RetiradoItens(dm, t, c, s40, true);
    ItensResumo(t, c.itens, c.pecas);
    // The returns block and its summary appear only when the sale has returned products.
    if (!dm.ADOQProdDev.isEmpty()) {
        Devolucoes(dm, t, c, s40);
        ItensResumo(t, dm.ADOQProdDev.recordCount(), c.pecasDevolvidas);
        t.linha(QStringLiteral("VALOR DA DEVOLUCAO :    ") + t.valor(c.devolucao, 12));
    }
    t.linha(s40);
    const SqlQuery& tot = dm.ADOSPTotalVenda.resultado();
    // The blank line before the totals appears only when there are totals.
    if (!tot.isEmpty()) t.linha();
    for (int i = 0; i < tot.recordCount(); ++i)
        t.linha(EspacosDireita(N, Campo(tot, i, "DESCR"), 20) + t.valor(Quantia(tot, i, "VAL"), 12), QByteArray("\x1b" "F" "\x1b" "5"));
    t.linha();
    Parcelas(dm, t);
    // Model 2 gives the signature 6 blank lines and 29 dashes; model 3 uses 5 and 30.
    if (ParcelaTitulo(dm)) Assinatura(t, Valor(v, "RETIRADPOR"), 6, 29);
    t.linha(s40);
    t.vazias(10);
}

void Impressao40CVDOMontar(const TDMPrint& dm, const QDateTime& agora, bool condensada, TextoLinhas& t)
{
    const SqlQuery& v = dm.ADOQVendas;
    const SqlQuery& e = dm.ADOQEmpresa;
    const QString s40(40, QLatin1Char('-'));
    // Condensed print fits more columns, so separators widen from 40 to 53. The vehicle block
    // keeps 40.
    const QString sep = condensada ? QString(53, QLatin1Char('-')) : s40;
    auto nb = [&](const char* c) { return !Valor(v, c).trimmed().isEmpty(); };
    t.linha(Valor(v, "TIPSAIDNOME"));
    t.linha(Fatura(v, agora));
    t.linha(sep);
    t.linha(AcentosRemover(Valor(e, "EMPFANTASIA")));
    // The ImpEst flags decide whether the company address, customer document, customer address and
    // delivery place are printed.
    if (ImpEst.ImpEnderecoEmpresa) t.linha(AcentosRemover(Valor(e, "EMPENDERECO")) + QLatin1Char(',') + Valor(e, "NUMERO"));
    t.linha(QStringLiteral("FONE: ") + Valor(e, "EMPFONE1"));
    t.linha(QStringLiteral("VENDEDOR : ") + Valor(v, "VENDENOME"));
    if (nb("INDICADOR")) t.linha(Valor(v, "INDICADOR"));
    t.linha(sep);
    const SqlQuery& veic = dm.ADOQVendVeic;
    // The vehicle block appears only when the sale has a vehicle row.
    if (!veic.isEmpty()) {
        t.linha(QStringLiteral("PLACA ") + Valor(veic, "PLACA") + QStringLiteral(" - ") + Valor(veic, "MODDES"));
        t.linha(Valor(veic, "MARDES") + QStringLiteral(" - ") + Valor(veic, "CORDES"));
        t.linha(QStringLiteral("ANO ") + Valor(veic, "MAQANO") + QLatin1Char('/') + Valor(veic, "ANOMOD"));
        t.linha(s40);
    }
    t.linha(QStringLiteral("CLIENTE  : ") + Valor(v, "CLIENTE"));
    if (ImpEst.ImpDocumentoCliente) t.linha(Valor(v, "DOCUMENTO"));
    if (ImpEst.ImpEnderecoCliente) {
        t.linha(QStringLiteral("EMNDERECO: "));
        t.linha(AcentosRemover(Valor(v, "CLIEENDERECO")));
        if (nb("COMPLENDER")) t.linha(Valor(v, "COMPLENDER"));
        t.linha(QStringLiteral("CEP ") + Valor(v, "CLIECEP") + QLatin1Char(' ') + Valor(v, "CLIEBAIRRO"));
        t.linha(AcentosRemover(Valor(v, "CLIECIDADE")) + QStringLiteral(" - ") + Valor(v, "CLIEUF"));
        if (nb("PONTOREF")) t.linha(Valor(v, "PONTOREF"));
    }
    if (ImpEst.ImpLocalEntrega && nb("ENDENTREG")) {
        t.linha();
        t.linha(QStringLiteral("LOCAL DE ENTREGA :"));
        t.linha(Valor(v, "ENDENTREG"));
    }
    Contagem c;
    RetiradoItens(dm, t, c, sep, false);
    // A service has no product code: its code field stays blank.
    const SqlQuery& sv = dm.ADOQVServico;
    for (int i = 0; i < sv.recordCount(); ++i) {
        t.linha(ItemNome(QString(14, QLatin1Char(' ')), Campo(sv, i, "SERVDESC")));
        // Services use the same 6 and 5 layout as sold items, but they add nothing to the item or
        // piece counts.
        t.linha(ItemValores(t, Quantia(sv, i, "QUANT"), 6, 5, Quantia(sv, i, "VALUNI"), Quantia(sv, i, "VALLIQ")));
    }
    t.linha(sep);
    ItensResumo(t, c.itens, c.pecas);
    if (!dm.ADOQProdDev.isEmpty()) {
        Devolucoes(dm, t, c, sep);
        t.linha(sep);
        ItensResumo(t, dm.ADOQProdDev.recordCount(), c.pecasDevolvidas);
        t.linha(QStringLiteral("VALOR DA DEVOLUCAO :    ") + t.valor(c.devolucao, 12));
    }
    const SqlQuery& tot = dm.ADOSPTotalVenda.resultado();
    // Unlike model 2, totals carry no extra bytes and have no blank line before them.
    for (int i = 0; i < tot.recordCount(); ++i) t.linha(EspacosDireita(N, Campo(tot, i, "DESCR"), 20) + t.valor(Quantia(tot, i, "VAL"), 12));
    t.linha();
    Parcelas(dm, t);
    if (ParcelaTitulo(dm)) Assinatura(t, Valor(v, "RETIRADPOR"), 5, 30);
    if (nb("TEXTOIMPREVENDA")) t.linha(Valor(v, "TEXTOIMPREVENDA"));
    if (nb("VALIDNOME")) t.linha(Valor(v, "VALIDNOME"));
    t.linha();
    t.linha(sep);
    t.vazias(11);
}

namespace {

void TextoEnviar(const QString& nomeada, const QString& titulo, const QByteArray& bytes)
{
    const QString impressora = ImpressoraResolver(nomeada);
    // An empty result from ImpressoraResolver means no printer is known at all, so the bytes are
    // never sent.
    if (impressora.isEmpty()) throw std::runtime_error("Nenhuma impressora disponível.");
    QString erro;
    if (!textprint::sendRaw(impressora, titulo, bytes, &erro)) throw std::runtime_error(erro.toStdString());
}

} // namespace

void TDMPrint::Impressao40CM()
{
    // Steps run in order: the default printer is loaded before the tables are opened, and the sale
    // must exist before the text is built.
    CarregarImpressoraPadrao();
    Abrirtabelas();
    VendaExigir();
    --ImpParam.ImpVias;
    TextoLinhas t;
    Impressao40CMMontar(*this, ImpressaoAgora(), t);
    t.excedidasRegistrar(QStringLiteral("Vendas Nuvar"));
    // A printer that refuses the job is said, never passed over in silence.
    TextoEnviar(ImpEst.ImpressoraPadrao, QStringLiteral("Vendas Nuvar"), t.bytes());
    ADOCRelatorio.desconectar();
}

void TDMPrint::Impressao40CVDO()
{
    // The dialog's printer is this document's alone: the shared default stays the company's.
    const QString escolhida = ImpParam.ImpImpressora.trimmed();
    // The company default is loaded only when the dialog named no printer.
    if (escolhida.isEmpty()) CarregarImpressoraPadrao();
    const QString impressora = ImpressoraResolver(escolhida.isEmpty() ? ImpEst.ImpressoraPadrao : escolhida);
    Abrirtabelas();
    VendaExigir();
    // This model always produces exactly one copy.
    ImpParam.ImpVias = 1;
    TextoLinhas t;
    const bool condensada = ImpEst.ImpFonteCondensada;
    Impressao40CVDOMontar(*this, ImpressaoAgora(), condensada, t);
    t.excedidasRegistrar(QStringLiteral("VDOPrint Document"));
    if (ImpParam.ImpDireto) {
        // The condensed font of the printer: SI before the document, DC2 after it.
        QByteArray bytes = t.bytes();
        if (condensada) bytes = QByteArray(1, '\x0f') + bytes + QByteArray(1, '\x12');
        TextoEnviar(impressora, QStringLiteral("VDOPrint Document"), bytes);
    } else {
        // The preview renders the same text lines as a page: one data row per line in column
        // LINHA, each 3.2 high.
        report::Report r(QStringLiteral("VDOPrint Document"));
        r.setPrinterName(impressora);
        report::PageSetup pagina = report::PageSetup::receipt80();
        r.page(pagina);
        std::vector<QVariantList> linhas;
        for (const QString& l : t.linhas()) linhas.push_back({l});
        r.setData({QStringLiteral("LINHA")}, std::move(linhas));
        // The condensed setting here picks font size 6 instead of 8; the control bytes are used
        // only when sending raw.
        r.detail().height(3.2).field(0, 0, pagina.usableWidth(), 3.2, QStringLiteral("LINHA"),
                                     report::Style().family(QStringLiteral("Liberation Mono")).size(condensada ? 6 : 8).stretch());
        r.preview();
    }
    // Reached after either branch, but not when sending throws.
    ADOCRelatorio.desconectar();
}
