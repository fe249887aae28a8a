/*
 * Runs a stored procedure through SqlQuery as one generated T-SQL batch. Parameters go into
 * params_ in the order retorno, entrada, saida, entradaSaida and resposta are called. textoLote
 * turns them into DECLARE lines with '?' markers, an EXEC with named arguments and a closing
 * SELECT of every non-input parameter. preparar renames the markers and binds the input values in
 * that same order; executar or abrir runs the batch with openAll, and saidasLer copies the outputs
 * row back into params_, where get, che and men read it. cheDefinido_ carries a @CHE given to
 * set() into the next run only.
 */
#include "StoredProc.h"
#include "Condicao.h"
#include "DbError.h"
#include "SqlConnection.h"

namespace {
// Removes one leading '@', so "@ID" and "ID" name the same parameter everywhere a name is taken.
QString limparNome(QString n)
{
    if (n.startsWith(QLatin1Char('@'))) n.remove(0, 1);
    return n;
}
// Quotes a name for T-SQL and doubles any ']' inside it: "a]b" becomes "[a]]b]".
QString colchetes(const QString& nome)
{
    QString n = nome;
    n.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}
// Parameter names go unquoted into the batch's "@name" variables, so only letters, digits and '_'
// are accepted, and an empty name fails.
bool ehIdentificador(const QString& n)
{
    if (n.isEmpty()) return false;
    for (QChar c : n)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) return false;
    return true;
}
}

QString ProcParam::tipoSql() const
{
    switch (tipo) {
    case ParamTipo::Integer: return QStringLiteral("int");
    case ParamTipo::SmallInt: return QStringLiteral("smallint");
    case ParamTipo::BigInt: return QStringLiteral("bigint");
    // An unset precision falls back to 18: precision 0 with scale 2 gives "decimal(18,2)".
    case ParamTipo::Decimal: return QStringLiteral("decimal(%1,%2)").arg(precisao > 0 ? precisao : 18).arg(escala);
    case ParamTipo::Char: return QStringLiteral("char(%1)").arg(tamanho > 0 ? tamanho : 1);
    case ParamTipo::VarChar:
        // A size of 0 or one above 8000 gives varchar(max); a size of 200 gives varchar(200).
        return tamanho > 0 && tamanho <= 8000 ? QStringLiteral("varchar(%1)").arg(tamanho) : QStringLiteral("varchar(max)");
    case ParamTipo::Text: return QStringLiteral("varchar(max)");
    case ParamTipo::DateTime: return QStringLiteral("datetime");
    case ParamTipo::Date: return QStringLiteral("date");
    case ParamTipo::Bit: return QStringLiteral("bit");
    case ParamTipo::Float: return QStringLiteral("float");
    }
    return QStringLiteral("sql_variant");
}

StoredProc::StoredProc(SqlConnection* conexao, const QString& procedimento)
    : nome_(procedimento.section(QLatin1Char(';'), 0, 0)), conexao_(conexao)
{
}

// t is the precision for Decimal and the size for every other type; e is kept only for Decimal. A
// repeated name is appended again, and achar finds only the first one.
StoredProc& StoredProc::adicionar(const QString& nome, ParamTipo tipo, ParamDirecao d, int t, int e)
{
    const QString n = limparNome(nome);
    if (!ehIdentificador(n)) throw DbError(QStringLiteral("Parâmetro inválido: %1").arg(nome));
    ProcParam p;
    p.nome = n;
    p.tipo = tipo;
    p.direcao = d;
    if (tipo == ParamTipo::Decimal) { p.precisao = t; p.escala = e; }
    else p.tamanho = t;
    params_.push_back(p);
    return *this;
}

StoredProc& StoredProc::retorno()
{
    return adicionar(QStringLiteral("RETURN_VALUE"), ParamTipo::Integer, ParamDirecao::ReturnValue, 0, 0);
}
StoredProc& StoredProc::entrada(const QString& n, ParamTipo t, int a, int b) { return adicionar(n, t, ParamDirecao::Input, a, b); }
StoredProc& StoredProc::saida(const QString& n, ParamTipo t, int a, int b) { return adicionar(n, t, ParamDirecao::Output, a, b); }
StoredProc& StoredProc::entradaSaida(const QString& n, ParamTipo t, int a, int b) { return adicionar(n, t, ParamDirecao::InputOutput, a, b); }

StoredProc& StoredProc::resposta(int tamanhoMensagem)
{
    entradaSaida(QStringLiteral("CHE"), ParamTipo::Char, 1);
    return entradaSaida(QStringLiteral("MEN"), ParamTipo::VarChar, tamanhoMensagem);
}

// Drops any '@', then compares case-insensitively and returns the first match or nullptr.
ProcParam* StoredProc::achar(const QString& nome)
{
    const QString n = limparNome(nome);
    for (auto& p : params_)
        if (p.nome.compare(n, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const ProcParam* StoredProc::achar(const QString& nome) const
{
    return const_cast<StoredProc*>(this)->achar(nome);
}

void StoredProc::set(const QString& nome, const QVariant& valor)
{
    ProcParam* p = achar(nome);
    if (!p) throw DbError(QStringLiteral("Parâmetro '%1' não encontrado em %2.").arg(nome, nome_));
    p->valor = valor;
    // Remembers an explicit @CHE, so preparar sends it instead of the default 'S' on the next run.
    if (p->nome.compare(QLatin1String("CHE"), Qt::CaseInsensitive) == 0) cheDefinido_ = true;
}

// Returns the value held now. An output keeps what was set, or an invalid QVariant, until
// saidasLer fills it.
Field StoredProc::get(const QString& nome) const
{
    const ProcParam* p = achar(nome);
    if (!p) throw DbError(QStringLiteral("Parâmetro '%1' não encontrado em %2.").arg(nome, nome_));
    return Field(p->valor, p->nome);
}

// With retorno(), entrada("ID", Integer) and resposta() on "VENDA_FINAL", the batch is: DECLARE
// @RETURN_VALUE int; DECLARE @ID int = ?; DECLARE @CHE char(1) = ?; DECLARE @MEN varchar(200) = ?;
// EXEC @RETURN_VALUE = [VENDA_FINAL] @ID = @ID, @CHE = @CHE OUTPUT, @MEN = @MEN OUTPUT; then
// Db::LoteResposta and SELECT @RETURN_VALUE AS [RETURN_VALUE], @CHE AS [CHE], @MEN AS [MEN].
// saidasLer looks up those column names.
QString StoredProc::textoLote() const
{
    QStringList l;
    QStringList args, saidas;
    QString ret;
    for (const auto& p : params_) {
        const QString var = QLatin1Char('@') + p.nome;
        switch (p.direcao) {
        case ParamDirecao::ReturnValue:
            l << QStringLiteral("DECLARE %1 int;").arg(var);
            ret = var;
            saidas << QStringLiteral("%1 AS %2").arg(var, colchetes(p.nome));
            break;
        case ParamDirecao::Input:
            l << QStringLiteral("DECLARE %1 %2 = ?;").arg(var, p.tipoSql());
            args << QStringLiteral("%1 = %1").arg(var);
            break;
        case ParamDirecao::InputOutput:
            l << QStringLiteral("DECLARE %1 %2 = ?;").arg(var, p.tipoSql());
            args << QStringLiteral("%1 = %1 OUTPUT").arg(var);
            saidas << QStringLiteral("%1 AS %2").arg(var, colchetes(p.nome));
            break;
        case ParamDirecao::Output:
            l << QStringLiteral("DECLARE %1 %2;").arg(var, p.tipoSql());
            args << QStringLiteral("%1 = %1 OUTPUT").arg(var);
            saidas << QStringLiteral("%1 AS %2").arg(var, colchetes(p.nome));
            break;
        }
    }
    QString exec = QStringLiteral("EXEC ");
    if (!ret.isEmpty()) exec += ret + QStringLiteral(" = ");
    exec += colchetes(nome_);
    if (!args.isEmpty()) exec += QLatin1Char(' ') + args.join(QStringLiteral(", "));
    l << exec + QLatin1Char(';');
    QString texto = l.join(QLatin1Char('\n'));
    // The outputs are the answer: read even where the condition around the
    // batch caught the procedure's own rollback.
    if (!saidas.isEmpty()) texto += Db::LoteResposta + QStringLiteral("SELECT ") + saidas.join(QStringLiteral(", ")) + QLatin1Char(';');
    return texto;
}

void StoredProc::preparar(SqlQuery& q)
{
    // @CHE is reset to 'S' only when it is declared in-out and was not set since the last run.
    // Clearing the flag makes the next run use the default again.
    if (ProcParam* che = achar(QStringLiteral("CHE")); che && che->direcao == ParamDirecao::InputOutput && !cheDefinido_)
        che->valor = QStringLiteral("S");
    cheDefinido_ = false;
    q.definirConexao(conexao_);
    // The '?' markers of the batch become named markers bound in order; the
    // driver receives them as positional ones again.
    const QString texto = textoLote();
    QString comNomes;
    int k = 0;
    // Markers are numbered in text order as P__0, P__1 and so on. The bind loop below counts Input
    // and InputOutput parameters in params_ order, the order in which textoLote wrote their '?',
    // so the two counters must stay in step.
    for (QChar c : texto) {
        if (c == QLatin1Char('?')) comNomes += QStringLiteral(":P__%1").arg(k++);
        else comNomes += c;
    }
    // clear() also drops the parameters of any earlier run that used the same query.
    q.clear();
    q.setText(comNomes);
    k = 0;
    for (const auto& p : params_)
        if (p.direcao == ParamDirecao::Input || p.direcao == ParamDirecao::InputOutput) {
            QVariant v = p.valor;
            // Sent as given: an amount is rounded once, where it is taken, to its
            // column's places; the declared parameter would round a finer one as
            // the server rounds a decimal (ties away from zero).
            if (p.tipo == ParamTipo::Decimal && v.isValid() && !v.isNull()) v = Money::fromVariant(v).toSql();
            q.setParam(QStringLiteral("P__%1").arg(k++), v);
        }
}

void StoredProc::saidasLer(const ResultSet& rs)
{
    bool temSaidas = false;
    for (const auto& p : params_)
        if (p.direcao != ParamDirecao::Input) temSaidas = true;
    // A procedure with only inputs has no outputs row, so nothing is checked.
    if (!temSaidas) return;
    // Without its outputs row the answer is unknown: never taken for an 'S'.
    bool completa = !rs.linhas.empty();
    for (const auto& p : params_)
        if (p.direcao != ParamDirecao::Input && rs.indice(p.nome) < 0) completa = false;
    // The procedure ran, so whatever it wrote may stand: its outcome is unknown.
    if (!completa)
        throw DbError(QStringLiteral("O procedimento %1 não devolveu seus parâmetros de saída.").arg(nome_), {}, {}, true);
    const QVariantList& linha = rs.linhas.front();
    for (auto& p : params_) {
        if (p.direcao == ParamDirecao::Input) continue;
        const int i = rs.indice(p.nome);
        // Columns are found by name, case-insensitively, so the order of the SELECT does not
        // matter. Only the first row is read.
        if (i >= 0 && i < linha.size()) p.valor = linha[i];
    }
}

void StoredProc::executar()
{
    // The outputs are the batch's last result set: a procedure that returns
    // rows of its own puts them first, and its answer must not be read from them.
    SqlQuery q;
    preparar(q);
    q.openAll();
    saidasLer(q.moreResults().empty() ? q.result() : q.moreResults().back());
}

void StoredProc::abrir()
{
    preparar(linhas_);
    linhas_.openAll();
    const auto& mais = linhas_.moreResults();
    if (!mais.empty()) {
        // The first result set stays in linhas_ as the procedure's own rows, and the last one is
        // taken as the outputs.
        saidasLer(mais.back());
        return;
    }
    // Only the outputs came back: the procedure answered no rows of its own.
    saidasLer(linhas_.result());
    // When the outputs were the only result, linhas_ is closed after they are read, so resultado()
    // reports no active rows.
    linhas_.close();
}
