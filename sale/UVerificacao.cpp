/*
 * Runs a sale's checks before finishing — discount and margin, payment, customer and stock — plus
 * a transfer hint. Each result is recorded as a row in Verificacao.Linhas, and refusals are folded
 * into VendaVerificada and VendaLiberacaoMotivo. Per-company switches read from PARAM_SISTEM
 * decide which checks run. VerificacaoPaginaPreparar resets the state, reads the switches, runs
 * VendaVerificar only for types that generate a sale, then runs TransferenciaVerificar. Every
 * check also writes its answer to Venda.ProcStatus and ProcMensagem, so those hold the answer of
 * the last check that ran. It also validates the scheduled delivery time.
 */
#include "UVerificacao.h"

#include "UDMPE.h"
#include "UVendaEstado.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ui/Ui.h"

#include <QStringList>
#include <exception>

VerificacaoEstado Verificacao;

namespace {

const QString kAguarde = QStringLiteral("Aguarde analizando ");

// The row of a check, created at its place (D, P, C, E) the first time.
void linhaDefinir(const QString& codigo, const QString& nome, const QString& status, const QString& mensagem)
{
    // An existing row with the same code is updated in place. A new row goes before the first row
    // whose code ranks later in "DPCE". Example: with rows [D, C], inserting P stops at C (rank 2
    // > 1), giving [D, P, C].
    static const QString ordem = QStringLiteral("DPCE");
    auto& linhas = Verificacao.Linhas;
    for (auto& l : linhas)
        if (l.codigo == codigo) {
            l.status = status;
            l.mensagem = mensagem;
            return;
        }
    auto pos = linhas.begin();
    while (pos != linhas.end() && ordem.indexOf(pos->codigo) < ordem.indexOf(codigo)) ++pos;
    linhas.insert(pos, LinhaVerificacao{codigo, nome, status, mensagem});
}

void motivoAcrescentar(const QString& texto)
{
    if (texto.isEmpty()) return;
    QString& m = Verificacao.VendaLiberacaoMotivo;
    // Reasons are separated by '\r' and empty texts are skipped. Example: "a" then "b" gives
    // "a\rb".
    if (!m.isEmpty()) m += QLatin1Char('\r');
    m += texto;
}

QString erroTexto(const std::exception& e)
{
    const QString t = QString::fromUtf8(e.what()).trimmed();
    // A blank exception text would leave an empty row message, so a fixed fallback is used.
    return t.isEmpty() ? QStringLiteral("Falha na verificação") : t;
}

void respostaGuardar(const QString& che, const QString& men)
{
    // Each check overwrites these values, so only the latest answer remains.
    Venda.ProcStatus = che;
    Venda.ProcMensagem = men;
}

} // namespace

// Qt's toLongLong returns 0 for text that is not a number, so only digits reach the SQL. Example:
// " 123 " gives "123" and "12a" gives "0".
QString PedidoSql() { return QString::number(Sessao.VendaPedido.trimmed().toLongLong()); }

QString VendaVerificacaoJson(const VerificacaoValores& v)
{
    // Same normalization as PedidoSql, for the deposit, type and customer codes. This keeps the
    // hand-built JSON numeric.
    auto numero = [](const QString& t) { return QString::number(t.trimmed().toLongLong()); };
    const QStringList linhas = {
        QStringLiteral("{"),
        QStringLiteral("\"id\": ") + PedidoSql() + QLatin1Char(','),
        QStringLiteral("\"empcod\": ") + QString::number(Sessao.EmpresaCodigo) + QLatin1Char(','),
        QStringLiteral("\"dep\": ") + numero(Sessao.EmpresaDeposito) + QLatin1Char(','),
        QStringLiteral("\"usucod\": ") + QString::number(Sessao.UsuarioCodigo) + QLatin1Char(','),
        QStringLiteral("\"tipo\": ") + numero(Venda.VendaTipo) + QLatin1Char(','),
        QStringLiteral("\"cli\": ") + numero(v.clienteEscolhido) + QLatin1Char(','),
        QStringLiteral("\"juros\": ") + ValorSqlFormatar(v.juros) + QLatin1Char(','),
        QStringLiteral("\"desconto\": ") + ValorSqlFormatar(v.desconto),
        QStringLiteral("}"),
    };
    // Gives one JSON object with one key per line, joined by '\r' and ending with '\r'. It is
    // passed as quoted text to the discount procedure.
    return linhas.join(QLatin1Char('\r')) + QLatin1Char('\r');
}

void VerificacaoChavesLer()
{
    const QString emp = QString::number(Sessao.EmpresaCodigo);
    // Example: chave(38, "TRANSF", "N") gives ISNULL((select ABILIT from PARAM_SISTEM where
    // EMP=@EMP and CODIGO=38),'N') TRANSF, so a missing parameter reads as the default.
    auto chave = [](int codigo, const char* nome, const char* padrao) {
        return QStringLiteral("ISNULL((select ABILIT from PARAM_SISTEM where EMP=@EMP and CODIGO=%1),'%2') %3")
            .arg(codigo)
            .arg(QLatin1String(padrao), QLatin1String(nome));
    };
    // One batch declares @EMP once and returns all four switches as columns of one row.
    SqlQuery& q = DM1->Abrir(QStringList{
        QStringLiteral("declare @EMP INT =") + emp,
        QStringLiteral("select ") + chave(38, "TRANSF", "N") + QLatin1Char(','),
        chave(64, "DESCONT", "N") + QLatin1Char(','),
        chave(66, "ESTOQUE", "N") + QLatin1Char(','),
        chave(371, "PAGAMENTO", "S"),
    });
    auto ligada = [&q](const char* nome, bool padrao) {
        // An empty result falls back to the same defaults as the SQL: payment on, the others off.
        // Otherwise only "S" turns a switch on.
        if (q.isEmpty()) return padrao;
        return q.field(QLatin1String(nome)).asTrimmed() == u"S";
    };
    Verificacao.VerificarTransferencia = ligada("TRANSF", false);
    Verificacao.VerificarDesconto = ligada("DESCONT", false);
    Verificacao.VerificarEstoque = ligada("ESTOQUE", false);
    Verificacao.VerificarPagamento = ligada("PAGAMENTO", true);
    q.close();
}

// True while the last stock check failed to run or the switches could not be read.
bool VerificacaoPendente() { return !Verificacao.EstoqueErro.isEmpty() || !Verificacao.ChavesErro.isEmpty(); }

namespace {

// The switches decide which checks run: without them no check has run, so
// the sale is not verified. Returns false with the reason set.
bool chavesGarantir()
{
    try {
        VerificacaoChavesLer();
        // Clearing the error on success also lets VendaVerificar skip its retry.
        Verificacao.ChavesErro.clear();
        return true;
    } catch (const std::exception& e) {
        Verificacao.ChavesErro = QStringLiteral("Não foi possível ler a configuração da verificação da venda: ") + erroTexto(e);
        // Without switches nothing is verified, and the read error itself becomes the release
        // reason.
        Verificacao.VendaVerificada = false;
        Verificacao.VendaLiberacaoMotivo = Verificacao.ChavesErro;
        return false;
    }
}

} // namespace

bool VerificacaoPaginaPreparar(const VerificacaoValores& v, const std::function<void(const QString&)>& legenda)
{
    // Every showing of the page starts from a clean state: no transfer hint, enough stock, and no
    // errors.
    Verificacao.TransferenciaVisivel = false;
    Verificacao.EstoqueSuficiente = true;
    Verificacao.EstoqueErro.clear();
    Verificacao.ChavesErro.clear();
    Verificacao.VendaVerificada = false;
    const QString pedido = Sessao.VendaPedido.trimmed();
    // With no order, or order "0", nothing runs and VendaVerificada stays false.
    if (pedido.isEmpty() || pedido == u"0") return false;
    // Rereading the switches also turns the payment check back on after an earlier refusal had
    // turned it off.
    if (!chavesGarantir()) {
        // A quote runs no check; a sale is not verified until the switches are read.
        if (Venda.Tipo.TipoGeraVenda != u"S") {
            // Clearing ChavesErro keeps VerificacaoPendente false for a quote.
            Verificacao.ChavesErro.clear();
            Verificacao.VendaVerificada = true;
            return false;
        }
        if (legenda) legenda(QStringLiteral("Status de verificação ") + Venda.Tipo.VendaTipoNome);
        ui::Erro(Verificacao.ChavesErro);
        return false;
    }
    // The return value tells whether VendaVerificar ran, not whether it passed. The transfer hint
    // is computed for every sale type.
    Verificacao.VendaVerificada = true;
    bool verificou = false;
    if (Venda.Tipo.TipoGeraVenda == u"S") {
        VendaVerificar(v, legenda);
        verificou = true;
    }
    TransferenciaVerificar();
    return verificou;
}

bool VendaVerificar(const VerificacaoValores& v, const std::function<void(const QString&)>& legenda)
{
    // Progress captions appear only while Linhas is empty, that is, before any check has produced
    // a row.
    const bool primeira = Verificacao.Linhas.empty();
    const QString tipoNome = Venda.Tipo.VendaTipoNome;
    auto progresso = [&](int pct) {
        if (primeira && legenda) legenda(kAguarde + tipoNome + QStringLiteral(".. %1%").arg(pct));
    };
    const QString pedido = PedidoSql();
    const int empresa = Sessao.EmpresaCodigo;
    const int tipo = Venda.VendaTipo.trimmed().toInt();
    // The switches are retried only when the previous read failed. If it fails again, no check
    // runs.
    if (!Verificacao.ChavesErro.isEmpty() && !chavesGarantir()) {
        if (legenda) legenda(QStringLiteral("Status de verificação ") + tipoNome);
        return false;
    }
    progresso(0);

    // 1.
    const QString json = VendaVerificacaoJson(v);
    // The run starts as verified, and each failing check turns it off. The reason is rebuilt from
    // scratch.
    Verificacao.VendaVerificada = true;
    Verificacao.VendaLiberacaoMotivo.clear();

    // 2. Discount and margin.
    if (Verificacao.VerificarDesconto) {
        const QString nome = QStringLiteral("Desconto / Margem");
        try {
            // The statement is kept in DescontoSql, with the JSON sent as a quoted text argument.
            Verificacao.DescontoSql = QStringLiteral("exec sp_venda_verificacao_descontos_json ") + SqlTexto(json);
            SqlQuery& q = DM1->Abrir(Verificacao.DescontoSql);
            const QString che = q.isEmpty() ? QString() : q.field(QStringLiteral("che")).asTrimmed();
            const QString men = q.isEmpty() ? QString() : q.field(QStringLiteral("men")).asString();
            q.close();
            respostaGuardar(che, men);
            linhaDefinir(QStringLiteral("D"), nome, che, men);
            // Only "N" refuses here, and its message replaces the reason. An empty or other status
            // counts as passing, whereas the payment check needs "S".
            if (che == u"N") {
                Verificacao.VendaVerificada = false;
                Verificacao.VendaLiberacaoMotivo = men;
            }
        } catch (const std::exception& e) {
            Verificacao.VendaVerificada = false;
            linhaDefinir(QStringLiteral("D"), nome, QStringLiteral("N"), erroTexto(e));
            motivoAcrescentar(erroTexto(e));
        }
    }
    progresso(25);

    // 3. Payment. A refusal is not asked again until the page is shown again.
    if (Verificacao.VerificarPagamento) {
        const QString nome = QStringLiteral("Pagamento");
        try {
            StoredProc& sp = DMPE->ADOSPPagamento;
            sp.set(QStringLiteral("PED"), pedido.toLongLong());
            sp.set(QStringLiteral("EMP"), empresa);
            sp.set(QStringLiteral("TIP"), tipo);
            sp.executar();
            const QString che = sp.che();
            const QString men = sp.men();
            respostaGuardar(che, men);
            // The title and cheque totals are kept for the customer check, which sends their sum
            // as VAL.
            Verificacao.PagamentoTitulos = sp.get(QStringLiteral("TIT")).asMoney();
            Verificacao.PagamentoCheques = sp.get(QStringLiteral("CHQ")).asMoney();
            linhaDefinir(QStringLiteral("P"), nome, che, men);
            // Any answer other than "S" refuses the sale and turns the payment switch off, so
            // later runs keep this row's refusal without asking again.
            if (che != u"S") {
                Verificacao.VendaVerificada = false;
                Verificacao.VerificarPagamento = false;
            }
        } catch (const std::exception& e) {
            // An error is no answer: the check stays on and runs again.
            Verificacao.VendaVerificada = false;
            linhaDefinir(QStringLiteral("P"), nome, QStringLiteral("N"), erroTexto(e));
            motivoAcrescentar(erroTexto(e));
        }
    }
    progresso(50);

    // 4. Customer, always.
    {
        const QString nome = QStringLiteral("Cliente");
        try {
            StoredProc& sp = DMPE->ADOSCliente;
            sp.set(QStringLiteral("PED"), pedido.toLongLong());
            sp.set(QStringLiteral("EMP"), empresa);
            sp.set(QStringLiteral("CLI"), Sessao.ClienteCodigo.trimmed().toLongLong());
            sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
            // Example: titles 300 plus cheques 200 send VAL 500.
            sp.set(QStringLiteral("VAL"), QVariant::fromValue(Verificacao.PagamentoTitulos + Verificacao.PagamentoCheques));
            sp.set(QStringLiteral("TIP"), tipo);
            sp.executar();
            const QString che = sp.che();
            const QString men = sp.men();
            respostaGuardar(che, men);
            linhaDefinir(QStringLiteral("C"), nome, che, men);
            if (che == u"N") {
                Verificacao.VendaVerificada = false;
                // Customer refusals are appended, so the reason can list several causes.
                motivoAcrescentar(men);
            }
        } catch (const std::exception& e) {
            Verificacao.VendaVerificada = false;
            linhaDefinir(QStringLiteral("C"), nome, QStringLiteral("N"), erroTexto(e));
            motivoAcrescentar(erroTexto(e));
        }
    }
    progresso(75);

    // 5. Stock: a shortage refuses the finishing; it asks for no release.
    {
        const QString nome = QStringLiteral("Estoque");
        Verificacao.EstoqueStatus = QStringLiteral("S");
        // A check that could not run found no shortage: this run decides.
        if (!Verificacao.EstoqueErro.isEmpty()) Verificacao.EstoqueSuficiente = true;
        Verificacao.EstoqueErro.clear();
        QString men;
        // Runs only when the switch is on and the sale type moves stock. Otherwise row E shows "S"
        // with no message.
        if (Verificacao.VerificarEstoque && Venda.Tipo.TipoEstoque == u"S") {
            try {
                StoredProc& sp = DMPE->ADOSPConfEstoqC;
                sp.set(QStringLiteral("PED"), pedido.toLongLong());
                sp.set(QStringLiteral("EMP"), empresa);
                sp.executar();
                respostaGuardar(sp.che(), sp.men());
                men = sp.men();
                // A shortage stays recorded in EstoqueSuficiente until VerificacaoPaginaPreparar
                // resets it. Only a run that failed with an error is undone by the next run.
                if (sp.che() == u"N") {
                    Verificacao.EstoqueStatus = QStringLiteral("N");
                    Verificacao.EstoqueSuficiente = false;
                }
            } catch (const std::exception& e) {
                // Not run is not passed, but it is no shortage: the finishing tells the error.
                men = erroTexto(e);
                // Setting EstoqueErro makes VerificacaoPendente true until a later run succeeds.
                Verificacao.EstoqueErro = men;
                Verificacao.EstoqueStatus = QStringLiteral("N");
                Verificacao.EstoqueSuficiente = false;
            }
        }
        // Row E is written on every run, whether or not the procedure ran.
        linhaDefinir(QStringLiteral("E"), nome, Verificacao.EstoqueStatus, men);
    }
    progresso(100);

    if (legenda) legenda(QStringLiteral("Status de verificação ") + tipoNome);
    return Verificacao.VendaVerificada;
}

bool TransferenciaVerificar()
{
    // Both the stock and transfer switches are needed; otherwise the earlier visibility is
    // returned unchanged.
    if (!Verificacao.VerificarEstoque || !Verificacao.VerificarTransferencia) return Verificacao.TransferenciaVisivel;
    try {
        // @CHE is 'S' when any non-cancelled item of the order has current stock (null counted as
        // 0) below the quantity asked.
        SqlQuery& q = DM1->Abrir(QStringList{
            QStringLiteral("DECLARE @CHE CHAR(1) IF EXISTS(select ITEM from SAIDA_PROD where EMPCODIGO=")
                + QString::number(Sessao.EmpresaCodigo) + QStringLiteral(" and PEDIDO=") + PedidoSql()
                + QStringLiteral(" and CANCEL='N' AND ISNULL(ESTOQATU,0)<QUANTEST) SET @CHE='S'"),
            QStringLiteral("ELSE SET @CHE='N'"),
            QStringLiteral("SELECT @CHE AS CONTEM"),
        });
        const bool contem = !q.isEmpty() && q.field(QStringLiteral("CONTEM")).asTrimmed() == u"S";
        q.close();
        // In VerificacaoPaginaPreparar this runs after the stock check, so EstoqueStatus ends as
        // "T" or "S" while row E keeps what the stock check wrote.
        Verificacao.EstoqueStatus = contem ? QStringLiteral("T") : QStringLiteral("S");
        Verificacao.TransferenciaVisivel = contem;
    } catch (const std::exception&) {
        // The flag is a hint; the stock check itself still guards the finishing.
    }
    return Verificacao.TransferenciaVisivel;
}

QString EntregaHorarioMensagem(const QDateTime& entrega)
{
    if (!entrega.isValid()) return {};
    const int h = entrega.time().hour();
    const int m = entrega.time().minute();
    // Only hours and minutes are compared, so the allowed window is 07:30 through 17:00. Example:
    // 07:29 is too early, 07:30 and 17:00 pass, 17:01 is too late, and 17:00:45 passes because
    // seconds are ignored.
    if (h <= 6 || (h == 7 && m < 30))
        return QStringLiteral("Horario anterior ao inicio das entregas, as entregas inicião as 07:30!");
    if (h >= 18 || (h == 17 && m > 0))
        return QStringLiteral("Horario superior ao termino das entregas, as entregas terminam as 17:00");
    return {};
}

void EntregaHorarioVerificar(bool visivel, const QDateTime& entrega, const std::function<void()>& focar)
{
    // The check applies only while the delivery field is shown.
    if (!visivel) return;
    // A text that is no date and time would be written as no delivery at all.
    const QString msg = entrega.isValid() ? EntregaHorarioMensagem(entrega)
                                          : QString::fromUtf8("Data e hora da entrega programada inválidas!");
    if (msg.isEmpty()) return;
    // The user is told, and focus moves to the delivery field before ui::Abortar is called.
    ui::Informar(msg);
    if (focar) focar();
    ui::Abortar();
}

std::vector<LinhaVerificacao> VerificacaoLinhasExemplo()
{
    // One sample row for each code, in "DPCE" order, with the stock row in the transfer state "T".
    return {
        {QStringLiteral("D"), QStringLiteral("Desconto / Margem"), QStringLiteral("S"), QString()},
        {QStringLiteral("P"), QStringLiteral("Pagamento"), QStringLiteral("S"), QString()},
        {QStringLiteral("C"), QStringLiteral("Cliente"), QStringLiteral("N"), QStringLiteral("Cliente sem limite de credito para esta venda")},
        {QStringLiteral("E"), QStringLiteral("Estoque"), QStringLiteral("T"), QStringLiteral("Trasferencia de mercadoria")},
    };
}
