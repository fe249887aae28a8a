/*
 * Builds the statements and payloads of the product form: the combo lists and their lookups by
 * name, the company's product settings, the load of one product, the save through a JSON document
 * handed to sp_produto_json, the copy of another product's child rows, the close, the removal of
 * an unsaved product and the label inserts. One column table, carga(), drives three things at
 * once: the load's select list, the columns ProdutoColunas reports with their NULL readings, and
 * the map of values the document sets, so an entry added there changes all three together. Writes
 * of several statements come back as lists that open with SET XACT_ABORT ON and BEGIN TRAN and
 * close with COMMIT TRAN, so a failing statement rolls back the whole batch. Texts typed as codes
 * go through CodigoNumero before they reach SQL or JSON, and free texts through SqlTexto or
 * JsonEscapar.
 */
#include "UCadProdDados.h"

#include "core/ComoLido.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/SqlQuery.h"
#include "platform/money/Arredondar.h"

#include <QRegularExpression>
#include <array>

namespace {

// Shorthand for splicing an integer into SQL; only numbers pass through it, so these pieces never
// need quoting.
QString n(qint64 v) { return QString::number(v); }

}  // namespace

// --- Lists -----------------------------------------------------------------------------

const CadProdListaDef& CadProdListaDefinicao(CadProdListaTipo t)
{
    // Indexed by the enum's value, so the eight entries must stay in the order of
    // CadProdListaTipo. Each gives the label, the statement listing the names, the start of the
    // lookup by name, to which ListaConsultaSql appends the quoted name, and the code column. The
    // Subgrupo entry has empty statements because its list depends on the chosen group and is
    // built by SubgruposSql and SubgrupoConsultaSql.
    static const std::array<CadProdListaDef, 8> defs = {{
        {QStringLiteral("Grupo"), QStringLiteral("Select GRUPNOME from GRUPO Where GRUPNOME<>'' Order by GRUPNOME"),
         QStringLiteral("Select GRUPO from GRUPO Where GRUPNOME="), QStringLiteral("GRUPO")},
        {QStringLiteral("Subgrupo"), QString(), QString(), QStringLiteral("SUBGRUPO")},
        {QStringLiteral("Cor"), QStringLiteral("Select CORDES from MAQCOR Where CORDES<>'' Order by CORDES"),
         QStringLiteral("Select MAQCOR from MAQCOR Where CORDES="), QStringLiteral("MAQCOR")},
        {QStringLiteral("Coleção"), QStringLiteral("Select NOMCOL from COLECAO Where NOMCOL<>'' Order by NOMCOL"),
         QStringLiteral("Select CODCOL from COLECAO Where NOMCOL="), QStringLiteral("CODCOL")},
        {QStringLiteral("Marca"), QStringLiteral("Select FABRNOME from FABRICANTE Where FABRNOME<>'' Order by FABRNOME"),
         QStringLiteral("Select FABRICANTE from FABRICANTE Where FABRNOME="), QStringLiteral("FABRICANTE")},
        {QStringLiteral("Comissão"), QStringLiteral("Select DESCOM from PRODUTO_COMISSAO Where DESCOM<>'' Order by DESCOM"),
         QStringLiteral("Select CODCOM,PERCOM from PRODUTO_COMISSAO Where DESCOM="), QStringLiteral("CODCOM")},
        {QStringLiteral("Empresa"), QStringLiteral("Select EMPFANTASIA from EMPRESA Where EMPFANTASIA<>'' Order by EMPFANTASIA"),
         QStringLiteral("Select EMPCODIGO from EMPRESA Where EMPFANTASIA="), QStringLiteral("EMPCODIGO")},
        {QStringLiteral("Unidade"), QStringLiteral("Select UNIDNOME from UNIDADE Where UNIDNOME<>'' Order by UNIDNOME"),
         QStringLiteral("Select UNIDADE from UNIDADE Where UNIDNOME="), QStringLiteral("UNIDADE")},
    }};
    // t must be one of the enum's eight values; the cast does no range check.
    return defs[size_t(t)];
}

QString SubgruposSql(const QString& grupo)
{
    // The group arrives as the combo's text and goes through CodigoNumero and n, so only a number
    // reaches the statement.
    return QStringLiteral("Select SUBGNOME from SUBGRUPO Where SUBGNOME<>'' and GRUPO=") + n(CodigoNumero(grupo)) +
           QStringLiteral(" Order by SUBGNOME");
}

QString SubgrupoConsultaSql(const QString& grupo, const QString& nome)
{
    // A subgroup is looked up within its group, as the load's join keys SUBGRUPO on both GRUPO and
    // SUBGRUPO.
    return QStringLiteral("Select SUBGRUPO from SUBGRUPO Where GRUPO=") + n(CodigoNumero(grupo)) +
           QStringLiteral(" and SUBGNOME=") + SqlTexto(nome);
}

QString ListaConsultaSql(CadProdListaTipo t, const QString& nome)
{
    // consultaInicio ends in "column=", so the quoted name completes the condition; for Subgrupo
    // the start is empty and the result is no statement, so that list needs SubgrupoConsultaSql.
    return CadProdListaDefinicao(t).consultaInicio + SqlTexto(nome);
}

// Decides what a typed lookup field needs. Text equal to the name already resolved needs nothing;
// cleared text clears the code; anything else is looked up. The order matters: with c.nome "Azul",
// "" gives Limpar and "Azul" gives Nada, but an empty text over an empty name gives Nada, never
// Limpar.
CadProdConsulta CadProdConsultaDecidir(const CadProdCodigo& c, const QString& texto)
{
    if (texto == c.nome) return CadProdConsulta::Nada;
    if (texto.isEmpty()) return CadProdConsulta::Limpar;
    return CadProdConsulta::Consultar;
}

// --- Settings and load -------------------------------------------------------------------

QString ParametrosProdutoSql(int empresa)
{
    // One row of the company's settings; ISNULL supplies the defaults (deposit 1, GERACODBARRA
    // 'S', COLECAOSN 'N', the table names), and two values come from PARAM_SISTEM by code: CASDEC
    // defaulting to 2 and LANCESTOQ to 'N'. The left join still returns the PARAMPROG row when
    // PARAMPROG_PRODUTO has none for the company.
    return QStringLiteral(
               "Select ISNULL(DEPOSITO,1) DEPOSITO,PIMPOST,ISNULL(GERACODBARRA,'S') GERACODBARRA,GRADE,TRIBUT,"
               "COR,COMISS,COMPOS,APLICA,TABFOR,DESRED,SIMILSN,FABRSN,FATORC,EMPCOD,MARGVEND,FVVMEDCUT,CUSTOPRISN,TABMONTSN,"
               "isnull(COLECAOSN,'N') COLECAOSN,ISNULL(TAB1NOME,'Vlr. Venda') TAB1NOME,ISNULL(TAB2NOME,'Vlr. A vista') TAB2NOME,"
               "ISNULL(TAB3NOME,'Vlr Atacado') TAB3NOME,TAB4NOME,PRECENTPERCA,isnull(DESCCAMPCOR,'Cor') DESCCAMPCOR,"
               "ISNULL(DESCCAMPCOLECAO,'Coleção') COLECAO,"
               "isnull((SELECT VALOR FROM PARAM_SISTEM where EMP=EMPCODIGO and CODIGO=119 ),2) CASDEC,"
               "isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=EMPCODIGO and CODIGO=232 ),'N') LANCESTOQ "
               "FROM PARAMPROG left join PARAMPROG_PRODUTO ON EMPCOD=EMPCODIGO Where EMPCODIGO=") +
           n(empresa);
}

QStringList ReparosSql()
{
    // Each UPDATE touches only rows whose column is NULL, so running the batch again changes
    // nothing more; the transaction makes the three fills land together.
    return {QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"),
            QStringLiteral("UPDATE PRODUTO SET FORALINHA='N' WHERE FORALINHA IS NULL"),
            QStringLiteral("UPDATE PRODUTO SET TIPOCAD=1 WHERE TIPOCAD IS NULL"),
            QStringLiteral("UPDATE PRODUTO SET VALCOMPATUAL=PRODULTPCCOMP WHERE VALCOMPATUAL IS NULL"), QStringLiteral("COMMIT TRAN")};
}

namespace {

using TipoLido = ComoLidoColuna::Tipo;
using Valor = QVariant (*)(const ProdutoDocumento&);
QVariant dinheiro(const Money& m) { return QVariant::fromValue(m); }
QVariant codigo(const QString& c) { return QVariant(CodigoNumero(c)); }
// A code the document leaves out when empty sets nothing.
QVariant codigoSeHouver(const QString& c) { return c.trimmed().isEmpty() ? QVariant() : codigo(c); }

// The product's row as one list, in the order the load reads it: each column,
// what the load reads it from (empty: the product's own column; else a join's
// name or a value only shown), what the load reads for NULL, and, for a
// column the document writes, its value there (the save compares it as read).
struct CargaColuna {
    const char* nome;
    const char* expressao;
    TipoLido tipo;
    // Null for a column only read (a join's name or a shown value); ProdutoColunas and
    // colunasDocumento skip such entries.
    Valor documento;
    // The text the load reads in place of NULL, matching the ISNULL default of expressao, e.g. "1"
    // for PRODMOEDA and "N" for TINTOMETRIA.
    const char* nulo = nullptr;
};

// DOC wraps a field as it stands, DIN a Money field, COD a code that may be empty; being
// captureless, the lambdas convert to the Valor function pointer.
#define DOC(x) [](const ProdutoDocumento& d) { return QVariant(d.x); }
#define DIN(x) [](const ProdutoDocumento& d) { return dinheiro(d.x); }
#define COD(x) [](const ProdutoDocumento& d) { return codigoSeHouver(d.x); }
const std::vector<CargaColuna>& carga()
{
    // The entry's name is the column, while the lambda chooses the field, and they differ in
    // places: VALTAB2 reads valt2, EUC_EMBA euc_embala, EUC_PROD euc_pro. EMP and EMBALAGE use
    // codigo, not codigoSeHouver, so they are always set, as ProdutoJson always writes emp and
    // embalage. ProdutoCargaColunas and ProdutoCarregarSql both follow this order.
    static const std::vector<CargaColuna> c{
        {"TIPOCAD", "", TipoLido::Numero, DOC(tipocad)},
        {"PRODCODBARRA", "", TipoLido::Texto, DOC(prodcodbarra)},
        {"CODINTERNO", "", TipoLido::Texto, DOC(codinterno)},
        {"CODFINAME", "", TipoLido::Texto, DOC(codfiname)},
        {"PRODNOME", "", TipoLido::Texto, DOC(prodnome)},
        {"PRODDESRED", "", TipoLido::Texto, DOC(proddesred)},
        {"ATLICAC", "", TipoLido::Texto, DOC(atlicac)},
        {"COMISSINDI", "", TipoLido::Numero, DIN(comissindi)},
        {"PRODVOLUME", "", TipoLido::Numero, DIN(prodvolume)},
        {"PRODPESOL", "", TipoLido::Numero, DIN(prodpesol)},
        {"PRODPESOB", "", TipoLido::Numero, DIN(prodpesob)},
        {"PERCENT_PERCA", "", TipoLido::Numero, nullptr},
        {"PRODCUSTMEDIO", "", TipoLido::Numero, DIN(prodcustmedio)},
        {"PRODULTPCCOMP", "", TipoLido::Numero, DIN(produltpccomp)},
        {"VALCOMPATUAL", "", TipoLido::Numero, nullptr},
        {"PRODMARG", "", TipoLido::Numero, DIN(prodmarg)},
        {"PRODLUCRO", "", TipoLido::Numero, DIN(prodlucro)},
        {"PRODPRECVEND", "", TipoLido::Numero, DIN(prodprecvend)},
        {"VLRAVISTA", "", TipoLido::Numero, DIN(vlravista)},
        {"VALTAB2", "", TipoLido::Numero, DIN(valt2)},
        {"QTDATACADO", "", TipoLido::Numero, DOC(qtdatacado)},
        {"PRODVALVEND2", "", TipoLido::Numero, DIN(prodvalvend2)},
        {"DESCONTMAX", "", TipoLido::Numero, DIN(descontmax)},
        {"DESCONTAPP", "", TipoLido::Numero, nullptr},
        {"GARANTIAMES", "", TipoLido::Numero, nullptr},
        {"CLASSFFISC", "", TipoLido::Texto, DOC(classffisc)},
        {"CEST", "", TipoLido::Texto, DOC(cest)},
        {"CFOPD", "", TipoLido::Texto, DOC(cfopd)},
        {"CFOPF", "", TipoLido::Texto, DOC(cfopf)},
        {"PRODFOTO", "", TipoLido::Texto, DOC(prodfoto)},
        {"GRUPO", "", TipoLido::Numero, COD(grupo)},
        {"GRUPNOME", "G.GRUPNOME", TipoLido::Texto, nullptr},
        {"SUBGRUPO", "", TipoLido::Numero, COD(subgrupo)},
        {"SUBGNOME", "S.SUBGNOME", TipoLido::Texto, nullptr},
        {"FABRICANTE", "", TipoLido::Numero, COD(fabricante)},
        {"FABRNOME", "F.FABRNOME", TipoLido::Texto, nullptr},
        {"CODCOLECAO", "", TipoLido::Numero, COD(codcolecao)},
        {"NOMCOL", "NOMCOL", TipoLido::Texto, nullptr},
        {"COMISS", "", TipoLido::Numero, COD(comiss)},
        {"DESCOM", "DESCOM", TipoLido::Texto, nullptr},
        {"PERCOM", "PERCOM", TipoLido::Numero, nullptr},
        {"COR", "", TipoLido::Numero, COD(cor)},
        {"CORDES", "CORDES", TipoLido::Texto, nullptr},
        {"PRODMOEDA", "ISNULL(P.PRODMOEDA,1)", TipoLido::Numero, COD(prodmoeda), "1"},
        {"MOEDA", "ISNULL(MOEDA,'Reais')", TipoLido::Texto, nullptr},
        {"CBV", "ISNULL(CAMBIO,1)", TipoLido::Numero, nullptr},
        {"CBC", "ISNULL(CAMBCOMP,1)", TipoLido::Numero, nullptr},
        {"PRODUNDVEND", "", TipoLido::Texto, DOC(produndvend)},
        {"UNIVEN", "UV.UNIDNOME", TipoLido::Texto, nullptr},
        {"PRODUNDCOMP", "", TipoLido::Texto, DOC(produndcomp)},
        {"UNICOM", "UC.UNIDNOME", TipoLido::Texto, nullptr},
        {"EMP", "", TipoLido::Numero, [](const ProdutoDocumento& d) { return codigo(d.emp); }},
        {"EMPFANTASIA", "EMPFANTASIA", TipoLido::Texto, nullptr},
        {"CODMONTAG", "", TipoLido::Numero, COD(codmontag)},
        {"DESTAB", "DESTAB", TipoLido::Texto, nullptr},
        {"VALTAB", "VALTAB", TipoLido::Numero, nullptr},
        {"FORALINHA", "", TipoLido::Texto, DOC(foralinha)},
        {"ATUALTABELFORN", "", TipoLido::Texto, DOC(atualtabelforn)},
        {"DESCRVARISN", "", TipoLido::Texto, DOC(descrvarisn)},
        {"TRAVDEVOL", "", TipoLido::Texto, DOC(travdevol)},
        {"WEBPAG", "", TipoLido::Texto, DOC(webpag)},
        {"INFOQTDV", "", TipoLido::Texto, DOC(infoqtdv)},
        {"TINTOMETRIA", "ISNULL(P.TINTOMETRIA,'N')", TipoLido::Texto, DOC(tintometria), "N"},
        {"MEDIDA", "", TipoLido::Texto, DOC(medida)},
        {"BASE", "", TipoLido::Texto, DOC(base)},
        {"PRODTNOME", "", TipoLido::Texto, DOC(prodtnome)},
        {"CORANTE", "", TipoLido::Texto, DOC(corante)},
        {"EUC_TIP", "ISNULL(P.EUC_TIP,'N')", TipoLido::Texto, DOC(euc_tip), "N"},
        {"EUC_EMBA", "", TipoLido::Texto, DOC(euc_embala)},
        {"EUC_BASE", "", TipoLido::Texto, DOC(euc_base)},
        {"EUC_PROD", "", TipoLido::Texto, DOC(euc_pro)},
        {"EUC_CORANT", "", TipoLido::Texto, DOC(euc_corant)},
        {"EMBALAGE", "ISNULL(P.EMBALAGE,1)", TipoLido::Numero, [](const ProdutoDocumento& d) { return codigo(d.embalage); }, "1"},
        {"INCLUIO", "UI.USUARIO", TipoLido::Texto, nullptr},
        {"PRODDATCAD", "", TipoLido::Data, nullptr},
        {"ALTEROU", "UA.USUARIO", TipoLido::Texto, nullptr},
        {"DATALTER", "", TipoLido::Data, nullptr},
    };
    return c;
}
#undef DOC
#undef DIN
#undef COD

}  // namespace

QStringList ProdutoCargaColunas()
{
    QStringList r;
    // Every entry's name in load order, read-only ones included, so it lines up with the columns
    // of ProdutoCarregarSql.
    for (const CargaColuna& c : carga()) r << QLatin1String(c.nome);
    return r;
}

const ComoLidoColunas& ProdutoColunas()
{
    // Built once on the first call; only the columns the document writes are listed, each with its
    // type and, where given, the text read for NULL.
    static const ComoLidoColunas c = [] {
        ComoLidoColunas r;
        for (const CargaColuna& k : carga())
            if (k.documento) r.push_back({QLatin1String(k.nome), k.tipo, -1, -1, k.nulo ? QVariant(QLatin1String(k.nulo)) : QVariant()});
        return r;
    }();
    return c;
}

QString ProdutoCarregarSql(qint64 produto)
{
    QStringList colunas;
    for (const CargaColuna& c : carga()) {
        const QString nome = QLatin1String(c.nome);
        // The product's own columns through its alias: a joined table may have one of the same name.
        const QString expressao = *c.expressao ? QLatin1String(c.expressao) : QStringLiteral("P.") + nome;
        // The alias is omitted when the expression already is the name, so NOMCOL stays bare
        // rather than becoming "NOMCOL NOMCOL".
        colunas << (expressao == nome ? nome : expressao + QLatin1Char(' ') + nome);
    }
    // Every join is a left join, so the product comes back even when its group, maker or unit is
    // gone. UNIDADE is joined twice, as UV for the sale unit and UC for the purchase unit, and
    // USUARIO twice, as UI for USUCOD and UA for USUALT.
    return QStringLiteral("Select ") + colunas.join(QLatin1Char(',')) +
           QStringLiteral(
               " From PRODUTO P left join GRUPO G on G.GRUPO=P.GRUPO left join SUBGRUPO S on S.GRUPO=P.GRUPO and "
               "S.SUBGRUPO=P.SUBGRUPO left join FABRICANTE F on F.FABRICANTE=P.FABRICANTE left join COLECAO on "
               "CODCOL=CODCOLECAO left join PRODUTO_COMISSAO on CODCOM=COMISS left join MAQCOR on MAQCOR=COR left join "
               "MOEDA M on M.CODIGO=PRODMOEDA left join UNIDADE UV on UV.UNIDADE=P.PRODUNDVEND left join UNIDADE UC on "
               "UC.UNIDADE=P.PRODUNDCOMP left join EMPRESA E on E.EMPCODIGO=P.EMP left join USUARIO UI on "
               "UI.USUCOD=P.USUCOD left join USUARIO UA on UA.USUCOD=P.USUALT left join TABELA_MONTAGEM on "
               "CODTAB=CODMONTAG Where PRODUTO=") +
           n(produto);
}

QString ProdutoEmpresaSql(int empresa)
{
    // Refers to @PRO, so it only runs inside a batch that has declared and set that variable.
    return QStringLiteral("UPDATE PRODUTO SET EMP=") + n(empresa) +
           QStringLiteral(",DESCRVARISN='N',ATUALTABELFORN='N' Where PRODUTO=@PRO;");
}

QString TributacaoPadraoSql(qint64 produto)
{
    // Inserts the default tax row only when the product has none, so a second run leaves an
    // existing row as it is.
    return QStringLiteral("IF NOT EXISTS(SELECT CODPRO FROM PRODUTO_ICMS WHERE CODPRO=") + n(produto) +
           QStringLiteral(") BEGIN INSERT INTO PRODUTO_ICMS(CODPRO,CSTICMSS,CSTICMSE,ORGIGEM,MODALBC,MODBCST)VALUES(") +
           n(produto) + QStringLiteral(",'00','00','0',4,5) END");
}

QString CodigoBarrasOutroSql(qint64 produto, const QString& codBarra)
{
    // Excludes the product itself, so a product saved with its own barcode does not find itself as
    // a duplicate.
    return QStringLiteral("Select PRODUTO,PRODNOME,PRODATIV,PRODCODBARRA From PRODUTO Where PRODUTO<>") + n(produto) +
           QStringLiteral(" and PRODCODBARRA=") + SqlTexto(codBarra);
}

QString ProdutoNomeOutroSql(qint64 produto, const QString& nome)
{
    // The same check by exact name; any row returned is another product already using it.
    return QStringLiteral("Select PRODUTO,PRODNOME,PRODATIV,PRODCODBARRA From PRODUTO Where PRODUTO<>") + n(produto) +
           QStringLiteral(" and PRODNOME=") + SqlTexto(nome);
}

QString CadProdFotoCaminho(const QString& pasta, const QString& arquivo)
{
    // A blank file name gives no path at all, whatever the folder.
    if (arquivo.trimmed().isEmpty()) return {};
    // The folder is prefixed as it stands, so it must end in its separator: "fotos/" and "a.jpg"
    // give "fotos/a.jpg", while "fotos" would give "fotosa.jpg".
    return pasta.isEmpty() ? arquivo : pasta + arquivo;
}

QStringList ProdutoCopiarSql(qint64 produto, qint64 origem)
{
    const QString c = n(produto), o = n(origem);
    QString grade = QStringLiteral("Insert InTo PRODUTO_GRADE(PRODUTO");
    QString colunas;
    for (int i = 1; i <= 13; ++i) colunas += QStringLiteral(",GRADE%1").arg(i);
    // The same column list serves the insert and the select, so the target gets the origin's
    // thirteen sizes in place: for produto 5 and origem 7 the statement starts "Insert InTo
    // PRODUTO_GRADE(PRODUTO,GRADE1,...,GRADE13) Select 5,GRADE1,..." and ends "Where PRODUTO = 7".
    grade += colunas + QStringLiteral(") Select ") + c + colunas + QStringLiteral(" From PRODUTO_GRADE Where PRODUTO = ") + o;
    // One transaction: a copy that fails halfway must not leave the sizes of one
    // product beside the composition of another.
    return {QStringLiteral("SET XACT_ABORT ON"),
            QStringLiteral("BEGIN TRAN"),
            QStringLiteral("Delete From PRODUTO_GRADE Where PRODUTO = ") + c,
            grade,
            QStringLiteral("Delete From MATPRIM_PROD Where PRODUTO = ") + c,
            QStringLiteral("Insert InTo MATPRIM_PROD(PRODMAT,PRODUTO,PRODMATQUANT,UNIDADE,SETOR) Select PRODMAT,") + c +
                QStringLiteral(",PRODMATQUANT,UNIDADE,SETOR FROM MATPRIM_PROD WHERE PRODUTO=") + o,
            QStringLiteral("Delete From PRODUTO_SERV_EXT Where PROCOD = ") + c,
            QStringLiteral("Insert InTo PRODUTO_SERV_EXT(PROCOD,SERCOD,DESCRI,TITD01,TITD02,DESC01,DESC02) Select ") + c +
                QStringLiteral(",SERCOD,DESCRI,TITD01,TITD02,DESC01,DESC02 FROM PRODUTO_SERV_EXT WHERE PROCOD=") + o,
            QStringLiteral("Delete From SERV_PROD Where PRODUTO = ") + c,
            QStringLiteral("Insert InTo SERV_PROD(PRODUTO,SERVICO,SERVPRODQUAT,UNIDADE) Select ") + c +
                QStringLiteral(",SERVICO,SERVPRODQUAT,UNIDADE FROM SERV_PROD WHERE PRODUTO=") + o,
            QStringLiteral("Delete From PRODUTO_OPCIONAL Where CODPRO = ") + c,
            QStringLiteral("INSERT INTO PRODUTO_OPCIONAL(CODPRO,CODOPC,CODTIP,QUAOPC,VALUNI)SELECT ") + c +
                QStringLiteral(",CODOPC,CODTIP,QUAOPC,VALUNI FROM PRODUTO_OPCIONAL WHERE CODPRO=") + o,
            QStringLiteral("COMMIT TRAN")};
}

// Describes the same five tables ProdutoCopiarSql copies, for CopiaLinhas: table, product column,
// key columns and value columns. PRODUTO_GRADE has no key besides the product, and
// PRODUTO_OPCIONAL is keyed by two columns.
std::vector<CopiaTabela> ProdutoCopiaTabelas()
{
    QStringList grades;
    for (int i = 1; i <= 13; ++i) grades << QStringLiteral("GRADE%1").arg(i);
    return {{QStringLiteral("PRODUTO_GRADE"), QStringLiteral("PRODUTO"), {}, grades},
            {QStringLiteral("MATPRIM_PROD"), QStringLiteral("PRODUTO"), {QStringLiteral("PRODMAT")},
             {QStringLiteral("PRODMATQUANT"), QStringLiteral("UNIDADE"), QStringLiteral("SETOR")}},
            {QStringLiteral("PRODUTO_SERV_EXT"), QStringLiteral("PROCOD"), {QStringLiteral("SERCOD")},
             {QStringLiteral("DESCRI"), QStringLiteral("TITD01"), QStringLiteral("TITD02"), QStringLiteral("DESC01"), QStringLiteral("DESC02")}},
            {QStringLiteral("SERV_PROD"), QStringLiteral("PRODUTO"), {QStringLiteral("SERVICO")},
             {QStringLiteral("SERVPRODQUAT"), QStringLiteral("UNIDADE")}},
            {QStringLiteral("PRODUTO_OPCIONAL"), QStringLiteral("CODPRO"), {QStringLiteral("CODOPC"), QStringLiteral("CODTIP")},
             {QStringLiteral("QUAOPC"), QStringLiteral("VALUNI")}}};
}

// Turns the origin's child rows into lines for the target product; each line carries the target's
// number under the product column, key columns in chave and the rest in enviado.
std::vector<Db::Linha> CopiaLinhas(const std::vector<CopiaTabela>& tabelas, qint64 produto, qint64 origem)
{
    std::vector<Db::Linha> linhas;
    for (const CopiaTabela& t : tabelas) {
        // Keys first, then values, so the select lists the key columns first.
        const QStringList todas = t.chave + t.colunas;
        const ResultSet r = Db::LeituraExecutar(QStringLiteral("SELECT ") + todas.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                                                    t.tabela + QStringLiteral(" WHERE ") + t.colunaProduto + QStringLiteral("=:ORIGEM"),
                                                {{QStringLiteral("ORIGEM"), origem}});
        // A table with no rows for the origin still yields one line, marked exclusao and keyed
        // only by the target product.
        if (r.linhas.empty()) {
            Db::Linha nenhuma{t.tabela, {{t.colunaProduto, produto}}};
            nenhuma.exclusao = true;
            linhas.push_back(std::move(nenhuma));
            continue;
        }
        for (const QVariantList& v : r.linhas) {
            Db::Linha l{t.tabela, {{t.colunaProduto, produto}}};
            for (const QString& c : todas) {
                const int i = r.indice(c);
                // A column missing from the result becomes an invalid QVariant rather than
                // stopping the copy.
                const QVariant valor = i < 0 ? QVariant() : v.value(i);
                if (t.chave.contains(c)) l.chave.insert(c, valor);
                else l.enviado.insert(c, valor);
            }
            linhas.push_back(std::move(l));
        }
    }
    return linhas;
}

QStringList FecharSql(qint64 produto)
{
    const QString c = n(produto);
    // One transaction: a failure leaves the product's limits as they were, never half of them.
    return {QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"),
            QStringLiteral("UPDATE PRODUTO SET TIPSTA=1 WHERE PRODUTO=") + c +
                QStringLiteral(" AND EXISTS(SELECT DEPOSITO FROM PRODUTO_LOCAL WHERE PRODUTO.PRODUTO=PRODUTO_LOCAL.PRODUTO AND MOSTSN='S')"),
            QStringLiteral("DECLARE @QMIN NUMERIC(15,3),@QMAX NUMERIC(15,3)"),
            QStringLiteral("SELECT @QMIN=SUM(ESTMIN),@QMAX=SUM(ESTMAX) FROM PRODUTO_LOCAL WHERE PRODUTO=") + c,
            QStringLiteral("UPDATE PRODUTO SET QMINIMA=@QMIN,QMAXIMA=@QMAX WHERE PRODUTO=") + c, QStringLiteral("COMMIT TRAN")};
}

QString LimitesFalhaMensagem(qint64 produto, const DbError& e)
{
    // incerto marks an outcome not known to be committed or not. Redoing is harmless because the
    // batch sets values from the deposits rather than adding to them, so running it twice gives
    // the same result.
    if (e.incerto())
        return QString::fromUtf8("Não se sabe se os estoques mínimo e máximo e o mostruário do produto %1 foram atualizados.\n%2\n"
                                 "Abra e feche o produto de novo: a atualização é refeita sem dano.")
            .arg(produto)
            .arg(e.mensagem());
    return QString::fromUtf8("Os estoques mínimo e máximo e o mostruário do produto %1 não foram atualizados.\n%2\n"
                             "Abra e feche o produto de novo para atualizá-los.")
        .arg(produto)
        .arg(e.mensagem());
}

// The text the THROW in PlaceholderExcluirSql carries, shared so the error raised there can be
// told apart from other failures.
const QString kProdutoGravado = QStringLiteral("PRODUTO_GRAVADO");

QStringList PlaceholderExcluirSql(qint64 produto)
{
    // UPDLOCK with HOLDLOCK keeps the product's row locked until the commit, so no save can give
    // it a name between the check and the deletes. The THROW, under XACT_ABORT, ends the batch and
    // rolls it back.
    const QString c = n(produto);
    // Every row the unsaved product got while open goes with it, or none does;
    // and only while it is still a placeholder: one whose document was saved
    // since (another form went on with it) has a name and stays.
    QStringList l{QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"),
                  QStringLiteral("IF EXISTS(SELECT 1 FROM PRODUTO WITH (UPDLOCK, HOLDLOCK) WHERE PRODUTO=%1 AND PRODNOME<>'') THROW 51919,'")
                          .arg(c) +
                      kProdutoGravado + QStringLiteral("',1;")};
    // A relation made while it was open put a partner in a group with it: a
    // group that would keep one product alone goes whole.
    l << QStringLiteral("Delete R from PRODUTO_RELACIONADOS R Where R.CODREL in (Select CODREL from PRODUTO_RELACIONADOS "
                        "Where PROCOD = %1) and (Select COUNT(*) from PRODUTO_RELACIONADOS X Where X.CODREL = R.CODREL and "
                        "X.PROCOD <> %1) <= 1").arg(c);
    // The group delete above runs first: with CODREL 9 holding products 5 (this one) and 6, only
    // one other member remains, so every row of group 9 goes, 6's included; with 5, 6 and 7, two
    // others remain and the group stays, and the PRODUTO_RELACIONADOS entry here then removes only
    // 5's own rows.
    const std::pair<const char*, const char*> filhos[] = {
        {"PRODUTO_RELACIONADOS", "PROCOD"}, {"PRODUTO_LOCAL", "PRODUTO"},    {"PRODUTO_ICMS", "CODPRO"},
        {"PRODUTO_IPI", "CODPRO"},          {"PRODUTO_PIS", "CODPRO"},       {"PRODUTO_COFINS", "CODPRO"},
        {"MATPRIM_PROD", "PRODUTO"},        {"PRODUTO_GRADE_COD", "PRODUTO"}, {"PRODUTO_GRADE", "PRODUTO"},
        {"PRODUTO_SERV_EXT", "PROCOD"},     {"SERV_PROD", "PRODUTO"},        {"PRODUTO_OPCIONAL", "CODPRO"},
        {"PRODUTO_COURO", "CODPRO"},        {"PRODUTO_COR", "CODPRO"},       {"PRODUTO_PALMILHA", "CODPRO"},
        {"PRODUTO_SOLADO", "CODPRO"},       {"PRODUTO_COMPLEMENTOS", "CODPRO"}, {"PRODUTO_COMPLEMENTOS_GRUPO", "CODPRO"},
        {"PRODUTO_COND_PAG", "PROCOD"}};
    for (const auto& [tabela, chave] : filhos)
        l << QStringLiteral("Delete from %1 Where %2 = ").arg(QLatin1String(tabela), QLatin1String(chave)) + c;
    // PRODUTO goes last, after every child row keyed by it.
    l << QStringLiteral("Delete from PRODUTO Where PRODUTO = ") + c << QStringLiteral("COMMIT TRAN");
    return l;
}

QString RegistroAlteracoesSql()
{
    // :COD is bound by the caller. The CASE turns 'I' into INCLUIR and anything else, NULL
    // included, into ALTERAR; left joins keep log rows whose user, module, maker or group no
    // longer exists.
    return QStringLiteral(
        "SELECT CODLAN,DATLAN,PRONOM,VALVEN,CMEDIO,VALCOM,CODBAR,CODREF,CONF, CASE TIPLOG WHEN 'I' THEN 'INCLUIR' ELSE "
        "'ALTERAR' END TIPLOG, USUARIO,MODNOME,FABRNOME,GRUPNOME,SUBGNOME FROM PRODUTO_LOG "
        "left join USUARIO on CODUSU=USUCOD left join MODULO on CODTEL=MODULO.MODULO "
        "left join FABRICANTE on CODFAB=FABRICANTE left join GRUPO on CODGRU=GRUPO.GRUPO "
        "left join SUBGRUPO on SUBGRU=SUBGRUPO AND CODGRU=SUBGRUPO.GRUPO WHERE CODPRO=:COD Order by DATLAN");
}

QString PromocoesProdutoSql()
{
    // :PRO is bound by the caller; newest starts come first, then promotion name and company.
    return QStringLiteral(
        "SELECT PRODUTO_PROMOCAO.PROCOD,PRODUTO_PROMOCAO.PROMOC,PRODUTO_PROMOCAO.DATCAD,PRODUTO_PROMOCAO.DATINI,"
        "PRODUTO_PROMOCAO.DATFIM,PRODUTO_PROMOCAO.VALVEN,PRODUTO_PROMOCAO.ESTOQC,EMPFANTASIA,USUARIO,CONFSN,DESCRI "
        "FROM PRODUTO_PROMOCAO left join EMPRESA on EMPCOD=EMPCODIGO left join USUARIO on "
        "PRODUTO_PROMOCAO.USUCOD=USUARIO.USUCOD left join PROMOCAO on PRODUTO_PROMOCAO.PROMOC=PROMOCAO.PROMOC "
        "WHERE PROCOD = :PRO ORDER BY PRODUTO_PROMOCAO.DATINI DESC, DESCRI ASC,EMPFANTASIA ASC");
}

QString CadProdFormatoMoeda(int casas)
{
    // Zero or negative counts of places fall here too, so anything up to 2 gives two decimals.
    if (casas <= 2) return QStringLiteral("R$ ,0.00;-R$ ,0.00");
    if (casas == 3) return QStringLiteral("R$ ,0.000;-R$ ,0.000");
    // Any count above 3 gives four decimals: casas 5 gives "R$ ,0.0000".
    return QStringLiteral("R$ ,0.0000;-R$ ,0.0000");
}

// --- The save ----------------------------------------------------------------------------

std::optional<CadProdFalha> CadProdValidar(const CadProdValidacaoEntrada& e)
{
    using C = CadProdCampo;
    auto erro = [](const char* m, C c) { return CadProdFalha{QString::fromUtf8(m), true, c}; };
    // Checks run in a fixed order and only the first failure comes back, so with both barcode and
    // name empty only the barcode's message appears and its field is the one named.
    if (e.codBarra.trimmed().isEmpty()) return erro("O Código de Barras deve ser Informado!", C::CodBarra);
    if (e.codBarraDuplicado) return erro("O Código de Barras Informado ja esta cadastrado!", C::CodBarra);
    if (e.descricao.trimmed().isEmpty()) return erro("O Nome do Produto deve ser Informado!", C::Descricao);
    if (e.unidade.trimmed().isEmpty()) return erro("A Unidade de Venda deve ser Informado!", C::Unidade);
    if (e.grupoVisivel && e.grupo.trimmed().isEmpty()) return erro("O Grupo deve ser Informado!", C::Grupo);
    if (e.subgrupoVisivel && e.subgrupo.trimmed().isEmpty()) return erro("O Subgrupo deve ser Informado!", C::Subgrupo);
    if (e.corVisivel && e.cor.trimmed().isEmpty()) return erro("Erro: A Cor deve ser informada!", C::Cor);
    if (e.comissaoVisivel && e.comissao.trimmed().isEmpty()) return erro("Erro: A Comissão deve ser informada!", C::Comissao);
    // The deposit and currency failures carry false as the second member; every other failure
    // carries true.
    if (e.depositoInexistente)
        return CadProdFalha{QStringLiteral("Deposito informado não esta cadastrado!"), false, C::Deposito};
    if (e.moedaVisivel && e.moeda.trimmed().isEmpty())
        return CadProdFalha{QStringLiteral("A moeda deve ser Informada!"), false, C::Moeda};
    // Wholesale quantity and value must come together: quantity 3 with value 0 fails on the value,
    // quantity 0 with value 10 fails on the quantity, and both zero passes.
    if (e.atacadoVisivel) {
        if (e.atacadoQuantidade > 0 && e.atacadoValor.isZero())
            return erro("A Qtd p/ Vlr. de Atacado foi informada, deve ser informado o Vlr. de Atacado!", C::AtacadoValor);
        if (e.atacadoQuantidade <= 0 && e.atacadoValor > Money())
            return erro("O Vlr. de Atacado foi informada, deve ser informada a Qtd p/ Vlr. de Atacado!", C::AtacadoQuantidade);
    }
    if (e.marcaVisivel && e.marca.trimmed().isEmpty()) return erro("Erro: A Marca deve ser informada!", C::Marca);
    return std::nullopt;
}

namespace {

// Writes a JSON object by hand in insertion order. Each value is stored as finished JSON text:
// numbers through ValorSqlFormatar, texts through JsonEscapar, while membro takes its text as
// given, so its callers must pass valid JSON. Keys are kept as added, never merged.
class Documento {
public:
    void membro(const char* chave, const QString& valor) { m_.push_back({QString::fromLatin1(chave), valor}); }
    void inteiro(const char* chave, qint64 v) { membro(chave, QString::number(v)); }
    void numero(const char* chave, const Money& v) { membro(chave, ValorSqlFormatar(v)); }
    void texto(const char* chave, const QString& v) { membro(chave, JsonEscapar(v)); }
    // Codes written bare, read as numbers first so nothing else reaches the document.
    void codigo(const char* chave, const QString& v) { membro(chave, QString::number(CodigoNumero(v))); }
    void codigoSeHouver(const char* chave, const QString& v)
    {
        if (!v.trimmed().isEmpty()) codigo(chave, v);
    }
    QString montar() const
    {
        // Members are separated by a comma and a carriage return: "a" = 1 and "b" = 2 give
        // "{\r\"a\": 1,\r\"b\": 2\r}".
        QString r = QStringLiteral("{\r");
        for (size_t i = 0; i < m_.size(); ++i) {
            r += QLatin1Char('"') + m_[i].first + QStringLiteral("\": ") + m_[i].second;
            r += i + 1 < m_.size() ? QStringLiteral(",\r") : QStringLiteral("\r}");
        }
        return r;
    }

private:
    std::vector<std::pair<QString, QString>> m_;
};

}  // namespace

QString ProdutoJson(const ProdutoDocumento& d)
{
    // Some members are fixed rather than read: the tax and stock amounts are zero, vipesq and
    // confpro are "S", valorg repeats the sale price and usualt repeats usucod. emp and embalage
    // are always written, while the other codes are written only when filled, so a cleared code is
    // absent from the document.
    Documento j;
    const Money zero;
    j.inteiro("produto", d.produto);
    j.texto("prodnome", d.prodnome);
    j.texto("proddesred", d.proddesred);
    j.numero("prodprecvend", d.prodprecvend);
    j.numero("prodlucro", d.prodlucro);
    j.numero("prodicmsved", zero);
    j.numero("prodipivend", zero);
    j.numero("prodestoqmin", zero);
    j.numero("prodpesol", d.prodpesol);
    j.numero("prodpesob", d.prodpesob);
    j.numero("prodvolume", d.prodvolume);
    j.texto("prodfoto", d.prodfoto);
    j.inteiro("usucod", d.usucod);
    j.numero("prodcustmedio", d.prodcustmedio);
    j.texto("produndcomp", d.produndcomp);
    j.texto("produndvend", d.produndvend);
    j.numero("produltpccomp", d.produltpccomp);
    j.texto("prodcodbarra", d.prodcodbarra);
    j.numero("prodvalvend2", d.prodvalvend2);
    // Passed through membro already quoted, so prodtime goes as an empty JSON string.
    j.membro("prodtime", QStringLiteral("\"\""));
    j.texto("codinterno", d.codinterno);
    j.numero("quantmaxest", zero);
    // Codes typed by the operator (NCM, CFOP, CEST) are escaped like any text,
    // so a stray quote cannot end the value and add members.
    j.texto("classffisc", d.classffisc);
    j.numero("descontmax", d.descontmax);
    j.inteiro("usualt", d.usucod);
    j.texto("atualtabelforn", d.atualtabelforn);
    j.texto("codfiname", d.codfiname);
    j.numero("valorg", d.prodprecvend);
    j.texto("vipesq", QStringLiteral("S"));
    j.numero("sitestoq", zero);
    j.numero("qestoque", d.qestoque);
    j.texto("descrvarisn", d.descrvarisn);
    j.texto("atlicac", d.atlicac);
    j.texto("cfopd", d.cfopd);
    j.texto("cfopf", d.cfopf);
    j.codigo("emp", d.emp);
    j.numero("vlravista", d.vlravista);
    j.inteiro("tipocad", d.tipocad);
    j.texto("foralinha", d.foralinha);
    j.texto("confpro", QStringLiteral("S"));
    j.numero("prodmarg", d.prodmarg);
    j.texto("webpag", d.webpag);
    j.texto("travdevol", d.travdevol);
    j.texto("cest", d.cest);
    j.numero("valt2", d.valt2);
    j.texto("tintometria", d.tintometria);
    j.texto("corante", d.corante);
    j.texto("prodtnome", d.prodtnome);
    j.texto("base", d.base);
    j.texto("medida", d.medida);
    j.texto("euc_tip", d.euc_tip);
    j.texto("euc_corant", d.euc_corant);
    j.texto("euc_embala", d.euc_embala);
    j.texto("euc_base", d.euc_base);
    j.texto("euc_pro", d.euc_pro);
    // Unlike the other amounts, comissindi goes as a quoted string of the formatted value rather
    // than a bare number.
    j.membro("comissindi", QLatin1Char('"') + ValorSqlFormatar(d.comissindi) + QLatin1Char('"'));
    j.texto("infoqtdv", d.infoqtdv);
    j.codigo("embalage", d.embalage);
    j.codigoSeHouver("fabricante", d.fabricante);
    j.codigoSeHouver("grupo", d.grupo);
    j.codigoSeHouver("subgrupo", d.subgrupo);
    j.codigoSeHouver("prodmoeda", d.prodmoeda);
    j.codigoSeHouver("cor", d.cor);
    j.codigoSeHouver("comiss", d.comiss);
    j.codigoSeHouver("codmontag", d.codmontag);
    j.codigoSeHouver("codcolecao", d.codcolecao);
    j.inteiro("qtdatacado", d.qtdatacado);
    return j.montar();
}

QString ProdutoJsonSql(const QString& documento, qint64 produto)
{
    // The whole document is quoted by SqlTexto as one string argument, followed by the product's
    // number.
    return QStringLiteral("exec sp_produto_json ") + SqlTexto(documento) + QLatin1Char(',') + n(produto);
}

QStringList ProdutoCarimboSql(int usuario, qint64 produto)
{
    // One transaction: the stamp and the deposits' cleared prices go together.
    return {QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"),
            QStringLiteral("Update PRODUTO Set DATALTER=getdate(),USUALT=") + n(usuario) +
                QStringLiteral(" Where PRODUTO = ") + n(produto),
            QStringLiteral("update PRODUTO_LOCAL set VALVENA=null where VALVENA=0"),
            QStringLiteral("update PRODUTO_LOCAL set VALVENP=null where VALVENP=0"), QStringLiteral("COMMIT TRAN")};
}

QString EtiquetasInserirSql(int quantas)
{
    // One batch inserts the same bound row @N times; a negative count becomes 0, so the loop does
    // nothing and the batch commits empty. Every copy carries the same parameters and an empty
    // COR.
    return QStringList{QStringLiteral("SET XACT_ABORT ON"),
                       QStringLiteral("BEGIN TRAN"),
                       QStringLiteral("DECLARE @N INT=") + QString::number(std::max(quantas, 0)),
                       QStringLiteral("WHILE @N>0 BEGIN"),
                       QStringLiteral("Insert Into ETIQUETA_CODB(CODIGO,CODBARRA,REFERE,DESCRI,VALAPR,VALAVI,COR)"
                                      "Values(:CODIGO,:CODBARRA,:REFERE,:DESCRI,:VALAPR,:VALAVI,'')"),
                       QStringLiteral("SET @N=@N-1 END"),
                       QStringLiteral("COMMIT TRAN")}
        .join(QLatin1Char('\n'));
}

int EtiquetasQuantidade(const Money& quantidade)
{
    // Zero or a negative quantity prints no labels.
    if (quantidade <= Money()) return 0;
    const int64_t r = quantidade.raw();
    // Rounds the raw amount up to the next whole unit of Money::Escala: 2.3 gives 3 labels, while
    // exactly 2 gives 2.
    return int((r + Money::Escala - 1) / Money::Escala);
}

QString EtiquetaPrecoTexto(const Money& valor, int casas)
{
    // Only 3 and 4 are kept; any other count, including 5, prints two places here, whereas
    // CadProdFormatoMoeda shows four places for 5.
    const int c = casas == 3 || casas == 4 ? casas : 2;
    return VirgulaPonto(ArredondarColuna(valor, c).toFixed(c));
}

EtiquetaLinha EtiquetaMontar(const QString& codBarra, const QString& descricao, const Money& preco,
                             const Money& avista, int casas, const QString& moeda)
{
    EtiquetaLinha l;
    // codigo takes the barcode through EspacosParentesesRemover, while codBarra and refere keep it
    // as typed.
    l.codigo = EspacosParentesesRemover(codBarra);
    l.codBarra = codBarra;
    l.refere = codBarra;
    l.descri = AcentosRemover(descricao);
    l.valApr = EtiquetaPrecoTexto(preco, casas);
    // A currency other than "1" prefixes "F " to the sale price only; the cash price is never
    // prefixed.
    if (moeda.trimmed() != QLatin1String("1")) l.valApr.prepend(QStringLiteral("F "));
    l.valAvi = EtiquetaPrecoTexto(avista, casas);
    return l;
}

QString ProdutoRegistro(qint64 produto)
{
    return Db::Registro(QStringLiteral("produto.documento"), {produto});
}

QString ProdutoNovoRegistro(int empresa, int usuario)
{
    return Db::Registro(QStringLiteral("produto.novo"), {empresa, usuario});
}

namespace {

// What the document sets on the product's row, column by column as the
// server's PRODUTO row keeps it: texts as sent, amounts as the amount, codes
// as numbers; a code left out of the document sets nothing.
QVariantMap colunasDocumento(const ProdutoDocumento& d)
{
    QVariantMap l;
    for (const CargaColuna& c : carga())
        if (c.documento)
            if (const QVariant v = c.documento(d); v.isValid()) l.insert(QLatin1String(c.nome), v);
    return l;
}

}  // namespace

QVariantMap ProdutoDocumentoEnviado(const ProdutoDocumento& d)
{
    // What names the write: amounts as their text, texts without their blanks.
    QVariantMap m{{QStringLiteral("PRODUTO"), d.produto}};
    const QVariantMap colunas = colunasDocumento(d);
    for (auto i = colunas.cbegin(); i != colunas.cend(); ++i) {
        const QVariant& v = i.value();
        // Money becomes its formatted text, strings are trimmed and every other value passes as it
        // stands.
        m.insert(i.key(), v.metaType() == QMetaType::fromType<Money>() ? QVariant(ValorSqlFormatar(v.value<Money>()))
                          : v.metaType().id() == QMetaType::QString ? QVariant(v.toString().trimmed())
                                                                    : v);
    }
    return m;
}

Db::Leitura ProdutoDocumentoLeitura(const ProdutoDocumento& d)
{
    // The expected row is keyed by PRODUTO and carries the document's columns, with Money values
    // and untrimmed texts as colunasDocumento gives them.
    Db::Leitura l = Db::ConferirLinhaAcima(
        Db::Linha{QStringLiteral("PRODUTO"), {{QStringLiteral("PRODUTO"), d.produto}}, colunasDocumento(d)});
    // A save of a product as it stands still goes: the procedure also sets
    // the document's fixed members and the change's time, and a lost answer
    // then stays unknown rather than read as written.
    l.lerAntes = true;
    l.alemDasLinhas = QStringLiteral("sp_produto_json também grava os membros fixos do documento e a hora da alteração");
    return l;
}

QString ProdutoNovoDocumentoRegistro(int empresa, int usuario)
{
    return Db::Registro(QStringLiteral("produto.novo.documento"), {empresa, usuario});
}

bool ProdutoMesmoDocumento(QVariantMap a, QVariantMap b, bool codBarraGerado)
{
    // The maps come by value, so dropping keys never touches the caller's copies. The product
    // number is always ignored and the barcode only when generated, so a new product that differs
    // from another only in these two compares as the same document.
    for (QVariantMap* m : {&a, &b}) {
        m->remove(QStringLiteral("PRODUTO"));
        if (codBarraGerado) m->remove(QStringLiteral("PRODCODBARRA"));
    }
    return a == b;
}

QVariant ProdutoLinhaGravar(const QString& registro, const QString& oQue, const Db::Envio& envio,
                            const std::function<QVariant()>& escrever, const Db::Leitura& leitura)
{
    // Only the valor of Db::Gravar's result is returned; anything else in it is not passed on.
    return Db::Gravar(registro, oQue, envio, escrever, leitura).valor;
}
