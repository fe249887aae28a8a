#pragma once
// Heavy libraries (Qt WebEngine, QtCharts, QtMultimedia) live in plugins
// beside the executable, loaded the first time a screen needs them, so the
// program's start-up never links them.
#include <QObject>
#include <QString>

// The plugin's instance: `arquivo` when given (tests name the built file),
// otherwise `nome` in the program's folder. Null when it cannot be loaded,
// with the loader's reason in `erro`. The library stays loaded until the end.
QObject* PluginCarregar(const QString& nome, const QString& arquivo, QString* erro = nullptr);

template <class Interface>
Interface* PluginInterface(const QString& nome, const QString& arquivo, QString* erro = nullptr)
{
    auto* i = qobject_cast<Interface*>(PluginCarregar(nome, arquivo, erro));
    if (!i && erro && erro->isEmpty()) *erro = QStringLiteral("o módulo %1 não tem a interface esperada").arg(nome);
    return i;
}
