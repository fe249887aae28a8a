// The stock-transfer documents: one transfer (with signature boxes and the
// receiving stub, or as a product list), the pending transfers to send or to
// receive, the transfer listing and the transferred products.
#include "UDMPrint.h"
#include "UDMPrintTransferencia.h"
#include "URelatorioFiltro.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/report/Report.h"

using namespace report;

// Lists the items of one transfer ordered by unit, then name. TOTAL is QUAMOV*VALUNI, and the
// shelf location is looked up in the sending deposit DEPENV.
const QString TransferenciaProdutoSql = QStringLiteral(
    "SELECT CODMOV,EMPCOD,CODPRO,QUAMOV,DATMOV,VALUNI,PRODNOME,PRODCODBARRA,(QUAMOV*VALUNI) TOTAL,DEPENV,PL.LOCALIZ,USUCON,FABRNOME\n"
    "FROM MOV_ESTOQUE_PROD MP\n"
    "LEFT JOIN PRODUTO P ON P.PRODUTO=MP.CODPRO\n"
    "LEFT JOIN PRODUTO_LOCAL PL ON PL.PRODUTO=MP.CODPRO AND PL.DEPOSITO=MP.DEPENV\n"
    "LEFT JOIN FABRICANTE F ON F.FABRICANTE=P.FABRICANTE\n"
    "WHERE CODMOV=:COD AND EMPCOD=:EMP\n"
    "ORDER BY PRODUNDVEND,PRODNOME");

// Yields the transfer's date, formatted by FN_DATAFORMAT, and the names of its take-from and
// destination deposits. Both joins are LEFT JOINs, so a missing deposit gives a null name rather
// than no row.
QString TransferenciaDepositosSql(qint64 transferencia, qint64 empresa)
{
    return QStringLiteral("Select DBO.FN_DATAFORMAT(MOVDATA,'D','D') DAT, DR.DEPONOME RETIRAR,DD.DEPONOME DESTINO FROM MOV_ESTOQUE "
                          "left join DEPOSITO DR on DR.DEPOSITO=DEPOSRETI left join DEPOSITO DD on DD.DEPOSITO=DEPOSDEST "
                          "WHERE CODMOVEST=%1 and MOV_ESTOQUE.EMPCODIGO=%2")
        .arg(transferencia)
        .arg(empresa);
}

// Sums the not-yet-received quantity (USUREC=0) per deposit and product name. min(PRODCODBARRA)
// keeps one barcode when a name has several. With enviar, rows are named by DEPENV and limited to
// transfers whose DEPRET deposit belongs to the company; otherwise the roles are swapped. The
// company number goes into the chosen EXISTS line through arg.
QStringList TransfTodasSql(bool enviar, qint64 empresa)
{
    return {
        QStringLiteral("select DEPONOME,PRODNOME,sum(QUAMOV) QTD,min(PRODCODBARRA) CODB from MOV_ESTOQUE_PROD MP "),
        QStringLiteral("left join MOV_ESTOQUE M ON CODMOVEST=CODMOV left join PRODUTO P ON PRODUTO=CODPRO"),
        enviar ? QStringLiteral("left join DEPOSITO D ON DEPOSITO=DEPENV") : QStringLiteral("left join DEPOSITO D ON DEPOSITO=DEPRET"),
        QStringLiteral("where USUREC=0 AND EXISTS(SELECT DEPOSITO FROM DEPOSITO WHERE"),
        (enviar ? QStringLiteral("DEPOSITO=DEPRET AND DEPOSITO.EMPCODIGO=%1)") : QStringLiteral("DEPOSITO=DEPENV AND DEPOSITO.EMPCODIGO=%1)")).arg(empresa),
        QStringLiteral("group by DEPONOME,PRODNOME"),
        QStringLiteral("order by DEPONOME,PRODNOME"),
    };
}

namespace {

// The transfer conditions of a listing or products report, on MOV_ESTOQUE.
Condicoes TransferenciaCondicoes(const RelatorioFiltro& f)
{
    // Each filter field adds its condition only when it is set, so an empty filter leaves only the
    // date period. Values go through add as bound values, not into the text.
    Condicoes c(QStringLiteral("T"));
    if (f.empresa) c.add(QStringLiteral(" and MOV_ESTOQUE.EMPCODIGO=%1"), f.empresa);
    c.periodo(QStringLiteral("MOVDATA"), f.dataInicial, f.dataFinal);
    if (f.depositoOrigem) c.add(QStringLiteral(" and DEPOSRETI=%1"), f.depositoOrigem);
    if (f.depositoDestino) c.add(QStringLiteral(" and DEPOSDEST=%1"), f.depositoDestino);
    // ISNULL turns a missing receiving user into 0, so a transfer that nobody has received counts
    // as open.
    if (f.somenteAbertas) c.add(QStringLiteral(" and ISNULL(USUREC,0)=%1"), 0);
    return c;
}

} // namespace

// The conditions are built once and copied out through c when it is non-null, so the caller can
// bind the same values the text refers to. "WHERE 1=1" lets every condition start with " and". The
// three subqueries give each transfer its item count, total quantity and value rounded to 2
// places.
QStringList TransfListagemSql(const RelatorioFiltro& f, Condicoes* c)
{
    const Condicoes k = TransferenciaCondicoes(f);
    if (c) *c = k;
    return {
        QStringLiteral("SELECT CODMOVEST,MOVDATA,DR.DEPONOME RETIRAR,DD.DEPONOME DESTINO,"),
        QStringLiteral("(SELECT COUNT(*) FROM MOV_ESTOQUE_PROD WHERE CODMOV=CODMOVEST AND EMPCOD=MOV_ESTOQUE.EMPCODIGO) QUANTITEN,"),
        QStringLiteral("(SELECT SUM(QUAMOV) FROM MOV_ESTOQUE_PROD WHERE CODMOV=CODMOVEST AND EMPCOD=MOV_ESTOQUE.EMPCODIGO) QUANTTOTA,"),
        QStringLiteral("(SELECT ROUND(SUM(QUAMOV*VALUNI),2) FROM MOV_ESTOQUE_PROD WHERE CODMOV=CODMOVEST AND EMPCOD=MOV_ESTOQUE.EMPCODIGO) VALTOTMOV"),
        QStringLiteral("FROM MOV_ESTOQUE"),
        QStringLiteral("LEFT JOIN USUARIO UE ON UE.USUCOD=USUENV LEFT JOIN USUARIO UR ON UR.USUCOD=USUREC"),
        QStringLiteral("LEFT JOIN DEPOSITO DR ON DR.DEPOSITO=DEPOSRETI LEFT JOIN DEPOSITO DD ON DD.DEPOSITO=DEPOSDEST"),
        QStringLiteral("WHERE 1=1") + k.sql(),
        QStringLiteral("ORDER BY CODMOVEST"),
    };
}

// The conditions sit inside the EXISTS on MOV_ESTOQUE, so they filter product lines by their
// transfer's header. The closing parenthesis is added after k.sql() for that reason.
QStringList TransfRelProdTodosSql(const RelatorioFiltro& f, Condicoes* c)
{
    const Condicoes k = TransferenciaCondicoes(f);
    if (c) *c = k;
    return {QStringLiteral("select CODMOV,CODPRO,DATMOV,PRODCODBARRA,PRODNOME,QUAMOV,VALUNI,(QUAMOV*VALUNI) TOTAL,USUCON,DEPONOME from "
                           "MOV_ESTOQUE_PROD LEFT JOIN PRODUTO ON CODPRO=PRODUTO.PRODUTO LEFT JOIN dbo.DEPOSITO ON DEPOSITO=DEPENV "
                           "WHERE EXISTS(Select CODMOVEST from MOV_ESTOQUE  Where CODMOVEST=CODMOV AND MOV_ESTOQUE.EMPCODIGO=EMPCOD")
                + k.sql() + QStringLiteral(") Order by PRODNOME")};
}

namespace {

// Replaces the query's whole text line by line. When c is given, its values are bound after the
// text is complete and before open.
void Abrir(SqlQuery& q, const QStringList& linhas, const Condicoes* c = nullptr)
{
    q.close();
    q.clear();
    for (const QString& l : linhas) q.add(l);
    if (c) c->ligar(q);
    q.open();
}

const Style Negrito = Style().bold();

// Shop, document title, number and the transfer's deposits and date.
void TransferenciaTitulo(Report& r, bool usuario)
{
    // The number is checked again here and throws when invalid. The origin, destination and date
    // come from ImpParam as TransferenciaDepositos left them, so that call must come first. The
    // optional user line fits in the 30-unit title (24 + 5 = 29).
    const QString numero = QString::number(ImpCodigo(ImpParam.ImpTransferencia, QStringLiteral("Transferência inválida")));
    Band& t = r.title();
    t.height(30)
        .text(0, 0, 120, 6, Sessao.EmpFantasia, Style().size(12).bold())
        .text(0, 7, 120, 6, QStringLiteral("TRANSFERENCIA DE MERCADORIA"), Style().size(11).bold())
        .text(130, 0, 60, 6, QStringLiteral("Nº ") + numero, Style().size(12).bold().right())
        .text(130, 7, 60, 5, ImpParam.ImpTransfData, Style().right())
        .text(0, 14, 20, 5, QStringLiteral("Origem:"), Negrito).text(20, 14, 170, 5, ImpParam.ImpTransfOrigem)
        .text(0, 19, 20, 5, QStringLiteral("Destino:"), Negrito).text(20, 19, 170, 5, ImpParam.ImpTransfDestino);
    if (usuario) t.text(0, 24, 20, 5, QStringLiteral("Usuario:"), Negrito).text(20, 24, 170, 5, Sessao.UsuarioNome);
    r.pageHeader().height(6).text(0, 0, 40, 5, QStringLiteral("Código de Barras"), Negrito).text(40, 0, 90, 5, QStringLiteral("Descrição"), Negrito)
        .text(130, 0, 35, 5, QStringLiteral("Marca"), Negrito).text(165, 0, 25, 5, QStringLiteral("Quant."), Style().bold().right())
        .line(0, 5.5, 190, 5.5);
    r.detail().height(5).field(0, 0, 40, 5, QStringLiteral("PRODCODBARRA")).field(40, 0, 90, 5, QStringLiteral("PRODNOME"))
        .field(130, 0, 35, 5, QStringLiteral("FABRNOME")).field(165, 0, 25, 5, QStringLiteral("QUAMOV"), Style().money());
    // The summary counts the item rows and totals QUAMOV under the quantity column.
    r.summary().height(8).line(0, 0.5, 190, 0.5).text(0, 1.5, 30, 5, QStringLiteral("Quant. Itens:"), Negrito).count(30, 1.5, 20, 5, Style().integer())
        .sum(165, 1.5, 25, 5, QStringLiteral("QUAMOV"), Style().money().bold());
}

void Assinaturas(Band& s)
{
    // Starts 12 units below whatever the band already holds, so it has to run after the summary's
    // own content is set.
    const double y = s.altura() + 12;
    const char* caixas[] = {"Assinatura (Separação)", "Assinatura (Envio)", "Assinatura (Transportador)"};
    for (int i = 0; i < 3; ++i) {
        // Three 60-wide boxes start at x 0, 64 and 128, so the last one ends at 188 inside the
        // 190-wide page.
        const double x = i * 64;
        s.line(x, y, x + 60, y).text(x, y + 0.5, 60, 4, QString::fromUtf8(caixas[i]), Style().center());
    }
    // The stub the receiving deposit signs and keeps.
    const double c = y + 12;
    const QString numero = QString::number(ImpCodigo(ImpParam.ImpTransferencia, QStringLiteral("Transferência inválida")));
    // The stub's frame runs from c+3 to c+27, and its receiving signature line sits at c+21.
    s.line(0, c, 190, c, 0.1)
        .frame(0, c + 3, 190, 24)
        .text(2, c + 4, 120, 6, QStringLiteral("TRANSFERENCIA DE MERCADORIA"), Style().size(11).bold())
        .text(130, c + 4, 58, 6, QStringLiteral("Nº ") + numero, Style().size(11).bold().right())
        .line(100, c + 21, 186, c + 21)
        .text(100, c + 21.5, 86, 4, QStringLiteral("Assinatura (Recebimento)"), Style().center());
    // Grows the band to cover the stub. With a summary 8 high, y = 20, c = 32 and the band becomes
    // 60.
    s.height(c + 28);
}

} // namespace

// Fills the origin, destination and date that TransferenciaTitulo prints. When no transfer row
// matches, all three become empty strings instead of failing.
void TDMPrint::TransferenciaDepositos()
{
    const qint64 transferencia = ImpCodigo(ImpParam.ImpTransferencia, QStringLiteral("Transferência inválida"));
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    DM1->ADOCExecut.desconectar();
    const SqlQuery& q = DM1->Abrir(TransferenciaDepositosSql(transferencia, empresa));
    ImpParam.ImpTransfOrigem = q.isEmpty() ? QString() : q.field(QStringLiteral("RETIRAR")).asString();
    ImpParam.ImpTransfDestino = q.isEmpty() ? QString() : q.field(QStringLiteral("DESTINO")).asString();
    ImpParam.ImpTransfData = q.isEmpty() ? QString() : q.field(QStringLiteral("DAT")).asString();
    DM1->ADOCExecut.desconectar();
}

void TDMPrint::ImprimirTransferencia()
{
    // The layout is matched trimmed and case-insensitively. Any value other than A4T or A4L
    // returns without printing anything.
    const QString layout = ImpParam.ImpTransfLayout.trimmed().toUpper();
    if (layout != u"A4T" && layout != u"A4L") return;
    TransferenciaDepositos();
    ADOCRelatorio.desconectar();
    ADOQProduto.close();
    ADOQProduto.setText(TransferenciaProdutoSql);
    ADOQProduto.setParam(QStringLiteral("COD"), ImpCodigo(ImpParam.ImpTransferencia, QStringLiteral("Transferência inválida")));
    ADOQProduto.setParam(QStringLiteral("EMP"), ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida")));
    ADOQProduto.open();
    // A4T adds the user line, signature boxes and receiving stub. A4L prints only the product
    // list.
    const bool a4t = layout == u"A4T";
    Report r(a4t ? QStringLiteral("ppRTransferencia") : QStringLiteral("ppRProdTrans"));
    TransferenciaTitulo(r, a4t);
    if (a4t) Assinaturas(r.summary());
    RelatorioLigar(r, ADOQProduto);
    RelatorioSaida(r);
}

void TDMPrint::ImprimirTransfTodas()
{
    // Only "E" selects the send view; any other value, empty included, lists transfers to receive.
    // The company comes from the session, not from ImpParam.
    const bool enviar = ImpParam.ImpTransfTipo.trimmed().toUpper() == u"E";
    ADOCRelatorio.desconectar();
    Abrir(ADOQTransfProd, TransfTodasSql(enviar, Sessao.EmpresaCodigo));
    Report r(QStringLiteral("ppRListaTransf"));
    const QString deposito = enviar ? QStringLiteral("Destino") : QStringLiteral("Origem");
    r.title().height(20)
        .text(0, 0, 120, 6, Sessao.EmpFantasia, Style().size(12).bold())
        .text(0, 7, 120, 6, QStringLiteral("TRANSFERENCIA DE MERCADORIA"), Style().size(11).bold())
        .text(130, 7, 60, 6, enviar ? QStringLiteral("Enviar") : QStringLiteral("Receber"), Style().size(11).bold().right())
        .text(0, 14, 20, 5, QStringLiteral("Usuario:"), Negrito).text(20, 14, 170, 5, Sessao.UsuarioNome);
    r.pageHeader().height(6).text(0, 0, 35, 5, QStringLiteral("Código de Barras"), Negrito).text(35, 0, 95, 5, QStringLiteral("Descrição"), Negrito)
        .text(130, 0, 35, 5, deposito, Negrito).text(165, 0, 25, 5, QStringLiteral("Quant."), Style().bold().right()).line(0, 5.5, 190, 5.5);
    // One group per deposit, its products below it.
    Group& g = r.group(QStringLiteral("DEPONOME"));
    g.header.height(6).text(0, 0.5, 190, 5, deposito + QStringLiteral(": {DEPONOME}"), Negrito);
    // Each group footer totals that deposit's quantity, and the summary below gives the grand
    // total and row count.
    g.footer.height(6).sum(165, 0.5, 25, 5, QStringLiteral("QTD"), Style().money().bold());
    r.detail().height(5).field(0, 0, 35, 5, QStringLiteral("CODB")).field(35, 0, 95, 5, QStringLiteral("PRODNOME"))
        .field(130, 0, 35, 5, QStringLiteral("DEPONOME")).field(165, 0, 25, 5, QStringLiteral("QTD"), Style().money());
    r.summary().height(8).line(0, 0.5, 190, 0.5).text(0, 1.5, 30, 5, QStringLiteral("Quant. Itens:"), Negrito).count(30, 1.5, 20, 5, Style().integer())
        .sum(165, 1.5, 25, 5, QStringLiteral("QTD"), Style().money().bold());
    r.pageFooter().height(6).text(0, 1, 120, 4, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")))
        .text(120, 1, 70, 4, QStringLiteral("Página {PAGE} de {PAGES}"), Style().right());
    RelatorioLigar(r, ADOQTransfProd);
    RelatorioSaida(r);
}

void TDMPrint::ImprimirTransfListagem()
{
    ADOCRelatorio.desconectar();
    // Starts empty; TransfListagemSql overwrites it through the pointer with the conditions the
    // text needs bound.
    Condicoes c(QString{});
    const QStringList sql = TransfListagemSql(ImpRelatorioFiltro, &c);
    Abrir(ADOQRMoviment, sql, &c);
    Report r(QStringLiteral("ppRMoviment"));
    r.title().height(20)
        .text(0, 0, 120, 6, Sessao.EmpFantasia, Style().size(12).bold())
        .text(0, 7, 120, 6, QStringLiteral("TRANSFERENCIA DE ESTOQUE"), Style().size(11).bold())
        .text(120, 7, 70, 6, QStringLiteral("TRANSFERENCIA EM ABERTO"), Style().bold().right())
        .text(0, 14, 190, 5, ImpParam.ImpRelatorioSubtitulo);
    r.pageHeader().height(6).text(0, 0, 20, 5, QStringLiteral("Código"), Negrito).text(20, 0, 22, 5, QStringLiteral("Data"), Negrito)
        .text(42, 0, 45, 5, QStringLiteral("Retirado de"), Negrito).text(87, 0, 45, 5, QStringLiteral("Enviado para"), Negrito)
        .text(132, 0, 15, 5, QStringLiteral("Itens"), Style().bold().right()).text(147, 0, 20, 5, QStringLiteral("Q. Unitaria"), Style().bold().right())
        .text(167, 0, 23, 5, QStringLiteral("Valor"), Style().bold().right()).line(0, 5.5, 190, 5.5);
    r.detail().height(5).field(0, 0, 20, 5, QStringLiteral("CODMOVEST")).field(20, 0, 22, 5, QStringLiteral("MOVDATA"), Style().date())
        .field(42, 0, 45, 5, QStringLiteral("RETIRAR")).field(87, 0, 45, 5, QStringLiteral("DESTINO"))
        .field(132, 0, 15, 5, QStringLiteral("QUANTITEN"), Style().integer().right()).field(147, 0, 20, 5, QStringLiteral("QUANTTOTA"), Style().quantity())
        .field(167, 0, 23, 5, QStringLiteral("VALTOTMOV"), Style().money());
    r.summary().height(7).line(0, 0.5, 190, 0.5).sum(132, 1.5, 15, 5, QStringLiteral("QUANTITEN"), Style().integer().right().bold())
        .sum(147, 1.5, 20, 5, QStringLiteral("QUANTTOTA"), Style().quantity().bold()).sum(167, 1.5, 23, 5, QStringLiteral("VALTOTMOV"), Style().money().bold());
    RelatorioLigar(r, ADOQRMoviment);
    RelatorioSaida(r);
}

void TDMPrint::ImprimirTransfRelProdTodos()
{
    ADOCRelatorio.desconectar();
    // Same pattern as the listing: the conditions come back from TransfRelProdTodosSql and Abrir
    // binds them.
    Condicoes c(QString{});
    const QStringList sql = TransfRelProdTodosSql(ImpRelatorioFiltro, &c);
    Abrir(ADOQProdutoTotal, sql, &c);
    const bool valores = ImpParam.ImpMostrarValores;
    Report r(QStringLiteral("Relatório de Produtos Transferidos"));
    r.title().height(14)
        .text(0, 0, 190, 6, QStringLiteral("Relatorio de produtos tramsferidos"), Style().size(12).bold())
        .text(0, 7, 190, 5, ImpParam.ImpRelatorioSubtitulo);
    // The header, detail and summary bands are kept by reference so the value columns can be added
    // afterwards.
    Band& h = r.pageHeader().height(6).text(0, 0, 15, 5, QStringLiteral("Código"), Negrito).text(15, 0, 20, 5, QStringLiteral("Data"), Negrito)
                  .text(35, 0, 30, 5, QStringLiteral("Códgo Barras"), Negrito).text(65, 0, 55, 5, QStringLiteral("Descrição"), Negrito)
                  .text(140, 0, 15, 5, QStringLiteral("Quant."), Style().bold().right()).text(170, 0, 20, 5, QStringLiteral("Loja destino"), Negrito)
                  .line(0, 5.5, 190, 5.5);
    Band& d = r.detail().height(5).field(0, 0, 15, 5, QStringLiteral("CODMOV")).field(15, 0, 20, 5, QStringLiteral("DATMOV"), Style().date())
                  .field(35, 0, 30, 5, QStringLiteral("PRODCODBARRA")).field(65, 0, 55, 5, QStringLiteral("PRODNOME"))
                  .field(140, 0, 15, 5, QStringLiteral("QUAMOV"), Style().quantity()).field(170, 0, 20, 5, QStringLiteral("DEPONOME"));
    Band& s = r.summary().height(7).line(0, 0.5, 190, 0.5).text(0, 1.5, 45, 5, QStringLiteral("Quantidade de produtos"), Negrito)
                  .count(45, 1.5, 15, 5, Style().integer()).sum(140, 1.5, 15, 5, QStringLiteral("QUAMOV"), Style().quantity().bold());
    // The value columns fill the gaps left at x 120–140 and 155–170 in all three bands. Without
    // ImpMostrarValores those spaces stay blank.
    if (valores) {
        h.text(120, 0, 20, 5, QStringLiteral("Vlr. unit"), Style().bold().right()).text(155, 0, 15, 5, QStringLiteral("Vlr. Total"), Style().bold().right());
        d.field(120, 0, 20, 5, QStringLiteral("VALUNI"), Style().money()).field(155, 0, 15, 5, QStringLiteral("TOTAL"), Style().money());
        s.sum(155, 1.5, 15, 5, QStringLiteral("TOTAL"), Style().money().bold());
    }
    RelatorioLigar(r, ADOQProdutoTotal);
    RelatorioSaida(r);
}
