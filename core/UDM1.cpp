#include "UDM1.h"

#include "platform/db/Pendencia.h"
#include "Sessao.h"
#include "UConexao.h"
#include "platform/db/Conferencia.h"

TDM1* DM1 = nullptr;

TDM1::TDM1(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM1"));
    ADOSPCaixaVendaTitulos.retorno()
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("PED"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .entrada(QStringLiteral("CLI"), ParamTipo::Integer)
        .entrada(QStringLiteral("VEN"), ParamTipo::Integer)
        .entradaSaida(QStringLiteral("TIT"), ParamTipo::Integer);
    ADOSPVerifTintometria.retorno()
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("PED"), ParamTipo::Integer)
        .entradaSaida(QStringLiteral("CHE"), ParamTipo::VarChar, 1)
        .entradaSaida(QStringLiteral("MEN"), ParamTipo::VarChar, 2000);
    ADOSPVerific.retorno()
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .entradaSaida(QStringLiteral("CHE"), ParamTipo::VarChar, 1)
        .entradaSaida(QStringLiteral("MEN"), ParamTipo::VarChar, 2000);
    DataModuleCreate();
    // Read-backs are kept after the form that wrote is gone: they reach the
    // server through whichever data module is current when they run.
    Db::LeitorDefinir([](const QString& sql, const QVariantMap& parametros) {
        if (!DM1) throw DbError(QStringLiteral("Sem conexão para conferir a gravação."), sql, {}, true);
        SqlQuery q(&DM1->ADOCExecut);
        q.setText(sql);
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it) q.setParam(it.key(), it.value());
        q.open();
        return q.takeResult();
    });
}

void TDM1::DataModuleCreate()
{
    ConexaoConfigurar();
    // A blank server leaves the report connection as it was designed.
    // Without ConfigDB.ini it too says so, rather than failing in the driver.
    if (!Sessao.ConexaoPrincipal.server.trimmed().isEmpty() || !Sessao.ConexaoPrincipal.erroConfiguracao.isEmpty())
        ADOConnection1.definirDestino(Sessao.ConexaoPrincipal);
    ADOCExecut.definirDestino(Sessao.ConexaoPrincipal);
    ADOCRelatorio.definirDestino(Sessao.ConexaoPrincipal);
    // The journal's outcomes belong to the database they were written to.
    Db::DiarioBancoDefinir(Sessao.ConexaoPrincipal.server.trimmed() + QLatin1Char('/') + Sessao.ConexaoPrincipal.database.trimmed());
}

SqlQuery& TDM1::Abrir(const QString& sql)
{
    ADOQExecut.clear();
    ADOQExecut.add(sql);
    ADOQExecut.open();
    return ADOQExecut;
}

SqlQuery& TDM1::Abrir(const QStringList& linhas) { return Abrir(linhas.join(QLatin1Char('\n'))); }

int TDM1::Executar(const QString& sql)
{
    ADOQExecut.clear();
    ADOQExecut.add(sql);
    return ADOQExecut.execSql();
}

int TDM1::Executar(const QStringList& linhas) { return Executar(linhas.join(QLatin1Char('\n'))); }
