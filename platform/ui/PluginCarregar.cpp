/*
 * Loads the plugin at `arquivo` when given, else `nome` in the executable's folder, and returns
 * its root instance, or null with the loader's reason.
 */
#include "PluginCarregar.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

QObject* PluginCarregar(const QString& nome, const QString& arquivo, QString* erro)
{
    const QString caminho = arquivo.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(nome) : arquivo;
    QPluginLoader carregador(caminho);
    QObject* instancia = carregador.instance();
    if (!instancia && erro) *erro = carregador.errorString();
    return instancia;
}
