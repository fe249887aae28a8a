#include "VendaRegistro.h"

#include "UPesqVendasSql.h"
#include "platform/db/DbError.h"
#include "platform/ui/Ui.h"

QVariantMap VendaEnviado(const char* tipo, QVariantMap valores)
{
    valores.insert(QStringLiteral("TIPO"), QLatin1String(tipo));
    return valores;
}

void VendaAuditoriaGravar(const QString& oQue, const std::function<void()>& escrever)
{
    // An audit line is a log line: the data module sends it as an allowed
    // write, with no token, so a lost answer cannot be told. It is not sent
    // again blind; the operator is told and the move goes on.
    try {
        escrever();
    } catch (const DbError& e) {
        if (!e.incerto()) throw;
        ui::Informar(AuditoriaIncertaMensagem(oQue));
    }
}
