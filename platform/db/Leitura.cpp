#include "Leitura.h"

#include <QMutex>
#include <map>
#include <stdexcept>

namespace Db {

namespace {
struct DevidoDeclaracao {
    QString porque;
    DevidoAcertar acertar;
};
QMutex& devidosMutex()
{
    static QMutex m;
    return m;
}
std::map<QString, DevidoDeclaracao>& devidos()
{
    static std::map<QString, DevidoDeclaracao> t;
    return t;
}
} // namespace

bool Leitura::soLinhasExistentes() const
{
    if (linhas.empty()) return false;
    for (const Linha& l : linhas)
        if (!l.numero.isEmpty()) return false;
    return true;
}

bool DevidoDeclarar(const char* nome, const char* porque, DevidoAcertar acertar)
{
    const QString n = QString::fromUtf8(nome);
    const QString p = QString::fromUtf8(porque).trimmed();
    // A step without its reason, or declared twice, is a fault of the code.
    if (n.isEmpty() || p.isEmpty() || !acertar) throw std::logic_error("Db::DevidoDeclarar sem nome, razão ou acerto");
    QMutexLocker l(&devidosMutex());
    if (!devidos().emplace(n, DevidoDeclaracao{p, std::move(acertar)}).second)
        throw std::logic_error("Db::DevidoDeclarar: passo declarado duas vezes");
    return true;
}

bool DevidoDeclarado(const QString& nome)
{
    QMutexLocker l(&devidosMutex());
    return devidos().count(nome) > 0;
}

QString DevidoPorque(const QString& nome)
{
    QMutexLocker l(&devidosMutex());
    const auto it = devidos().find(nome);
    return it == devidos().end() ? QString() : it->second.porque;
}

QStringList DevidosDeclarados()
{
    QMutexLocker l(&devidosMutex());
    QStringList r;
    for (const auto& [n, d] : devidos()) r << n;
    return r;
}

DevidoAcertar DevidoLeitura(const QString& nome)
{
    QMutexLocker l(&devidosMutex());
    const auto it = devidos().find(nome);
    return it == devidos().end() ? DevidoAcertar() : it->second.acertar;
}

int CasasColuna(const QString& coluna)
{
    // The places of the amount columns the program writes and reads back.
    static const QHash<QString, int> casas{
        // sale lines: quantity at 3, unit price and discount at 4 (as the item procedures take them)
        {QStringLiteral("SAIDPRODQUANT"), 3},
        {QStringLiteral("SAIDPRODVALUN"), 4},
        {QStringLiteral("SAIDPRODVALDESC"), 4},
        // bank movements, fiscal notes, special prices
        {QStringLiteral("CAIXBANCVALOR"), 2},
        {QStringLiteral("NFVALTOT"), 2},
        {QStringLiteral("NFQUANT"), 4},
        {QStringLiteral("NFVALUN"), 4},
        {QStringLiteral("VALPRO"), 2},
        {QStringLiteral("VALAVI"), 2},
        // a sale's instalments
        {QStringLiteral("PARCVAL"), 2},
        // a product's prices in a store (PRODUTO_LOCAL)
        {QStringLiteral("VALVENP"), 2},
        {QStringLiteral("VALVENA"), 2},
        {QStringLiteral("VLRTAB3"), 2},
        {QStringLiteral("VLRTAB4"), 2},
    };
    return casas.value(coluna.toUpper(), -1);
}

} // namespace Db
