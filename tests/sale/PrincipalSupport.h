#pragma once
// The sale screen on the fake database: the data modules, the operator, a
// program folder of its own and the answers the start-up needs.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/ULogin.h"
#include "platform/paths/Paths.h"
#include "sale/Principal.h"
#include "sale/UDMPE.h"
#include "sale/UVendaEstado.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <memory>

// Lets the event loop run (timers fire) for a while.
inline void Esperar(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The start parameter: user code, company code, user name (70 characters).
inline QString ParametroMontar(int usuario, int empresa, const QString& nome)
{
    return QStringLiteral("%1").arg(usuario, 10, 10, QLatin1Char('0')) + QStringLiteral("%1").arg(empresa, 10, 10, QLatin1Char('0'))
        + nome.leftJustified(50, QLatin1Char(' '));
}

class TelaVenda {
public:
    QTemporaryDir pasta;
    FakeDatabase db;
    ScriptedResponder operador;
    std::unique_ptr<TDM1> dm1;
    std::unique_ptr<TDMPE> dmpe;
    std::unique_ptr<TFLogin> login;
    std::unique_ptr<TFPrincipal> tela;

    TelaVenda();
    ~TelaVenda();

    void ini(const QString& texto);
    // The company switches' row of the sale settings, with some values changed.
    void chaves(const std::map<QString, QVariant>& valores = {});
    // The login dialog logs this user in (or not, with codigo 0).
    void loginResponder(int codigo, const QString& nome);
    TFPrincipal& f() { return *tela; }
};
