#include "VendaAberta.h"

#include "platform/db/Condicao.h"
#include "platform/ui/Ui.h"

#include <QRegularExpression>

std::function<void(const QString& texto)> VendaForaGancho;

namespace {
// The error the condition raises: a number of its own and the reason after the mark.
const QString kMarca = QStringLiteral("VENDA_FORA ");
} // namespace

namespace {
// The sale's status as the write expects it: not finished, or the one read
// (a server's one-letter value; anything else is no status of a sale).
QString statusCondicao(const QString& venda, const std::optional<QString>& status, const std::function<QString(const QString&)>& recusa)
{
    if (!status) return QStringLiteral("IF EXISTS(") + venda + QStringLiteral(" AND 'S'=VENDSTAT)") + recusa(QStringLiteral("finalizada"));
    const QString lido = status->trimmed();
    static const QRegularExpression letra(QStringLiteral("^[A-Z]$"));
    const QString igual = letra.match(lido).hasMatch() ? QStringLiteral(" AND '%1'=VENDSTAT)").arg(lido) : QStringLiteral(" AND VENDSTAT IS NULL)");
    return QStringLiteral("IF NOT EXISTS(") + venda + igual + recusa(lido == u"S" ? QStringLiteral("reaberta") : QStringLiteral("finalizada"));
}
} // namespace

QStringList VendaCondicaoInicio(int empresa, const QString& pedido, const std::function<QString(const QString& motivo)>& recusa,
                                QString* venda)
{
    *venda = QStringLiteral("SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=%1 AND PEDIDO=%2").arg(empresa).arg(pedido);
    return {
        QStringLiteral("SET XACT_ABORT ON;"),
        QStringLiteral("BEGIN TRY"),
        QStringLiteral("BEGIN TRANSACTION;"),
        QStringLiteral("IF NOT EXISTS(") + *venda + QLatin1Char(')') + recusa(QStringLiteral("excluida")),
        QStringLiteral("IF EXISTS(") + *venda + QStringLiteral(" AND 'S'=CANCELADO)") + recusa(QStringLiteral("cancelada")),
    };
}

QString VendaAbertaCondicao(int empresa, qint64 pedido, const std::optional<QString>& status)
{
    const std::function<QString(const QString&)> recusa = [](const QString& motivo) {
        return QStringLiteral(" THROW 51915,'%1%2',1;").arg(kMarca, motivo);
    };
    QString venda;
    QStringList l = VendaCondicaoInicio(empresa, QString::number(pedido), recusa, &venda);
    l << statusCondicao(venda, status, recusa);
    return l.join(QLatin1Char('\n'));
}

// Any error, or a transaction still open, rolls the batch back whole and
// goes on as it came. A procedure that refuses by rolling back its own
// transaction leaves none when it returns, and the server raises 266 here:
// that too goes on, to the write's own end, which tells it as a refusal in
// the procedure's words (the frame's one rule; never a batch that ends clean).
QString VendaAbertaFim()
{
    return QStringList{
        QStringLiteral("IF @@TRANCOUNT>0 COMMIT TRANSACTION;"),
        QStringLiteral("END TRY"),
        QStringLiteral("BEGIN CATCH"),
        QStringLiteral("IF @@TRANCOUNT>0 ROLLBACK TRANSACTION;"),
        QStringLiteral("THROW;"),
        QStringLiteral("END CATCH;"),
    }
        .join(QLatin1Char('\n'));
}

std::optional<QString> VendaForaMotivo(const DbError& e)
{
    static const QRegularExpression re(QStringLiteral("VENDA_FORA (excluida|cancelada|finalizada|reaberta)"));
    const auto m = re.match(e.mensagem());
    if (!m.hasMatch()) return std::nullopt;
    const QString motivo = m.captured(1);
    return motivo == u"excluida" ? QStringLiteral("excluída") : motivo;
}

QString VendaForaMensagem(qint64 pedido, const QString& motivo)
{
    return QStringLiteral("A venda %1 foi %2 em outra estação.").arg(pedido).arg(motivo);
}

bool VendaEncerrada(const Db::Anterior& a)
{
    const QString escrita = a.enviado.value(QStringLiteral("escrita")).toString();
    return a.gravada && (escrita == kVendaCancelamento || escrita == kVendaExclusao);
}

void VendaForaEncerrar(const QString& texto)
{
    if (VendaForaGancho) VendaForaGancho(texto);
    else if (!texto.isEmpty()) ui::Informar(texto);
    ui::Abortar();
}

std::function<void(int empresa, qint64 pedido, const QString& escrita)>& VendaAbertaPortao()
{
    static std::function<void(int, qint64, const QString&)> portao;
    return portao;
}

namespace {
void portaoPassar(int empresa, qint64 pedido, const QString& escrita)
{
    if (const auto& portao = VendaAbertaPortao()) portao(empresa, pedido, escrita);
}
} // namespace

namespace {
QVariant escreverCom(int empresa, qint64 pedido, const std::optional<QString>& status, const std::function<QVariant()>& escrever,
                     const QString& escrita)
{
    portaoPassar(empresa, pedido, escrita);
    try {
        const Db::LoteCondicao condicao(VendaAbertaCondicao(empresa, pedido, status), VendaAbertaFim());
        return escrever();
    } catch (const DbError& e) {
        if (const std::optional<QString> motivo = VendaForaMotivo(e)) VendaForaEncerrar(VendaForaMensagem(pedido, *motivo));
        throw;
    }
}
} // namespace

QVariant VendaAbertaEscrever(int empresa, qint64 pedido, const std::function<QVariant()>& escrever, const QString& escrita)
{
    return escreverCom(empresa, pedido, std::nullopt, escrever, escrita);
}

QVariant VendaStatusEscrever(int empresa, qint64 pedido, const QString& status, const std::function<QVariant()>& escrever,
                             const QString& escrita)
{
    return escreverCom(empresa, pedido, status, escrever, escrita);
}

Db::Gravacao VendaAbertaGravar(int empresa, qint64 pedido, const QString& oQue, const Db::Envio& envio,
                               const std::function<QVariant()>& escrever, const Db::Leitura& leitura)
{
    const QString escrita = envio.enviado.value(QStringLiteral("escrita")).toString();
    portaoPassar(empresa, pedido, escrita);
    const QString registro = Db::VendaRegistro(empresa, pedido);
    // Another write of the sale is settled here: a cancel or delete found on
    // the server leaves nothing to write to.
    if (const std::optional<Db::Pendente> p = Db::PendenteLer(registro); p && p->enviado != envio.enviado)
        if (const std::optional<Db::Anterior> a = VendaAcertoFazer(empresa, pedido); a && VendaEncerrada(*a)) VendaForaEncerrar(QString());
    return Db::Gravar(registro, oQue, envio, [&] { return VendaAbertaEscrever(empresa, pedido, escrever, escrita); }, leitura);
}
