#include "UFunctionsPreco.h"

#include "UDM1.h"
#include "UFunctions.h"
#include "UServicosFabricante.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"
#include "platform/ui/Ui.h"

#include <QCryptographicHash>

#include <QJsonDocument>
#include <QJsonObject>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <utility>

PrecoResultado Preco;

namespace {

using i128 = __int128;
constexpr int64_t E = Money::Escala;

// num / den as money (raw units), rounded once to four decimals, ties to even.
Money Razao(i128 num, i128 den)
{
    if (den == 0) throw std::domain_error("divisão por zero");
    if (den < 0) { num = -num; den = -den; }
    const bool negativo = num < 0;
    if (negativo) num = -num;
    i128 q = num / den;
    const i128 r = num % den;
    if (2 * r > den || (2 * r == den && (q & 1))) ++q;
    return Money::fromRaw(int64_t(negativo ? -q : q));
}

bool ModoP(const QString& modo) { return modo == QLatin1String("P"); }

// 100 - cost x 100 / price, rounded.
Money Margem(const Money& preco, const Money& custo)
{
    return Money(100) - Razao(i128(custo.raw()) * 100 * E, preco.raw());
}
// price x 100 / cost - 100, rounded; 0 for a zero cost.
Money Markup(const Money& preco, const Money& custo)
{
    if (custo.isZero()) return Money();
    return Razao(i128(preco.raw()) * 100 * E, custo.raw()) - Money(100);
}

// A code composed into a statement is written as a number or refused.
QString Numero(const QString& texto, const char* nome)
{
    bool ok = false;
    const qint64 n = texto.trimmed().toLongLong(&ok);
    if (!ok) throw std::invalid_argument(QStringLiteral("Código de %1 inválido: %2").arg(QLatin1String(nome), texto).toStdString());
    return QString::number(n);
}

} // namespace

Money PrecoPorPercentualCalcular(const QString& modo, const Money& percentual, const Money& custo)
{
    Money preco;
    if (ModoP(modo)) {
        if (percentual == Money(100)) {
            preco = custo;
            Preco.PrecoMargem = Money();
        } else {
            // cost / (100 - percentage) x 100
            preco = Razao(i128(custo.raw()) * 100 * E, (Money(100) - percentual).raw());
            Preco.PrecoMargem = percentual;
        }
        Preco.PrecoMarkup = Markup(preco, custo);
    } else {
        // (percentage / 100 + 1) x cost
        preco = Razao(i128(percentual.raw() + 100 * E) * custo.raw(), 100 * E);
        Preco.PrecoMarkup = percentual;
        Preco.PrecoMargem = preco.isZero() ? Money() : Margem(preco, custo);
    }
    Preco.PrecoLucro = preco - custo;
    return preco;
}

Money PercentualLucroCalcular(const QString& modo, const Money& preco, const Money& custo)
{
    if (!preco.isZero()) {
        Preco.PrecoMargem = Margem(preco, custo);
        Preco.PrecoMarkup = Markup(preco, custo);
    }
    Preco.PrecoLucro = preco - custo;
    return ModoP(modo) ? Preco.PrecoMargem : Preco.PrecoMarkup;
}

Money PrecoPorLucroCalcular(const Money& lucro, const Money& custo)
{
    const Money preco = custo + lucro;
    if (preco.isZero()) {
        Preco.PrecoMargem = Money();
        Preco.PrecoMarkup = Money();
    } else {
        Preco.PrecoMargem = Margem(preco, custo);
        Preco.PrecoMarkup = Markup(preco, custo);
    }
    return preco;
}

Money JurosCalcular(const QString& modo, const Money& valor, const Money& taxa, const Money& dias)
{
    const Money q = Razao(dias.raw(), 30);
    const int64_t n = q.inteiro();
    const Money resto = dias - Money::fromUnits(30 * n);
    const Money d = Razao(taxa.raw(), 30);   // daily rate, rounded before use
    Money a = valor;
    if (modo == QLatin1String("S")) {
        const Money f = Razao((Money(100) - taxa).raw(), 30);
        if (f.raw() <= 0) throw std::invalid_argument("A taxa de juros deve ser menor que 100%!");
        // A x 100 / (30 x f)
        for (int64_t i = 0; i < n; ++i) a = Razao(i128(a.raw()) * 100 * E, i128(30) * f.raw());
    } else {
        // A x (1 + 30 x d / 100)
        for (int64_t i = 0; i < n; ++i) a = Razao(i128(a.raw()) * (100 * E + 30 * d.raw()), 100 * E);
    }
    // A x (1 + d x rest / 100)
    const i128 base = i128(100) * E * E;
    return Razao(i128(a.raw()) * (base + i128(d.raw()) * resto.raw()), base);
}

Money ComissaoIndicadorSaldo(const QString& cliente, const QString& empresa)
{
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT dbo.FN_COMISS_INDICADOR_SALDO(") + Numero(cliente, "cliente")
                             + QLatin1Char(',') + Numero(empresa, "empresa") + QStringLiteral(") SALDO"));
    const Money saldo = q.isEmpty() ? Money() : q.field(QStringLiteral("SALDO")).asMoney();
    q.close();
    return saldo;
}

namespace {

// What names a payout: the company, the settlement batch and the referrer,
// as the document carries them; nullopt when it does not.
struct ComissaoChave {
    qint64 empresa = 0, baixa = 0, indicador = 0;
};
std::optional<ComissaoChave> ComissaoChaveLer(const QString& json)
{
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    ComissaoChave c;
    const std::initializer_list<std::pair<const char*, qint64*>> campos{
        {"emp", &c.empresa}, {"cod", &c.baixa}, {"ind", &c.indicador}};
    for (const auto& [campo, valor] : campos) {
        const QJsonValue v = o.value(QLatin1String(campo));
        if (!v.isDouble()) return std::nullopt;
        *valor = qint64(v.toDouble());
    }
    return c;
}

// The payout's batch. The procedure answers the payout's number only as a
// row (CODCOM): captured in the batch, it is a variable the write's token can
// keep (@CODCOM) and the batch's answer. A procedure answering more columns
// than that is refused by the server here, with nothing written.
QString ComissaoBaixaSql(const QString& json)
{
    return QStringList{
        QStringLiteral("DECLARE @CODCOM INT;"),
        QStringLiteral("DECLARE @pagamento TABLE(CODCOM INT);"),
        QStringLiteral("INSERT INTO @pagamento(CODCOM) EXEC SP_COMISSAO_INICADOR_BAIXA_JSON ") + SqlTexto(json) + QLatin1Char(';'),
        QStringLiteral("SELECT @CODCOM=MAX(CODCOM) FROM @pagamento;"),
        QStringLiteral("SELECT @CODCOM CODCOM;"),
    }
        .join(QLatin1Char('\n'));
}

} // namespace

ComissaoBaixaResultado ComissaoIndicadorBaixaGravar(const QString& json, std::function<void(const QString& token)> aoEnviar)
{
    ComissaoBaixaResultado r;
    const QString oQue = QStringLiteral("o pagamento da comissão do indicador");
    const QString sql = ComissaoBaixaSql(json);
    const auto executar = [&sql] {
        SqlQuery& q = DM1->Abrir(sql);
        const QString cod = q.isEmpty() || !q.hasField(QStringLiteral("CODCOM")) ? QString() : q.field(QStringLiteral("CODCOM")).asTrimmed();
        q.close();
        return QVariant(cod);
    };
    QString documento;
    try {
        // A payout of the batch (or, with no key in the document, of the same
        // document) whose outcome stayed unknown is settled first: the same
        // document found stands and nothing is sent again; another one is
        // told and this one is sent. The token keeps the payout's number.
        const std::optional<ComissaoChave> chave = ComissaoChaveLer(json);
        const QString reg =
            chave ? Db::Registro(QStringLiteral("comissao.indicador.baixa"), {chave->empresa, chave->baixa, chave->indicador})
                  : Db::Registro(QStringLiteral("comissao.indicador.documento"),
                                 {QString::fromLatin1(QCryptographicHash::hash(json.toUtf8(), QCryptographicHash::Sha256).toHex())});
        Db::Envio envio{{{QStringLiteral("DOCUMENTO"), json}}, QString(), {}};
        envio.valor = QStringLiteral("@CODCOM");
        envio.aoEnviar = std::move(aoEnviar);
        documento = Db::Gravar(reg, oQue, envio, executar, Db::Leitura{}).valor.toString().trimmed();
    } catch (const DbError& e) {
        r.desfecho = e.incerto() ? ComissaoBaixa::Desconhecida : ComissaoBaixa::NaoGravada;
        r.erro = e.incerto() && !e.mensagem().contains(oQue) ? Db::MensagemDesfechoDesconhecido(oQue) : e.mensagem();
        return r;
    } catch (const std::exception& e) {
        r.erro = QString::fromUtf8(e.what());
        return r;
    }
    // Written: its batch committed, or its token found it so.
    r.desfecho = ComissaoBaixa::Gravada;
    if (documento.isEmpty()) {
        // Its number did not come (an answer without it, or lost with the answer): no statement to print by.
        ui::Avisar(QStringLiteral("A baixa da comissão foi gravada, mas o número dela não chegou do servidor: o extrato do "
                                  "indicador não foi impresso."));
        return r;
    }
    // The payout is recorded: a print that fails is told, not turned into a failed payout.
    try {
        ServicosImpressaoAtual().ExtratoIndicadorImprimir(documento);
    } catch (const std::exception& e) {
        ui::Avisar(QStringLiteral("A baixa da comissão foi gravada, mas o extrato do indicador não foi impresso:\n")
                   + QString::fromUtf8(e.what()));
    } catch (...) {
        ui::Avisar(QStringLiteral("A baixa da comissão foi gravada, mas o extrato do indicador não foi impresso."));
    }
    return r;
}

QString CaixaTransferenciaFecharRegistro(const QString& empresa, const QString& usuario)
{
    return Db::Registro(QStringLiteral("caixa.transferencia.fechamento"), {Numero(empresa, "empresa"), Numero(usuario, "usuário")});
}

void CaixaTransferenciaFechar(const QString& empresa, const QString& usuario, const QVariantMap& fechamento, quint64 abertura,
                              std::function<void(const QString& token)> aoEnviar)
{
    const QString emp = Numero(empresa, "empresa"), usu = Numero(usuario, "usuário");
    if (fechamento.isEmpty()) throw std::logic_error("CaixaTransferenciaFechar sem o fechamento a que pertence");
    // The closing it belongs to is part of what is sent: an earlier closing's
    // outcome, kept or settled, never stands for this one's.
    QVariantMap enviado = fechamento;
    enviado.insert(QStringLiteral("EMPRESA"), emp);
    enviado.insert(QStringLiteral("USUARIO"), usu);
    Db::Envio envio{enviado, QString(), {}};
    envio.abertura = abertura;
    envio.aoEnviar = std::move(aoEnviar);
    Db::Gravar(CaixaTransferenciaFecharRegistro(emp, usu),
               QStringLiteral("o fechamento das transferências do caixa"), envio,
               [&] {
                   DM1->Executar(QStringLiteral("EXEC CAIXA_FRENTE_FEICHAR_TRANSF ") + emp + QStringLiteral(",0,") + usu
                                 + QStringLiteral(",0,''"));
                   return QVariant();
               },
               Db::Leitura{});
}

bool PixWebhookBaixar(const QString& txId)
{
    if (txId.isEmpty()) return false;
    SqlQuery& pix = ServicosImpressaoAtual().PixConsulta();
    // Whoever sits on an unchecked link could confirm an unpaid charge: the
    // notification is not read, and the operator hears it once per charge.
    if (!ConexaoFabricanteVerificada(pix)) {
        static QString avisado;
        if (avisado != txId) {
            avisado = txId;
            ui::Avisar(PixNaoVerificadoTexto);
        }
        return false;
    }
    pix.close();
    if (pix.conexao()) pix.conexao()->desconectar();
    pix.setText(PixWebhookSql);
    pix.setParam(QStringLiteral("TxId"), txId);
    pix.open();
    if (pix.isEmpty()) {
        pix.close();
        return false;
    }
    pix.first();
    const QString json = pix.field(QStringLiteral("JsonRetorno")).asString();
    pix.close();
    // The charge's settlement, known by the charge: a lost answer is told by the write's token.
    Db::Gravar(Db::Registro(QStringLiteral("pix.baixa"), {txId}), QStringLiteral("a baixa do PIX ") + txId,
               Db::Envio{{{QStringLiteral("TXID"), txId}, {QStringLiteral("JSON"), json}}, txId, {}},
               [&] {
                   DM1->Executar(QStringLiteral("exec SP_WEBHOOK_BB_PIX_JSON_BX ") + SqlTexto(json) + QStringLiteral(",0"));
                   return QVariant();
               },
               Db::Leitura{});
    return true;
}

PixWebhookSituacao PixWebhookConsultar(const QString& txId)
{
    if (txId.isEmpty()) return PixWebhookSituacao::NaoPago;
    if (!ConexaoFabricanteVerificada(ServicosImpressaoAtual().PixConsulta())) {
        PixWebhookBaixar(txId);   // tells the operator why
        return PixWebhookSituacao::Desconhecido;
    }
    return PixWebhookBaixar(txId) ? PixWebhookSituacao::Pago : PixWebhookSituacao::NaoPago;
}
