/*
 * Prints one sale or quote as dot-matrix text, either as an 80-column form or a 40-column receipt,
 * and can also show an on-screen preview of its items. ImpressaoMFMatricial fills the shared
 * ImpPedido settings and then builds a TFImpPedido. The constructor runs FormCreate, which loads
 * the sale, its items, the workstation and user options, the returns and the instalments. It then
 * prints the requested copies and, when due, the collection sheet. Any exception from that work is
 * stored in Falha instead of leaving the constructor, and the caller rethrows it. The 80-column
 * forms share Cabecalho80, Tabela, Devolucoes and Rodape80, the 40-column receipts share
 * Linhas40C, and every document goes out through Enviar.
 */
#include "UImpPedido.h"

#include "UDMPrint.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"
#include "platform/report/Report.h"
#include "platform/textprint/TextPrint.h"
#include "platform/ui/Ui.h"

#include <stdexcept>

// Process-wide settings read by every method below. ImpressaoMFMatricial sets the mode, number,
// company and direct flag before the form is built. FormCreate then fills in the options, the
// printer, the copies, the message and the walk-in customer code.
ImpPedidoVariaveis ImpPedido;

using Fonte = textprint::DotMatrixFont;

// Header of one sale. Only a row with VENDSTAT 'S' matches, so a sale in any other state reads as
// not found, and the inner joins also drop a sale whose customer, seller or exit type row is
// absent. IDICADOR is the name of the customer whose code is in VENDEXTR, or empty. VLRTOTAL is
// products plus freight, services and interest, less the additional discount and the credit.
const QString ImpPedidoCabecalhoSql = QStringLiteral(
    "SELECT S.PEDIDO,S.SAIDATA,T.TIPSAIDNOME,T.GERVEND,S.CLIECODIGO,C.CLIENOME,S.DESCCLIE,C.CLIEFISIJUR,C.CLIECPF,C.CLIECNPJ,\n"
    "C.CLIERG,C.CLIEIE,C.CLIEENDERECO,C.CLIECIDADE,C.CLIEUF,C.CLIEFONE1,V.VENDENOME,S.ENDENTREG,S.RETIRADPOR,S.PAGAMENT,QVIAS,\n"
    "S.VALDESCADI,S.VALHAVER,S.VALJURO,S.SAIDVALDESC,S.IMP_INFOR,\n"
    "ISNULL((SELECT ISNULL(I.CLIENOME,'') FROM CLIENTE I WHERE I.CLIECODIGO=S.VENDEXTR),'') IDICADOR,\n"
    "((S.SAIDVALPROD+S.VALFRETCOB+S.TOTSERV+S.VALJURO)-(S.VALDESCADI+S.VALHAVER)) VLRTOTAL\n"
    "FROM SAIDA S\n"
    "INNER JOIN CLIENTE C ON S.CLIECODIGO=C.CLIECODIGO\n"
    "INNER JOIN VENDEDOR V ON S.VENDEDOR=V.VENDEDOR\n"
    "INNER JOIN TIPO_SAIDA T ON S.SAIDTIP=T.TIPSAID\n"
    "WHERE S.EMPCODIGO=:EMPCODIGO AND S.PEDIDO=:PEDIDO AND S.VENDSTAT='S'");

// A quantity of 0 takes its unit price instead of dividing by zero.
const QString ImpPedidoItensSql = QStringLiteral(
    "SELECT SP.PRODUTO,SP.SAIDPRODQUANT,SP.SAIDPRODUNID,SP.SAIDPRODVALUN,SP.SAIDPRODVALDESC,P.PRODCODBARRA,PL.LOCALIZ,CORDES,\n"
    "FABRNOME,SUBGNOME,PROMOCAO,CASE DESCRICAO WHEN '' THEN PRODNOME ELSE DESCRICAO END DESCRICAO,\n"
    "(((SP.SAIDPRODQUANT*SP.SAIDPRODVALUN)+SP.VALJUR+SP.VALJURP)-SP.SAIDPRODVALDESC) VLRTOTAL,\n"
    "CASE SP.SAIDPRODQUANT WHEN 0 THEN SP.SAIDPRODVALUN ELSE\n"
    "(((SP.SAIDPRODQUANT*SP.SAIDPRODVALUN)+SP.VALJUR+SP.VALJURP)-SP.SAIDPRODVALDESC)/SP.SAIDPRODQUANT END VLRUNIT\n"
    "FROM SAIDA_PROD SP\n"
    "LEFT JOIN PRODUTO P ON P.PRODUTO=SP.PRODUTO\n"
    "LEFT JOIN MAQCOR ON MAQCOR.CORCOD=SP.COR\n"
    "LEFT JOIN FABRICANTE F ON F.FABRICANTE=P.FABRICANTE\n"
    "LEFT JOIN PRODUTO_LOCAL PL ON PL.PRODUTO=SP.PRODUTO AND PL.DEPOSITO=SP.DEPOSITO\n"
    "LEFT JOIN SUBGRUPO SG ON SG.GRUPO=P.GRUPO AND SG.SUBGRUPO=P.SUBGRUPO\n"
    "WHERE SP.EMPCODIGO=:EMPCODIGO AND SP.PEDIDO=:PEDIDO AND SP.CANCEL='N'\n"
    "ORDER BY SP.ITEM");

// Items for the 40-column receipt. Unlike the full item query, its totals add only VALJURP and
// leave out VALJUR. The inner join to PRODUTO drops any item with no product row, and cancelled
// items are excluded here as well.
const QString ImpPedidoItens40CSql = QStringLiteral(
    "SELECT SP.SAIDPRODQUANT,P.PRODCODBARRA,PROMOCAO,CASE DESCRICAO WHEN '' THEN PRODNOME ELSE DESCRICAO END DESCRICAO,\n"
    "(((SP.SAIDPRODQUANT*SP.SAIDPRODVALUN)+SP.VALJURP)-SP.SAIDPRODVALDESC) VLRTOTAL,\n"
    "CASE SP.SAIDPRODQUANT WHEN 0 THEN SP.SAIDPRODVALUN ELSE\n"
    "(((SP.SAIDPRODQUANT*SP.SAIDPRODVALUN)+SP.VALJURP)-SP.SAIDPRODVALDESC)/SP.SAIDPRODQUANT END VLRUNIT\n"
    "FROM SAIDA_PROD SP\n"
    "INNER JOIN PRODUTO P ON P.PRODUTO=SP.PRODUTO\n"
    "WHERE SP.EMPCODIGO=:EMPCODIGO AND SP.PEDIDO=:PEDIDO AND SP.CANCEL='N'\n"
    "ORDER BY SP.ITEM");

// Returned items of the sale, ordered by product name. VLRTOTAL adds ACRESCI, but VLRUNIT leaves
// it out. Devolucoes divides VLRTOTAL by the quantity itself, so its printed unit price includes
// the increase, while Linhas40C prints VLRUNIT as it comes.
const QString ImpPedidoDevolucaoSql = QStringLiteral(
    "SELECT P.PRODCODBARRA,SE.SAIDPRODUNID,SE.SAIDPRODQUANT,FABRNOME,PL.LOCALIZ,\n"
    "CASE DESCRICAO WHEN '' THEN PRODNOME ELSE DESCRICAO END DESCRICAO,\n"
    "(((SE.SAIDPRODQUANT*SE.SAIDPRODVALUN)+SE.ACRESCI)-SE.SAIDPRODVALDESC) VLRTOTAL,\n"
    "CASE SE.SAIDPRODQUANT WHEN 0 THEN SE.SAIDPRODVALUN ELSE\n"
    "((SE.SAIDPRODQUANT*SE.SAIDPRODVALUN)-SE.SAIDPRODVALDESC)/SE.SAIDPRODQUANT END VLRUNIT\n"
    "FROM SAIDA_PROD_ENT SE\n"
    "LEFT JOIN PRODUTO P ON P.PRODUTO=SE.PRODUTO\n"
    "LEFT JOIN MAQCOR ON MAQCOR.CORCOD=SE.COR\n"
    "LEFT JOIN FABRICANTE F ON F.FABRICANTE=P.FABRICANTE\n"
    "LEFT JOIN PRODUTO_LOCAL PL ON PL.PRODUTO=SE.PRODUTO AND PL.DEPOSITO=SE.DEPOSITO\n"
    "WHERE SE.EMPCODIGO=:EMPCODIGO AND SE.PEDIDO=:PEDIDO\n"
    "ORDER BY PRODNOME");

// Every instalment, earliest due date first. Row 0 is therefore the first due; SBDepositConstClick
// relies on that, and TITINT decides whether the 40-column receipt ends with a signature block.
const QString ImpPedidoParcelasSql = QStringLiteral(
    "SELECT PARCEL,PARCVAL,PARCVENC,FORMPAGTIPO,TITINT\n"
    "FROM PARCELSAIDA\n"
    "INNER JOIN FORMA_PAGTO ON PARCELSAIDA.FROMPAG=FORMA_PAGTO.FORMPAG\n"
    "WHERE PARCELSAIDA.EMPCODIGO=:EMPCODIGO AND PARCELSAIDA.PEDIDO=:PEDIDO\n"
    "ORDER BY PARCVENC");

// The address stored with the sale itself, used only when the customer is the walk-in customer.
const QString ImpPedidoEnderecoSql = QStringLiteral(
    "SELECT ENDERECO,CIDADE,ESTADO FROM SAIDA_CLIENTE WHERE PEDIDO=:PEDIDO AND EMPCODIGO=:EMPCODIGO");

// Only instalments whose TITINT is 'T'; the collection sheet prints one page per row.
const QString ImpPedidoParcelasTituloSql = QStringLiteral(
    "SELECT PARCEL,PARCVAL,PARCVENC,FORMPAGTIPO\n"
    "FROM PARCELSAIDA\n"
    "INNER JOIN FORMA_PAGTO ON PARCELSAIDA.FROMPAG=FORMA_PAGTO.FORMPAG\n"
    "WHERE PARCELSAIDA.EMPCODIGO=:EMPCODIGO AND PARCELSAIDA.PEDIDO=:PEDIDO AND TITINT='T'\n"
    "ORDER BY PARCVENC");

const QString ImpPedidoQuantParcelasSql = QStringLiteral(
    "SELECT COUNT(PARCEL) QUANT FROM PARCELSAIDA WHERE EMPCODIGO=:EMPCODIGO AND PEDIDO=:PEDIDO");

// The user's own printer name and number of copies; a user with no row keeps the workstation
// printer.
const QString ImpPedidoUsuarioSql = QStringLiteral("SELECT NOMEIMP,QUANTVIA FROM USUARIO WHERE USUCOD=:USUCOD");

// One system switch for one company; ChaveLigada reads ABILIT from it.
const QString ImpPedidoChaveSql = QStringLiteral("SELECT ABILIT FROM PARAM_SISTEM WHERE CODIGO=:CODIGO AND EMP=:EMP");

// Blank lines needed to fill a 33-line page after contador used lines. For example, 28 gives 5 and
// 33 gives 0. 40 wraps to 7 and gives 26, and 66 wraps to 0 and gives a full 33.
int ImpPedidoPreenchimento(int contador)
{
    if (contador > 33) contador %= 33;
    return 33 - contador > 0 ? 33 - contador : 0;
}

// The default printer's name, or "N" when there is none; SBImp40CDiretaNovaClick tests for that
// "N".
QString ImpressoraAtualNome()
{
    const QString nome = textprint::printers().defaultPrinter();
    return nome.isEmpty() ? QStringLiteral("N") : nome;
}

namespace {

const QString NPedido = QStringLiteral("N");
const QString SPedido = QStringLiteral("S");

// A text of the database as the printer may get it, before it is cut to its column.
QString CampoPedido(const SqlQuery& q, int i, const char* c) { return textprint::printableOnly(q.fieldAt(i, QString::fromLatin1(c)).asString()); }
// Reads column c of row i as a Money value, with no printable filtering.
Money QuantiaPedido(const SqlQuery& q, int i, const char* c) { return q.fieldAt(i, QString::fromLatin1(c)).asMoney(); }
QString Plano(const QString& t) { return AcentosRemover(t); }

// The columns of the item table of an 80-column form.
struct Colunas {
    // Start columns of each cell. A -1 marks a column the layout does not print: Tabela and
    // Devolucoes test local, and the discount column prints only when the discount set is chosen.
    int descricao, marca, local, unid, quant, unit, desc, total;
    // Number of characters the brand and description texts are cut to.
    int marcaLargura, descricaoLargura;
    QString tituloMarca = QStringLiteral("MARCA"), tituloLocal = QStringLiteral("LOCAL");
    // Start columns of the titles, which may differ from the cells they head. For example, QUANT.
    // sits at 105 while the quantities start at 104.
    int tituloMarcaCol, tituloLocalCol, tituloQuant, tituloUnit, tituloTotal;
};

// Layout of the sale and quote forms. With a discount, the brand narrows to 10 and the location,
// unit and quantity move left to make room for a discount column at 104. Without one, the discount
// column is -1 and the brand is 20 wide.
Colunas ColunasVenda(bool desconto)
{
    if (desconto) return {14, 63, 74, 84, 90, 96, 104, 120, 10, 45, QStringLiteral("MARCA"), QStringLiteral("LOCAL"), 63, 74, 90, 98, 120};
    return {14, 68, 89, 99, 104, 110, -1, 120, 20, 45, QStringLiteral("MARCA"), QStringLiteral("LOCAL"), 68, 89, 105, 112, 122};
}

// The configurable form has no location column.
Colunas ColunasConfiguravel(bool desconto)
{
    // The discount set's brand stops where the unit column begins.
    if (desconto) return {17, 63, -1, 84, 90, 96, 104, 120, 21, 45, QStringLiteral("MARCA"), QString(), 63, -1, 90, 98, 120};
    // Without a discount, the description starts at 17 and is 50 wide, and the brand is 30 wide;
    // neither set has a location column.
    return {17, 68, -1, 99, 104, 110, -1, 120, 30, 50, QStringLiteral("MARCA"), QString(), 68, -1, 105, 112, 122};
}

} // namespace

// The whole print runs inside construction. All ten queries are bound to the main connection
// first, because FormCreate opens them straight away.
TFImpPedido::TFImpPedido(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FImpPedido"));
    for (SqlQuery* q : {&IBQPedido, &IBQProd, &ADOQProdVen, &ADOQProdDev, &ADOQParcel, &ADOQEndereco, &ADOQUsuario, &ADOQParanSist,
                        &ADOQPacelaTit, &ADOQQuantPar})
        q->definirConexao(&DM1->ADOConnection1);
    FormCreate();
}

TFImpPedido::~TFImpPedido() = default;

// The company the caller named when it is positive, otherwise the session's company. Every query
// and every company header uses this value.
qint64 TFImpPedido::empresa() const { return ImpPedido.PedidoEmpresa > 0 ? ImpPedido.PedidoEmpresa : Sessao.EmpresaCodigo; }

// One header column as printable text, or an empty string when the header has no row. FormCreate
// stops when there is no row, so the printing methods always see a loaded sale.
QString TFImpPedido::h(const char* coluna) const
{
    return IBQPedido.isEmpty() ? QString() : textprint::printableOnly(IBQPedido.field(QString::fromLatin1(coluna)).asString());
}

// Binds only the parameters that the SQL text mentions, so one helper serves queries with either
// parameter or both. Closing first makes a reopen always reload.
void TFImpPedido::Abrir(SqlQuery& q, const QString& sql)
{
    q.close();
    q.setText(sql);
    if (sql.contains(QStringLiteral(":EMPCODIGO"))) q.setParam(QStringLiteral("EMPCODIGO"), empresa());
    if (sql.contains(QStringLiteral(":PEDIDO"))) q.setParam(QStringLiteral("PEDIDO"), ImpPedido.PedidoNumero);
    q.open();
}

// On only when a row exists for this code and company and its trimmed ABILIT is "S"; a missing row
// or any other value means off. Each call runs the query again.
bool TFImpPedido::ChaveLigada(int codigo)
{
    ADOQParanSist.close();
    ADOQParanSist.setText(ImpPedidoChaveSql);
    ADOQParanSist.setParam(QStringLiteral("CODIGO"), codigo);
    ADOQParanSist.setParam(QStringLiteral("EMP"), empresa());
    ADOQParanSist.open();
    return !ADOQParanSist.isEmpty() && ADOQParanSist.field(QStringLiteral("ABILIT")).asTrimmed() == u"S";
}

void TFImpPedido::FormCreate()
{
    try {
        ImpPedidoVariaveis& v = ImpPedido;
        // 1-2. The sale and its items.
        Abrir(IBQPedido, ImpPedidoCabecalhoSql);
        // Every later step reads this header row, so a missing sale ends the print with an error
        // before anything is sent.
        if (IBQPedido.isEmpty())
            throw std::runtime_error(QStringLiteral("Venda %1 não encontrada para impressão.").arg(v.PedidoNumero).toStdString());
        // The 40-column mode reads its own item query, and every other mode reads IBQProd;
        // BitBtn1Click opens IBQProd later when it is not active.
        if (v.PedidoModo == u"40C") Abrir(ADOQProdVen, ImpPedidoItens40CSql);
        else Abrir(IBQProd, ImpPedidoItensSql);
        // Throws when a sale of another company has no company row, before any option is read.
        EmpresaCarregarCabecalho();

        // 3. The workstation's options.
        const IniFile ini(Paths::iniPrograma());
        const QString imp = QStringLiteral("Impressao");
        // Each header option defaults to on when the key is absent. Among the methods shown, only
        // SBDepositConstClick reads them.
        v.OpcaoHora = ini.readBool(imp, QStringLiteral("HORA"), true);
        v.OpcaoDocumento = ini.readBool(imp, QStringLiteral("DOC"), true);
        v.OpcaoEndereco = ini.readBool(imp, QStringLiteral("ENDER"), true);
        v.OpcaoCidade = ini.readBool(imp, QStringLiteral("CID"), true);
        v.OpcaoLocalEntrega = ini.readBool(imp, QStringLiteral("LOCENT"), true);
        // The workstation's 40-column printer. A user printer name read below replaces it when it
        // is not blank.
        v.PedidoImpressora = ini.readString(imp, QStringLiteral("IMPRESORA40C"));
        // The collection sheet is off unless the workstation turns it on.
        v.FichaCobranca = ini.readBool(QStringLiteral("Config"), QStringLiteral("FICHACOB"), false);

        // 4. The company's message and walk-in customer.
        DM1->ADOCExecut.desconectar();
        // The company code is written into the SQL text rather than bound. It is an integer, so
        // only digits enter the text.
        const SqlQuery& p = DM1->Abrir(QStringLiteral("SELECT MESGPROMO,CLIENT FROM PARAMPROG WHERE EMPCODIGO=%1").arg(empresa()));
        v.PedidoMensagem = p.isEmpty() ? QString() : p.field(QStringLiteral("MESGPROMO")).asString();
        // Without a parameter row the walk-in code is 0, so only a sale to customer 0 then counts
        // as walk-in.
        v.PedidoConsumidor = p.isEmpty() ? 0 : p.field(QStringLiteral("CLIENT")).asInt();
        DM1->ADOCExecut.desconectar();

        // 5. The user's printer and copies.
        ADOQUsuario.close();
        ADOQUsuario.setText(ImpPedidoUsuarioSql);
        ADOQUsuario.setParam(QStringLiteral("USUCOD"), Sessao.UsuarioCodigo);
        ADOQUsuario.open();
        if (!ADOQUsuario.isEmpty()) {
            const QString nome = ADOQUsuario.field(QStringLiteral("NOMEIMP")).asTrimmed();
            if (!nome.isEmpty()) v.PedidoImpressora = nome;
            // These copies are used only by the 40-column mode in step 8.
            v.PedidoCopiasUsuario = int(ADOQUsuario.field(QStringLiteral("QUANTVIA")).asInt());
        } else {
            v.PedidoCopiasUsuario = 0;
        }

        // 6-7.
        v.OrcamentoCores = ChaveLigada(202) && h("GERVEND").trimmed() != u"S";
        Abrir(ADOQProdDev, ImpPedidoDevolucaoSql);
        Abrir(ADOQParcel, ImpPedidoParcelasSql);

        // 8. The copies. A form asked for always prints: without a number of its
        // own the sale prints once.
        int vias = int(IBQPedido.field(QStringLiteral("QVIAS")).asInt());
        if (v.PedidoModo == u"40C" && v.PedidoCopiasUsuario > 0) vias = v.PedidoCopiasUsuario;
        // Copies: in mode M, a QVIAS of 0 becomes 1 and 3 stays 3. In mode 40C, user copies of 2
        // replace QVIAS. Any other mode gets 0, so no copy prints and only the collection sheet
        // may go out.
        vias = v.PedidoModo == u"M" || v.PedidoModo == u"40C" ? std::max(vias, 1) : 0;
        // The sheet is due only when there is more than one instalment and the workstation asks
        // for it. The sheet can still print nothing when PAGAMENT is not 'S' or no instalment is a
        // 'T' title.
        const bool ficha = ADOQParcel.recordCount() > 1 && v.FichaCobranca;
        // Each copy is a job of its own: one refused after the first says how
        // many went out. The collection sheet is a document of its own: it is
        // still printed, and the message says whether it went out.
        try {
            if (v.PedidoModo == u"M") {
                // The copy index is ignored: each copy is the same sale or quote form, chosen by
                // GERVEND.
                ViasImprimir(vias, QStringLiteral("vias da venda"), [this](int) { SBComParcelaClick(); });
            } else if (v.PedidoModo == u"40C") {
                ViasImprimir(vias, QStringLiteral("vias da venda"), [this, &v](int) {
                    // The direct flag picks the raw route with printer fallback; otherwise the
                    // page route is used.
                    if (v.PedidoDireto) SBImp40CDiretaNovaClick();
                    else SBImprimir40CClick();
                });
            }
        } catch (const ImpressaoParcial& e) {
            // With no sheet due, the partial-print error passes on unchanged. Other exception
            // types skip this handler and reach the outer catch.
            if (!ficha) throw;
            bool saiu = false;
            try {
                saiu = BBFichaBCobracaClick();
            } catch (const std::exception& f) {
                // When the sheet fails too, both the message and the error text carry both
                // failures.
                throw ImpressaoParcial(e.parte + QString::fromUtf8("; a ficha de cobrança também não foi impressa"),
                                       e.erro + QLatin1Char('\n') + QString::fromUtf8(f.what()));
            }
            // A sheet that had nothing to print leaves the original message as it was; a sheet
            // that printed adds that fact to it.
            if (!saiu) throw;
            throw ImpressaoParcial(e.parte + QString::fromUtf8("; a ficha de cobrança foi impressa"), e.erro);
        }

        // 9. Every copy is out: a refused sheet says so, and names itself.
        if (ficha) {
            try {
                // A sheet that returns false because it had nothing to print is not an error here.
                BBFichaBCobracaClick();
            } catch (const std::exception& e) {
                // Prefix naming the copies already out. With 3 copies the message reads "as 3 vias
                // da venda foram impressas; a ficha de cobrança não foi impressa"; with 0 copies
                // only the sheet is named.
                const QString saiu = vias == 0   ? QString()
                                     : vias == 1 ? QStringLiteral("a via da venda foi impressa; ")
                                                 : QStringLiteral("as %1 vias da venda foram impressas; ").arg(vias);
                throw ImpressaoParcial(saiu + QString::fromUtf8("a ficha de cobrança não foi impressa"), QString::fromUtf8(e.what()));
            }
        }
    } catch (...) {
        // Stored instead of thrown, so construction always finishes and the connection below is
        // always released; ImpressaoMFMatricial rethrows it.
        Falha = std::current_exception();
    }
    DM1->ADOConnection1.desconectar();
}

void TFImpPedido::Enviar(const QString& nomeada, const QString& titulo, const QByteArray& bytes)
{
    // The name is passed on as it stands, even when empty. A failed resolve or a refused send
    // becomes an exception carrying the printing library's error text.
    const QString impressora = ImpressoraResolver(nomeada);
    if (impressora.isEmpty()) throw std::runtime_error("Nenhuma impressora disponível.");
    QString erro;
    if (!textprint::sendRaw(impressora, titulo, bytes, &erro)) throw std::runtime_error(erro.toStdString());
}

QString TFImpPedido::ClienteLinha() const
{
    // The walk-in customer is shown with the description typed on the sale; any other customer is
    // shown with the registered name.
    const bool avulso = IBQPedido.field(QStringLiteral("CLIECODIGO")).asInt() == ImpPedido.PedidoConsumidor;
    return QStringLiteral("CLIENTE: ") + h("CLIECODIGO") + QStringLiteral(" - ") + Plano(avulso ? h("DESCCLIE") : h("CLIENOME"));
}

void TFImpPedido::SBComParcelaClick()
{
    // A GERVEND 'S' sale prints the sale form; anything else prints the quote form.
    if (h("GERVEND").trimmed() == u"S") SBImpVendaClick();
    else SBImpOrcamentoClick();
}

void TFImpPedido::EmpresaCarregarCabecalho()
{
    // For the session's own company the header comes from the session and no query runs.
    if (empresa() == Sessao.EmpresaCodigo) {
        EmpFantasia = Sessao.EmpFantasia;
        EmpEndereco = Sessao.EmpEndereco;
        EmpFone = Sessao.EmpFone;
        return;
    }
    // A sale of another shop (a search of all shops) heads with that shop.
    SqlQuery q;
    q.definirConexao(&DM1->ADOConnection1);
    q.setText(QStringLiteral("SELECT EMPFANTASIA,EMPFONE1,EMPENDERECO,NUMERO FROM EMPRESA WHERE EMPCODIGO=:EMPCODIGO"));
    q.setParam(QStringLiteral("EMPCODIGO"), empresa());
    q.open();
    if (q.isEmpty()) throw std::runtime_error(QStringLiteral("Empresa %1 não encontrada para impressão.").arg(empresa()).toStdString());
    EmpFantasia = q.field(QStringLiteral("EMPFANTASIA")).asString();
    // The other company's address is its street followed by ", " and its number.
    EmpEndereco = q.field(QStringLiteral("EMPENDERECO")).asString() + QStringLiteral(", ") + q.field(QStringLiteral("NUMERO")).asString();
    EmpFone = q.field(QStringLiteral("EMPFONE1")).asString();
    q.close();
}

// The company lines every 80-column form opens with.
void TFImpPedido::Cabecalho80(FormularioMatricial& f, bool venda)
{
    f.fonte(Fonte::Default);
    f.imprimir(0, Plano(EmpFantasia));
    // The number is zero-padded to 10 and labelled FATURA on sale forms and PEDIDO on quotes.
    f.imprimir(60, (venda ? QStringLiteral("FATURA: ") : QStringLiteral("PEDIDO: ")) + ZerosEsquerda(h("PEDIDO"), 10), true);
    f.imprimir(0, QStringLiteral("FONE: ") + EmpFone);
    f.imprimir(60, QStringLiteral("DATA  : ") + ImpDataTexto(IBQPedido.field(QStringLiteral("SAIDATA")).value()), true);
}

void TFImpPedido::Tabela(FormularioMatricial& f, int& contador, Money& total, bool configuravel)
{
    // The discount column appears only when switch 170 is on and the sale's discount is positive.
    // With the switch off the discount counts as zero, whatever the sale holds.
    const bool chave170 = ChaveLigada(170);
    const Money descontoMostrado = chave170 ? IBQPedido.field(QStringLiteral("SAIDVALDESC")).asMoney() : Money();
    const bool conjDesconto = descontoMostrado > Money();
    // The configurable form never uses the colour layout.
    const bool cores = ImpPedido.OrcamentoCores && !configuravel;
    Colunas c = configuravel ? ColunasConfiguravel(conjDesconto) : ColunasVenda(conjDesconto);
    // The colour layout retitles the brand column COR and drops the LOCAL title. Its colour text
    // is 20 or 30 wide, and the location cells are not printed in this layout.
    if (cores) {
        c.tituloMarca = QStringLiteral("COR");
        c.tituloLocal.clear();
        c.marcaLargura = conjDesconto ? 20 : 30;
    }
    f.fonte(Fonte::Condensed);
    f.imprimir(0, QStringLiteral("CODIGO"));
    f.imprimir(c.descricao, QStringLiteral("DESCRICAO"));
    f.imprimir(c.tituloMarcaCol, c.tituloMarca);
    if (c.tituloLocalCol >= 0 && !c.tituloLocal.isEmpty()) f.imprimir(c.tituloLocalCol, c.tituloLocal);
    f.imprimir(c.unid, QStringLiteral("UNID."));
    f.imprimir(c.tituloQuant, QStringLiteral("QUANT."));
    f.imprimir(c.tituloUnit, QStringLiteral("VLR UNIT"));
    // The DESCONTO title sits at 109, not at the discount cell's start column.
    if (conjDesconto) f.imprimir(109, QStringLiteral("DESCONTO"));
    f.imprimir(c.tituloTotal, QStringLiteral("VLR TOTAL"), true);
    f.tracos();
    const SqlQuery& q = IBQProd;
    for (int i = 0; i < q.recordCount(); ++i) {
        f.fonte(Fonte::Condensed);
        const bool promocao = CampoPedido(q, i, "PROMOCAO").trimmed() == u"S";
        const Money unitLiq = QuantiaPedido(q, i, "VLRUNIT");
        const Money unitLista = QuantiaPedido(q, i, "SAIDPRODVALUN");
        Money unit = unitLiq;
        // With switch 170 on or a discount shown, the unit price is the larger of list and net. A
        // list price of 10,00 with a net of 9,50 prints 10,00, leaving the difference to the
        // discount column; a net of 10,50 prints 10,50. Otherwise the net unit price prints.
        if (conjDesconto || chave170) unit = unitLista < unitLiq ? unitLiq : unitLista;
        const Money linha = QuantiaPedido(q, i, "VLRTOTAL");
        int colDesc = c.descricao, largDesc = c.descricaoLargura;
        if (cores) {
            // Colour rows show the product code, not the barcode, and put the subgroup name at
            // column 14 cut to 45 characters.
            const QString codigo = CampoPedido(q, i, "PRODUTO").left(13);
            // A promotional item is marked with a leading '%', and its code is then padded to 12
            // instead of 13.
            f.imprimir(0, promocao ? QStringLiteral("%") + EspacosEsquerda(NPedido, codigo, 12) : EspacosEsquerda(NPedido, codigo, 13));
            f.imprimir(14, Plano(CampoPedido(q, i, "SUBGNOME")).left(45));
            f.imprimir(c.marca, Plano(CampoPedido(q, i, "CORDES")).left(c.marcaLargura));
        } else {
            const QString codigo = EspacosEsquerda(NPedido, CampoPedido(q, i, "PRODCODBARRA").left(13), 13);
            // In the barcode layout the '%' is put before a 13-character code. The description
            // therefore moves one column right and is cut one character shorter.
            if (promocao) {
                ++colDesc;
                --largDesc;
            }
            f.imprimir(0, promocao ? QStringLiteral("%") + codigo : codigo);
            f.imprimir(colDesc, Plano(CampoPedido(q, i, "DESCRICAO")).left(largDesc));
            f.imprimir(c.marca, Plano(CampoPedido(q, i, "FABRNOME")).left(c.marcaLargura));
            if (c.local >= 0) f.imprimir(c.local, Plano(CampoPedido(q, i, "LOCALIZ")).left(10));
        }
        f.imprimir(c.unid, Plano(CampoPedido(q, i, "SAIDPRODUNID")));
        f.imprimir(c.quant, f.numero(ImpQuantidade(QuantiaPedido(q, i, "SAIDPRODQUANT")), 5));
        f.imprimir(c.unit, f.valor(unit, 10));
        if (conjDesconto) f.imprimir(c.desc, f.valor(QuantiaPedido(q, i, "SAIDPRODVALDESC"), 10));
        f.imprimir(c.total, f.valor(linha, 12), true);
        // Each item adds its line total and one used line. Devolucoes and the footer continue from
        // both values.
        total += linha;
        ++contador;
    }
}

void TFImpPedido::Devolucoes(FormularioMatricial& f, int& contador, Money& total, bool configuravel)
{
    const SqlQuery& d = ADOQProdDev;
    // With no returns nothing prints, and both the counter and the total stay as they were.
    if (d.isEmpty()) return;
    f.tracos();
    f.imprimir(0, QStringLiteral("DEVOLUCAO DE PRODUTOS"));
    // The products value printed here still excludes the returns that follow.
    f.imprimir(51, QStringLiteral("VLR PRODUTOS : ") + f.valor(total, 12), true);
    f.tracos();
    // The separator, title and separator just printed count as three used lines.
    contador += 3;
    // The returns follow the sale's own discount, whatever switch 170 says.
    const bool conjDesconto = IBQPedido.field(QStringLiteral("SAIDVALDESC")).asMoney() > Money();
    const Colunas c = configuravel ? ColunasConfiguravel(conjDesconto) : ColunasVenda(conjDesconto);
    for (int i = 0; i < d.recordCount(); ++i) {
        f.fonte(Fonte::Condensed);
        const Money quant = QuantiaPedido(d, i, "SAIDPRODQUANT");
        const Money devolvido = QuantiaPedido(d, i, "VLRTOTAL");
        // Unit price as the returned value over the quantity; for example, 21,00 for 2 units
        // prints 10,50. A quantity of 0 falls back to the query's unit price.
        const Money unit = quant.isZero() ? QuantiaPedido(d, i, "VLRUNIT") : devolvido / quant;
        f.imprimir(0, EspacosEsquerda(NPedido, CampoPedido(d, i, "PRODCODBARRA").left(13), 13));
        // The width is 45 only in the configurable form with a discount and 50 otherwise, whatever
        // width the column set holds.
        f.imprimir(c.descricao, Plano(CampoPedido(d, i, "DESCRICAO")).left(configuravel && conjDesconto ? 45 : 50));
        // In the sale and quote forms the brand is always cut to 20, even in the discount layout.
        f.imprimir(c.marca, Plano(CampoPedido(d, i, "FABRNOME")).left(configuravel ? c.marcaLargura : 20));
        if (c.local >= 0) f.imprimir(c.local, Plano(CampoPedido(d, i, "LOCALIZ")).left(10));
        f.imprimir(c.unid, Plano(CampoPedido(d, i, "SAIDPRODUNID")));
        f.imprimir(c.quant, f.numero(ImpQuantidade(quant), 5));
        f.imprimir(c.unit, f.valor(unit, 10));
        f.imprimir(120, f.valor(devolvido, 12), true);
        // Returned values come off the running total, so the footer's products value is net of
        // returns.
        total -= devolvido;
        ++contador;
    }
}

// Fill, totals, instalments of the sale and quote layouts.
void TFImpPedido::Rodape80(FormularioMatricial& f, int contador, const Money& total, bool venda)
{
    f.fonte(Fonte::Default);
    // Pads the page so the totals land at the same height whatever the number of items.
    f.vazias(ImpPedidoPreenchimento(contador));
    const Money descAdi = IBQPedido.field(QStringLiteral("VALDESCADI")).asMoney();
    const Money haver = IBQPedido.field(QStringLiteral("VALHAVER")).asMoney();
    f.tracos();
    f.imprimir(51, QStringLiteral("VLR PRODUTOS : ") + f.valor(total, 12), true);
    if (descAdi > Money()) f.imprimir(51, QStringLiteral("VLR DESCONTO : ") + f.valor(descAdi, 12), true);
    else f.vazias(1);
    f.imprimir(0, QStringLiteral("VENDEDOR : ") + h("VENDENOME"));
    // The grand total prints only when a discount or a credit makes it differ from the products
    // value.
    if (descAdi > Money() || haver > Money())
        f.imprimir(51, QStringLiteral("VLR TOTAL    : ") + f.valor(IBQPedido.field(QStringLiteral("VLRTOTAL")).asMoney(), 12));
    f.vazias(1);
    f.linhaFechada(f.w.lastLine());

    f.fonte(Fonte::Condensed);
    const SqlQuery& p = ADOQParcel;
    QString linha;
    // Instalments print two to a line: an even index is held back, and an odd index prints beside
    // it after " | ". An odd count leaves the last one held, which then prints alone, so 3
    // instalments take 2 lines.
    for (int i = 0; i < p.recordCount(); ++i) {
        // The instalment number is formatted through Money with no decimals.
        const QString numero = Money(int(p.fieldAt(i, QStringLiteral("PARCEL")).asInt())).toBr(0);
        const QString parcela = f.numero(numero, 4) + QLatin1Char(' ') + ImpVencimento(p.fieldAt(i, QStringLiteral("PARCVENC")).value())
                                + QLatin1Char(' ') + f.valor(QuantiaPedido(p, i, "PARCVAL"), 10) + QLatin1Char(' ')
                                + EspacosDireita(SPedido, CampoPedido(p, i, "FORMPAGTIPO"), 20);
        if (i % 2 == 0) {
            linha = parcela;
        } else {
            f.imprimir(0, linha + QStringLiteral(" | ") + parcela, true);
            linha.clear();
        }
    }
    if (!linha.isEmpty()) f.imprimir(0, linha, true);

    // The sale form adds a signature line at column 90, showing who collected the goods or, when
    // that is blank, the customer-signature caption.
    if (venda) {
        f.imprimir(0, QString(90, QLatin1Char(' ')) + QString(40, QLatin1Char('-')), true);
        f.imprimir(0, ImpPedido.PedidoMensagem.left(90));
        const QString retirado = h("RETIRADPOR");
        f.imprimir(90, retirado.trimmed().isEmpty() ? QStringLiteral("         ASSINATURA DO CLIENTE") : retirado.left(40), true);
    } else {
        f.imprimir(0, ImpPedido.PedidoMensagem.left(90), true);
    }
    f.tracos();
    f.vazias(1);
    f.w.endDoc();
}

// Lines kept at the foot of the sale and quote forms: the instalment lines and the additional discount.
int TFImpPedido::Reservadas() const
{
    // Counts the lines the footer needs beyond its fixed part. For example, 3 instalments and an
    // additional discount give (3+1)/2 + 1 = 3.
    return (ADOQParcel.recordCount() + 1) / 2 + (IBQPedido.field(QStringLiteral("VALDESCADI")).asMoney() > Money() ? 1 : 0);
}

void TFImpPedido::Corpo80(FormularioMatricial& f, int contador, bool venda)
{
    // Tabela and Devolucoes must run first: they share this total and the counter, which Rodape80
    // then uses to print the products value and to pad the page.
    Money total;
    Tabela(f, contador, total, false);
    Devolucoes(f, contador, total, false);
    Rodape80(f, contador, total, venda);
    Enviar80(f);
}

void TFImpPedido::Enviar80(const FormularioMatricial& f)
{
    // Overflowing cells are logged under the job title before the bytes go out.
    f.excedidasRegistrar(QStringLiteral("VDOPrint Document"));
    Enviar(QString(), QStringLiteral("VDOPrint Document"), f.w.bytes());
}

void TFImpPedido::SBImpVendaClick()
{
    FormularioMatricial f;
    f.w.beginDoc(33);
    // The counter starts at 24 plus the reserved footer lines, and each item then adds one. For
    // example, with no instalments, no discount and 5 items it reaches 29, leaving 4 blank lines.
    int contador = 24 + Reservadas();
    f.fonte(Fonte::LargeCondensed);
    f.centro(h("TIPSAIDNOME"));
    f.tracos();
    Cabecalho80(f, true);
    f.imprimir(60, QStringLiteral("HORA  : ") + ImpressaoAgora().toString(QStringLiteral("hh:mm:ss")), true);
    f.imprimir(0, ClienteLinha(), true);
    const bool fisica = h("CLIEFISIJUR").trimmed() == u"F";
    f.imprimir(0, fisica ? QStringLiteral("CPF    : ") + h("CLIECPF") : QStringLiteral("CNPJ   : ") + h("CLIECNPJ"));
    f.imprimir(45, fisica ? QStringLiteral(" FONE : ") + h("CLIEFONE1") : QStringLiteral(" INSC. EST. : ") + h("CLIEIE"), true);
    const bool avulso = IBQPedido.field(QStringLiteral("CLIECODIGO")).asInt() == ImpPedido.PedidoConsumidor;
    QString endereco = h("CLIEENDERECO"), cidade = h("CLIECIDADE"), uf = h("CLIEUF");
    // A walk-in customer's address comes from the sale's own record, and each part is empty when
    // that record is absent.
    if (avulso) {
        Abrir(ADOQEndereco, ImpPedidoEnderecoSql);
        auto e = [this](const char* c) { return ADOQEndereco.isEmpty() ? QString() : ADOQEndereco.field(QString::fromLatin1(c)).asString(); };
        endereco = e("ENDERECO");
        cidade = e("CIDADE");
        uf = e("ESTADO");
    }
    f.imprimir(0, QStringLiteral("EMNDERECO: ") + Plano(endereco), true);
    f.imprimir(0, Plano(cidade) + QStringLiteral(" - ") + uf, true);
    f.vazias(1);
    f.imprimir(0, QStringLiteral("LOCAL DE ENTREGA : ") + h("ENDENTREG"), true);
    if (!h("IDICADOR").isEmpty()) {
        f.imprimir(0, QStringLiteral("TECNICO RESP. : ") + h("IDICADOR"), true);
        // The technician line is optional, so it is counted only when it is printed.
        ++contador;
    }
    f.tracos();
    Corpo80(f, contador, true);
}

void TFImpPedido::SBImpOrcamentoClick()
{
    FormularioMatricial f;
    f.w.beginDoc(33);
    // The quote form starts its counter at 19 plus the reserved footer lines.
    int contador = 19 + Reservadas();
    f.tracos();
    f.fonte(Fonte::Large);
    f.centro(QStringLiteral("**** ") + h("TIPSAIDNOME") + QStringLiteral(" ****"));
    Cabecalho80(f, false);
    f.vazias(1);
    f.imprimir(0, ClienteLinha(), true);
    f.tracos();
    Corpo80(f, contador, false);
}

bool TFImpPedido::BBFichaBCobracaClick()
{
    // Returns false without printing when the sale is not paid by instalment titles or has no 'T'
    // instalment. A true result means the job was sent, and a refused send throws instead.
    if (h("PAGAMENT").trimmed() != u"S") return false;
    Abrir(ADOQPacelaTit, ImpPedidoParcelasTituloSql);
    const SqlQuery& p = ADOQPacelaTit;
    if (p.isEmpty()) return false;
    FormularioMatricial f;
    f.w.beginDoc(33);
    const bool fisica = h("CLIEFISIJUR").trimmed() == u"F";
    for (int i = 0; i < p.recordCount(); ++i) {
        // All pages go out as one job, one page per title, with a new page before every page but
        // the first.
        if (i > 0) f.w.newPage();
        f.fonte(Fonte::LargeCondensed);
        f.centro(QStringLiteral("FICHA DE COBRANCA"));
        f.tracos();
        Cabecalho80(f, true);
        f.vazias(1);
        f.imprimir(0, QStringLiteral("CLIENTE: ") + h("CLIECODIGO") + QStringLiteral(" - ") + Plano(h("CLIENOME")), true);
        f.imprimir(0, fisica ? QStringLiteral("CPF    : ") + h("CLIECPF") : QStringLiteral("CNPJ   : ") + h("CLIECNPJ"));
        f.imprimir(45, fisica ? QStringLiteral(" RG : ") + h("CLIERG") : QStringLiteral(" INSC. EST. : ") + h("CLIEIE"), true);
        f.imprimir(0, QStringLiteral("EMNDERECO: ") + Plano(h("CLIEENDERECO")), true);
        f.imprimir(0, Plano(h("CLIECIDADE")) + QStringLiteral(" - ") + h("CLIEUF"), true);
        f.tracos();
        f.vazias(2);
        f.imprimir(0, QStringLiteral("FATATURA : ") + ZerosEsquerda(h("PEDIDO"), 10) + QLatin1Char('/') + CampoPedido(p, i, "PARCEL")
                          + QStringLiteral(" - VENCIMENTO - ") + ImpVencimento(p.fieldAt(i, QStringLiteral("PARCVENC")).value())
                          + QStringLiteral(" - ") + ImpValor(QuantiaPedido(p, i, "PARCVAL")),
                   true);
        f.imprimir(0, QStringLiteral("DOCUMENTO: ") + CampoPedido(p, i, "FORMPAGTIPO"), true);
        f.vazias(6);
        f.centro(QString(47, QLatin1Char('.')));
        f.centro(QStringLiteral("ASSINATURA DO CLIENTE"));
    }
    f.w.endDoc();
    Enviar80(f);
    return true;
}

// The configurable form, whose header lines can each be switched off by the workstation options.
void TFImpPedido::SBDepositConstClick()
{
    const ImpPedidoVariaveis& v = ImpPedido;
    FormularioMatricial f;
    f.w.beginDoc(33);
    int omitidas = 0;
    const bool venda = h("GERVEND").trimmed() == u"S";
    f.fonte(Fonte::LargeCondensed);
    // A GERVEND 'S' sale gets a blank line where other sales print their type name.
    if (venda) f.vazias(1);
    else f.centro(h("TIPSAIDNOME"));
    f.tracos();
    Cabecalho80(f, true);
    if (v.OpcaoHora) f.imprimir(60, QStringLiteral("HORA  : ") + ImpressaoAgora().toString(QStringLiteral("hh:mm:ss")), true);
    else ++omitidas;
    f.imprimir(0, ClienteLinha(), true);
    const bool fisica = h("CLIEFISIJUR").trimmed() == u"F";
    if (v.OpcaoDocumento) {
        f.imprimir(0, fisica ? QStringLiteral("CPF    : ") + h("CLIECPF") : QStringLiteral("CNPJ   : ") + h("CLIECNPJ"));
        f.imprimir(45, fisica ? QStringLiteral(" RG : ") + h("CLIERG") : QStringLiteral(" INSC. EST. : ") + h("CLIEIE"), true);
    } else {
        ++omitidas;
    }
    if (v.OpcaoEndereco) f.imprimir(0, QStringLiteral("EMNDERECO: ") + Plano(h("CLIEENDERECO")), true);
    else ++omitidas;
    if (v.OpcaoCidade) f.imprimir(0, Plano(h("CLIECIDADE")) + QStringLiteral(" - ") + h("CLIEUF"), true);
    else ++omitidas;
    if (v.OpcaoLocalEntrega && !h("ENDENTREG").trimmed().isEmpty()) {
        f.vazias(1);
        f.imprimir(0, QStringLiteral("LOCAL DE ENTREGA : ") + h("ENDENTREG"), true);
    } else {
        // The delivery place takes two lines, a blank one and the address, so two are counted when
        // it is skipped or empty.
        omitidas += 2;
    }
    f.tracos();
    // For example, with the hour and the document switched off the counter starts at 19 before the
    // items.
    int contador = 21 - omitidas;
    Money total;
    Tabela(f, contador, total, true);
    Devolucoes(f, contador, total, true);
    f.fonte(Fonte::Default);
    f.vazias(ImpPedidoPreenchimento(contador));

    const Money haver = IBQPedido.field(QStringLiteral("VALHAVER")).asMoney();
    const Money descAdi = IBQPedido.field(QStringLiteral("VALDESCADI")).asMoney();
    const Money totalVenda = IBQPedido.field(QStringLiteral("VLRTOTAL")).asMoney();
    f.tracos();
    f.fonte(Fonte::Condensed);
    // The credit value shares its line with the products value that follows.
    if (haver > Money()) f.imprimir(0, QStringLiteral("VLR. DO CREDITO : ") + ImpValor(haver));
    f.imprimir(61, QStringLiteral("VLR PRODUTOS : "));
    f.imprimir(77, f.valor(total, 12), true);

    // How the sale is paid, from its first instalment.
    Abrir(ADOQQuantPar, ImpPedidoQuantParcelasSql);
    const qint64 quantPar = ADOQQuantPar.isEmpty() ? 0 : ADOQQuantPar.field(QStringLiteral("QUANT")).asInt();
    const SqlQuery& p = ADOQParcel;
    QString pagamento;
    // Payment text, from the earliest instalment. A total of zero or less is paid by credit. An
    // instalment numbered 0 is a cash payment. Otherwise, an instalment sale with at most one
    // instalment shows its due date with the boleto notice. Any other case leaves the text empty.
    if (totalVenda <= Money()) {
        pagamento = QStringLiteral("PAGAMENTO COM CREDITO");
    } else if (!p.isEmpty()) {
        // A sale without instalments states no payment rather than a cash payment of 0,00.
        if (p.fieldAt(0, QStringLiteral("PARCEL")).asInt() == 0)
            pagamento = QStringLiteral("PAGTO A VISTA ") + ImpValor(QuantiaPedido(p, 0, "PARCVAL")) + QStringLiteral(" - ") + CampoPedido(p, 0, "FORMPAGTIPO");
        else if (h("PAGAMENT").trimmed() == u"S" && quantPar <= 1)
            pagamento = QStringLiteral("VENCIMENTO - ") + p.fieldAt(0, QStringLiteral("PARCVENC")).asDate().toString(QStringLiteral("dd/MM/yy"))
                        + QStringLiteral(" - ") + ImpValor(QuantiaPedido(p, 0, "PARCVAL")) + QStringLiteral(" APOS O VENCIMENTO SERA ENVIADO BOLETO");
    }
    f.imprimir(0, pagamento);
    // The additional discount shares its line with the payment text.
    if (descAdi > Money()) {
        f.imprimir(105, QStringLiteral("VLR DESCONTO : "));
        f.imprimir(120, f.valor(descAdi, 12));
    }
    f.vazias(1);
    f.linhaFechada(f.w.lastLine());
    // The seller is cut to 30 characters so that the signature or collector starts at column 30.
    f.imprimir(0, (QStringLiteral("VENDEDOR : ") + h("VENDENOME")).left(30));
    const QString retirado = h("RETIRADPOR");
    f.imprimir(30, retirado.trimmed().isEmpty() ? QStringLiteral("ASSINATURA") : retirado.left(20));
    // The total prints only when a discount or a credit makes it differ from the products value.
    if (descAdi > Money() || haver > Money()) {
        f.imprimir(105, QStringLiteral("VLR TOTAL    : "));
        f.imprimir(120, f.valor(totalVenda, 12));
    }
    f.vazias(1);
    f.linhaFechada(f.w.lastLine());
    f.tracos();
    f.vazias(1);
    f.w.endDoc();
    Enviar80(f);
}

// Builds the 40-column receipt line by line, passing each line to c as well as to the list. The
// route changes only the spacing and the footer: Bruta adds extra blank lines, Pagina splits the
// message into two 32-character pieces, and Arquivo prints the whole message.
QStringList TFImpPedido::Linhas40C(Rota rota, ColunasNumericas& c)
{
    const ImpPedidoVariaveis& v = ImpPedido;
    QStringList l;
    auto linha = [&](const QString& t = {}) {
        l << t;
        c.linhaFechada(t);
    };
    const QString tracos(40, QLatin1Char('-'));
    linha(h("TIPSAIDNOME"));
    linha(tracos);
    linha(Plano(EmpFantasia));
    linha(Plano(EmpEndereco));
    linha(QStringLiteral("FONE: ") + EmpFone);
    linha(QStringLiteral("FATURA: ") + ZerosEsquerda(h("PEDIDO"), 10) + QLatin1Char(' ') + ImpVencimento(IBQPedido.field(QStringLiteral("SAIDATA")).value())
          + QStringLiteral(" - ") + ImpressaoAgora().toString(QStringLiteral("hh:mm:ss")));
    linha(tracos);
    linha(QStringLiteral("VENDEDOR : ") + h("VENDENOME"));
    linha(tracos);
    linha();
    const bool avulso = IBQPedido.field(QStringLiteral("CLIECODIGO")).asInt() == v.PedidoConsumidor;
    // A walk-in customer with a blank description falls back to the registered name.
    if (avulso && !h("DESCCLIE").trimmed().isEmpty())
        linha(QStringLiteral("CLIENTE: ") + h("CLIECODIGO") + QStringLiteral(" - ") + Plano(h("DESCCLIE")));
    else
        linha(QStringLiteral("CLIENTE  : ") + h("CLIECODIGO") + QStringLiteral(" - ") + Plano(h("CLIENOME")));
    // A walk-in customer prints no document lines, and prints the stored address only when the
    // sale has one.
    if (avulso) {
        Abrir(ADOQEndereco, ImpPedidoEnderecoSql);
        if (!ADOQEndereco.isEmpty()) {
            auto e = [this](const char* k) { return ADOQEndereco.field(QString::fromLatin1(k)).asString(); };
            linha(QStringLiteral("EMNDERECO: "));
            linha(Plano(e("ENDERECO")));
            linha(Plano(e("CIDADE")) + QStringLiteral(" - ") + e("ESTADO"));
        }
    } else {
        const bool fisica = h("CLIEFISIJUR").trimmed() == u"F";
        linha(fisica ? QStringLiteral("CPF      : ") + h("CLIECPF") : QStringLiteral("CNPJ     : ") + h("CLIECNPJ"));
        linha(fisica ? QStringLiteral("RG       : ") + h("CLIERG") : QStringLiteral("INSC EST : ") + h("CLIEIE"));
        linha(QStringLiteral("EMNDERECO: "));
        linha(Plano(h("CLIEENDERECO")));
        linha(Plano(h("CLIECIDADE")) + QStringLiteral(" - ") + h("CLIEUF"));
    }
    if (!h("ENDENTREG").trimmed().isEmpty()) {
        linha();
        linha(QStringLiteral("LOCAL DE ENTREGA :"));
        linha(h("ENDENTREG"));
    }
    if (!h("RETIRADPOR").trimmed().isEmpty()) {
        linha();
        linha(QStringLiteral("RETIRADO POR :"));
        linha(h("RETIRADPOR"));
    }
    linha(tracos);
    linha(QStringLiteral("CODIGO         DESCRICAO"));
    linha(QStringLiteral("QUANT.     VALOR UNIT   VALOR TOTAL"));
    linha(tracos);
    Money total, devolvido, pecas;
    const SqlQuery& q = ADOQProdVen;
    for (int i = 0; i < q.recordCount(); ++i) {
        // A promotional code gets a '%' mark and is padded to 13; any other code is padded to 14.
        const QString codigo = CampoPedido(q, i, "PROMOCAO").trimmed() == u"S" ? QStringLiteral("%") + EspacosEsquerda(NPedido, CampoPedido(q, i, "PRODCODBARRA"), 13)
                                                                          : EspacosEsquerda(NPedido, CampoPedido(q, i, "PRODCODBARRA"), 14);
        linha(codigo + QLatin1Char(' ') + Plano(CampoPedido(q, i, "DESCRICAO")).left(70));
        const Money quant = QuantiaPedido(q, i, "SAIDPRODQUANT");
        const Money t = QuantiaPedido(q, i, "VLRTOTAL");
        linha(c.numero(ImpQuantidade(quant), 6) + QStringLiteral("     ") + c.valor(QuantiaPedido(q, i, "VLRUNIT"), 10) + QStringLiteral("  ") + c.valor(t, 12));
        total += t;
        pecas += quant;
    }
    // The item count is the number of rows, and the piece count is the sum of their quantities.
    linha(QStringLiteral("QUANT. ITENS: %1 QUANT. PECAS: %2").arg(q.recordCount()).arg(ImpQuantidade(pecas)));
    const SqlQuery& d = ADOQProdDev;
    if (!d.isEmpty()) {
        linha();
        linha(QStringLiteral("VALOR DOS PRODUTOS :    ") + c.valor(total, 12));
        linha(tracos);
        linha(QStringLiteral("DEVOLUCAO DE PRODUTOS"));
        linha(tracos);
        pecas = Money();
        for (int i = 0; i < d.recordCount(); ++i) {
            linha(EspacosEsquerda(NPedido, CampoPedido(d, i, "PRODCODBARRA"), 14) + QLatin1Char(' ') + Plano(CampoPedido(d, i, "DESCRICAO")).left(70));
            const Money quant = QuantiaPedido(d, i, "SAIDPRODQUANT");
            const Money t = QuantiaPedido(d, i, "VLRTOTAL");
            linha(c.numero(ImpQuantidade(quant), 5) + QString(7, QLatin1Char(' ')) + c.valor(QuantiaPedido(d, i, "VLRUNIT"), 10) + QStringLiteral("  ")
                  + c.valor(t, 12));
            // Returns come off the products total and are summed apart, so the return section can
            // show its own value.
            total -= t;
            devolvido += t;
            pecas += quant;
        }
        if (rota != Rota::Bruta) linha();
        linha(QStringLiteral("QUANT. ITENS: %1 QUANT. PECAS: %2").arg(d.recordCount()).arg(ImpQuantidade(pecas)));
        linha(QStringLiteral("VALOR DA DEVOLUCAO :    ") + c.valor(devolvido, 12));
        linha(tracos);
    } else {
        linha(tracos);
    }
    linha();
    const Money descAdi = IBQPedido.field(QStringLiteral("VALDESCADI")).asMoney();
    const Money juro = IBQPedido.field(QStringLiteral("VALJURO")).asMoney();
    // The products subtotal prints only when a discount or an interest changes the total; on the
    // Bruta route a blank line takes its place.
    if (!descAdi.isZero() || !juro.isZero()) linha(QStringLiteral("TOTAL DOS PRODUTOS :   ") + c.valor(total, 12));
    else if (rota == Rota::Bruta) linha();
    if (!descAdi.isZero()) linha(QStringLiteral("VALOR DESCONTO     :   ") + c.valor(descAdi, 12));
    if (!juro.isZero()) linha(QStringLiteral("VALOR ACRECIMO     :   ") + c.valor(juro, 12));
    if (rota == Rota::Bruta) linha();
    linha(QStringLiteral("VALOR TOTAL        :   ") + c.valor(IBQPedido.field(QStringLiteral("VLRTOTAL")).asMoney(), 12));
    linha();
    const SqlQuery& p = ADOQParcel;
    bool titulo = false;
    for (int i = 0; i < p.recordCount(); ++i) {
        linha(c.numero(QString::number(p.fieldAt(i, QStringLiteral("PARCEL")).asInt()), 3) + QLatin1Char(' ')
              + ImpVencimento(p.fieldAt(i, QStringLiteral("PARCVENC")).value()) + QLatin1Char(' ') + c.valor(QuantiaPedido(p, i, "PARCVAL"), 10)
              + QLatin1Char(' ') + EspacosDireita(SPedido, CampoPedido(p, i, "FORMPAGTIPO"), 15));
        // One instalment marked 'T' is enough to end the receipt with a signature block.
        titulo = titulo || CampoPedido(p, i, "TITINT").trimmed() == u"T";
    }
    if (titulo) {
        const bool bruta = rota == Rota::Bruta;
        for (int i = 0; i < (bruta ? 6 : 5); ++i) linha();
        linha(QString(bruta ? 29 : 30, QLatin1Char('-')));
        const QString retirado = h("RETIRADPOR");
        linha(retirado.trimmed().isEmpty() ? QStringLiteral("ASSINATURA") : retirado.left(40));
    }
    switch (rota) {
    case Rota::Pagina:
        linha();
        linha(tracos);
        // The page route prints the message in two pieces of 32 characters, so a longer message
        // loses its remainder.
        linha(v.PedidoMensagem.mid(0, 32));
        linha(v.PedidoMensagem.mid(32, 32));
        linha(h("IMP_INFOR"));
        for (int i = 0; i < 11; ++i) linha();
        break;
    case Rota::Bruta:
        linha(tracos);
        linha(h("IMP_INFOR"));
        for (int i = 0; i < 10; ++i) linha();
        break;
    case Rota::Arquivo:
        linha(v.PedidoMensagem);
        linha(tracos);
        linha();
        linha(h("IMP_INFOR"));
        for (int i = 0; i < 11; ++i) linha();
        break;
    }
    return l;
}

void TFImpPedido::SBImprimir40CClick()
{
    // A printer the workstation does not have gives way to the current one.
    const QString nome = ImpPedido.PedidoImpressora.trimmed();
    const QString impressora = nome.isEmpty() ? QString() : ImpressoraVerificar(nome);
    ColunasNumericas c;
    // The page route; an empty printer name goes to Enviar as it is.
    const QStringList l = Linhas40C(Rota::Pagina, c);
    c.excedidasRegistrar(QStringLiteral("Nuvar Vendas"));
    Enviar(impressora, QStringLiteral("Nuvar Vendas"), textprint::textLines(l));
}

void TFImpPedido::SBImp40CDiretaNovaClick()
{
    ImpPedidoVariaveis& v = ImpPedido;
    // A missing configured printer is replaced by the default printer, and the change is stored so
    // that later copies use it too. With no usable printer the user is told and nothing prints,
    // without an error reaching FormCreate.
    if (!textprint::printers().exists(v.PedidoImpressora.trimmed())) {
        v.PedidoImpressora = ImpressoraAtualNome();
        if (v.PedidoImpressora == u"N" || !textprint::printers().exists(v.PedidoImpressora)) {
            ui::Informar(QStringLiteral("Impressora não encontrada"));
            return;
        }
    }
    ColunasNumericas c;
    const QStringList l = Linhas40C(Rota::Bruta, c);
    c.excedidasRegistrar(QStringLiteral("Vendas Nuvar"));
    Enviar(v.PedidoImpressora.trimmed(), QStringLiteral("Vendas Nuvar"), textprint::textLines(l));
}

void TFImpPedido::SBImp40CDiretaClick()
{
    // The printer setting names a print queue, never a file to write.
    const QString nome = ImpPedido.PedidoImpressora.trimmed();
    // This route has no fallback: a missing printer ends it with a notice and no error.
    if (!textprint::printers().exists(nome)) {
        ui::Informar(QStringLiteral("Impressora não encontrada"));
        return;
    }
    ColunasNumericas c;
    const QStringList l = Linhas40C(Rota::Arquivo, c);
    c.excedidasRegistrar(QStringLiteral("Vendas Nuvar"));
    Enviar(nome, QStringLiteral("Vendas Nuvar"), textprint::textLines(l));
}

void TFImpPedido::BitBtn1Click()
{
    // The preview works on IBQProd alone; its positions are measured from the page's usable width,
    // and the footer total sums VLRTOTAL over every item.
    ui::Protegido([this] {
        // The 40-column mode reads other items: the preview lists the sale's own.
        if (!IBQProd.active()) Abrir(IBQProd, ImpPedidoItensSql);
        report::Report r(QStringLiteral("Pedido %1").arg(ImpPedido.PedidoNumero));
        const double w = r.pageSetup().usableWidth();
        const report::Style cab = report::Style().size(9).bold();
        r.pageHeader().height(8).text(0, 1, 25, 5, QStringLiteral("QTDE"), cab).text(25, 1, w - 65, 5, QStringLiteral("DESCRIÇÃO DOS PRODUTOS"), cab)
            .text(w - 40, 1, 40, 5, QStringLiteral("PREÇO"), report::Style(cab).right()).line(0, 7, w, 7);
        r.detail().height(5).field(0, 0, 25, 5, QStringLiteral("SAIDPRODQUANT"), report::Style().size(9).quantity().left())
            .field(25, 0, w - 65, 5, QStringLiteral("DESCRICAO"), report::Style().size(9))
            .field(w - 40, 0, 40, 5, QStringLiteral("VLRTOTAL"), report::Style().size(9).money());
        Money total;
        for (int i = 0; i < IBQProd.recordCount(); ++i) total += IBQProd.fieldAt(i, QStringLiteral("VLRTOTAL")).asMoney();
        r.pageFooter().height(9).line(0, 1, w, 1).text(0, 2, w - 45, 6, QStringLiteral("Total do Pedido"), report::Style().size(10).bold())
            .text(w - 45, 2, 45, 6, QStringLiteral("R$ ") + total.toBr(), report::Style().size(10).bold().right());
        r.setData(IBQProd.result().colunas, IBQProd.result().linhas);
        r.preview(this);
    });
}

void TDMPrint::ImpressaoMFMatricial()
{
    // The sale number must parse, or ImpCodigo's error with this message ends the call.
    const qint64 pedido = ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"));
    // The sale of the company the caller names, so that a search never prints
    // the working shop's sale of the same number.
    const qint64 empresa = ImpParam.ImpEmpresa.trimmed().isEmpty() ? Sessao.EmpresaCodigo : ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    // This entry always uses the 80-column mode, so FormCreate prints the sale or quote form and
    // never the 40-column receipt.
    ImpPedido.PedidoModo = QStringLiteral("M");
    ImpPedido.PedidoNumero = pedido;
    ImpPedido.PedidoEmpresa = empresa;
    ImpPedido.PedidoDireto = ImpParam.ImpDireto;
    // Building the form runs the whole print. Copies and sheets are sent before this line returns.
    TFImpPedido f;
    // The print ran inside the form: its caller tells what went out, and
    // never passes a refused form for a printed one.
    if (f.Falha) std::rethrow_exception(f.Falha);
}
