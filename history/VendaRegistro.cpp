#include "VendaRegistro.h"

#include "UPesqVendasSql.h"
#include "core/UDM1.h"
#include "platform/db/DbError.h"
#include "platform/ui/Ui.h"

#include <stdexcept>

QVariantMap VendaEnviado(const char* tipo, QVariantMap valores)
{
    valores.insert(QStringLiteral("TIPO"), QLatin1String(tipo));
    return valores;
}

void VendaAuditoriaGravar(const QString& oQue, const QStringList& lote)
{
    // Only an audit line goes this way (EXEC sp_log_sistema_valor), a log line
    // the data module sends as an allowed write, with no token: a lost answer
    // cannot be told. It is not sent again blind; the operator is told and
    // the move goes on.
    if (!lote.join(QLatin1Char('\n')).contains(QStringLiteral("exec sp_log_sistema_valor"), Qt::CaseInsensitive))
        throw std::logic_error("VendaAuditoriaGravar sem a linha de auditoria");
    try {
        DM1->Executar(lote);
    } catch (const DbError& e) {
        if (!e.incerto()) throw;
        ui::Informar(AuditoriaIncertaMensagem(oQue));
    }
}
