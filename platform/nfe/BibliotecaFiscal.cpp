/*
 * Keeps one process-wide plugin instance and the file it is loaded from, both guarded by one
 * mutex.
 */
#include "BibliotecaFiscal.h"

#include "NFeErro.h"
#include "platform/ui/PluginCarregar.h"

#include <QMutex>

namespace nfe {

namespace {
QMutex g_mutex;
QString g_arquivo;
BibliotecaFiscal* g_biblioteca = nullptr;
} // namespace

void BibliotecaFiscalDefinir(const QString& arquivo)
{
    QMutexLocker l(&g_mutex);
    g_arquivo = arquivo;
    // Dropping the pointer makes the next load use the new file.
    g_biblioteca = nullptr;
}

BibliotecaFiscal* BibliotecaFiscalCarregar(QString* erro)
{
    QMutexLocker l(&g_mutex);
    // A failed load is not remembered, so each call made while the pointer is null tries again.
    if (!g_biblioteca) {
        QString motivo;
        g_biblioteca = PluginInterface<BibliotecaFiscal>(QStringLiteral("balcao_nfe"), g_arquivo, &motivo);
        // The message is built only when the caller asked for it.
        if (!g_biblioteca && erro)
            *erro = QStringLiteral("O módulo de assinatura e validação de documentos fiscais (balcao_nfe) não pôde ser carregado: "
                                   "verifique a instalação do programa e das bibliotecas libxml2, xmlsec1 e OpenSSL. (%1)")
                        .arg(motivo);
    }
    return g_biblioteca;
}

BibliotecaFiscal& BibliotecaFiscalObter()
{
    QString erro;
    if (BibliotecaFiscal* b = BibliotecaFiscalCarregar(&erro)) return *b;
    throw NFeErro(erro);
}

} // namespace nfe
