/*
 * Builds the SQL text for the sales search and its quotes counterpart, and for the writes made
 * from them. A search is built in order: PesqChavesSql is run, PesqChavesLer reads its row into
 * switches, PesqColunasMontar turns the switches into columns and joins, and PesqSqlMontar joins a
 * base (PesqVBaseSql or PesqCBaseSql), its filter (PesqVFiltroSql or PesqCFiltroSql) and
 * PesqProdutoCondicao under a length limit. ItensSql unions the sold, returned and service lines
 * of one sale into one listing. Bad input is reported by throwing PesqVendasErro, which stops the
 * build before any text is returned.
 */
#include "UPesqVendasSql.h"

#include "core/UFunctions.h"
#include "platform/db/Condicao.h"

namespace {

// The flag value the switches are compared with; PesqChavesLer upper-cases them, so a stored
// lowercase "s" also matches.
const QString S = QStringLiteral("S");

// Plain decimal text with no grouping, so it can go straight into the statement: 1234 gives
// "1234".
QString Numero(qint64 n) { return QString::number(n); }

// A typed text matched anywhere: " and COLUNA like '%text%'".
QString Contem(const QString& prefixo, const QString& texto)
{
    // For example, prefix " and PLACA like " with text "ABC" gives " and PLACA like " plus
    // SqlTexto("%ABC%"); the typed text is not trimmed, so its inner and outer spaces stay in the
    // pattern.
    return prefixo + SqlTexto(QLatin1Char('%') + texto + QLatin1Char('%'));
}

// Text made only of spaces counts as empty, so such a field adds no condition.
bool Tem(const QString& t) { return !t.trimmed().isEmpty(); }

// Surrounding spaces are allowed, so " 12 " gives 12; "12a", "1.5" or a number too large for
// qint64 leaves ok false and throws, ending the whole build.
qint64 PedidoLer(const QString& texto)
{
    bool ok = false;
    const qint64 n = texto.trimmed().toLongLong(&ok);
    if (!ok) throw PesqVendasErro(QStringLiteral("O Pedido deve ser um número inteiro!"));
    return n;
}

// Each bound stands alone, so a null date leaves that side open. CONVERT(DATE) drops the time, so
// a sale at 23:59 on the "ate" day still passes the "<=" bound.
QString Datas(const PesqFiltros& f, const QString& coluna)
{
    QString s;
    if (f.de.isValid()) s += QStringLiteral(" and CONVERT(DATE,") + coluna + QStringLiteral(")>='") + DataCompactaFormatar(f.de) + QLatin1Char('\'');
    if (f.ate.isValid()) s += QStringLiteral(" and CONVERT(DATE,") + coluna + QStringLiteral(")<='") + DataCompactaFormatar(f.ate) + QLatin1Char('\'');
    return s;
}

// The typed text matches anywhere in the shown name (the sale's DESCCLIE, or the registered name
// when that is empty), or equals the customer code read as text, so "15" finds code 15 and names
// containing 15. The parentheses keep the OR from escaping the surrounding ANDs.
QString Cliente(const PesqFiltros& f)
{
    if (!Tem(f.cliente)) return {};
    return Contem(QStringLiteral(" and (CASE DESCCLIE WHEN '' THEN C.CLIENOME ELSE DESCCLIE END like "), f.cliente)
        + QStringLiteral(" or convert(varchar,S.CLIECODIGO)=") + SqlTexto(f.cliente) + QLatin1Char(')');
}

// Zero means no restriction; any other value keeps only that seller's sales.
QString Proprio(const PesqContexto& c)
{
    return c.vendedorProprio ? QStringLiteral(" and S.VENDEDOR=") + Numero(c.vendedorProprio) : QString();
}

// I.CLIENOME exists only when PesqColunasMontar joined CLIENTE as I, which happens when INDCLI is
// S, so indicadorCliente has to agree with the switches the columns were built from.
QString Indicador(const PesqFiltros& f, const PesqContexto& c)
{
    if (!Tem(f.indicador)) return {};
    return Contem(c.indicadorCliente ? QStringLiteral(" and I.CLIENOME like ") : QStringLiteral(" and VENDNOME like "), f.indicador);
}

} // namespace

// The lines form one batch: the company and user go into variables, then one row is read from the
// company's PARAMPROG row. Each PARAM_SISTEM switch comes from a subquery that falls back to 'N'
// when the row is absent, and VISUIMP comes from the user's ACESSO row. When the company has no
// PARAMPROG row the result is empty.
QStringList PesqChavesSql(int empresa, int usuario, bool comNfImp)
{
    // For example, chave(121, "PESQVEICULO") gives "isnull((SELECT ABILIT FROM PARAM_SISTEM where
    // EMP=@EMP and CODIGO=121),'N') PESQVEICULO,". The trailing comma continues the select list up
    // to VISUIMP, the only column without one, which comes just before FROM.
    const auto chave = [](int codigo, const char* nome) {
        return QStringLiteral("isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=%1),'N') %2,").arg(codigo).arg(QLatin1String(nome));
    };
    return {QStringLiteral("DECLARE @EMP INT=") + Numero(empresa) + QStringLiteral(",@USU INT=") + Numero(usuario),
            comNfImp ? QStringLiteral("SELECT PESQCLIK,CLIENT,NFIMP,") : QStringLiteral("SELECT PESQCLIK,CLIENT,"),
            chave(121, "PESQVEICULO"),
            chave(217, "INDCLI"),
            chave(266, "VENDCODNOM"),
            chave(267, "PESQIND"),
            chave(351, "CUPOMINFEMP"),
            QStringLiteral("isnull((SELECT USUACESSA FROM ACESSO WHERE MODULO=193 AND USUCOD=@USU),'N') VISUIMP"),
            QStringLiteral("FROM PARAMPROG WHERE EMPCODIGO=@EMP")};
}

// An empty result gives the default switches. The text switches are trimmed and upper-cased so
// they compare directly with "S".
PesqChaves PesqChavesLer(const SqlQuery& q, bool comNfImp)
{
    PesqChaves c;
    if (q.isEmpty()) return c;
    const auto t = [&q](const char* n) { return q.field(QLatin1String(n)).asTrimmed().toUpper(); };
    c.PESQCLIK = t("PESQCLIK");
    c.CLIENT = int(q.field(QStringLiteral("CLIENT")).asInt());
    c.PESQVEICULO = t("PESQVEICULO");
    c.INDCLI = t("INDCLI");
    c.VENDCODNOM = t("VENDCODNOM");
    c.PESQIND = t("PESQIND");
    c.CUPOMINFEMP = t("CUPOMINFEMP");
    c.VISUIMP = t("VISUIMP");
    if (comNfImp) {
        c.NFIMP = int(q.field(QStringLiteral("NFIMP")).asInt());
        // A stored 55 is kept as 65; any other value stays as read.
        if (c.NFIMP == 55) c.NFIMP = 65;
    }
    return c;
}

// Both choices alias their column as VENDEDOR and INDICADOR, so the grid gets the same column
// names whether names or codes are shown. The indicator join is always added, and semBloqueio puts
// the NOLOCK hint only on that join.
PesqColunas PesqColunasMontar(const PesqChaves& c, bool semBloqueio)
{
    PesqColunas r;
    const bool indCli = c.INDCLI == S;
    r.vendedorColuna = c.VENDCODNOM == S ? QStringLiteral(",VENDENOME VENDEDOR") : QStringLiteral(",convert(varchar,S.VENDEDOR) VENDEDOR");
    r.vendedorJuncao = QStringLiteral(" left join VENDEDOR V on V.VENDEDOR=S.VENDEDOR ");
    // With PESQIND at S the indicator's name is shown, taken from the customer or the external
    // salesperson depending on INDCLI; otherwise VENDEXTR is shown as text.
    if (c.PESQIND == S) r.indicadorColuna = indCli ? QStringLiteral(",I.CLIENOME INDICADOR") : QStringLiteral(",VENDNOME INDICADOR");
    else r.indicadorColuna = QStringLiteral(",convert(varchar,S.VENDEXTR) INDICADOR");
    const QString nl = semBloqueio ? QStringLiteral(" WITH (NOLOCK)") : QString();
    r.indicadorJuncao = indCli ? QStringLiteral(" left join CLIENTE I") + nl + QStringLiteral(" on I.CLIECODIGO=S.VENDEXTR ")
                               : QStringLiteral(" left join VENDEDOR_EXTERNO I") + nl + QStringLiteral(" ON I.VENDEXTR=S.VENDEXTR ");
    return r;
}

// @COD takes the company's PARAMPROG.CLIENT, and a sale made to that customer shows its own
// DESCCLIE instead of the registered name. VLRTOTAL is products plus freight, services and
// interest, minus the extra discount and credit. The text ends on "Where CANCELADO='N'", so every
// filter starts with " and".
QString PesqVBaseSql(int empresa, const PesqColunas& c)
{
    // The break after the company keeps its digits apart from the next keyword.
    return QStringLiteral("DECLARE @COD INTEGER SELECT @COD=CLIENT FROM PARAMPROG WHERE EMPCODIGO=") + Numero(empresa) + QLatin1Char('\r')
        + QStringLiteral("Select CASE S.CLIECODIGO WHEN @COD THEN DESCCLIE ELSE C.CLIENOME END CLIENTE,PEDIDO,SAIDATA,SAIDVALPROD,TIPSAIDNOME,"
                         "SAIDTIP,LOGENTR,((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER)) VLRTOTAL,USUARIO,SAIDA,S.CLIECODIGO,"
                         "GERVEND,EXCLUIR,(ACRESCI+VALJURO) VLRJUROS,(SAIDVALDESC+VALDESCADI) VLRDESCONTO,ENTRADA,MARGLUCR,VALCUSTO,FATSN,DESCSER,"
                         "SAIDOBS,S.MAQCOD,PLACA,MAQDES,ENVFIN,MAQHORTRAB,SERVIÇO")
        + c.vendedorColuna + c.indicadorColuna
        + QStringLiteral(",RETIRADPOR From SAIDA S WITH (NOLOCK) "
                         "left join CLIENTE C WITH (NOLOCK) on C.CLIECODIGO=S.CLIECODIGO left join TIPO_SAIDA T WITH (NOLOCK) on TIPSAID=SAIDTIP "
                         "left join USUARIO U WITH (NOLOCK) on U.USUCOD=USUCODSAID left join USUARIO_CONTVEND UC WITH (NOLOCK) on UC.TIPSAID=T.TIPSAID "
                         "left join MAQUINAS WITH (NOLOCK) on MAQUINAS.MAQCOD=S.MAQCOD ")
        + c.vendedorJuncao + c.indicadorJuncao + QStringLiteral(" Where CANCELADO='N'");
}

// This is the quotes base. It lists PEDDATA instead of SAIDATA, wraps interest and discount in
// ISNULL, and adds DESSTA, the reason's TIPMOT with 'A' when the quote has no reason.
QString PesqCBaseSql(int empresa, const PesqColunas& c)
{
    QString s = QStringLiteral("DECLARE @COD INTEGER SELECT @COD=CLIENT FROM PARAMPROG WHERE EMPCODIGO=") + Numero(empresa) + QLatin1Char('\r')
        + QStringLiteral("Select CASE S.CLIECODIGO WHEN @COD THEN DESCCLIE ELSE C.CLIENOME END CLIENTE,PEDIDO,PEDDATA,SAIDVALPROD,TIPSAIDNOME,"
                         "SAIDTIP,LOGENTR,((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER)) VLRTOTAL,USUARIO,S.CLIECODIGO,EXCLUIR,"
                         "(ISNULL(ACRESCI,0)+ISNULL(VALJURO,0)) VLRJUROS,(ISNULL(SAIDVALDESC,0)+ISNULL(VALDESCADI,0)) VLRDESCONTO,ENTRADA,MARGLUCR,"
                         "VALCUSTO,DESCSER,SAIDOBS,S.MAQCOD,PLACA,MAQDES,MAQHORTRAB")
        + c.vendedorColuna + c.indicadorColuna + QStringLiteral(",RETIRADPOR,ISNULL(TIPMOT,'A') DESSTA ");
    // A carriage return follows each join line. The first line has no trailing space, so without
    // it "NOLOCK)" would run straight into "left join".
    for (const char* l : {"From SAIDA S WITH (NOLOCK)", "left join CLIENTE C WITH (NOLOCK) on C.CLIECODIGO=S.CLIECODIGO ",
                          "left join TIPO_SAIDA T WITH (NOLOCK) on TIPSAID=SAIDTIP ", "left join USUARIO U WITH (NOLOCK) on U.USUCOD=USUCODSAID ",
                          "left join USUARIO_CONTVEND UC WITH (NOLOCK) on UC.TIPSAID=T.TIPSAID ",
                          "left join MAQUINAS WITH (NOLOCK) on MAQUINAS.MAQCOD=S.MAQCOD ",
                          "left join MOTIVO_NAO_FECHAMENTO_ORCAMENTO WITH (NOLOCK) ON ID=STORCAMENT"})
        s += QLatin1String(l) + QLatin1Char('\r');
    // The quotes base also ends on "Where CANCELADO='N'", so its filter can start with " and".
    return s + c.vendedorJuncao + c.indicadorJuncao + QStringLiteral(" Where CANCELADO='N'");
}

bool PesqVFiltroInformado(const PesqFiltros& f)
{
    for (const QString* t : {&f.pedido, &f.vendedor, &f.cliente, &f.tipo, &f.placa, &f.veiculo, &f.codBarras, &f.descricao, &f.retirado, &f.indicador})
        if (Tem(*t)) return true;
    return f.de.isValid() || f.ate.isValid();
}

QString PesqVFiltroSql(const PesqFiltros& f, const PesqContexto& c)
{
    // The fixed part keeps sales of the working company whose type the user can reach through the
    // UC join with USUACESSA, CONSULT and VISUTELVEND all 'S'. The quotes filter asks for
    // VISUTELVEND<>'S' instead, so the two searches split the sale types by this flag.
    QString s = QStringLiteral(" and VENDSTAT<>'N' AND S.EMPCODIGO=") + Numero(c.empresa) + QStringLiteral(" AND UC.USUCOD=") + Numero(c.usuario)
        + QStringLiteral(" and USUACESSA='S' and CONSULT='S' and VISUTELVEND='S'");
    s += Datas(f, QStringLiteral("SAIDATA"));
    s += Cliente(f);
    if (Tem(f.tipo)) s += Contem(QStringLiteral(" and TIPSAIDNOME like "), f.tipo);
    if (Tem(f.placa)) s += Contem(QStringLiteral(" and PLACA like "), f.placa);
    if (Tem(f.veiculo)) s += Contem(QStringLiteral(" and MAQDES like "), f.veiculo);
    if (Tem(f.retirado)) s += Contem(QStringLiteral(" and RETIRADPOR like "), f.retirado);
    if (Tem(f.observacao)) s += Contem(QStringLiteral(" and SAIDOBS like "), f.observacao);
    // An invalid number throws here, so no text with a bad PEDIDO is ever returned.
    if (Tem(f.pedido)) s += QStringLiteral(" and PEDIDO=") + Numero(PedidoLer(f.pedido));
    if (Tem(f.vendedor)) s += Contem(QStringLiteral(" and VENDENOME like "), f.vendedor);
    s += Indicador(f, c);
    // The own-seller restriction always goes last and applies whatever was typed.
    return s + Proprio(c);
}

QString PesqCFiltroSql(const PesqFiltros& f, const PesqContexto& c)
{
    // Quotes also need ORCASN='S' and a type not shown on the sales screen.
    QString s = QStringLiteral(" and VENDSTAT<>'N' and S.EMPCODIGO=") + Numero(c.empresa) + QStringLiteral(" and VISUTELVEND<>'S' and UC.USUCOD=")
        + Numero(c.usuario) + QStringLiteral(" and USUACESSA='S' and CONSULT='S' AND ORCASN='S'");
    s += Datas(f, QStringLiteral("PEDDATA"));
    s += Cliente(f);
    if (Tem(f.tipo)) s += Contem(QStringLiteral(" and TIPSAIDNOME like "), f.tipo);
    if (Tem(f.placa)) s += Contem(QStringLiteral(" and PLACA like "), f.placa);
    if (Tem(f.veiculo)) s += Contem(QStringLiteral(" and MAQDES like "), f.veiculo);
    if (Tem(f.retirado)) s += Contem(QStringLiteral(" and RETIRADPOR like "), f.retirado);
    // 'A' takes quotes with no reason as well, matching DESSTA's ISNULL default, while 'C' needs
    // TIPMOT 'C'; any other status adds nothing.
    if (f.status == QLatin1Char('A')) s += QStringLiteral(" and ISNULL(TIPMOT,'A')='A'");
    else if (f.status == QLatin1Char('C')) s += QStringLiteral(" and TIPMOT='C'");
    if (Tem(f.pedido)) s += QStringLiteral(" and PEDIDO=") + Numero(PedidoLer(f.pedido));
    if (Tem(f.vendedor)) s += Contem(QStringLiteral(" and VENDENOME like "), f.vendedor);
    if (Tem(f.observacao)) s += Contem(QStringLiteral(" and SAIDOBS like "), f.observacao);
    // The indicator is matched by name as in the sales search: a bare VENDEXTR
    // would be ambiguous beside the external salespeople's join.
    s += Indicador(f, c);
    return s + Proprio(c);
}

// Both conditions sit inside one EXISTS, so with a barcode and a description typed, a single item
// of the sale must match both. The subquery is tied to the outer sale by company and order number.
QString PesqProdutoCondicao(const PesqFiltros& f)
{
    if (!Tem(f.codBarras) && !Tem(f.descricao)) return {};
    QString s = QStringLiteral(" AND EXISTS(SELECT ITEM FROM SAIDA_PROD SPP,PRODUTO PP WITH (NOLOCK) where SPP.EMPCODIGO=S.EMPCODIGO AND "
                               "SPP.PEDIDO=S.PEDIDO and SPP.PRODUTO=PP.PRODUTO ");
    if (Tem(f.codBarras)) s += Contem(QStringLiteral(" AND PRODCODBARRA like "), f.codBarras);
    if (Tem(f.descricao)) s += Contem(QStringLiteral(" AND CASE DESCRICAO WHEN '' THEN PRODNOME ELSE  DESCRICAO END like "), f.descricao);
    return s + QLatin1Char(')');
}

// The order text is added exactly as given, so it must be a valid ORDER BY list. The limit is
// checked on the complete text, base included.
QString PesqSqlMontar(const QString& base, const QString& filtro, const QString& produto, const QString& ordem)
{
    const QString s = base + filtro + produto + QStringLiteral(" Order by ") + ordem;
    // The procedure would cut a longer text and run what is left.
    if (s.size() > kPesqVendasSqlMaximo)
        throw PesqVendasErro(QStringLiteral("A pesquisa ficou longa demais para o servidor (%1 caracteres, máximo %2). "
                                            "Diminua o texto dos campos de pesquisa.")
                                 .arg(s.size())
                                 .arg(kPesqVendasSqlMaximo));
    return s;
}

namespace {

// Q×U + addition − discount of a sold item, and of a returned one (N).
const QString kTotalVendido = QStringLiteral("((SP.SAIDPRODQUANT*SP.SAIDPRODVALUN)+(SP.VALJURP+SP.VALJUR)-(SP.SAIDPRODVALDESC+SP.VALDESAD))");
const QString kTotalDevolvido = QStringLiteral("((SP.SAIDPRODQUANT*SP.SAIDPRODVALUN)+(SP.ACRESCI-SP.SAIDPRODVALDESC))");

// PesqVItensSql uses {status, every item, returned Tipo 1, extras} and PesqCItensSql uses {no
// status, active items only, returned Tipo 2, no extras}.
struct ItensVariante {
    bool status;        // the "Status" column
    bool soAtivos;      // only items not cancelled
    int tipoDevolvido;  // "Tipo" of a returned item
    bool extras;        // colour, seller and technician
};

// The three SELECTs are joined by UNION ALL, so each must give the same number of columns in the
// same order, and the column names come from the first one. Each optional column is therefore
// added at the same place in all three, with the service lines filling it with literals.
QStringList ItensPartes(const ItensVariante& v)
{
    const QString q = QStringLiteral("SP.SAIDPRODQUANT"), u = QStringLiteral("SP.SAIDPRODVALUN");
    const QString custoQ = QStringLiteral("(ULTCUSTO*") + q + QLatin1Char(')');
    const QString n = kTotalDevolvido;

    // VALUNIDESC is the unit price after discount. With Q=2, U=10, VALJURP=1, SAIDPRODVALDESC=3
    // and VALDESAD=1 it gives (20+1-4)/2 = 8.5; a zero quantity takes the branch without division.
    QString vend = QStringLiteral("SELECT ");
    if (v.status) vend += QStringLiteral("SP.CANCEL STATUS,");
    vend += QStringLiteral("1 TIPO,1 OPERACAO,SP.ITEM,SP.PRODUTO CODPRO,PRODCODBARRA,CODINTERNO,"
                           "CASE SP.DESCRICAO WHEN '' THEN PRODNOME ELSE SP.DESCRICAO END DESCRICAO,PRODFOTO,")
        + q + QStringLiteral(" QUANT,SAIDPRODUNID UNID,") + u + QStringLiteral(" VALUNI,(SP.SAIDPRODVALDESC+SP.VALDESAD) VALDESC,"
                                                                            "(SP.VALJURP+SP.VALJUR) VALACRE,")
        + kTotalVendido + QStringLiteral(" VALTOT,CASE ") + q + QStringLiteral(" WHEN 0 THEN (") + q + QLatin1Char('*') + u
        + QStringLiteral(")+SP.VALJURP-SP.SAIDPRODVALDESC ELSE ((") + q + QLatin1Char('*') + u
        + QStringLiteral(")+SP.VALJURP-(SP.SAIDPRODVALDESC+SP.VALDESAD))/") + q + QStringLiteral(" END VALUNIDESC,ULTCUSTO VALCUSTO,CUSTMED VALCUSTMED,")
        + custoQ + QStringLiteral(" VALTOTCUSTO,SP.MARKUP MARGEM,SP.MARGLU MARKUP,(") + kTotalVendido + QLatin1Char('-') + custoQ
        + QStringLiteral(") VALLUCRO,(") + kTotalVendido + QStringLiteral("*(SP.COMISSAO/100)) VALCOMIS,SP.COMISSAO,SAIDTRASFDAT DATA,");
    if (v.extras) vend += QStringLiteral("CORDES,");
    vend += QStringLiteral("FABRNOME MARCA,USUARIO");
    if (v.extras) vend += QStringLiteral(",VENDENOME,TECNOM");
    vend += QStringLiteral(" FROM SAIDA_PROD SP WITH (NOLOCK) left join PRODUTO P WITH (NOLOCK) on P.PRODUTO=SP.PRODUTO ");
    if (v.extras) vend += QStringLiteral("left join MAQCOR WITH (NOLOCK) on COR=MAQCOR ");
    vend += QStringLiteral("left join FABRICANTE F WITH (NOLOCK) on F.FABRICANTE=P.FABRICANTE left join USUARIO U WITH (NOLOCK) on U.USUCOD=USUCODPED ");
    if (v.extras)
        vend += QStringLiteral("left join VENDEDOR V WITH (NOLOCK) on V.VENDEDOR=VENDCOD left join TECNICO WITH (NOLOCK) on TECCOD=CODTEC ");
    // ITEM_PAI=0 keeps only top-level items.
    vend += QStringLiteral("WHERE SP.EMPCODIGO=@EMP AND SP.PEDIDO=@PED AND ITEM_PAI=0");
    if (v.soAtivos) vend += QStringLiteral(" AND SP.CANCEL='N'");

    QString dev = QStringLiteral("SELECT ");
    if (v.status) dev += QStringLiteral("SP.CANCEL,");
    // Returned lines get OPERACAO 2, item 0 and negated quantity, totals, cost and profit, so
    // summing a column gives the net. Here the margin is 100-cost×100/n and the markup is
    // n×100/cost-100; with n=50 and cost 40 these are 20 and 25, and each is 0 when its divisor is
    // 0.
    dev += QString::number(v.tipoDevolvido) + QStringLiteral(",2,0,SP.PRODUTO,PRODCODBARRA,CODINTERNO,PRODNOME,PRODFOTO,-") + q
        + QStringLiteral(",SAIDPRODUNID,") + u + QStringLiteral(",SP.SAIDPRODVALDESC,SP.ACRESCI,-") + n + QStringLiteral(",CASE ") + q
        + QStringLiteral(" WHEN 0 THEN ") + n + QStringLiteral(" ELSE ") + n + QLatin1Char('/') + q
        + QStringLiteral(" END,ULTCUSTO,CUSTMED,-") + custoQ + QStringLiteral(",CASE ") + n + QStringLiteral(" WHEN 0 THEN 0 ELSE 100-((") + custoQ
        + QStringLiteral("*100)/") + n + QStringLiteral(") END,CASE ") + custoQ + QStringLiteral(" WHEN 0 THEN 0 ELSE ((") + n
        + QStringLiteral("*100)/") + custoQ + QStringLiteral(")-100 END,-(") + n + QLatin1Char('-') + custoQ + QStringLiteral("),-(") + n
        + QStringLiteral("*(SP.COMISSAO/100)),SP.COMISSAO,SP.DATA,");
    if (v.extras) dev += QStringLiteral("CORDES,");
    dev += QStringLiteral("FABRNOME,USUARIO");
    if (v.extras) dev += QStringLiteral(",VENDENOME,TECNOM");
    dev += QStringLiteral(" FROM SAIDA_PROD_ENT SP WITH (NOLOCK) left join PRODUTO P WITH (NOLOCK) on P.PRODUTO=SP.PRODUTO "
                          "left join USUARIO U WITH (NOLOCK) on U.USUCOD=SP.USUCOD ");
    if (v.extras) dev += QStringLiteral("left join MAQCOR WITH (NOLOCK) on COR=MAQCOR ");
    dev += QStringLiteral("left join FABRICANTE F WITH (NOLOCK) on F.FABRICANTE=P.FABRICANTE ");
    if (v.extras)
        dev += QStringLiteral("left join VENDEDOR V WITH (NOLOCK) on V.VENDEDOR=VENDCOD left join TECNICO WITH (NOLOCK) on TECCOD=CODTEC ");
    // Returned lines have no ITEM_PAI filter.
    dev += QStringLiteral("WHERE SP.EMPCODIGO=@EMP AND SP.PEDIDO=@PED");
    if (v.soAtivos) dev += QStringLiteral(" AND SP.CANCEL='N'");

    QString serv = QStringLiteral("SELECT ");
    if (v.status) serv += QStringLiteral("'N',");
    // Service lines use TIPO 2, OPERACAO 1 and item 0, with the service code as both product and
    // barcode. Cost is zero, both percentages are 100 and profit equals QUANT×VALUNI.
    serv += QStringLiteral("2,1,0,CAST(SS.SERV AS INTEGER),'',CONVERT(VARCHAR,SS.SERV),SERVDESC,NULL,SS.QUANT,'',SS.VALUNI,0,0,SS.QUANT*SS.VALUNI,"
                           "SS.VALUNI,0,0,0,100,100,SS.QUANT*SS.VALUNI,0,0,SS.DATLANC,");
    if (v.extras) serv += QStringLiteral("'',");
    serv += QStringLiteral("CASE TERCEIRO WHEN 'S' THEN 'TERCEIRIZADO' ELSE 'SERVIÇO DA LOJA' END,USUARIO");
    if (v.extras)
        serv += QStringLiteral(",'',(SELECT TOP 1 TECNOM FROM SAIDA_SERV_TECNICO ST WITH (NOLOCK) join TECNICO TT WITH (NOLOCK) on TT.TECCOD=ST.RESPON "
                               "where ST.EMPCODIGO=SS.EMPCODIGO and ST.PEDIDO=SS.PEDIDO and ST.SERV=SS.SERV)");
    serv += QStringLiteral(" FROM SAIDA_SERV SS WITH (NOLOCK) left join SERVICO WITH (NOLOCK) on SERV=SERVICO "
                           "left join USUARIO U WITH (NOLOCK) on U.USUCOD=SS.USUCOD WHERE SS.EMPCODIGO=@EMP AND SS.PEDIDO=@PED");
    return {vend, dev, serv};
}

// @PED and @EMP are declared once for all three parts, and the result is sorted by Tipo and then
// Item, using the first SELECT's aliases.
QString ItensSql(qint64 pedido, int empresa, const ItensVariante& v)
{
    const QStringList p = ItensPartes(v);
    return QStringList{QStringLiteral("DECLARE @PED INT,@EMP INT SELECT @PED=") + Numero(pedido) + QStringLiteral(",@EMP=") + Numero(empresa),
                       p[0], QStringLiteral("UNION ALL"), p[1], QStringLiteral("UNION ALL"), p[2], QStringLiteral("Order By Tipo,Item")}
        .join(QLatin1Char('\n'));
}

} // namespace

QString PesqVItensSql(qint64 pedido, int empresa) { return ItensSql(pedido, empresa, {true, false, 1, true}); }
QString PesqCItensSql(qint64 pedido, int empresa) { return ItensSql(pedido, empresa, {false, true, 2, false}); }

// :EMPCODIGO and :PEDIDO are bound by the caller. The inner join with FORMA_PAGTO leaves out any
// parcel whose payment form has no row.
const QString PesqVParcelasSql = QStringLiteral(
    "Select PARCEL,PARCVAL,PARCVENC,FORMPAGTIPO from PARCELSAIDA P WITH (NOLOCK),FORMA_PAGTO F WITH (NOLOCK) "
    "where P.EMPCODIGO=:EMPCODIGO and P.PEDIDO=:PEDIDO and P.FROMPAG=F.FORMPAG Order by PARCEL");

// The left join lists the product's 13 size names even when the sale recorded no quantities,
// leaving Q1 to Q13 null.
const QString PesqCGradeSql = QStringLiteral(
    "Select G.GRADE1 G1,G.GRADE2 G2,G.GRADE3 G3,G.GRADE4 G4,G.GRADE5 G5,G.GRADE6 G6,G.GRADE7 G7,G.GRADE8 G8,G.GRADE9 G9,G.GRADE10 G10,"
    "G.GRADE11 G11,G.GRADE12 G12,G.GRADE13 G13,Q.GRADE1 Q1,Q.GRADE2 Q2,Q.GRADE3 Q3,Q.GRADE4 Q4,Q.GRADE5 Q5,Q.GRADE6 Q6,Q.GRADE7 Q7,"
    "Q.GRADE8 Q8,Q.GRADE9 Q9,Q.GRADE10 Q10,Q.GRADE11 Q11,Q.GRADE12 Q12,Q.GRADE13 Q13 "
    "from PRODUTO_GRADE G WITH (NOLOCK) left join SAIDA_PROD_GRAD Q WITH (NOLOCK) on Q.PRODUTO=G.PRODUTO and Q.EMPCODIGO=:EMP and Q.PEDIDO=:COD "
    "where G.PRODUTO=:PRO");

// The column name goes in unquoted, so it must be a real USUARIO_CONTVEND column. The query
// returns no row when the user lacks access to that sale type.
QString PesqDireitoSql(const QString& coluna, int usuario, qint64 tipo)
{
    return QStringLiteral("Select ") + coluna + QStringLiteral(" from USUARIO_CONTVEND where USUCOD=") + Numero(usuario)
        + QStringLiteral(" AND USUACESSA='S' and TIPSAID=") + Numero(tipo);
}

// For example, (" 12 ", "X ", 30, "Y", "VENDA") gives "Alteração de cliente 12 - X para cliente 30
// - Y na VENDA".
QString ClienteAlteracaoDescricao(const QString& antigoCodigo, const QString& antigoNome, int novoCodigo, const QString& novoNome,
                                  const QString& tipoNome)
{
    return QStringLiteral("Alteração de cliente ") + antigoCodigo.trimmed() + QStringLiteral(" - ") + antigoNome.trimmed()
        + QStringLiteral(" para cliente ") + Numero(novoCodigo) + QStringLiteral(" - ") + novoNome.trimmed() + QStringLiteral(" na ")
        + tipoNome.trimmed();
}

// The sale type and total are read from SAIDA in the same batch and passed to sp_log_sistema_valor
// with the text, held in a VARCHAR(500).
QStringList ClienteAlteracaoLogSql(int usuario, int empresa, qint64 pedido, const QString& texto)
{
    return {QStringLiteral("DECLARE @TIP INT,@USU INT=") + Numero(usuario) + QStringLiteral(",@VALTOT NUMERIC(12,2),")
                + QStringLiteral("@OBSLOG VARCHAR(500),@EMP INT=") + Numero(empresa) + QStringLiteral(",@PED INT=") + Numero(pedido),
            QStringLiteral("SELECT @TIP=SAIDTIP,@VALTOT=((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER))"),
            QStringLiteral("FROM SAIDA WHERE EMPCODIGO=@EMP AND PEDIDO=@PED"),
            QStringLiteral("set @OBSLOG=") + SqlTexto(texto),
            QStringLiteral("exec sp_log_sistema_valor @emp,94,@usu,5,@PED,@TIP,@OBSLOG,@VALTOT")};
}

// Clearing DESCCLIE makes the list's CASE show the new customer's registered name, unless the new
// code is PARAMPROG.CLIENT.
QString ClienteAlteracaoSql(int cliente, int empresa, qint64 pedido)
{
    return QStringLiteral("Update SAIDA Set CLIECODIGO=") + Numero(cliente) + QStringLiteral(",CLIEFAT=") + Numero(cliente)
        + QStringLiteral(",DESCCLIE='' Where EMPCODIGO = ") + Numero(empresa) + QStringLiteral(" and PEDIDO = ") + Numero(pedido);
}

QStringList ClienteAlteracaoGravarSql(int usuario, int empresa, qint64 pedido, const QString& texto, int cliente)
{
    // The change only on a sale neither invoiced nor cancelled as the server
    // holds it now (the update's own lock decides), its audit only with it,
    // in one transaction; the count of sales changed answers.
    QStringList l{QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("SET NOCOUNT ON"), QStringLiteral("BEGIN TRANSACTION"),
                  QStringLiteral("DECLARE @N INT")};
    // @@ROWCOUNT is read right after the update, so it is 0 when the sale is invoiced, cancelled
    // or missing, and in that case no log is written. XACT_ABORT rolls everything back on an
    // error.
    l << ClienteAlteracaoSql(cliente, empresa, pedido) + QStringLiteral(" and FATSN='N' and CANCELADO='N'") << QStringLiteral("SET @N=@@ROWCOUNT")
      << QStringLiteral("IF @N=1 BEGIN") << ClienteAlteracaoLogSql(usuario, empresa, pedido, texto) << QStringLiteral("END")
      << QStringLiteral("COMMIT TRANSACTION") << QStringLiteral("SELECT @N AS N");
    return l;
}

// For example, (2, 1, 500, 7) gives {\r"empcod": 2,\r"empven": 1,\r"codven": 500,\r"codusu": 7\r},
// with carriage returns between the members.
QString CupomInicioJson(int empresaCupom, int empresa, qint64 pedido, int usuario)
{
    const QChar cr = QLatin1Char('\r');
    return QStringLiteral("{") + cr + QStringLiteral("\"empcod\": ") + Numero(empresaCupom) + QLatin1Char(',') + cr
        + QStringLiteral("\"empven\": ") + Numero(empresa) + QLatin1Char(',') + cr + QStringLiteral("\"codven\": ") + Numero(pedido)
        + QLatin1Char(',') + cr + QStringLiteral("\"codusu\": ") + Numero(usuario) + cr + QStringLiteral("}");
}

// The procedure's result set is captured in @R and its first row copied into variables. When it
// returns no rows, the last SELECT still answers one row, with nulls.
QString CupomInicioSql(const QString& json)
{
    return QStringList{QStringLiteral("DECLARE @R TABLE(cod int,che varchar(1),men varchar(max))"),
                       QStringLiteral("INSERT INTO @R EXEC CAIXA_RECEB_INICIO_VENDA_JSON ") + SqlTexto(json),
                       QStringLiteral("DECLARE @COD INT,@CHE VARCHAR(1),@MEN VARCHAR(MAX)"),
                       QStringLiteral("SELECT TOP 1 @COD=cod,@CHE=che,@MEN=men FROM @R")}
               .join(QLatin1Char('\n'))
           + Db::LoteResposta + QStringLiteral("SELECT @COD AS cod,@CHE AS che,@MEN AS men");
}

// SEGORC is the next number for the company and order, for example 4 after a highest of 3, or 1
// when there is none. STORCAMENT receives the reason as quoted text.
QStringList StatusOrcamentoSql(qint64 empresa, qint64 pedido, int usuario, const QString& codigo, const QString& mensagem, qint64 motivo)
{
    const QString e = Numero(empresa), p = Numero(pedido);
    // One transaction: an entry is never left without the quote's reason, so a
    // retry after a failure records one entry; the lock keeps two workstations
    // from taking the same number.
    return {QStringLiteral("SET XACT_ABORT ON"),
            QStringLiteral("BEGIN TRANSACTION"),
            QStringLiteral("DECLARE @SEG INT SELECT @SEG=ISNULL(MAX(SEGORC),0)+1 FROM SAIDA_ORCAMENTO WITH (UPDLOCK,HOLDLOCK) WHERE CODEMP=") + e
                + QStringLiteral(" AND CODPED=") + p,
            QStringLiteral("INSERT INTO SAIDA_ORCAMENTO(CODEMP,CODPED,SEGORC,CODUSU,CODSTA,MENSAG,CODMOTIVO)"),
            QStringLiteral("Values(") + e + QLatin1Char(',') + p + QStringLiteral(",@SEG,") + Numero(usuario) + QLatin1Char(',') + SqlTexto(codigo)
                + QLatin1Char(',') + SqlTexto(mensagem) + QLatin1Char(',') + Numero(motivo) + QLatin1Char(')'),
            QStringLiteral("UPDATE SAIDA SET STORCAMENT='") + Numero(motivo) + QStringLiteral("' WHERE EMPCODIGO=") + e + QStringLiteral(" AND PEDIDO=") + p,
            QStringLiteral("COMMIT TRANSACTION")};
}

// total is placed in the call unquoted, so it must already be numeric SQL text.
QStringList OrcamentoReabrirLogSql(const QString& tipoNome, int empresa, int usuario, qint64 pedido, qint64 tipo, const QString& total)
{
    return {QStringLiteral("declare @obs_log varchar(500)=") + SqlTexto(QStringLiteral("Alterar ") + tipoNome),
            QStringLiteral("exec sp_log_sistema_valor ") + Numero(empresa) + QStringLiteral(",94,") + Numero(usuario) + QStringLiteral(",2,")
                + Numero(pedido) + QLatin1Char(',') + Numero(tipo) + QStringLiteral(",@obs_log,") + total};
}

QString AuditoriaIncertaMensagem(const QString& oQue)
{
    // %1 names what was being recorded; the message says that record will not be sent again.
    return QString::fromUtf8("A conexão com o servidor caiu e não foi possível saber se %1 foi gravado(a). "
                             "Esse registro não pode ser conferido no servidor e não será enviado de novo.")
        .arg(oQue);
}
