#include "UCadClieGravar.h"
#include "UCadClie.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "core/UServicosFabricante.h"
#include "finance/PassosDevidos.h"
#include "platform/db/Condicao.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/Ui.h"

#include <QDate>
#include <QUuid>

namespace {
QString q(const QString& t) { return SqlTexto(t); }
// A new customer's step kept as its first write goes (its token), and that
// step once the write's outcome is known: under the code it made, or gone.
PassosDevidos::Passo ClienteNovoEnvio(int nivel, const QString& abertura, const QString& token);
void ClienteNovoEnvioAcertado(int codigo, const QString& abertura, int usuario);
QString codigoTexto(const QString& c)
{
    // Lookup codes come from the database; a blank one is "none".
    const qint64 n = CodigoNumero(c.trimmed());
    return QString::number(n);
}
}

QString DocumentoDigitosCompletar(const QString& digitos, bool juridica)
{
    const int n = juridica ? 14 : 11;
    return digitos.size() >= n ? digitos.left(n) : digitos + QString(n - digitos.size(), QLatin1Char('0'));
}

QString DocumentoSituacaoSufixo(const QString& situacao)
{
    const QString s = situacao.trimmed();
    if (s == QLatin1String("E")) return QStringLiteral(" \"Excluido\"");
    if (s == QLatin1String("B")) return QStringLiteral(" \"Bloqueado\"");
    return {};
}

QString DocumentoDuplicadoSql(bool juridica, const QString& documento, int codigo, bool grupo, const QString& empresaGrupo)
{
    QString sql = QStringLiteral("Select CLIECODIGO,CLIESITUACAO,CLIENOME From CLIENTE Where CLIECODIGO<>") + QString::number(codigo);
    if (grupo)
        sql += QStringLiteral(" and exists(SELECT EMPGRU_ID FROM EMPRESA_GRUPO_EMP WHERE EMPGRU_EMP=CLIEMP AND EMPGRU_ID=") +
               QString::number(CodigoNumero(empresaGrupo)) + QLatin1Char(')');
    sql += (juridica ? QStringLiteral(" AND CLIECNPJ=") : QStringLiteral(" AND CLIECPF=")) + q(documento);
    return sql;
}

QString DocumentoDuplicadoProcurar(bool juridica, const QString& documento, int codigo)
{
    SqlQuery& r = DM1->Abrir(DocumentoDuplicadoSql(juridica, documento, codigo, Sessao.ParamGroupEmp == u"S", Sessao.EmpresaGrupo));
    if (r.isEmpty()) {
        r.close();
        return {};
    }
    const QString m = (juridica ? QStringLiteral("Este CNPJ ja esta cadastrado! ") : QStringLiteral("Este CPF ja esta cadastrado! ")) +
                      r.field(QStringLiteral("CLIECODIGO")).asTrimmed() + QStringLiteral(" - ") +
                      r.field(QStringLiteral("CLIENOME")).asTrimmed() +
                      DocumentoSituacaoSufixo(r.field(QStringLiteral("CLIESITUACAO")).asString());
    r.close();
    return m;
}

QStringList ClienteProvisorioSql(const CadClieValores& v, int empresa, int usuario)
{
    // The number is taken under a lock held to the insert's commit: two
    // workstations starting a customer together never take the same one.
    QStringList s{QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN")};
    s << QStringLiteral("DECLARE @CLI INT,@SITUA CHAR(1),@EMP INT=") + QString::number(empresa) +
             QStringLiteral(",@CLIECNPJ varchar(19)='',@CLIEIE varchar(23)='',@CLIERG varchar(24)='',@CLIECPF varchar(14)='',@USUCOD INT=") +
             QString::number(usuario);
    if (v.juridica) s << QStringLiteral("SELECT @CLIECNPJ=") + q(v.documento) + QStringLiteral(",@CLIEIE=") + q(v.rgIe);
    else s << QStringLiteral("SELECT @CLIECPF=") + q(v.documento) + QStringLiteral(",@CLIERG=") + q(v.rgIe);
    s << QStringLiteral("IF EXISTS(SELECT VALOR FROM PARAM_SISTEM WHERE EMP=@EMP AND CODIGO=52 AND ABILIT='S')")
      << QStringLiteral("BEGIN")
      << QStringLiteral(" SELECT @CLI=ISNULL(MAX(CLIECODIGO),0)+1 FROM CLIENTE WITH (UPDLOCK, HOLDLOCK) WHERE CLIEMP=@EMP")
      << QStringLiteral(" IF LEN(CONVERT(VARCHAR,@CLI))<8 SET @CLI=CONVERT(INT,CONVERT(VARCHAR,@EMP)+RIGHT('000000'+CONVERT(VARCHAR,@CLI),7))")
      << QStringLiteral("END")
      << QStringLiteral("ELSE SELECT @CLI=ISNULL(MAX(CLIECODIGO),0)+1 FROM CLIENTE WITH (UPDLOCK, HOLDLOCK)")
      << QStringLiteral("IF EXISTS(SELECT VALOR FROM PARAM_SISTEM WHERE EMP=@EMP AND CODIGO=215 AND ABILIT='S') SET @SITUA='P'")
      << QStringLiteral("ELSE SET @SITUA='L'");
    s << QStringLiteral("INSERT INTO CLIENTE(CLIECODIGO,CLIENOME,CLIEFANTASIA,CLIEFISIJUR,CLIEEMAIL,CLIELIMICRED,CLIEDATACAD,CLIENASC,PAI,MAE,"
                        "ESTCIVIL,FIRMA,ENDFIRMA,CLASS,SALARIO,CLIECNPJ,CLIEIE,CLIERG,CLIEOBS,CLIESITUACAO,CLIECPF,USUCODALTER,USUCOD,"
                        "TIPCLIE,REGIAO,HOME,GARGO,TEMPSERV,NATURAL,TRANSP,MARKEMP,TIPCAD,SIMPNASC,CONTCENCUS,PCOMISS,VENDEDOR,PRODUTORRUAL,"
                        "ORGEMISS,DATEMIRG,LIBERADO,TERMI,CLIEMP)");
    const QStringList valores = {
        q(v.nome), q(v.fantasia), q(v.juridica ? QStringLiteral("J") : QStringLiteral("F")), q(v.email), ValorSqlFormatar(v.limite),
        QStringLiteral("GETDATE()"), q(v.nascimento), q(v.pai), q(v.mae), q(v.estCivil), q(v.firma), q(v.endFirma),
        codigoTexto(v.classe), ValorSqlFormatar(v.renda), QStringLiteral("@CLIECNPJ"), QStringLiteral("@CLIEIE"),
        QStringLiteral("@CLIERG"), q(v.observacao), QStringLiteral("@SITUA"), QStringLiteral("@CLIECPF"),
        QStringLiteral("@USUCOD"), QStringLiteral("@USUCOD"), codigoTexto(v.tipoCliente), codigoTexto(v.regiao), q(v.home),
        q(v.cargo), q(v.admissao), q(v.natural), codigoTexto(v.transportadora), codigoTexto(v.comoConheceu),
        QString::number(v.tipoCadastro), QStringLiteral("'N'"), q(v.conta), ValorSqlFormatar(v.comissao),
        // Every column the save after it writes, so that the record knows all of them as read.
        codigoTexto(v.vendedor), q(v.produtorRural ? QStringLiteral("S") : QStringLiteral("N")), q(v.orgaoEmissor),
        v.emissao.isValid() ? q(DataCompactaFormatar(v.emissao)) : QStringLiteral("NULL")};
    s << QStringLiteral("VALUES(@CLI,") + valores.join(QLatin1Char(',')) + QStringLiteral(",'N',1,@EMP)");
    s << QStringLiteral("COMMIT TRAN");
    s << QStringLiteral("SELECT @CLI CLI");
    return s;
}

int ClienteProvisorioIncluir(const CadClieValores& v, int nivel, const QString& abertura)
{
    // A code is a 32-bit integer: the company number followed by seven digits
    // fits it only up to company 214.
    if (Sessao.EmpresaCodigo > kNumeracaoEmpresaMaxima && ParamSistemLer(Sessao.EmpresaCodigo, 52) == u"S") {
        ui::Erro(QStringLiteral("A numeração de clientes por empresa (chave 52) vai até a empresa %1: o código da empresa %2 "
                                "seguido de sete dígitos não cabe no código do cliente. Desligue a chave 52 desta empresa.")
                     .arg(kNumeracaoEmpresaMaxima)
                     .arg(Sessao.EmpresaCodigo));
        return 0;
    }
    return ClienteNumerarTentando([&] {
        return ClienteNovoGravar(v, nivel, abertura, QStringLiteral("o cliente provisório"), QStringLiteral("@CLI"), [&] {
            SqlQuery& r = DM1->Abrir(ClienteProvisorioSql(v, Sessao.EmpresaCodigo, Sessao.UsuarioCodigo));
            const int codigo = r.isEmpty() ? 0 : int(r.field(QStringLiteral("CLI")).asInt());
            r.close();
            return codigo;
        });
    });
}

int ClienteNumerarTentando(const std::function<int()>& gravar)
{
    // A server whose lock cannot keep two numbers apart (another program
    // numbering customers) refuses the second one whole: it is sent again,
    // numbered anew, and only then said. Each try is a write of its own (its
    // own token): a refused one left nothing.
    for (int tentativa = 1;; ++tentativa) {
        try {
            return gravar();
        } catch (const DbError& e) {
            if (e.incerto() || !ChaveDuplicada(e)) throw;
            if (tentativa >= kNumeracaoTentativas)
                throw DbError(QString::fromUtf8("Outra estação gravou um cliente com o mesmo código ao mesmo tempo, %1 vezes seguidas: "
                                                "nada foi gravado. Grave de novo.")
                                  .arg(kNumeracaoTentativas),
                              e.sql(), e.codigo());
        }
    }
}

int ClienteNovoCadastroGravar(const CadClieValores& v, int nivel, const QString& abertura)
{
    // SP_CLIENTE_CADASTRO numbers a customer sent without a code. Its batch
    // first takes a lock on the highest code, held to its commit, so two
    // workstations saving a new customer together number one after the other.
    static const QString trava = QStringList{QStringLiteral("SET XACT_ABORT ON;"), QStringLiteral("BEGIN TRY"),
                                             QStringLiteral("BEGIN TRANSACTION;"), QStringLiteral("DECLARE @TRAVA INT;"),
                                             QStringLiteral("SELECT @TRAVA=MAX(CLIECODIGO) FROM CLIENTE WITH (UPDLOCK, HOLDLOCK);")}
                                     .join(QLatin1Char('\n'));
    return ClienteNumerarTentando([&] {
        return ClienteNovoGravar(v, nivel, abertura, QStringLiteral("o cadastro do cliente"), QStringLiteral("@CLIECODIGO"), [&] {
            const Db::LoteCondicao lote(trava, ComoLidoFim());
            return ClienteGravar(v, 0);
        });
    });
}

bool ChaveDuplicada(const DbError& e)
{
    const QString c = e.codigo();
    return c == QLatin1String("2627") || c == QLatin1String("2601") ||
           e.mensagem().contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive) ||
           e.mensagem().contains(QLatin1String("duplicate key"), Qt::CaseInsensitive);
}

namespace {
QString novoRegistro(int usuario, int nivel) { return Db::Registro(QStringLiteral("cliente.novo"), {Sessao.EmpresaCodigo, usuario, nivel}); }
} // namespace

QString ClienteNovoRegistro(int nivel) { return novoRegistro(Sessao.UsuarioCodigo, nivel); }

QString ClienteNovoAbertura() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

namespace {
// Every value a new customer's first write sets, and which write it was.
QVariantMap clienteNovoEnviado(const CadClieValores& v, const QString& oQue, const QString& abertura)
{
    return {{QStringLiteral("ESCRITA"), oQue},
            {QStringLiteral("ABERTURA"), abertura},
            {QStringLiteral("JURIDICA"), v.juridica},
            {QStringLiteral("DOCUMENTO"), v.documento},
            {QStringLiteral("RGIE"), v.rgIe},
            {QStringLiteral("CLIENOME"), v.nome},
            {QStringLiteral("FANTASIA"), v.fantasia},
            {QStringLiteral("EMAIL"), v.email},
            {QStringLiteral("NASCIMENTO"), v.nascimento},
            {QStringLiteral("LIMITE"), v.limite.toSql()},
            {QStringLiteral("RENDA"), v.renda.toSql()},
            {QStringLiteral("OBS"), v.observacao},
            {QStringLiteral("TIPCAD"), v.tipoCadastro},
            {QStringLiteral("CONTA"), v.conta},
            // The rest of what it sets, by column: texts as typed, codes and amounts as sent.
            {QStringLiteral("PAI"), v.pai},
            {QStringLiteral("MAE"), v.mae},
            {QStringLiteral("ESTCIVIL"), v.estCivil},
            {QStringLiteral("FIRMA"), v.firma},
            {QStringLiteral("ENDFIRMA"), v.endFirma},
            {QStringLiteral("HOME"), v.home},
            {QStringLiteral("GARGO"), v.cargo},
            {QStringLiteral("TEMPSERV"), v.admissao},
            {QStringLiteral("NATURAL"), v.natural},
            {QStringLiteral("CLASS"), CodigoNumero(v.classe.trimmed())},
            {QStringLiteral("TIPCLIE"), CodigoNumero(v.tipoCliente.trimmed())},
            {QStringLiteral("REGIAO"), CodigoNumero(v.regiao.trimmed())},
            {QStringLiteral("TRANSP"), CodigoNumero(v.transportadora.trimmed())},
            {QStringLiteral("MARKEMP"), CodigoNumero(v.comoConheceu.trimmed())},
            {QStringLiteral("PCOMISS"), v.comissao.toSql()},
            {QStringLiteral("VENDEDOR"), CodigoNumero(v.vendedor.trimmed())},
            {QStringLiteral("PRODUTORRUAL"), v.produtorRural ? QStringLiteral("S") : QStringLiteral("N")},
            {QStringLiteral("ORGEMISS"), v.orgaoEmissor},
            {QStringLiteral("DATEMIRG"), v.emissao.isValid() ? DataCompactaFormatar(v.emissao) : QString()}};
}

} // namespace

namespace {
// The columns a new customer's first write sets, from what it sent.
QVariantMap ClienteNovoColunas(const QVariantMap& enviado)
{
    const bool juridica = enviado.value(QStringLiteral("JURIDICA")).toBool();
    const QString documento = enviado.value(QStringLiteral("DOCUMENTO")).toString(), rgIe = enviado.value(QStringLiteral("RGIE")).toString();
    // The person's other kind of document is written empty; the PIX data are
    // not written at all, the table's empty default.
    QVariantMap r;
    for (const char* c : {"PAI", "MAE", "ESTCIVIL", "FIRMA", "ENDFIRMA", "HOME", "GARGO", "TEMPSERV", "NATURAL", "CLASS", "TIPCLIE", "REGIAO",
                          "TRANSP", "MARKEMP", "PCOMISS", "VENDEDOR", "PRODUTORRUAL", "ORGEMISS", "DATEMIRG"})
        if (enviado.contains(QLatin1String(c))) r.insert(QLatin1String(c), enviado.value(QLatin1String(c)));
    r.insert({{QStringLiteral("CLIENOME"), enviado.value(QStringLiteral("CLIENOME"))},
              {QStringLiteral("CLIEFANTASIA"), enviado.value(QStringLiteral("FANTASIA"))},
              {QStringLiteral("CLIEFISIJUR"), juridica ? QStringLiteral("J") : QStringLiteral("F")},
              {QStringLiteral("CLIEEMAIL"), enviado.value(QStringLiteral("EMAIL"))},
              {QStringLiteral("CLIENASC"), enviado.value(QStringLiteral("NASCIMENTO"))},
              {QStringLiteral("CLIELIMICRED"), enviado.value(QStringLiteral("LIMITE"))},
              {QStringLiteral("SALARIO"), enviado.value(QStringLiteral("RENDA"))},
              {QStringLiteral("CLIEOBS"), enviado.value(QStringLiteral("OBS"))},
              {QStringLiteral("TIPCAD"), enviado.value(QStringLiteral("TIPCAD"))},
              {QStringLiteral("CONTCENCUS"), enviado.value(QStringLiteral("CONTA"))},
              {QStringLiteral("CLIECNPJ"), juridica ? documento : QString()},
              {QStringLiteral("CLIEIE"), juridica ? rgIe : QString()},
              {QStringLiteral("CLIECPF"), juridica ? QString() : documento},
              {QStringLiteral("CLIERG"), juridica ? QString() : rgIe},
              {QStringLiteral("PIX_TIPO_CHAVE"), QString()},
              {QStringLiteral("PIX_CHAVE"), QString()},
              {QStringLiteral("PIX_BENEFICIARIO"), QString()},
              {QStringLiteral("PIX_PARENTESCO"), QVariant()}});
    return r;
}
} // namespace

std::optional<ClienteNovoAnterior> ClienteNovoAcertar(int nivel)
{
    const std::optional<Db::Anterior> a = Db::Acertar(ClienteNovoRegistro(nivel));
    if (!a) return std::nullopt;
    ClienteNovoAnterior r;
    r.abertura = a->enviado.value(QStringLiteral("ABERTURA")).toString();
    r.exclusao = a->enviado.value(QStringLiteral("ESCRITA")) == QLatin1String("exclusao");
    if (r.exclusao) r.codigo = a->gravada ? 0 : a->enviado.value(QStringLiteral("CLIECODIGO")).toInt();
    else r.codigo = a->gravada ? a->valor.toInt() : 0;
    if (r.codigo > 0 && !r.exclusao) r.colunas = ClienteNovoColunas(a->enviado);
    // The customer it made is owed under its code from now on; none made, nothing is.
    if (!r.exclusao) ClienteNovoEnvioAcertado(r.codigo, r.abertura, Sessao.UsuarioCodigo);
    return r;
}

int ClienteNovoGravar(const CadClieValores& v, int nivel, const QString& abertura, const QString& oQue, const QString& codigoSql,
                      const std::function<int()>& escrever)
{
    // The row an earlier write of this opening left is this record's customer:
    // the caller goes on with it as a change of that row.
    if (const std::optional<ClienteNovoAnterior> a = ClienteNovoAcertar(nivel); a && a->codigo > 0 && !a->exclusao && a->abertura == abertura)
        return a->codigo;
    Db::Envio envio;
    envio.enviado = clienteNovoEnviado(v, oQue, abertura);
    envio.documento = v.nome;
    // The code the server numbered is kept with the token: a lost answer still gives it.
    envio.valor = codigoSql;
    // Its next move offers to remove a half-made customer: the start leaves it to that move.
    envio.acertarNoProximo = true;
    // The customer is owed from the moment its row may exist, kept with the
    // write's token before the batch goes (not kept, it does not go): its code
    // comes only with the answer, and a stop before that code is kept leaves
    // the token, which finds the customer at the next opening.
    // Known not written, nothing is owed; unknown, the journal's settling takes the step with the write.
    PassosDevidos::Levar(envio, [&](const QString& token) { return ClienteNovoEnvio(nivel, abertura, token); });
    const int codigo =
        Db::Gravar(ClienteNovoRegistro(nivel), oQue, envio, [&] { return QVariant(escrever()); }, Db::Leitura{}).valor.toInt();
    // Without its code (no answer of it), the token still finds it.
    if (codigo > 0) ClienteNovoEnvioAcertado(codigo, abertura, Sessao.UsuarioCodigo);
    return codigo;
}

namespace {
const QString kClienteEmUso = QStringLiteral("CLIENTE_EM_USO");
}

void ClienteNovoExcluir(int codigo, int nivel, bool laterais)
{
    static const char* const tabelas[][2] = {
        {"CLIENTE_ENDERECO", "CLIECODIGO"}, {"CLIENTE_FONE", "CLIECODIGO"},     {"CONTAT_CLIE", "CLIECODIGO"},
        {"CLIENTE_REF", "CLIECODIGO"},      {"CLIENTE_RELACIONAMENTO", "CODCLI"}, {"CLIENTE_OBSERV", "CLICOD"},
        {"CLIENTE_ALERT_VENDA", "CLICOD"},  {"CLIENTE_PAG", "CLIECODIGO"},       {"CLIENTE_PRECO", "CLICOD"},
        {"CLIENTE_PREFERENCIAS", "CLICOD"}, {"CLIENTE_CONTRATO", "CLICOD"},      {"CLIENTE_CONSULTA", "CLIECODIGO"}};
    const QString c = QString::number(codigo);
    // A write on this customer whose outcome is unknown is settled before the
    // customer goes: the next new customer takes its code again, and an
    // earlier write found there must never stand for one of that customer's.
    // One the start already settled waits for its record's next move: it is
    // taken now too. A new customer's own record is named by the company, the
    // user and the level, never by a customer: those stay with their openings.
    for (const QString& r : Db::RegistrosGuardados(QStringLiteral("cliente"), codigo))
        if (!r.startsWith(QLatin1String("cliente.novo|"))) Db::Acertar(r);
    QStringList lote{QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN")};
    // A customer a sale or a receivable names by now is in use: it stays.
    for (const char* uso : {"SAIDA WITH (UPDLOCK, HOLDLOCK) WHERE CLIECODIGO=", "SAIDA WITH (UPDLOCK, HOLDLOCK) WHERE CLIEFAT=",
                            "TIT_REC WITH (UPDLOCK, HOLDLOCK) WHERE CLIECODIGO="})
        lote << QStringLiteral("IF EXISTS(SELECT 1 FROM ") + QLatin1String(uso) + c + QStringLiteral(") THROW 51918,'") + kClienteEmUso +
                    QStringLiteral("',1;");
    if (laterais)
        for (const auto& [tabela, coluna] : tabelas)
            lote << QStringLiteral("DELETE FROM %1 WHERE %2=").arg(QLatin1String(tabela), QLatin1String(coluna)) + c;
    lote << QStringLiteral("DELETE FROM CLIENTE WHERE CLIECODIGO=") + c << QStringLiteral("COMMIT TRAN");
    const Db::Linha linha{QStringLiteral("CLIENTE"), {{QStringLiteral("CLIECODIGO"), codigo}}, {}, {}, {}, true};
    try {
        Db::Gravar(ClienteNovoRegistro(nivel), QString::fromUtf8("a exclusão do cliente não gravado"),
                   Db::Envio{{{QStringLiteral("ESCRITA"), QStringLiteral("exclusao")}, {QStringLiteral("CLIECODIGO"), codigo}},
                             QStringLiteral("cliente ") + c, {}},
                   [&] {
                       DM1->Executar(lote);
                       return QVariant();
                   },
                   Db::ConferirLinhaAcima(linha));
    } catch (const DbError& e) {
        // An unknown delete is the journal's now: its settling offers the customer again if it stayed.
        if (e.incerto() && Db::HaPendente(ClienteNovoRegistro(nivel))) ClienteNovoDevidoRemover(codigo);
        if (!e.incerto() && e.mensagem().contains(kClienteEmUso))
            throw DbError(QString::fromUtf8("O cliente %1 não foi excluído: uma venda ou um título a receber já está gravado em "
                                            "nome dele. Ele continua no servidor; conclua o cadastro dele e grave.")
                              .arg(codigo),
                          e.sql(), e.codigo());
        throw;
    }
    ClienteNovoDevidoRemover(codigo);
}

namespace {
const QString kPassoNovo = QStringLiteral("cliente.novo");
QString novoDevidoRegistro(int codigo) { return Db::Registro(QStringLiteral("cliente"), {Sessao.EmpresaCodigo, codigo}); }
// The step kept as a new customer's first write goes, before its code is
// known: one per opening (a try numbered anew replaces it), with that write's token.
QString novoEnvioRegistro(const QString& abertura)
{
    return Db::Registro(QStringLiteral("cliente.abertura"), {Sessao.EmpresaCodigo, abertura});
}
const QString kNovoToken = QStringLiteral("TOKEN");

PassosDevidos::Passo novoDevido(int codigo, const QString& abertura, int usuario)
{
    return {kPassoNovo, novoDevidoRegistro(codigo),
            {{QStringLiteral("CLIECODIGO"), codigo},
             {QStringLiteral("EMPRESA"), Sessao.EmpresaCodigo},
             {QStringLiteral("USUCOD"), usuario},
             {QStringLiteral("ABERTURA"), abertura}}};
}

PassosDevidos::Passo ClienteNovoEnvio(int nivel, const QString& abertura, const QString& token)
{
    QVariantMap d{{QStringLiteral("CLIECODIGO"), 0},
                  {QStringLiteral("EMPRESA"), Sessao.EmpresaCodigo},
                  {QStringLiteral("USUCOD"), Sessao.UsuarioCodigo},
                  {QStringLiteral("ABERTURA"), abertura},
                  {QStringLiteral("NIVEL"), nivel}};
    PassosDevidos::TokenAnotar(d, kNovoToken, token);
    return {kPassoNovo, novoEnvioRegistro(abertura), d};
}

void ClienteNovoEnvioAcertado(int codigo, const QString& abertura, int usuario)
{
    const PassosDevidos::Passo enviado{kPassoNovo, novoEnvioRegistro(abertura), {}};
    // Kept under its code first: a stop between the two leaves both, and the code's stands.
    if (codigo > 0) PassosDevidos::Numerar(enviado, novoDevido(codigo, abertura, usuario));
    else PassosDevidos::Remover(enviado.tipo, enviado.registro);
}
} // namespace

void ClienteNovoDevidoGuardar(int codigo, const QString& abertura)
{
    PassosDevidos::Guardar(novoDevido(codigo, abertura, Sessao.UsuarioCodigo));
}

void ClienteNovoDevidoRemover(int codigo) { PassosDevidos::Remover(kPassoNovo, novoDevidoRegistro(codigo)); }

int ClienteNovoDevidoNumerar(const ClienteNovoDevido& d)
{
    if (d.codigo > 0) return d.codigo;
    const std::optional<PassosDevidos::Passo> p = PassosDevidos::Ler(kPassoNovo, novoEnvioRegistro(d.abertura));
    if (!p) return 0;
    // The journal still holding that write settles it here, as its record's next move would.
    using PassosDevidos::Desfecho;
    const Desfecho fim = PassosDevidos::NumeroLer(*p, kNovoToken, novoRegistro(d.usuario, p->dados.value(QStringLiteral("NIVEL")).toInt()),
                                                  QString::fromUtf8("A inclusão de um cliente novo"));
    if (fim.estado == Desfecho::Desconhecida) {
        // It stays owed for the next opening.
        ui::Erro(fim.texto(QString::fromUtf8("Um cliente novo começado nesta estação será oferecido quando o servidor puder dizer se ele "
                                             "foi gravado.")));
        return 0;
    }
    if (fim.estado == Desfecho::Velha)
        ui::Erro(fim.texto(QString::fromUtf8("Confira na pesquisa de clientes se ficou um cliente começado nesta estação sem o cadastro "
                                             "concluído, e conclua-o ou exclua-o.")));
    // None made, or it cannot be told: the step went.
    const int codigo = fim.estado == Desfecho::Gravada ? fim.valor.toInt() : 0;
    if (codigo > 0) PassosDevidos::Numerar(*p, novoDevido(codigo, d.abertura, d.usuario));
    return codigo;
}

namespace {
const QString kPassoGravacao = QStringLiteral("cliente.gravacao");

PassosDevidos::Passo gravacaoDevida(int codigo, const CadCliePix& pix)
{
    return {kPassoGravacao, novoDevidoRegistro(codigo),
            {{QStringLiteral("CLIECODIGO"), codigo},
             {QStringLiteral("PIX_TIPO_CHAVE"), pix.tipoChave},
             {QStringLiteral("PIX_CHAVE"), pix.chave},
             {QStringLiteral("PIX_BENEFICIARIO"), pix.beneficiario},
             {QStringLiteral("PIX_PARENTESCO"), pix.parentesco}}};
}
} // namespace

void ClienteGravacaoDevidaGuardar(int codigo, const CadCliePix& pix) { PassosDevidos::Guardar(gravacaoDevida(codigo, pix)); }

void ClienteGravacaoDevidaRemover(int codigo) { PassosDevidos::Remover(kPassoGravacao, novoDevidoRegistro(codigo)); }

std::optional<CadCliePix> ClienteGravacaoDevida(int codigo)
{
    const std::optional<PassosDevidos::Passo> p = PassosDevidos::Ler(kPassoGravacao, novoDevidoRegistro(codigo));
    if (!p) return std::nullopt;
    CadCliePix pix;
    pix.tipoChave = p->dados.value(QStringLiteral("PIX_TIPO_CHAVE")).toString();
    pix.chave = p->dados.value(QStringLiteral("PIX_CHAVE")).toString();
    pix.beneficiario = p->dados.value(QStringLiteral("PIX_BENEFICIARIO")).toString();
    pix.parentesco = p->dados.value(QStringLiteral("PIX_PARENTESCO"), -1).toInt();
    return pix;
}

std::vector<ClienteNovoDevido> ClienteNovoDevidos()
{
    std::vector<ClienteNovoDevido> r;
    QSet<QString> numeradas;
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoNovo)) {
        if (p.dados.value(QStringLiteral("EMPRESA")).toInt() != Sessao.EmpresaCodigo) continue;
        r.push_back({p.dados.value(QStringLiteral("CLIECODIGO")).toInt(), p.dados.value(QStringLiteral("ABERTURA")).toString(),
                     p.dados.value(QStringLiteral("USUCOD")).toInt()});
        if (r.back().codigo > 0) numeradas.insert(r.back().abertura);
    }
    // An opening's step kept under its code stands for the one its write kept as it went.
    std::erase_if(r, [&](const ClienteNovoDevido& d) {
        if (d.codigo > 0 || !numeradas.contains(d.abertura)) return false;
        PassosDevidos::Remover(kPassoNovo, novoEnvioRegistro(d.abertura));
        return true;
    });
    return r;
}

Db::Gravacao CadClieLinhaGravar(const QString& registro, const QString& oQue, const Db::Linha& linha,
                                const std::function<QVariant()>& escrever, const QString& documento, bool lerAntes,
                                const QString& valor)
{
    // A delete sets no column: what it sends is the key of the rows it removes.
    QVariantMap enviado = linha.enviado;
    if (linha.exclusao) {
        enviado = linha.chave;
        enviado.insert(QStringLiteral("EXCLUSAO"), true);
    }
    Db::Leitura leitura = Db::ConferirLinhaAcima(linha);
    leitura.lerAntes = lerAntes;
    Db::Envio envio{enviado, documento, {}};
    envio.valor = valor;
    return Db::Gravar(registro, oQue, envio, escrever, leitura);
}

int CadClieLinhaIncluir(const QString& registro, const QString& oQue, const Db::Linha& linha, bool& desconhecida,
                        const std::function<void(int)>& escrever, const std::function<void(int)>& alterar)
{
    // This edit's insert whose outcome stayed unknown, sent with other values:
    // the row the server holds of it is this edit's row.
    if (const std::optional<Db::Pendente> p = Db::PendenteLer(registro); desconhecida && p && p->enviado != linha.enviado) {
        if (const std::optional<Db::Anterior> a = Db::Acertar(registro); a && a->gravada) {
            desconhecida = false;
            const int codigo = a->valor.toInt();
            alterar(codigo);
            return codigo;
        }
    }
    try {
        // The same insert found written stands, under the code its token kept.
        if (const std::optional<Db::Conferencia> antes = Db::JaGravada(registro, linha.enviado)) {
            desconhecida = false;
            return antes->valor.toInt();
        }
        // The code is the highest plus one, read once the record's earlier
        // write is settled; the insert sends it and its token keeps it. Taken
        // meanwhile by another workstation, the insert fails on the key.
        const int codigo = int(Db::MarcaNumero(linha)().value(linha.numero).toLongLong()) + 1;
        const Db::Gravacao g = CadClieLinhaGravar(
            registro, oQue, linha,
            [&] {
                escrever(codigo);
                return QVariant(codigo);
            },
            {}, false, QString::number(codigo));
        desconhecida = false;
        return g.valor.toInt();
    } catch (const DbError& e) {
        desconhecida = e.incerto();
        throw;
    }
}

int CadClieLateralConfirmar(const CadClieLateral& l, bool incluir, int codigo, bool& desconhecida,
                            const std::function<void(int codigo, bool novo)>& escrever)
{
    const auto alterar = [&](int c) {
        CadClieLinhaGravar(
            l.registro, l.oQueAlteracao, l.linha(c, false),
            [&] {
                escrever(c, false);
                return QVariant();
            },
            l.documento + QLatin1Char(' ') + QString::number(c), true);
    };
    if (!incluir) {
        alterar(codigo);
        return codigo;
    }
    return CadClieLinhaIncluir(l.registro, l.oQue, l.linha(0, true), desconhecida, [&](int c) { escrever(c, true); }, alterar);
}

namespace {
QVariant codigoValor(const QString& c) { return QVariant(CodigoNumero(c.trimmed())); }
QVariant dataValor(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

// A parameter of SP_CLIENTE_CADASTRO that writes a column of the customer's
// row: the column (compared as read), the value sent and, where the column
// keeps it otherwise (a date from its text), the value it sets.
struct ClienteParametro {
    const char* nome;
    ParamTipo tipo;
    int tamanho, escala;
    ComoLidoColuna coluna;
    const char* colunaJuridica;   // a company's column, where it is another
    QVariant (*valor)(const CadClieValores&);
    QVariant (*guardado)(const CadClieValores&);   // nullptr: the value sent
};

// In the procedure's order. Texts at the length it takes them.
const std::vector<ClienteParametro>& clienteParametros()
{
    using T = ComoLidoColuna;
    using P = ParamTipo;
    using V = const CadClieValores&;
    static const std::vector<ClienteParametro> p{
        {"CLIENOME", P::VarChar, 60, 0, {QStringLiteral("CLIENOME"), T::Texto, 60}, nullptr, [](V v) { return QVariant(v.nome); }, nullptr},
        {"CLIEFANTASIA", P::VarChar, 40, 0, {QStringLiteral("CLIEFANTASIA"), T::Texto, 40}, nullptr,
         [](V v) { return QVariant(v.fantasia); }, nullptr},
        {"CLIEFISIJUR", P::VarChar, 1, 0, {QStringLiteral("CLIEFISIJUR"), T::Texto, 1}, nullptr,
         [](V v) { return QVariant(v.juridica ? QStringLiteral("J") : QStringLiteral("F")); }, nullptr},
        {"CLIEEMAIL", P::VarChar, 100, 0, {QStringLiteral("CLIEEMAIL"), T::Texto, 100}, nullptr, [](V v) { return QVariant(v.email); },
         nullptr},
        {"CLIELIMICRED", P::Decimal, 19, 4, {QStringLiteral("CLIELIMICRED"), T::Numero}, nullptr,
         [](V v) { return QVariant::fromValue(v.limite); }, nullptr},
        // The date as typed; the procedure turns it into the date it keeps.
        {"CLIENASC", P::VarChar, 10, 0, {QStringLiteral("CLIENASC"), T::Data}, nullptr, [](V v) { return QVariant(v.nascimento); },
         [](V v) { return dataValor(QDate::fromString(v.nascimento.trimmed(), QStringLiteral("dd/MM/yyyy"))); }},
        {"PAI", P::VarChar, 50, 0, {QStringLiteral("PAI"), T::Texto, 50}, nullptr, [](V v) { return QVariant(v.pai); }, nullptr},
        {"MAE", P::VarChar, 50, 0, {QStringLiteral("MAE"), T::Texto, 50}, nullptr, [](V v) { return QVariant(v.mae); }, nullptr},
        {"ESTCIVIL", P::VarChar, 20, 0, {QStringLiteral("ESTCIVIL"), T::Texto, 20}, nullptr, [](V v) { return QVariant(v.estCivil); },
         nullptr},
        {"FIRMA", P::VarChar, 40, 0, {QStringLiteral("FIRMA"), T::Texto, 40}, nullptr, [](V v) { return QVariant(v.firma); }, nullptr},
        {"ENDFIRMA", P::VarChar, 40, 0, {QStringLiteral("ENDFIRMA"), T::Texto, 40}, nullptr, [](V v) { return QVariant(v.endFirma); },
         nullptr},
        {"CLASS", P::Decimal, 8, 0, {QStringLiteral("CLASS"), T::Numero}, nullptr, [](V v) { return codigoValor(v.classe); }, nullptr},
        {"SALARIO", P::Decimal, 19, 4, {QStringLiteral("SALARIO"), T::Numero}, nullptr, [](V v) { return QVariant::fromValue(v.renda); },
         nullptr},
        {"CLIEOBS", P::Text, 0, 0, {QStringLiteral("CLIEOBS"), T::Texto}, nullptr, [](V v) { return QVariant(v.observacao); }, nullptr},
        {"VENDEDOR", P::Integer, 0, 0, {QStringLiteral("VENDEDOR"), T::Numero}, nullptr, [](V v) { return codigoValor(v.vendedor); },
         nullptr},
        {"TIPCLIE", P::Decimal, 3, 0, {QStringLiteral("TIPCLIE"), T::Numero}, nullptr, [](V v) { return codigoValor(v.tipoCliente); },
         nullptr},
        {"PRODUTOR", P::VarChar, 1, 0, {QStringLiteral("PRODUTORRUAL"), T::Texto, 1}, nullptr,
         [](V v) { return QVariant(v.produtorRural ? QStringLiteral("S") : QStringLiteral("N")); }, nullptr},
        {"REGIAO", P::Integer, 0, 0, {QStringLiteral("REGIAO"), T::Numero}, nullptr, [](V v) { return codigoValor(v.regiao); }, nullptr},
        {"HOME", P::VarChar, 30, 0, {QStringLiteral("HOME"), T::Texto, 30}, nullptr, [](V v) { return QVariant(v.home); }, nullptr},
        {"GARGO", P::VarChar, 30, 0, {QStringLiteral("GARGO"), T::Texto, 30}, nullptr, [](V v) { return QVariant(v.cargo); }, nullptr},
        {"TEMPSERV", P::VarChar, 15, 0, {QStringLiteral("TEMPSERV"), T::Texto, 15}, nullptr, [](V v) { return QVariant(v.admissao); },
         nullptr},
        // No field shows it: what the record read goes back.
        {"FONEFIRMA", P::VarChar, 15, 0, {QStringLiteral("FONEFIRMA"), T::Texto, 15}, nullptr, [](V v) { return QVariant(v.foneFirma); },
         nullptr},
        {"NATURAL", P::VarChar, 40, 0, {QStringLiteral("NATURAL"), T::Texto, 40}, nullptr, [](V v) { return QVariant(v.natural); },
         nullptr},
        {"TRANSP", P::Integer, 0, 0, {QStringLiteral("TRANSP"), T::Numero}, nullptr, [](V v) { return codigoValor(v.transportadora); },
         nullptr},
        {"MARKEMP", P::Decimal, 4, 0, {QStringLiteral("MARKEMP"), T::Numero}, nullptr, [](V v) { return codigoValor(v.comoConheceu); },
         nullptr},
        // The document and the registration go to the columns of the person's kind.
        {"DOMENT1", P::VarChar, 22, 0, {QStringLiteral("CLIECPF"), T::Texto, 22}, "CLIECNPJ", [](V v) { return QVariant(v.documento); },
         nullptr},
        {"DOMENT2", P::VarChar, 22, 0, {QStringLiteral("CLIERG"), T::Texto, 22}, "CLIEIE", [](V v) { return QVariant(v.rgIe); }, nullptr},
        {"TIPCAD", P::Integer, 0, 0, {QStringLiteral("TIPCAD"), T::Numero}, nullptr, [](V v) { return QVariant(v.tipoCadastro); },
         nullptr},
        {"CONTA", P::VarChar, 50, 0, {QStringLiteral("CONTCENCUS"), T::Texto, 50}, nullptr, [](V v) { return QVariant(v.conta); },
         nullptr},
        {"PCOMI", P::Decimal, 6, 2, {QStringLiteral("PCOMISS"), T::Numero, -1, 2}, nullptr,
         [](V v) { return QVariant::fromValue(v.comissao); }, nullptr},
        {"ORGEMI", P::VarChar, 7, 0, {QStringLiteral("ORGEMISS"), T::Texto, 7}, nullptr, [](V v) { return QVariant(v.orgaoEmissor); },
         nullptr},
        {"DATEMI", P::VarChar, 10, 0, {QStringLiteral("DATEMIRG"), T::Data}, nullptr,
         [](V v) { return QVariant(v.emissao.isValid() ? DataCompactaFormatar(v.emissao) : QStringLiteral("null")); },
         [](V v) { return dataValor(v.emissao); }}};
    return p;
}

QString parametroColuna(const ClienteParametro& p, bool juridica)
{
    return juridica && p.colunaJuridica ? QString::fromLatin1(p.colunaJuridica) : p.coluna.nome;
}
}  // namespace

QString ClienteCadastroColuna(const QString& parametro, bool juridica)
{
    for (const ClienteParametro& p : clienteParametros())
        if (parametro == QLatin1String(p.nome)) return parametroColuna(p, juridica);
    return {};
}

const QStringList& ClienteCadastroOutrosParametros()
{
    // Declared apart in ClienteGravar. SIMPL is the procedure's own switch,
    // always 'N', not a value of the record.
    static const QStringList p{QStringLiteral("CLIECODIGO"), QStringLiteral("USUCOD"), QStringLiteral("EMP"),
                               QStringLiteral("SIMPL"),      QStringLiteral("RES"),    QStringLiteral("CODRET")};
    return p;
}

int ClienteGravar(const CadClieValores& v, int codigo)
{
    StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_CLIENTE_CADASTRO;1"));
    sp.retorno().entradaSaida(QStringLiteral("CLIECODIGO"), ParamTipo::Integer);
    for (const ClienteParametro& p : clienteParametros()) sp.entrada(QString::fromLatin1(p.nome), p.tipo, p.tamanho, p.escala);
    sp.entrada(QStringLiteral("USUCOD"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("SIMPL"), ParamTipo::VarChar, 1)
        .entradaSaida(QStringLiteral("RES"), ParamTipo::VarChar, 200)
        .entradaSaida(QStringLiteral("CODRET"), ParamTipo::Decimal, 2);
    sp.set(QStringLiteral("CLIECODIGO"), codigo);
    for (const ClienteParametro& p : clienteParametros()) sp.set(QString::fromLatin1(p.nome), p.valor(v));
    sp.set(QStringLiteral("USUCOD"), Sessao.UsuarioCodigo);
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    sp.set(QStringLiteral("SIMPL"), QStringLiteral("N"));
    sp.set(QStringLiteral("RES"), QString());
    sp.set(QStringLiteral("CODRET"), 0);
    sp.executar();
    const QString res = sp.get(QStringLiteral("RES")).asTrimmed();
    if (!res.isEmpty()) ui::Informar(res);
    return int(sp.get(QStringLiteral("CLIECODIGO")).asInt());
}

const ComoLidoColunas& ClienteColunas()
{
    // The procedure's columns (both kinds of document), then the PIX data the save's last step writes.
    static const ComoLidoColunas c = [] {
        ComoLidoColunas r;
        for (const ClienteParametro& p : clienteParametros()) {
            r.push_back(p.coluna);
            if (p.colunaJuridica) {
                r.push_back(p.coluna);
                r.back().nome = QString::fromLatin1(p.colunaJuridica);
            }
        }
        using T = ComoLidoColuna;
        r.insert(r.end(), {{QStringLiteral("PIX_TIPO_CHAVE"), T::Texto},
                           {QStringLiteral("PIX_CHAVE"), T::Texto},
                           {QStringLiteral("PIX_BENEFICIARIO"), T::Texto},
                           {QStringLiteral("PIX_PARENTESCO"), T::Numero}});
        return r;
    }();
    return c;
}

QVariantMap ClienteColunasEnviadas(const CadClieValores& v)
{
    QVariantMap r;
    for (const ClienteParametro& p : clienteParametros()) r.insert(parametroColuna(p, v.juridica), (p.guardado ? p.guardado : p.valor)(v));
    return r;
}

QVariantMap CadCliePixColunas(const CadCliePix& p)
{
    return {{QStringLiteral("PIX_TIPO_CHAVE"), p.tipoChave}, {QStringLiteral("PIX_CHAVE"), p.chave},
            {QStringLiteral("PIX_BENEFICIARIO"), p.beneficiario}, {QStringLiteral("PIX_PARENTESCO"), p.parentesco}};
}

QString CadCliePixRegistro(int codigo) { return Db::Registro(QStringLiteral("cliente.pix"), {codigo}); }

QString ClienteCadastroRegistro(int codigo) { return Db::Registro(QStringLiteral("cliente.cadastro"), {codigo}); }

void ClienteAlterarGravar(const CadClieValores& v, int codigo, ComoLidoLinha& lido, const std::vector<ComoLido>& outras,
                          const CadCliePix* devido)
{
    // A column no field shows goes back as the record read it (or as its own write left it).
    CadClieValores w = v;
    w.foneFirma = lido.valor(QStringLiteral("FONEFIRMA")).toString();
    const QVariantMap colunas = ClienteColunasEnviadas(w);
    const Db::Linha linha{QStringLiteral("CLIENTE"), {{QStringLiteral("CLIECODIGO"), codigo}}, colunas};
    QVariantMap enviado = linha.enviado;
    for (auto i = enviado.begin(); i != enviado.end(); ++i)
        if (i.value().metaType() == QMetaType::fromType<Money>()) i.value() = i.value().value<Money>().toSql();
    Db::Envio envio{enviado, QStringLiteral("cliente %1").arg(codigo), {}};
    // What the change owes once written (the server's check, the PIX data) is
    // kept as it goes: not kept, the change does not go.
    // Known not written, nothing of it is owed (one unknown is the journal's to settle).
    QString levado;
    if (devido) PassosDevidos::Levar(envio, [&](const QString&) { return gravacaoDevida(codigo, *devido); }, &levado);
    ComoLidoGravar(lido, ClienteCadastroRegistro(codigo), QStringLiteral("o cadastro do cliente"), envio, colunas,
                   [&] { return QVariant(ClienteGravar(w, codigo)); }, Db::ConferirLinhaAcima(linha), outras);
    // An earlier write of it found written stands for it, nothing sent now: what it owes still is.
    if (devido && levado.isEmpty()) ClienteGravacaoDevidaGuardar(codigo, *devido);
}

void CadCliePixGravar(int codigo, const CadCliePix& p, ComoLidoLinha& lido)
{
    const Db::Linha linha{QStringLiteral("CLIENTE"), {{QStringLiteral("CLIECODIGO"), codigo}}, CadCliePixColunas(p)};
    const QString registro = CadCliePixRegistro(codigo);
    lido.acertar(registro, linha.enviado);
    // The PIX data as the record read them, or as its own writes left them:
    // another workstation's since refuses the batch. Only these: the server's
    // check of the save ran between, and what it sets is not this step's.
    std::vector<ComoLido> comoLido = lido.condicao();
    for (ComoLido& c : comoLido)
        for (auto i = c.lido.begin(); i != c.lido.end();) i = linha.enviado.contains(i.key()) ? std::next(i) : c.lido.erase(i);
    // None of them known (a row the record never read them from): nothing to compare.
    std::erase_if(comoLido, [](const ComoLido& c) { return c.lido.isEmpty(); });
    ComoLidoSeguir(lido, registro, linha.enviado, [&] {
        return CadClieLinhaGravar(registro, QStringLiteral("os dados do PIX do indicador"), linha, [&] {
            return ComoLidoEscrever(comoLido, [&] {
                DM1->Executar(CadCliePixSql(codigo, p));
                return QVariant();
            });
        });
    });
}

QVariantMap ClienteProvisorioColunas(const CadClieValores& v)
{
    return ClienteNovoColunas(clienteNovoEnviado(v, {}, {}));
}


void ClienteConfPagGravar(int codigo)
{
    const QString c = QString::number(codigo);
    // What the recomputation leaves, read from the same rows it reads.
    const ResultSet r = Db::LeituraExecutar(
        QStringLiteral("SELECT CASE WHEN EXISTS(SELECT PRASOP FROM CLIENTE_PAG WHERE CLIECODIGO=:CLI) THEN 'S' ELSE 'N' END CONFPAG"),
        {{QStringLiteral("CLI"), codigo}});
    const int i = r.indice(QStringLiteral("CONFPAG"));
    const QString confpag = r.linhas.empty() || i < 0 ? QStringLiteral("N") : r.linhas.front().value(i).toString().trimmed();
    CadClieLinhaGravar(Db::Registro(QStringLiteral("cliente.confpag"), {codigo}), QStringLiteral("o indicador das condições de pagamento"),
                       Db::Linha{QStringLiteral("CLIENTE"), {{QStringLiteral("CLIECODIGO"), codigo}}, {{QStringLiteral("CONFPAG"), confpag}}},
                       [&] {
                           DM1->Executar(QStringList{QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"),
                                                     QStringLiteral("UPDATE [CLIENTE] SET CONFPAG='N' WHERE CLIECODIGO=") + c,
                                                     QStringLiteral("UPDATE [CLIENTE] SET CONFPAG='S' WHERE CLIECODIGO=") + c +
                                                         QStringLiteral(" AND EXISTS(SELECT PRASOP FROM CLIENTE_PAG WHERE "
                                                                        "CLIENTE_PAG.CLIECODIGO=CLIENTE.CLIECODIGO)"),
                                                     QStringLiteral("COMMIT TRAN")});
                           return QVariant();
                       });
}

namespace {
// The code of a description, or "" when no row has it.
QString codigoProcurar(const QString& sql)
{
    SqlQuery& r = DM1->Abrir(sql);
    const QString c = r.isEmpty() ? QString() : r.field(r.result().colunas.value(0)).asTrimmed();
    r.close();
    return c;
}
}

CadClieRecusa CadClieGravarVerificar(const CadClieGravarEstado& e, int codigo, CadClieValores& v)
{
    using P = CadCliePagina;
    auto recusa = [](const QString& m, CadClieRecusa::Tipo t, P p, const char* campo) {
        CadClieRecusa r;
        r.mensagem = m;
        r.tipo = t;
        r.pagina = p;
        r.campo = QLatin1String(campo);
        return r;
    };
    if (e.contatoPendente) return recusa(QStringLiteral("O Contato deve ser gravado!"), CadClieRecusa::Informacao, P::Contatos, "");
    const QString digitos = NumerosExtrair(v.documento);
    if (e.documentoExigido && digitos.isEmpty())
        return recusa(v.juridica ? QStringLiteral("O CNPJ deve ser informado!") : QStringLiteral("O CPF deve ser informado!"),
                      CadClieRecusa::Informacao, P::Dados, "EditDocumento");
    if (!digitos.isEmpty() && ParamSistemLer(Sessao.EmpresaCodigo, 234) != u"S") {
        const QString m = DocumentoDuplicadoProcurar(v.juridica, v.documento, codigo);
        if (!m.isEmpty()) return recusa(m, CadClieRecusa::Simples, P::Dados, "EditDocumento");
    }
    if (e.referenciaPendente)
        return recusa(QStringLiteral("A Referencia deve ser gravada!"), CadClieRecusa::Informacao, P::Referencias, "");
    if (EspacosParentesesRemover(v.nome).isEmpty())
        return recusa(QStringLiteral("O Nome do Cliente deve ser informado!"), CadClieRecusa::Erro, P::Dados, "EditNome");
    if (e.tipoClienteVisivel) {
        if (e.tipoClienteTexto.trimmed().isEmpty())
            return recusa(QStringLiteral("O Tipo de Cliente deve ser informado!"), CadClieRecusa::Erro, P::Dados, "CBTipoCliente");
        const QString c = codigoProcurar(QStringLiteral("select TIPCLIE from TIPO_CLIE where TIPCLIEDESC=") + q(e.tipoClienteTexto));
        if (c.isEmpty())
            return recusa(QString::fromUtf8("O Tipo de Cliente não cadastrado!"), CadClieRecusa::Erro, P::Dados, "CBTipoCliente");
        v.tipoCliente = c;
    }
    auto procurar = [](bool visivel, const QString& texto, const QString& sql, QString& codigo) {
        if (!visivel) return;
        codigo = texto.trimmed().isEmpty() ? QStringLiteral("0") : codigoProcurar(sql + q(texto));
        if (codigo.isEmpty()) codigo = QStringLiteral("0");
    };
    procurar(e.classeVisivel, e.classeTexto, QStringLiteral("select CODCLASS from CLIENTE_CLASS where DESCLASS="), v.classe);
    procurar(e.comoConheceuVisivel, e.comoConheceuTexto, QStringLiteral("select MARKTIP from MARK_TIPO where MARKTIPNOME="),
             v.comoConheceu);
    procurar(e.vendedorVisivel, e.vendedorTexto,
             e.vendedorIndicador ? QStringLiteral("Select CLIECODIGO COD From CLIENTE WHERE CLIENOME=")
                                 : QStringLiteral("Select VENDEDOR COD From VENDEDOR where VENDENOME="),
             v.vendedor);
    procurar(e.regiaoVisivel, e.regiaoTexto, QStringLiteral("select CODREG from REGIAO where NOMREG="), v.regiao);
    procurar(e.transportadoraVisivel, e.transportadoraTexto, QStringLiteral("select CLIECODIGO from CLIENTE where CLIENOME="),
             v.transportadora);
    if (e.enderecoPendente)
        return recusa(QStringLiteral("O Endereço deve ser Confirmado!"), CadClieRecusa::Informacao, P::Dados, "BEnderecoConfirma");
    if (!e.telefone.trimmed().isEmpty())
        return recusa(QStringLiteral("O Telefone deve ser Confirmado!"), CadClieRecusa::Informacao, P::Dados, "BFoneConfirma");
    if (!e.precoEspecial.trimmed().isEmpty())
        return recusa(QString::fromUtf8("O Preço do produto deve ser Confirmado!"), CadClieRecusa::Informacao, P::Parametros, "");
    return {};
}

CadClieRecusa CadCliePixVerificar(int tipoCadastro, const CadCliePix& p)
{
    if (ParamSistemLer(Sessao.EmpresaCodigo, 375) != u"S") return {};
    SqlQuery& r = DM1->Abrir(QStringList{
        QStringLiteral("DECLARE @IND CHAR(1)"),
        QStringLiteral("SET @IND=ISNULL((SELECT INDICASN FROM TIPO_CADASTRO WHERE TIPCAD=") + QString::number(tipoCadastro) +
            QStringLiteral("),'N')"),
        QStringLiteral("SELECT @IND INDICODOR")});
    const bool indicador = !r.isEmpty() && r.field(QStringLiteral("INDICODOR")).asTrimmed() == u"S";
    r.close();
    if (!indicador) return {};
    auto recusa = [](const char* m, const char* campo) {
        CadClieRecusa x;
        x.mensagem = QString::fromUtf8(m);
        x.tipo = CadClieRecusa::Erro;
        x.pagina = CadCliePagina::Parametros;
        x.campo = QLatin1String(campo);
        return x;
    };
    if (p.tipoChave.trimmed().isEmpty()) return recusa("O Tipo de Chave PIX deve ser informada!", "CBPixTipo");
    if (p.chave.trimmed().isEmpty()) return recusa("A Chave PIX para recebimento deve ser informada!", "EditPixChave");
    if (p.beneficiario.trimmed().isEmpty()) return recusa("O Nome do Beneficiario do PIX deve ser informado!", "EditPixBeneficiario");
    if (p.parentesco < 0) return recusa("O Tipo de parentesco com o beneficiario deve ser informado!", "CBPixParentesco");
    return {};
}

QStringList CadCliePixSql(int codigo, const CadCliePix& p)
{
    return {QStringLiteral("DECLARE @COD INT=") + QString::number(codigo),
            QStringLiteral("UPDATE CLIENTE SET PIX_TIPO_CHAVE=") + q(p.tipoChave) + QStringLiteral(",PIX_CHAVE=") + q(p.chave) +
                QStringLiteral(",PIX_BENEFICIARIO=") + q(p.beneficiario) + QStringLiteral(",PIX_PARENTESCO=") +
                QString::number(p.parentesco),
            QStringLiteral("WHERE CLIECODIGO=@COD")};
}

QString EnderecoPrincipalSql(int cliente, int sequencia)
{
    return QStringLiteral("DECLARE @CHE CHAR(1) IF EXISTS(SELECT ENDTIP FROM CLIENTE_ENDERECO WHERE CLIECODIGO=") + QString::number(cliente) +
           QStringLiteral(" AND SEGEND<>") + QString::number(sequencia) +
           QStringLiteral(" AND ENDTIP=1) SET @CHE='N' ELSE SET @CHE='S' SELECT @CHE CHE");
}

QStringList FoneGravarSql(int cliente, bool novo, int codigoFone, const QString& numero, int tipo, const QString& obs)
{
    QStringList s{QStringLiteral("DECLARE @COD INT")};
    if (novo) {
        s << QStringLiteral("Select @COD=ISNULL(Max(CODFONE),0)+1 from CLIENTE_FONE where CLIECODIGO=") + QString::number(cliente);
        s << QStringLiteral("Insert Into CLIENTE_FONE(CLIECODIGO,CODFONE,FONE,FONTIP,OBS)Values(") + QString::number(cliente) +
                 QStringLiteral(",@COD,") + q(numero) + QLatin1Char(',') + QString::number(tipo) + QLatin1Char(',') + q(obs) +
                 QLatin1Char(')');
    } else {
        s << QStringLiteral("Select @COD=") + QString::number(codigoFone);
        s << QStringLiteral("update CLIENTE_FONE set FONE=") + q(numero) + QStringLiteral(",FONTIP=") + QString::number(tipo) +
                 QStringLiteral(",OBS=") + q(obs) + QStringLiteral(" Where CLIECODIGO=") + QString::number(cliente) +
                 QStringLiteral(" and CODFONE=@COD");
    }
    s << QStringLiteral("SELECT @COD CODIGO");
    return s;
}

std::vector<QVariantMap> CadClieConsultar(const QString& sql, const QVariantMap& parametros)
{
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(sql);
    for (auto i = parametros.begin(); i != parametros.end(); ++i) q.setParam(i.key(), i.value());
    q.open();
    std::vector<QVariantMap> v;
    const ResultSet& rs = q.result();
    for (const QVariantList& l : rs.linhas) {
        QVariantMap m;
        for (int c = 0; c < rs.colunas.size(); ++c) m.insert(rs.colunas[c].toUpper(), l.value(c));
        v.push_back(std::move(m));
    }
    q.close();
    return v;
}

Money CadClieMoedaLer(const QString& texto)
{
    QString t = texto.trimmed();
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return Money::parse(t).value_or(Money());
}

void ClienteExportar(int codigo)
{
    try {
        // The customer's data go to the maker only over a checked link.
        if (ServicosImpressaoDisponiveis() && !ConexaoFabricanteVerificada(ServicosImpressaoAtual().PixConsulta())) return;
        SqlQuery& r = DM1->Abrir(QStringLiteral("exec sp_api_web_exportar_cliente ") + QString::number(codigo));
        const QString documento = r.isEmpty() ? QString() : r.field(QStringLiteral("cliente_josn")).asString();
        r.close();
        if (documento.trimmed().isEmpty() || !ServicosImpressaoDisponiveis()) return;
        SqlQuery& g = DM1->Abrir(QStringList{
            QStringLiteral("DECLARE @GROUP INT"),
            QStringLiteral("select @GROUP=ISNULL((select GRUPO_COD emp from EMPRESA WHERE EMPCODIGO=") +
                QString::number(Sessao.EmpresaCodigo) + QStringLiteral("),0)"),
            QStringLiteral("select min(CLICOD) emp from EMPRESA where ISNULL(GRUPO_COD,0)=@GROUP")});
        const qint64 id = g.isEmpty() ? 0 : g.field(QStringLiteral("emp")).asInt();
        g.close();
        SqlQuery central(ServicosImpressaoAtual().PixConsulta().conexao());
        central.setText(QStringLiteral("exec sp_import_cliente_json ") + QString::number(id) + QLatin1Char(',') + SqlTexto(documento));
        central.execSql();
    } catch (const std::exception&) {
    }
}

QString CadClieConferencias::registro(const QString& chave)
{
    // Each word of the key its own part ("CLIENTE_PAG 41 novo"), so that the
    // customer's code is found when the customer is removed.
    return Db::Registro(QStringLiteral("cliente.lateral"), {}) + QLatin1Char('|') +
           chave.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char('|'));
}

QVariant CadClieConferencias::gravar(const QString& registro, const QVariantMap& enviado, const std::function<QVariant()>& escrever,
                                     const Db::Leitura& leitura, const QString& oQue, const QString& valor)
{
    Db::Envio envio{enviado, QString(), {}};
    envio.valor = valor;
    return Db::Gravar(CadClieConferencias::registro(registro), oQue, envio, escrever, leitura).valor;
}

void CadClieExcluirRelendo(const QString& registro, const QString& oQue, const Db::Linha& linha, const QString& sql,
                           const std::function<void()>& reler)
{
    Db::Linha fora = linha;
    fora.exclusao = true;
    try {
        CadClieLinhaGravar(registro, oQue, fora, [&] {
            DM1->Executar(sql);
            return QVariant();
        });
    } catch (const std::exception&) {
        ui::Protegido(reler);
        throw;
    }
}
