#include "Leitura.h"

#include <QMutex>
#include <map>
#include <stdexcept>

namespace Db {

namespace {
struct TipoDeclaracao {
    QString porque;
    TipoConferir conferir;
};
QMutex& conferenciaTiposMutex()
{
    static QMutex m;
    return m;
}
std::map<QString, TipoDeclaracao>& conferenciaTipos()
{
    static std::map<QString, TipoDeclaracao> t;
    return t;
}
} // namespace

bool Leitura::soLinhasExistentes() const
{
    if (linhas.empty() || !tipo.nome.isEmpty()) return false;
    for (const Linha& l : linhas)
        if (!l.numero.isEmpty()) return false;
    return true;
}

bool TipoDeclarar(const char* nome, const char* porque, TipoConferir conferir)
{
    const QString n = QString::fromUtf8(nome);
    const QString p = QString::fromUtf8(porque).trimmed();
    // A kind without its reason, or declared twice, is a fault of the code.
    if (n.isEmpty() || p.isEmpty() || !conferir) throw std::logic_error("Db::TipoDeclarar sem nome, razão ou leitura");
    QMutexLocker l(&conferenciaTiposMutex());
    if (!conferenciaTipos().emplace(n, TipoDeclaracao{p, std::move(conferir)}).second)
        throw std::logic_error("Db::TipoDeclarar: tipo declarado duas vezes");
    return true;
}

bool TipoDeclarado(const QString& nome)
{
    QMutexLocker l(&conferenciaTiposMutex());
    return conferenciaTipos().count(nome) > 0;
}

QString TipoPorque(const QString& nome)
{
    QMutexLocker l(&conferenciaTiposMutex());
    const auto it = conferenciaTipos().find(nome);
    return it == conferenciaTipos().end() ? QString() : it->second.porque;
}

QStringList TiposDeclarados()
{
    QMutexLocker l(&conferenciaTiposMutex());
    QStringList r;
    for (const auto& [n, d] : conferenciaTipos()) r << n;
    return r;
}

TipoConferir TipoLeitura(const QString& nome)
{
    QMutexLocker l(&conferenciaTiposMutex());
    const auto it = conferenciaTipos().find(nome);
    return it == conferenciaTipos().end() ? TipoConferir() : it->second.conferir;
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
