#pragma once
// The company's print menu row the searches read (EMPRESA_MENU_IMPRESSAO).
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <map>
#include <utility>

// Code n enabled for print and preview with a description, the others "N";
// `imppd`/`vispd` the default models.
inline QVariantList MenuLinha(const std::map<int, std::pair<const char*, const char*>>& modelos, int imppd, int vispd, QStringList* colunas)
{
    QVariantList l;
    colunas->clear();
    for (int n = 1; n <= 20; ++n) {
        const auto it = modelos.find(n);
        *colunas << QStringLiteral("imp%1").arg(n, 2, 10, QLatin1Char('0')) << QStringLiteral("vis%1").arg(n, 2, 10, QLatin1Char('0'));
        l << (it != modelos.end() ? it->second.first : "N") << (it != modelos.end() ? it->second.second : "N");
    }
    *colunas << "imppd" << "vispd";
    l << imppd << vispd;
    return l;
}
