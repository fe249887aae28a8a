/*
 * Reads the working company's sale settings into Venda.Param and Sessao, and answers a few lookups
 * the sale screen needs. ParametrosEmpresaLer runs two queries in turn: the PARAMPROG row joined
 * with EMPRESA for printing, logoff, grade, address and region, then the single-row batch from
 * ParametrosEmpresaSql. In that batch each entry of kChaves becomes a PARAM_SISTEM subselect named
 * by its alias, and ligado turns each one into a bool. The decimal count read there picks the
 * price format through FormatoPrecoPorCasas. TipoSaidaCarregar, TipoPadraoLer and
 * EmpresaCodigoPorNome each open their own query through DM1->Abrir.
 */
#include "UParametrosEmpresa.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/db/SqlQuery.h"

namespace {

// Switch, column alias, default; read as the switch's ABILIT.
struct Chave {
    int codigo;
    // The alias is both the column name in the batch and the name ParametrosEmpresaLer reads the
    // value back by, so this table and those reads must use the same spelling.
    const char* alias;
    // Used as the ISNULL fallback when the company has no PARAM_SISTEM row for the code, so an "S"
    // here turns the switch on for a company that never set it.
    const char* padrao;
};

// The order of entries only sets the column order of the batch, because every value is read back
// by alias; that is why 237 can sit among the 300s. There are 32 entries, and the last one gets no
// trailing comma.
const Chave kChaves[] = {
    {50, "CONSULT", "N"},     {96, "EstoqVis", "N"},    {113, "FULLTEXPRO", "N"}, {114, "FULLTEXCLI", "N"},
    {124, "SenhaVend", "N"},  {136, "CONEXAOI", "N"},   {217, "INDCADCLI", "N"},  {218, "VERIFDCLI", "N"},
    {230, "USUGROUP", "N"},   {244, "TINTOMET", "N"},   {272, "CAIXA", "N"},      {292, "ENTREGA", "N"},
    {296, "GRUPCLIET", "N"},  {297, "GRUPPROD", "N"},   {313, "GROUPEMP", "N"},   {329, "RETIRAPOR", "S"},
    {330, "RETIRAOB", "S"},   {237, "EMICUPOM", "S"},   {337, "MARGEM", "N"},     {340, "INDICADOR", "N"},
    {342, "ALTVLR", "S"},     {343, "ALTQTD", "S"},     {344, "MENBANER", "S"},   {350, "VENDPROD", "N"},
    {351, "CUPOMINFEMP", "N"}, {365, "VISUAOBSCLI", "S"}, {366, "INDICOBRIG", "N"}, {367, "TotImposto", "N"},
    {368, "PVENDAAV", "S"},   {369, "MARCA", "S"},      {370, "PERGNFCE", "S"},   {377, "ValorTotal", "S"},
};

// chave(50) gives "(SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=50)". The text
// relies on @EMP, so it only works inside a batch that declares it, as ParametrosEmpresaSql and
// TipoPadraoLer do.
QString chave(int codigo) { return QStringLiteral("(SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=%1)").arg(codigo); }

// Only an exact "S" after trimming counts as on, so padded CHAR values like "S " are on while "s",
// "N" and empty are off.
bool ligado(const SqlQuery& q, const char* alias) { return q.field(QLatin1String(alias)).asTrimmed() == QLatin1String("S"); }

} // namespace

int CondicaoTravaModoCalcular(const QString& abilit, int valor)
{
    // The trim lets a padded " S" count as on. Example: ABILIT "S" with VALOR 1 gives 2, and
    // ABILIT "N" with VALOR 3 gives 3.
    if (abilit.trimmed() == QLatin1String("S")) return valor == 1 ? 2 : 1;
    return valor == 3 ? 3 : 0;
}

// Any count other than 3 or 4 falls to two places, including the 0 that QTDCASA takes when switch
// 119 is off.
FormatoCasas FormatoPrecoPorCasas(int casas)
{
    switch (casas) {
    case 3: return {QStringLiteral("#,###0.000"), 3, QStringLiteral("R$ ,0.000;-R$ ,0.000"), QStringLiteral(",0.000;-,0.000")};
    case 4:
        return {QStringLiteral("#,####0.0000"), 4, QStringLiteral("R$ ,0.0000;-R$ ,0.0000"), QStringLiteral(",0.0000;-,0.0000")};
    default: return {QStringLiteral("#,##0.00"), 2, QStringLiteral("R$ ,0.00;-R$ ,0.00"), QStringLiteral(",0.00;-,0.00")};
    }
}

// The lines are joined with newlines into one batch. It declares @EMP first, then runs a single
// SELECT. The company is inserted through QString::number, so only a number reaches the SQL.
QString ParametrosEmpresaSql(int empresa)
{
    QStringList l;
    l << QStringLiteral("DECLARE @EMP INT =") + QString::number(empresa);
    l << QStringLiteral("SELECT ISNULL(PESQCLIK,'N') PESQCLIK,FORMPAG,FORPDINH,");
    // Switch 59 is read twice. Its ABILIT goes to TRAVCODPAGSN and its VALOR goes to TRAVCODPAG
    // whether or not it is enabled, and CondicaoTravaModoCalcular combines the two.
    l << QStringLiteral("ISNULL(%1,'N') TRAVCODPAGSN,").arg(chave(59));
    l << QStringLiteral("ISNULL((SELECT VALOR FROM PARAM_SISTEM where EMP=@EMP and CODIGO=59),0) TRAVCODPAG,");
    // QTDCASA is 0 unless switch 119 is enabled, which leads to the two-place format.
    l << QStringLiteral("ISNULL((SELECT VALOR FROM PARAM_SISTEM where EMP=@EMP and CODIGO=119 and ABILIT='S'),0) QTDCASA,");
    l << QStringLiteral("ISNULL((SELECT PARAMPESQ FROM PARAM_SISTEM where EMP=@EMP and CODIGO=280 and ABILIT='S'),'') TIPCLIVEN,");
    const int n = int(std::size(kChaves));
    for (int i = 0; i < n; ++i) {
        const Chave& c = kChaves[i];
        // For {329,"RETIRAPOR","S"} this yields "ISNULL((SELECT ABILIT ... CODIGO=329),'S')
        // RETIRAPOR,". The comma is left off only for the last entry, so the FROM line follows a
        // valid column list.
        l << QStringLiteral("ISNULL(%1,'%2') %3%4")
                 .arg(chave(c.codigo), QLatin1String(c.padrao), QLatin1String(c.alias), i + 1 < n ? QStringLiteral(",") : QString());
    }
    // When PARAMPROG has no row for the company, the result is empty and ParametrosEmpresaLer
    // leaves every switch at its previous value.
    l << QStringLiteral("FROM PARAMPROG WHERE EMPCODIGO=@EMP");
    return l.join(QLatin1Char('\n'));
}

// The return value comes from EmpresaCarregar alone. Empty results from either query do not change
// it.
bool ParametrosEmpresaLer()
{
    const int empresa = Sessao.EmpresaCodigo;
    const bool carregou = EmpresaCarregar(QString::number(empresa));
    ParametrosVenda& p = Venda.Param;

    // This is an inner join on the company code. Without a matching EMPRESA and PARAMPROG pair,
    // the fields below and the company address keep their earlier values.
    SqlQuery& q = DM1->Abrir(
        QStringLiteral("SELECT NFIMP,LOGOFF,PEDIDOCOMGRADE,EMPENDERECO+', '+NUMERO ENDE,"
                       "EMPCIDADE+' - '+EMPUF+' - CEP '+EMPCEP CID,CODREGIAO "
                       "FROM PARAMPROG P,EMPRESA E WHERE P.EMPCODIGO=E.EMPCODIGO AND E.EMPCODIGO=")
        + QString::number(empresa));
    if (!q.isEmpty()) {
        p.ParamNFImp = int(q.field(QStringLiteral("NFIMP")).asInt());
        p.ParamLogoff = q.field(QStringLiteral("LOGOFF")).asTrimmed();
        p.ParamPedidoComGrade = q.field(QStringLiteral("PEDIDOCOMGRADE")).asTrimmed();
        Sessao.EmpEndereco = q.field(QStringLiteral("ENDE")).asString();
        Sessao.EmpCidadeUfCep = q.field(QStringLiteral("CID")).asString();
        p.EmpRegiao = q.field(QStringLiteral("CODREGIAO")).asTrimmed();
    }
    // Set whether or not the row was found.
    p.VendaDeposito = Sessao.EmpresaDeposito;

    SqlQuery& s = DM1->Abrir(ParametrosEmpresaSql(empresa));
    if (!s.isEmpty()) {
        p.ParamPesqCliK = s.field(QStringLiteral("PESQCLIK")).asTrimmed();
        p.FormaPagPadrao = s.field(QStringLiteral("FORMPAG")).asTrimmed();
        p.FormaPagDinheiro = s.field(QStringLiteral("FORPDINH")).asTrimmed();
        p.CondicaoTravaModo = CondicaoTravaModoCalcular(s.field(QStringLiteral("TRAVCODPAGSN")).asString(),
                                                        int(s.field(QStringLiteral("TRAVCODPAG")).asInt()));
        p.ParamCasasDecimais = int(s.field(QStringLiteral("QTDCASA")).asInt());
        p.ParamTipCliVen = s.field(QStringLiteral("TIPCLIVEN")).asTrimmed();
        p.ParamConsultaCliente = ligado(s, "CONSULT");
        p.EstoqueLojasOculto = ligado(s, "EstoqVis");
        Sessao.ParamFullTexPro = ligado(s, "FULLTEXPRO");
        Sessao.ParamFullTexCli = ligado(s, "FULLTEXCLI");
        p.ParamSenhaVend = ligado(s, "SenhaVend");
        Sessao.ParamConexaoI = ligado(s, "CONEXAOI");
        Sessao.ParamIndCadCli = ligado(s, "INDCADCLI");
        p.ParamVerifDCli = ligado(s, "VERIFDCLI");
        p.ParamUsuGroup = ligado(s, "USUGROUP");
        p.ParamTintometria = ligado(s, "TINTOMET");
        p.ParamCaixa = ligado(s, "CAIXA");
        p.ParamEntrega = ligado(s, "ENTREGA");
        // These three switches are stored as trimmed text rather than bools, so Sessao gets
        // whatever ABILIT holds, or "N" when the row is missing.
        Sessao.ParamGrupCliet = s.field(QStringLiteral("GRUPCLIET")).asTrimmed();
        Sessao.ParamGrupProd = s.field(QStringLiteral("GRUPPROD")).asTrimmed();
        Sessao.ParamGroupEmp = s.field(QStringLiteral("GROUPEMP")).asTrimmed();
        p.ParamRetiradoPor = ligado(s, "RETIRAPOR");
        p.ParamRetiradoObrigatorio = ligado(s, "RETIRAOB");
        p.ParamEmiteCupom = ligado(s, "EMICUPOM");
        Sessao.ParamMargem = ligado(s, "MARGEM");
        Sessao.ParamIndicador = ligado(s, "INDICADOR");
        p.ParamAltVlr = ligado(s, "ALTVLR");
        p.ParamAltQtd = ligado(s, "ALTQTD");
        p.ParamMensagemBanner = ligado(s, "MENBANER");
        p.ParamVendProd = ligado(s, "VENDPROD");
        p.ParamCupomInfEmp = ligado(s, "CUPOMINFEMP");
        p.ParamVisuObsCli = ligado(s, "VISUAOBSCLI");
        p.ParamIndicadorObrigatorio = ligado(s, "INDICOBRIG");
        p.ParamTotImposto = ligado(s, "TotImposto");
        p.ParamPVendaAV = ligado(s, "PVENDAAV");
        p.ParamPVendaAV2 = ligado(s, "MARCA");
        p.ParamPerguntaNFCe = ligado(s, "PERGNFCE");
        p.ParamValorTotal = ligado(s, "ValorTotal");
    }
    s.close();
    // Worked out after the switch block, so it is set even when the batch was empty, using
    // whatever ParamPesqCliK already held. A null PESQCLIK arrives as "N" and picks the second
    // title.
    p.ClientePesquisaTitulo = p.ParamPesqCliK == QLatin1String("S")
        ? QStringLiteral("Cliente (Pesquisar por Nome, CPF, CNPJ, Fone)")
        : QStringLiteral("Cliente(Pesquisar por Nome,CPF,CNPJ,Fone) precione \"ENTER\" p/ pesquisar");
    // Only the price format is kept from the result. When the switch is off, the count is 0 and
    // gives "#,##0.00".
    p.FormatoPreco = FormatoPrecoPorCasas(p.ParamCasasDecimais).formatoPreco;
    return carregou;
}

// Venda.Tipo is left untouched on either false return.
bool TipoSaidaCarregar()
{
    bool ok = false;
    // A blank or non-numeric VendaTipo returns false before any query runs. The number is rebuilt
    // with QString::number, so only digits reach the SQL.
    const qint64 tipo = Venda.VendaTipo.trimmed().toLongLong(&ok);
    if (!ok) return false;
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT TIPSAIDNOME,GERVEND,TRANSFOFIC,ESTOQUE,CUSTO,QVIAS,PAGAMENT,VENDDIRET,"
                                            "ISNULL(VENDEDOR,'S') VENDEDOR,DATPROG from TIPO_SAIDA where TIPSAID=")
                             + QString::number(tipo));
    if (q.isEmpty()) return false;
    TipoSaidaInfo& t = Venda.Tipo;
    t.VendaTipoNome = q.field(QStringLiteral("TIPSAIDNOME")).asTrimmed();
    t.TipoGeraVenda = q.field(QStringLiteral("GERVEND")).asTrimmed();
    t.TipoTransfOficial = q.field(QStringLiteral("TRANSFOFIC")).asTrimmed();
    t.TipoEstoque = q.field(QStringLiteral("ESTOQUE")).asTrimmed();
    t.TipoPagamento = q.field(QStringLiteral("PAGAMENT")).asTrimmed();
    t.TipoVendaDireta = q.field(QStringLiteral("VENDDIRET")).asTrimmed();
    // Both flags show the control for anything but "N". A null VENDEDOR becomes "S" through
    // ISNULL, and a null DATPROG trims to empty, so both count as visible.
    t.VendedorVisivel = q.field(QStringLiteral("VENDEDOR")).asTrimmed() != QLatin1String("N");
    t.EntregaProgramadaVisivel = q.field(QStringLiteral("DATPROG")).asTrimmed() != QLatin1String("N");
    q.close();
    return true;
}

// Joins the user to the sale type named in their MODULO. The batch declares @EMP so chave(96) can
// be used. With no row, the defaults stay: an empty name and the stock button hidden.
TipoPadrao TipoPadraoLer()
{
    SqlQuery& q = DM1->Abrir(QStringList{
        QStringLiteral("declare @EMP INT =") + QString::number(Sessao.EmpresaCodigo),
        QStringLiteral("Select MODULO,TIPSAIDNOME,ISNULL(%1,'N') EstoqVis").arg(chave(96)),
        QStringLiteral("From USUARIO,TIPO_SAIDA Where USUCOD=") + QString::number(Sessao.UsuarioCodigo)
            + QStringLiteral(" and MODULO=TIPSAID")});
    TipoPadrao t;
    if (!q.isEmpty()) {
        t.nome = q.field(QStringLiteral("TIPSAIDNOME")).asTrimmed();
        // A company without switch 96 gets "N" from ISNULL, so its stock button is shown.
        t.estoqueLojasOculto = q.field(QStringLiteral("EstoqVis")).asTrimmed() != QLatin1String("N");
    }
    q.close();
    return t;
}

// The trade name is quoted through SqlTexto. A name with no match gives 0.
int EmpresaCodigoPorNome(const QString& nome)
{
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT EMPCODIGO FROM EMPRESA WHERE EMPFANTASIA=") + SqlTexto(nome));
    const int n = q.isEmpty() ? 0 : int(q.field(QStringLiteral("EMPCODIGO")).asInt());
    q.close();
    return n;
}
