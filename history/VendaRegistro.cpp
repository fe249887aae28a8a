#include "VendaRegistro.h"

#include "UPesqVendasSql.h"
#include "platform/db/Leitura.h"
#include "platform/ui/Ui.h"

QVariantMap VendaEnviado(const char* tipo, QVariantMap valores)
{
    valores.insert(QStringLiteral("TIPO"), QLatin1String(tipo));
    return valores;
}

DB_CONFERENCIA_TIPO("historico.venda.auditoria",
    "the audit procedure writes to a table of its own that the program cannot read: nothing on the server shows the line",
    [](const QVariantMap& p, const QVariantMap&) -> Db::Conferencia {
        throw DbError(AuditoriaIncertaMensagem(p.value(QStringLiteral("OQUE")).toString()), {}, {}, true);
    });

void VendaAuditoriaGravar(int empresa, qint64 pedido, const QString& oQue, const QString& texto, const std::function<void()>& escrever)
{
    const QVariantMap enviado = VendaEnviado("auditoria", {{QStringLiteral("TEXTO"), texto}});
    try {
        Db::Gravar(Db::Registro(QStringLiteral("venda.auditoria"), {empresa, pedido, texto}), oQue,
                   Db::Envio{enviado, QStringLiteral("venda %1").arg(pedido), {}},
                   [&] {
                       escrever();
                       return QVariant();
                   },
                   Db::Tipo{QStringLiteral("historico.venda.auditoria"), {{QStringLiteral("OQUE"), oQue}}});
    } catch (const DbError& e) {
        if (!e.incerto()) throw;
        ui::Informar(AuditoriaIncertaMensagem(oQue));
    }
}
