/*
 * Sorts SQL batches into reads and writes. It scans text stripped of literals and comments for
 * INSERT, UPDATE, DELETE, MERGE, SELECT INTO and EXEC, and checks names against lists of read-only
 * procedures, allowed writes and procedures that answer with a verdict. EscritaPreparar runs for
 * each batch. Outside any EscopoGravar, a write is reported. Inside one that has a token, the
 * first writing batch to the shop's database is wrapped by GravacaoEnvolver, and any further write
 * or a write to another database is reported and marks the scope. The scopes are per thread, while
 * the report mode, the lines seen and the hooks are shared behind Estado's mutex.
 */
#include "Escritas.h"

#include "Condicao.h"
#include "Gravacao.h"

#include <QMutex>
#include <QRegularExpression>
#include <QtGlobal>
#include <atomic>
#include <stdexcept>

namespace Db {

// Matched without case against the last part of the name (nomeLimpo), so dbo.X and [X] both match
// X.
const std::vector<Declarada>& ProcedimentosLeitura()
{
    // Only procedures the program calls for their rows or outputs and that
    // change nothing on the server. A procedure missing here counts as a write.
    static const std::vector<Declarada> l{
        {"SP_PESQUISAS_CADASTROS", "the searches' lists: rows only"},
        {"SP_FONE_MASK", "formats a phone number into its output"},
        {"SP_CAIXA_MOVIMENTACAO", "the till report's rows"},
        {"SP_CAIXA_MOVIMENTACAO_GERAL", "the till report's rows"},
        {"SP_CAIXA_MOVIMENTACAO_GERAL_FORPAG", "the till report's rows"},
        {"SP_CAIXA_MOVIMENTACAO_GERAL_TOTAL", "the till report's totals"},
        {"SP_HISTORICO_CAIXA", "a till entry's history rows"},
        {"SP_IMPRESS_VENDA_TOTAL", "a printed sale's totals"},
        {"SP_VENDA_IMPRIMIR_RODAPE", "a printed sale's footer text"},
        {"SP_VENDA_IMPRIMIR_RODAPE_LIST", "a printed sale's footer lines"},
        {"SP_API_VENDAS_TINTOMETRIA_01_COR", "the tinting colour list"},
        {"SP_API_VENDAS_TINTOMETRIA_02_CODCOR_BASE", "a colour's bases"},
        {"SP_API_VENDAS_TINTOMETRIA_03_CAD_BASE", "the tinting base list"},
        {"SP_API_VENDAS_TINTOMETRIA_04_CAD_BASE", "the tinting base list"},
        {"SP_API_VENDAS_TINTOMETRIA_06_CONSUMO_PERC", "a formula's consumption rows"},
        {"SP_API_VENDAS_PRODUTO_VALORES_TAB", "a product's prices by table, as outputs"},
        {"SP_VENDA_PRODUTO_VALOR_TAB", "a product's prices by table, as outputs"},
        {"SP_API_TRANSFERENCIA_CONSULTA_LOJA_NF", "a store transfer's note lookup"},
        {"SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO", "the till transfer's balance check"},
        {"VENDA_VERIF_CLIE", "the sale's customer check: status and message"},
        {"VENDA_VERIF_PAGTO", "the sale's payment check: status, message and totals"},
        {"VENDA_VERIF_FATURAMENTO", "the sale's billing check: status and message"},
        {"VENDA_TINTOMETRIA_VERIFICAR", "the sale's tinting check: status and message"},
        {"VENDA_CONFERI_ESTOQ", "the sale's stock check: status and message"},
        {"VENDA_CLIENTE_DADOS_VERIF", "the customer data check before payment"},
        {"VENDA_CONFIGURAC", "the sale screen's settings, as outputs"},
        {"VENDA_CONFIGURACÃO", "the sale screen's settings, as outputs"},
        {"SP_TITULO_REC_BOLETO_VERIFIC", "the customers whose registration blocks a boleto"},
        {"CAIXA_RECEB_ALTPARC_VALIDAR", "validates a customer change: status and text"},
        {"VENDA_PRODUTO_LISTAGEM", "a sale's item rows"},
        {"SP_VENDA_PRODUTO_REL_LISTAR_QUANT", "a sale's item quantities"},
        {"SP_CLIENTE_VEICULOS", "a customer's vehicles"},
        {"SP_CLIENTE_RECEB_PARCEL", "a customer's instalment rows"},
        {"SP_CLIENTE_CONTA_CORRENTE_EMP", "a customer's account statement rows"},
        {"SP_CLIENTE_CONTA_CORRENTE_BAIXA_JSON", "a customer's settled instalments, by the folder's filter: rows only"},
        {"SP_CLIENTE_CONTA_CORRENTE_JOSN", "a customer's account rows"},
        {"SP_CLIENTE_COBRACA", "a customer's collection warning"},
        {"SP_ESTOQUE_FISICO", "a product's stock in a deposit, as an output"},
        {"SP_VENDA_SOMA_PRODUTO_SERVICO_JSON", "the open sale's totals: one row"},
        {"SP_SOMA_VENDA_PRODUTO", "a sale's totals: one row"},
        {"SP_VENDA_VERIFICACAO_DESCONTOS_JSON", "the sale's discount check: status and message"},
        {"SP_API_WEB_EXPORTAR_CLIENTE", "a customer's export document: one row"},
    };
    return l;
}

// Kept out of the write scan only by EscritaDoLote; escritaDoLote with comPermitidas false still
// counts these.
const std::vector<Declarada>& EscritasPermitidas()
{
    // Each entry only ever goes: a write converted to the frame leaves it.
    static const std::vector<Declarada> l{
        {"ERRO_SQL", "the log line of a failed statement: a repeated line is still a true line"},
        {"SP_LOG_SISTEMA", "an audit log line: a repeated line is still a true line"},
        {"SP_LOG_SISTEMA_VALOR", "an audit log line: a repeated line is still a true line"},
        {"PARAMETRO_GRIDS", "a saved grid layout: saving the same layout again leaves it the same"},
        {"APP_MODELO_MAQUINAS_CLIENTE",
         "a machine's registration and last-seen date on the maker's support database: another database than the "
         "shop's, where no token can go; writing it again leaves it the same"},
        {"BALCAO_GRAVACAO",
         "the frame's own token table: its tokens are inserted inside the frame or by the outcome check, which "
         "answers the same whatever times it runs; the login's removal of old tokens is the same again"},
        {"NOTA_FISCAL_XML",
         "the copy of a note's XML on the maker's support database: another database than the shop's, where no token "
         "can go; one row per note and document type, updated when it exists, so sending it again leaves the same row",
         "ADOCSuporte"},
        {"WEBHOOK_BB_PIX",
         "the bank's PIX notifications of a charge marked processed on the central database: another database than "
         "the shop's, where no token can go; only rows not yet processed are marked, so marking again changes nothing",
         "ADOCPIX"},
        {"SP_IMPORT_CLIENTE_JSON",
         "a customer's whole document relayed to the maker's central application database: another database than the "
         "shop's, where no token can go; importing the same document again leaves the same customer there"},
        // A column the coupon dialog makes sure of: DDL, which the check at run
        // time does not take for a write; only the source check reads it.
        {"NOTA_FISCAL.CUPOFISCAL",
         "adds the column only when it is missing (if not exists ... alter table): running it again changes nothing"},
    };
    return l;
}

namespace {

// "[dbo].[sp_x]" gives "SP_X", "db..X" gives "X", and "proc;1" gives "PROC". The result is upper
// case, so later comparisons are case-blind either way.
QString nomeLimpo(QString n)
{
    n = n.trimmed();
    // [dbo].[X], dbo.X, db..X: the last part names it.
    const qsizetype ponto = n.lastIndexOf(QLatin1Char('.'));
    if (ponto >= 0) n = n.mid(ponto + 1);
    if (n.startsWith(QLatin1Char('['))) n = n.mid(1);
    if (n.endsWith(QLatin1Char(']'))) n.chop(1);
    return n.section(QLatin1Char(';'), 0, 0).toUpper();
}

// Names are compared without case. An entry with no connection matches any connection. An entry
// with a connection matches only the last '.' part of conexao, so "x.ADOCPIX" matches "ADOCPIX".
// With no conexao given, only entries without a connection can match.
bool declarada(const std::vector<Declarada>& l, const QString& nome, const QString& conexao = {})
{
    const QString ultima = conexao.section(QLatin1Char('.'), -1);
    for (const Declarada& d : l)
        if (nome.compare(QString::fromUtf8(d.nome), Qt::CaseInsensitive) == 0
            && (!d.conexao || ultima.compare(QString::fromUtf8(d.conexao), Qt::CaseInsensitive) == 0))
            return true;
    return false;
}

// modo starts as Log. vistas keeps every reported line until EscritasForaLimpar. The two hooks are
// called outside the mutex (see foraTratar).
struct Estado {
    QMutex mutex;
    EscritasFora modo = EscritasFora::Log;
    QStringList vistas;
    std::function<void(const QString&)> registrador;
    std::function<void(const QString&)> observador;
};
Estado& estado()
{
    static Estado e;
    return e;
}
// The innermost EscopoGravar of this thread; nested scopes chain back through anterior_.
// g_leituraDeclarada counts the LeituraDeclarada objects alive on this thread.
thread_local EscopoGravar* g_escopo = nullptr;
thread_local int g_leituraDeclarada = 0;

} // namespace

// Looked up with no connection, so an entry matches on any connection.
const std::vector<Declarada>& ProcedimentosVeredito()
{
    // Each answers its refusal in an output or a row instead of an error:
    // without its verdict declared, a refusal whose answer was lost would
    // read as written.
    static const std::vector<Declarada> l{
        {"VENDA_DELETE", "the sale's cancel: 'S' in @CHE refuses it, its words in @RES"},
        {"SP_NOTA_FISCAL_PROD_NFe_INC", "a coupon's item: anything but 'S' in @CHE refuses it, its words in @MEN"},
        {"SP_NOTA_FISCAL_FRETE_SEGURO_NFe", "a coupon's freight and insurance: 'N' in @CHE refuses them, its words in @MEN"},
        {"SP_NOTA_FISCAL_GERAR_NFe_TRANSF", "a store transfer's note: 'N' in @CHE refuses it, its words in @MEN"},
        {"VENDA_FINAL", "a sale's finish: 'N' in @CHE refuses it, its words in @MEN"},
        {"CAIXA_RECEB_INICIO_VENDA_JSON", "a finished sale's coupon start: 'N' in @CHE refuses it, its words in @MEN"},
        {"SP_VENDA_PRODUTO", "an item by code: 'N' in @CHE refuses it, its words in @MEN"},
        {"sp_venda_produto_pesq_json", "an item from the product search: 'N' in @CHE refuses it, its words in @MEN"},
        {"SP_VENDA_PRODUTO_ITEM_EXCLUIR", "a sale line's removal: 'N' in @CHE refuses it, its words in @MEN"},
        {"VENDA_DEV_CONSIGUI", "a consignment return's scan: 'N' in @CHE refuses it, its words in @RES"},
        {"SP_MOV_ESTOQ_ENVREC", "a store transfer's send or receipt: 'N' in @CHE refuses it, its words in @MEN"},
        {"VENDA_TINTOMETRIA_INCLUI_ALTERA_DADOS_PER", "a tinted item, new or changed: 'N' in @CHE refuses it, its words in @MEN"},
        {"SP_CAIXA_BANC", "a bank movement: 'N' in @CHE refuses it, its words in @RES"},
        {"SP_CADASTRO_CHEQUES_CAIXA", "a cheque of the register: 'N' in @CHE refuses it, its words in @RES"},
        {"SP_TITULO_REC_BAIXA_CLIENTE_INI", "a settlement batch's start: 'N' in @CHE refuses it, its words in @RES"},
        {"SP_TITULO_REC_BLOCO_FIM", "a settlement batch's finish: 'N' in @CHE refuses it, its words in @RES"},
        {"SP_TITULO_REC_BLOCO_FIM_JSOM", "a settlement batch's finish from its rows: 'N' in @CHE refuses it, its words in @RES"},
        {"SP_CLIENTE_ENDERECO", "a customer's address: 'N' in @CHE refuses it, its words in @MEN"},
        {"SP_CONTAGEM_ESTOQUE", "a stock count's finish: 'N' in @CHE refuses it, its words in @MEN"},
    };
    return l;
}

QString SqlSemLiterais(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'')) {
            for (++i; i < s.size(); ++i) {
                if (s[i] != QLatin1Char('\'')) continue;
                if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\'')) { ++i; continue; }
                ++i;
                break;
            }
            r += QLatin1String("'' ");
        } else if (c == QLatin1Char('-') && i + 1 < s.size() && s[i + 1] == QLatin1Char('-')) {
            while (i < s.size() && s[i] != QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('*')) {
            const qsizetype fim = s.indexOf(QLatin1String("*/"), i + 2);
            i = fim < 0 ? s.size() : fim + 2;
            r += QLatin1Char(' ');
        } else {
            r += c;
            ++i;
        }
    }
    return r;
}

namespace {
QString escritaDoLote(const QString& sql, const QString& conexao, bool comPermitidas);
// Group 1 is "(" for EXEC (...), and group 2 is the name. An "@r =" before the name (a return
// value) is passed over, so "EXEC @r = dbo.P" gives dbo.P, while "EXEC @p" captures "@p".
const QRegularExpression& execNome()
{
    // A name: [x], x.y, #t, @t.
    static const QRegularExpression exec(
        QStringLiteral(R"(\bEXEC(?:UTE)?(?:\s*(\()|\s+(?:@\w+\s*=\s*)?)((?:\[[^\]]+\]|[#@]?[\w$]+)(?:\s*\.\s*(?:\[[^\]]+\]|[\w$]*))*))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return exec;
}
}

// Lists the procedures called by name in upper case, leaving out EXEC (...) and EXEC @variable,
// whose target is not known from the text.
QStringList ProcedimentosDoLote(const QString& sql)
{
    QStringList r;
    for (auto it = execNome().globalMatch(SqlSemLiterais(sql)); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1) == u"(" || m.captured(2).startsWith(QLatin1Char('@'))) continue;
        r << nomeLimpo(m.captured(2));
    }
    return r;
}

// Allowed writes do not count here.
QString EscritaDoLote(const QString& sql, const QString& conexao) { return escritaDoLote(sql, conexao, true); }

namespace {
// `comPermitidas` false: the allowed writes count too (a batch inside the
// frame to another database, whose outcome no token can tell).
QString escritaDoLote(const QString& sql, const QString& conexao, bool comPermitidas)
{
    // A name: [x], x.y, #t, @t.
    static const QString nome = QStringLiteral(R"(((?:\[[^\]]+\]|[#@]?[\w$]+)(?:\s*\.\s*(?:\[[^\]]+\]|[\w$]*))*))");
    static const QRegularExpression tabela(
        QStringLiteral(R"(\b(INSERT(?:\s+INTO)?|UPDATE|DELETE(?:\s+FROM)?|MERGE(?:\s+INTO)?)\s+(?:TOP\s*\([^)]*\)\s*)?)") + nome,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression selectInto(QStringLiteral(R"((\w+)\s+INTO\s+)") + nome,
                                               QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression exec(
        QStringLiteral(R"(\bEXEC(?:UTE)?(?:\s*(\()|\s+(?:@\w+\s*=\s*)?))") + nome,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QString t = SqlSemLiterais(sql);
    struct Achada {
        qsizetype pos;
        QString texto;
    };
    std::vector<Achada> achadas;
    auto fora = [](const QString& n) { return !n.startsWith(QLatin1Char('#')) && !n.startsWith(QLatin1Char('@')); };
    for (auto it = tabela.globalMatch(t); it.hasNext();) {
        const auto m = it.next();
        static const QRegularExpression espacos(QStringLiteral("\\s+"));
        // Only the first word is kept, so "DELETE FROM" and "INSERT INTO" are reported as DELETE
        // and INSERT.
        const QString verbo = m.captured(1).section(espacos, 0, 0).toUpper();
        const QString alvo = m.captured(2);
        // UPDATE STATISTICS and the like are no row writes; a DELETE inside a
        // cursor's "FOR UPDATE" is not there in our batches.
        if (!fora(alvo) || alvo.compare(QLatin1String("STATISTICS"), Qt::CaseInsensitive) == 0) continue;
        if (comPermitidas && declarada(EscritasPermitidas(), nomeLimpo(alvo), conexao)) continue;
        achadas.push_back({m.capturedStart(), verbo + QLatin1Char(' ') + nomeLimpo(alvo)});
    }
    // Any word followed by INTO and a name matches, so "a INTO dbo.T" in a SELECT list is found.
    // INSERT and MERGE are skipped because the first scan already found them. FETCH ... INTO @x
    // matches too, and its @ target is dropped by fora.
    for (auto it = selectInto.globalMatch(t); it.hasNext();) {
        const auto m = it.next();
        const QString antes = m.captured(1).toUpper();
        // INSERT INTO and MERGE INTO are found above; FETCH ... INTO @x reads.
        if (antes == u"INSERT" || antes == u"MERGE") continue;
        const QString alvo = m.captured(2);
        if (!fora(alvo) || (comPermitidas && declarada(EscritasPermitidas(), nomeLimpo(alvo), conexao))) continue;
        // The position is taken at the target, not at the word before INTO.
        achadas.push_back({m.capturedStart(2), QStringLiteral("SELECT INTO ") + nomeLimpo(alvo)});
    }
    for (auto it = exec.globalMatch(t); it.hasNext();) {
        const auto m = it.next();
        // EXEC (@sql) and EXEC @proc: what runs is not known here.
        const QString alvo = m.captured(2);
        const QString n = nomeLimpo(alvo);
        // Read-only procedures are skipped even when comPermitidas is false. Any other procedure
        // called by name counts as a write, and EXEC (...) and EXEC @proc always count.
        if (m.captured(1) != u"(" && !alvo.startsWith(QLatin1Char('@'))) {
            if (declarada(ProcedimentosLeitura(), n) || (comPermitidas && declarada(EscritasPermitidas(), n, conexao))) continue;
        }
        achadas.push_back({m.capturedStart(), QStringLiteral("EXEC ") + (m.captured(1) == u"(" ? QStringLiteral("(") + alvo : n)});
    }
    if (achadas.empty()) return {};
    // The three scans run separately, so the earliest position decides which write is reported.
    return std::min_element(achadas.begin(), achadas.end(), [](const Achada& a, const Achada& b) { return a.pos < b.pos; })->texto;
}
} // namespace

void EscritasForaDefinir(EscritasFora modo)
{
    QMutexLocker l(&estado().mutex);
    estado().modo = modo;
}

// The environment variable is read on every call and overrides EscritasForaDefinir. "erro",
// "lista" and "log" are accepted, trimmed and without case; any other value falls back to the mode
// that was set, Log by default.
EscritasFora EscritasForaModo()
{
    const QByteArray v = qgetenv("BALCAO_ESCRITAS_FORA").trimmed().toLower();
    if (v == "erro") return EscritasFora::Erro;
    if (v == "lista") return EscritasFora::Lista;
    if (v == "log") return EscritasFora::Log;
    QMutexLocker l(&estado().mutex);
    return estado().modo;
}

QStringList EscritasForaVistas()
{
    QMutexLocker l(&estado().mutex);
    return estado().vistas;
}

void EscritasForaLimpar()
{
    QMutexLocker l(&estado().mutex);
    estado().vistas.clear();
}

void EscritasForaRegistrador(std::function<void(const QString&)> f)
{
    QMutexLocker l(&estado().mutex);
    estado().registrador = std::move(f);
}

void EscritasForaObservador(std::function<void(const QString&)> f)
{
    QMutexLocker l(&estado().mutex);
    estado().observador = std::move(f);
}

namespace {
// The line names the case, the write, the connection and the first line of the SQL, cut to 160
// characters plus "...". Every report is added to vistas whatever the mode. The hooks are copied
// under the mutex and called after it is released: QMutex is not recursive, and a hook that
// reached EscritasForaVistas or the mode would otherwise block.
void foraTratar(const QString& oQue, const QString& escrita, const QString& sql, const QString& conexao)
{
    QString primeira = sql.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    if (primeira.size() > 160) primeira = primeira.left(160) + QStringLiteral("...");
    const QString linha = QStringLiteral("%1 (%2) na conexão %3: %4").arg(oQue, escrita, conexao, primeira);
    const EscritasFora modo = EscritasForaModo();
    std::function<void(const QString&)> registrador, observador;
    {
        QMutexLocker l(&estado().mutex);
        estado().vistas << linha;
        registrador = estado().registrador;
        observador = estado().observador;
    }
    if (modo != EscritasFora::Log) {
        // The test's own hook first: an error a screen's guard swallows still
        // fails the test.
        if (observador) observador(linha);
        // In Erro mode the exception leaves EscritaPreparar, so the batch is not sent. Its text
        // adds up to 2000 characters of the SQL.
        if (modo == EscritasFora::Erro) throw std::logic_error(linha.toStdString() + "\n" + sql.left(2000).toStdString());
        return;
    }
    if (registrador) {
        // The log writes through the channel: its own line is an allowed write.
        try {
            // A failure of the log is swallowed, so a report never stops the statement it reports.
            registrador(linha);
        } catch (...) {
        }
    } else {
        qWarning("%s", qUtf8Printable(linha));
    }
}
} // namespace

// Returns the text to send. LoteCondicionar is applied to every batch, but only the first writing
// batch of a scope with a token on the shop's database is wrapped. In every reported case the
// batch still goes unwrapped, unless the mode is Erro.
QString EscritaPreparar(const QString& original, const QString& conexao, const QString& servidor, const QString& banco)
{
    const QString texto = LoteCondicionar(original);
    const QString escrita = EscritaDoLote(original, conexao);
    EscopoGravar* e = g_escopo;
    // An allowed write to another database inside the frame goes without the
    // token: when it is the frame's only write, the token's answer is not its
    // own. One beside the frame's own write (a log line of an error, harmless
    // to repeat) leaves the token's answer to that write.
    if (e && !e->token_.isEmpty() && !GravacaoNoBanco(servidor, banco) && !escritaDoLote(original, conexao, false).isEmpty())
        e->outroBanco_ = true;
    if (escrita.isEmpty()) return texto;
    // A declared read silences the report only outside any scope; inside a scope the write is
    // handled as any other.
    if (!e && g_leituraDeclarada > 0) return texto;
    if (!e) {
        foraTratar(QStringLiteral("Escrita fora de Db::Gravar"), escrita, original, conexao);
        return texto;
    }
    if (e->token_.isEmpty()) return texto;
    if (!GravacaoNoBanco(servidor, banco)) {
        // The token table is in the shop's database: this write's outcome cannot be known from it.
        e->semToken_ = true;
        foraTratar(QStringLiteral("Escrita em outro banco dentro de Db::Gravar"), escrita, original, conexao);
        return texto;
    }
    // enviou_ is set by the first writing batch, so any later one in the same scope takes this
    // branch.
    if (e->enviou_) {
        // One Db::Gravar sends one writing batch: its token covers that one only.
        e->semToken_ = true;
        foraTratar(QStringLiteral("Segunda escrita no mesmo Db::Gravar"), escrita, original, conexao);
        return texto;
    }
    e->enviou_ = true;
    // Reported only when the scope gave no refusal SQL. The batch is still wrapped and sent, and
    // the report names the first verdict procedure found.
    if (e->recusaSql_.trimmed().isEmpty())
        for (const QString& p : ProcedimentosDoLote(original))
            if (declarada(ProcedimentosVeredito(), p)) {
                foraTratar(QStringLiteral("Procedimento que recusa sem erro chamado sem o seu veredito (Db::Veredito)"),
                           QStringLiteral("EXEC ") + p, original, conexao);
                break;
            }
    if (e->linhaNova_ && e->valorSql_.trimmed().isEmpty())
        foraTratar(QStringLiteral("Linha nova sem o seu número guardado com o token (Envio::valor)"), escrita, original, conexao);
    QString resposta;
    bool temResposta = false;
    // LoteCondicionarPartes splits out the batch's answer, if it has one, so GravacaoEnvolver can
    // put the token around the statements and still return that answer.
    const QString dentro = LoteCondicionarPartes(original, &resposta, &temResposta);
    return GravacaoEnvolver(dentro, resposta, temResposta, e->token_, e->valorSql_, e->recusaSql_, e->mensagemSql_);
}


// Counts rather than flags, so declared reads can nest on one thread.
LeituraDeclarada::LeituraDeclarada(const char* porque) : porque_(porque) { ++g_leituraDeclarada; }
LeituraDeclarada::~LeituraDeclarada() { --g_leituraDeclarada; }

// Pushes itself as the thread's current scope. The destructor restores the previous one, so scopes
// must end in reverse order on the thread that made them, as objects on the stack do.
EscopoGravar::EscopoGravar(QString token, QString valorSql, QString recusaSql, QString mensagemSql, bool linhaNova)
    : token_(std::move(token)), valorSql_(std::move(valorSql)), recusaSql_(std::move(recusaSql)),
      mensagemSql_(std::move(mensagemSql)), linhaNova_(linhaNova), anterior_(g_escopo)
{
    g_escopo = this;
}
EscopoGravar::~EscopoGravar() { g_escopo = anterior_; }
// Asks about the calling thread only.
bool DentroDeGravar() { return g_escopo != nullptr; }

} // namespace Db
