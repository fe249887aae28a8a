#include "URelatorioFiltro.h"

#include "core/UFunctions.h"

void Condicoes::add(const QString& modelo, const QVariant& valor)
{
    const QString nome = QStringLiteral("%1%2").arg(prefixo_).arg(valores_.size() + 1);
    texto_ += modelo.arg(QLatin1Char(':') + nome);
    valores_.emplace_back(nome, valor);
}

void Condicoes::periodo(const QString& coluna, const QDate& inicial, const QDate& final)
{
    if (inicial.isValid()) add(QStringLiteral(" and ") + coluna + QStringLiteral(">=%1"), inicial.startOfDay());
    if (final.isValid()) add(QStringLiteral(" and ") + coluna + QStringLiteral("<%1"), final.addDays(1).startOfDay());
}

void Condicoes::contem(const QString& coluna, const QString& texto)
{
    if (texto.trimmed().isEmpty()) return;
    add(QStringLiteral(" and ") + coluna + QStringLiteral(" LIKE %1"), QStringLiteral("%") + PesquisaLikeEscapar(texto.trimmed()) + QStringLiteral("%"));
}

void Condicoes::ligar(SqlQuery& q) const
{
    for (const auto& [nome, valor] : valores_) q.setParam(nome, valor);
}
