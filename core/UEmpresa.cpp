/*
 * Loads the session's company. EmpresaCarregar first makes sure the table Empresa has its two
 * gateway columns. It then reads the company row, including the user's active cash register, into
 * an EmpresaDados before anything of the session changes, and copies record and switches into
 * Sessao only once the switch query has answered. EmpresaSelecionar picks the working company from
 * the user's list over its own short-lived connection. The other readers each run one query
 * through DM1's shared pair and copy out what they need before closing it.
 */
#include "UEmpresa.h"

#include "Sessao.h"
#include "UDM1.h"
#include "UFunctions.h"
#include "UServicosFabricante.h"

#include "platform/db/DbError.h"

#include <QHash>
#include <QScopeGuard>

namespace {

// One switch: its CODIGO in PARAM_SISTEM, the column alias it gets in the switch query, and the
// ABILIT used when the company has no row for it.
struct Chave {
    int codigo;
    const char* alias;
    const char* padrao;
};

// The company's main switches, in the order the switch query lists them.
constexpr Chave Chaves[] = {
    {55, "CAIUSU", "N"},     {113, "FULLTEXPRO", "N"}, {114, "FULLTEXCLI", "N"},
    {136, "CONEXAOI", "N"},  {217, "INDCADCLI", "N"},  {238, "NUMERARIO", "N"},
    {276, "STATUSAT", "N"},  {296, "GRUPCLIET", "N"},  {297, "GRUPPROD", "N"},
    {313, "GROUPEMP", "N"},  {337, "MARGEM", "N"},     {340, "INDICADOR", "S"},
};

// Builds one SELECT with a subquery per switch, each wrapped in isnull with the switch's default.
// For company 3 it starts "declare @EMP INT =3", "select", "isnull((SELECT ABILIT FROM
// PARAM_SISTEM where EMP=@EMP and CODIGO=55),'N') CAIUSU," and ends with the INDICADOR line.
QString ChavesSql(int empresa)
{
    QStringList l;
    l << QStringLiteral("declare @EMP INT =") + QString::number(empresa) << QStringLiteral("select");
    const int n = int(std::size(Chaves));
    for (int i = 0; i < n; ++i) {
        const Chave& c = Chaves[i];
        QString linha = QStringLiteral("isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=%1),'%2') %3")
                            .arg(c.codigo).arg(QLatin1String(c.padrao), QLatin1String(c.alias));
        // The last column takes no comma, or the select would not parse.
        if (i < n - 1) linha += QLatin1Char(',');
        l << linha;
    }
    return l.join(QLatin1Char('\n'));
}

// Most switches are on only for exactly "S". CAIUSU and STATUSAT are on for anything but "N", so a
// blank or other value turns them on. The three group switches are kept as their text.
void ChavesAplicar(const SqlQuery& q)
{
    auto v = [&](const char* alias) { return q.field(QLatin1String(alias)).asString(); };
    auto s = [&](const char* alias) { return v(alias) == QLatin1String("S"); };
    // The cash register belongs to the session user when the switch is on, else to nobody (0).
    Sessao.CaixaUsuario = v("CAIUSU") != QLatin1String("N") ? Sessao.UsuarioCodigo : 0;
    Sessao.ParamFullTexPro = s("FULLTEXPRO");
    Sessao.ParamFullTexCli = s("FULLTEXCLI");
    Sessao.ParamConexaoI = s("CONEXAOI");
    Sessao.ParamIndCadCli = s("INDCADCLI");
    Sessao.ParamNumerario = s("NUMERARIO");
    Sessao.AgendaPiscar = v("STATUSAT") != QLatin1String("N");
    Sessao.ParamGrupCliet = v("GRUPCLIET");
    Sessao.ParamGrupProd = v("GRUPPROD");
    Sessao.ParamGroupEmp = v("GROUPEMP");
    Sessao.ParamMargem = s("MARGEM");
    Sessao.ParamIndicador = s("INDICADOR");
}

// The company record as the session keeps it.
struct EmpresaDados {
    QString EmpFantasia, EmpFone, EmpEndereco, EmpCidadeUfCep, EmpDDD, EmpCNPJ;
    QString EmpBairro, EmpCidade, EmpCEP, EmpUF;
    int EmpresaCliCod = 0;
    QString EmpresaGrupo, ClientePadrao, EmpresaDeposito, EmpNFSerie, CaixaNumero, TokenVozelo, VozeloUrl;
};

// Builds the address lines from several columns, e.g. "Rua X, 10" and "Cidade - UF - CEP 00000".
EmpresaDados EmpresaLer(const SqlQuery& q)
{
    auto t = [&](const char* c) { return q.field(QLatin1String(c)).asString(); };
    EmpresaDados d;
    d.EmpFantasia = t("EMPFANTASIA");
    d.EmpFone = t("EMPFONE1");
    d.EmpEndereco = t("EMPENDERECO") + QStringLiteral(", ") + t("NUMERO");
    d.EmpCidadeUfCep = t("EMPCIDADE") + QStringLiteral(" - ") + t("EMPUF") + QStringLiteral(" - CEP ") + t("EMPCEP");
    d.EmpDDD = t("EMPDDD");
    d.EmpCNPJ = t("EMPCNPJ");
    d.EmpBairro = t("EMPBAIRRO");
    d.EmpCidade = t("EMPCIDADE");
    d.EmpCEP = t("EMPCEP");
    d.EmpUF = t("EMPUF");
    d.EmpresaCliCod = int(q.field(QStringLiteral("CLICOD")).asInt());
    // A null group and a null cash register both become "0" rather than empty.
    d.EmpresaGrupo = q.field(QStringLiteral("GRUPO_COD")).isNull() ? QStringLiteral("0") : t("GRUPO_COD");
    d.ClientePadrao = t("CLIENT");
    d.EmpresaDeposito = t("DEPOSITO");
    d.EmpNFSerie = t("NFSERIE");
    d.CaixaNumero = q.field(QStringLiteral("CAIXA")).isNull() ? QStringLiteral("0") : t("CAIXA");
    d.TokenVozelo = t("TokenVozelo");
    d.VozeloUrl = t("vozelourl");
    return d;
}

// Copies field by field into Sessao. EmpresaCarregar calls it only after both queries have
// answered.
void EmpresaAplicar(const EmpresaDados& d)
{
    Sessao.EmpFantasia = d.EmpFantasia;
    Sessao.EmpFone = d.EmpFone;
    Sessao.EmpEndereco = d.EmpEndereco;
    Sessao.EmpCidadeUfCep = d.EmpCidadeUfCep;
    Sessao.EmpDDD = d.EmpDDD;
    Sessao.EmpCNPJ = d.EmpCNPJ;
    Sessao.EmpBairro = d.EmpBairro;
    Sessao.EmpCidade = d.EmpCidade;
    Sessao.EmpCEP = d.EmpCEP;
    Sessao.EmpUF = d.EmpUF;
    Sessao.EmpresaCliCod = d.EmpresaCliCod;
    Sessao.EmpresaGrupo = d.EmpresaGrupo;
    Sessao.ClientePadrao = d.ClientePadrao;
    Sessao.EmpresaDeposito = d.EmpresaDeposito;
    Sessao.EmpNFSerie = d.EmpNFSerie;
    Sessao.CaixaNumero = d.CaixaNumero;
    Sessao.TokenVozelo = d.TokenVozelo;
    Sessao.VozeloUrl = d.VozeloUrl;
}

} // namespace

bool EmpresaCarregar(const QString& empresa)
{
    // The gateway's two columns, added where the database lacks them. A schema
    // change guarded by its own test is the same however often it runs, and
    // no row of it can carry a write's token: like the login's own table, it
    // goes in a batch that answers what now stands.
    {
        SqlQuery& colunas = DM1->Abrir(QStringLiteral(
            "IF COL_LENGTH('Empresa', 'TokenVozelo') IS NULL ALTER TABLE dbo.Empresa ADD TokenVozelo VARCHAR(4000) NULL;\r"
            "IF COL_LENGTH('Empresa', 'vozelourl') IS NULL ALTER TABLE dbo.Empresa ADD vozelourl VARCHAR(4000) NULL;\r"
            "SELECT COL_LENGTH('Empresa', 'TokenVozelo') TOKENVOZELO, COL_LENGTH('Empresa', 'vozelourl') VOZELOURL"));
        // A missing column counts only when the final select returned a row. An empty answer does
        // not throw here.
        const bool faltam = !colunas.isEmpty()
                            && (colunas.field(QStringLiteral("TOKENVOZELO")).isNull() || colunas.field(QStringLiteral("VOZELOURL")).isNull());
        // The statement text is taken before close so the error can carry it.
        const QString texto = colunas.text();
        colunas.close();
        if (faltam)
            throw DbError(QStringLiteral("As colunas TokenVozelo e vozelourl da tabela Empresa não existem e não puderam ser criadas. "
                                         "Peça ao administrador do banco de dados que as crie."),
                          texto);
    }

    // The next boleto and the product form reload their settings whatever this load finds.
    if (ServicosImpressaoDisponiveis()) ServicosImpressaoAtual().ContaBoletoChavesLimpar();
    // These resets come before the code check, so even a rejected code clears them.
    Sessao.CadProdConfigurado = false;

    // A code that is not a number names no company.
    bool numero = false;
    // Spaces are trimmed: " 12 " gives 12, while "12a" or an empty code returns false without any
    // query.
    const qint64 codigo = empresa.trimmed().toLongLong(&numero);
    if (!numero) return false;

    // CAIXA is the user's active cash register in this company, 0 when there is none.
    SqlQuery& q = DM1->Abrir(QStringList{
        QStringLiteral("Select E.EMPFANTASIA,E.EMPFONE1,E.EMPENDERECO,E.NUMERO,E.EMPCIDADE,E.EMPUF,E.EMPCEP,"),
        QStringLiteral("E.EMPDDD,E.EMPCNPJ,E.EMPBAIRRO,E.CLICOD,E.GRUPO_COD,P.CLIENT,P.DEPOSITO,NFSERIE,"),
        QStringLiteral("E.TokenVozelo,E.vozelourl,"),
        QStringLiteral("ISNULL((SELECT CAIXA FROM CAIXA_FRENTE_EMPRESA_USUCOD WHERE ATIVO='S' AND EMPCOD=E.EMPCODIGO AND USUCOD=")
            + QString::number(Sessao.UsuarioCodigo) + QStringLiteral("),0) CAIXA"),
        QStringLiteral("from EMPRESA E"),
        QStringLiteral("left join PARAMPROG P on P.EMPCODIGO=E.EMPCODIGO"),
        QStringLiteral("left join EMPRESA_NFE on COD_EMPRESA=E.EMPCODIGO"),
        QStringLiteral("where E.EMPCODIGO=") + QString::number(codigo)});
    if (q.isEmpty()) {
        q.close();
        return false;
    }
    // Everything is read before anything of the session changes.
    const EmpresaDados dados = EmpresaLer(q);
    q.close();

    // The switches are read for Sessao.EmpresaCodigo. An empty answer throws before any of the
    // session is written.
    SqlQuery& c = DM1->Abrir(ChavesSql(Sessao.EmpresaCodigo));
    if (c.isEmpty()) throw DbError(QStringLiteral("A consulta dos parâmetros da empresa não respondeu."), c.text());
    EmpresaAplicar(dados);
    ChavesAplicar(c);
    c.close();
    return true;
}

// Uses its own named connection, which the scope guard closes on every exit, a throw included.
// With empresa <= 0 the row marked PRIMARIA 'S' is chosen, otherwise the row whose code matches;
// the last match wins. With no match the name is the first row's and the session's code stays as
// it was. Example: three shops, empresa 0, the second primary: that name is chosen, the caption is
// "Loja" and 3 is returned.
int EmpresaSelecionar(int empresa, LojaSelecao* selecao)
{
    SqlConnection conexao(QStringLiteral("EmpresaSelecionar"), Sessao.ConexaoPrincipal);
    auto fechar = qScopeGuard([&] { conexao.fechar(); });
    SqlQuery q(&conexao);
    q.add(QStringLiteral("Select E.EMPCODIGO,EMPFANTASIA,PRIMARIA from EMPRESA E,USUARIO_EMPRESA UE"));
    q.add(QStringLiteral("where USUCOD=") + QString::number(Sessao.UsuarioCodigo)
          + QStringLiteral(" and UE.EMPCODIGO=E.EMPCODIGO Order by EMPFANTASIA"));
    q.open();

    LojaSelecao s;
    int n = 0;
    int escolhido = Sessao.EmpresaCodigo;
    for (q.first(); !q.eof(); q.next()) {
        const QString nome = q.field(QStringLiteral("EMPFANTASIA")).asString();
        const int codigo = int(q.field(QStringLiteral("EMPCODIGO")).asInt());
        if (n == 0) s.escolhida = nome;
        ++n;
        s.nomes << nome;
        const bool esta = empresa <= 0 ? q.field(QStringLiteral("PRIMARIA")).asString() == QLatin1String("S")
                                       : codigo == empresa;
        if (esta) {
            s.escolhida = nome;
            escolhido = codigo;
        }
    }
    q.close();
    Sessao.EmpresaCodigo = escolhido;
    // With one shop, or none, the caption is the chosen name itself.
    s.legenda = n < 2 ? s.escolhida : QStringLiteral("Loja");
    if (selecao) *selecao = s;
    return n;
}

// Both subqueries share one WHERE tail, e.g. " from PARAM_SISTEM where EMP=1 and CODIGO=55)".
// ABILIT falls back to 'N' in SQL; VALOR has no fallback.
QString ParamSistemLer(int empresa, int codigo, QString* valor)
{
    const QString onde = QStringLiteral(" from PARAM_SISTEM where EMP=%1 and CODIGO=%2)").arg(empresa).arg(codigo);
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select ISNULL((select ABILIT") + onde + QStringLiteral(",'N') ABILIT,")
                             + QStringLiteral("(select VALOR") + onde + QStringLiteral(" VALOR"));
    const QString abilit = q.isEmpty() ? QStringLiteral("N") : q.field(QStringLiteral("ABILIT")).asString();
    if (valor) *valor = q.isEmpty() ? QString() : q.field(QStringLiteral("VALOR")).asString();
    q.close();
    return abilit;
}

// The letter is trimmed and upper-cased first, so " p" selects USUACESSA. A user with no ACESSO
// row for the module gets 'N' from ISNULL.
QString AcessoVerificar(const QString& operacao, int modulo)
{
    static const QHash<QString, QString> colunas = {
        {QStringLiteral("I"), QStringLiteral("Select INCLUIR")},  {QStringLiteral("A"), QStringLiteral("Select ALTERAR")},
        {QStringLiteral("E"), QStringLiteral("Select EXCLUIR")},  {QStringLiteral("C"), QStringLiteral("Select CONSULT")},
        {QStringLiteral("P"), QStringLiteral("Select USUACESSA")},
    };
    const QString coluna = colunas.value(operacao.trimmed().toUpper());
    // No other letter names a right: none is granted.
    if (coluna.isEmpty()) return QStringLiteral("N");
    SqlQuery& q = DM1->Abrir(QStringList{
        QStringLiteral("DECLARE @STAT CHAR(1)"), QStringLiteral("SELECT @STAT=ISNULL(("), coluna,
        QStringLiteral("From ACESSO Where USUCOD=%1 and MODULO=%2),'N')").arg(Sessao.UsuarioCodigo).arg(modulo),
        QStringLiteral("SELECT @STAT STAT")});
    const QString r = q.isEmpty() ? QStringLiteral("N") : q.field(QStringLiteral("STAT")).asString();
    q.close();
    return r;
}

QString VendasPropriasLer()
{
    // 'S' keeps the user to his own sales: a failed read throws rather than
    // answer 'N', which would show him everybody's.
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select ISNULL(VENDASPROPRIA,'N') VENDASPROPRIA From USUARIO Where USUCOD=")
                             + QString::number(Sessao.UsuarioCodigo));
    // An empty answer gives an empty string here, not "N".
    const QString r = q.isEmpty() ? QString() : q.field(QStringLiteral("VENDASPROPRIA")).asString();
    q.close();
    return r;
}

// Always answers true without touching the server.
bool ServidorConectado() { return true; }
