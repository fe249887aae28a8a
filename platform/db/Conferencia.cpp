#include "Conferencia.h"

#include <QDate>
#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>
#include <stdexcept>

namespace Db {

namespace {
QMutex mutexLeitor;
Leitor& leitorAtual()
{
    static Leitor l;
    return l;
}

void nomeValidar(const QString& nome)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(nome).hasMatch()) throw std::logic_error("Db::Linha com um nome que não é identificador");
}

bool numerico(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return v.metaType() == QMetaType::fromType<Money>();
    }
}

bool nulo(const QVariant& v) { return !v.isValid() || v.isNull(); }

// The row's own places first, then the program's table of columns.
int casasDe(const Linha& l, const QString& coluna)
{
    const int propria = l.casas.value(coluna.toUpper(), l.casas.value(coluna, -1));
    return propria >= 0 ? propria : CasasColuna(coluna);
}

// SQL Server compares texts without their trailing blanks.
QString texto(const QVariant& v)
{
    QString s = nulo(v) ? QString() : v.toString();
    while (!s.isEmpty() && s.back() == QLatin1Char(' ')) s.chop(1);
    return s;
}

// "COL=:Cn" for each key column ("COL IS NULL" for a null), its values bound.
QStringList chaveOnde(const QVariantMap& chave, QVariantMap* parametros, int* n)
{
    QStringList onde;
    for (auto it = chave.cbegin(); it != chave.cend(); ++it) {
        nomeValidar(it.key());
        if (nulo(it.value())) {
            onde << it.key() + QStringLiteral(" IS NULL");
            continue;
        }
        const QString p = QStringLiteral("C%1").arg((*n)++);
        onde << it.key() + QStringLiteral("=:") + p;
        parametros->insert(p, it.value());
    }
    return onde;
}
} // namespace

void LeitorDefinir(Leitor leitor)
{
    QMutexLocker l(&mutexLeitor);
    leitorAtual() = std::move(leitor);
}

ResultSet LeituraExecutar(const QString& sql, const QVariantMap& parametros)
{
    Leitor l;
    {
        QMutexLocker t(&mutexLeitor);
        l = leitorAtual();
    }
    if (!l) throw DbError(QStringLiteral("Sem conexão para conferir a gravação."), sql, {}, true);
    return l(sql, parametros);
}

Money ValorColuna(const Money& valor, int casas)
{
    return ArredondarColuna(valor, casas);
}

QString TextoComoServidor(const QString& texto, int tamanho)
{
    // The characters of Windows-1252 above Latin-1's printable range.
    static const QString acima = QString::fromUtf8("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        const bool cabe = u < 0x80 || (u >= 0xA0 && u <= 0xFF) || acima.contains(c);
        r += cabe ? c : QLatin1Char('?');
    }
    if (tamanho >= 0 && r.size() > tamanho) r.truncate(tamanho);
    return r;
}

bool ValorConfere(const QVariant& enviado, const QVariant& lido, int casas, int tamanho)
{
    if (casas >= 0 || numerico(enviado)) {
        if (nulo(enviado) || nulo(lido)) return nulo(enviado) && nulo(lido);
        return ValorColuna(Money::fromVariant(enviado), casas) == Money::fromVariant(lido);
    }
    if (enviado.metaType().id() == QMetaType::QDate) {
        if (nulo(lido)) return nulo(enviado);
        return lido.toDateTime().date() == enviado.toDate() || lido.toDate() == enviado.toDate();
    }
    if (enviado.metaType().id() == QMetaType::QDateTime) {
        if (nulo(lido) || nulo(enviado)) return nulo(lido) && nulo(enviado);
        // A datetime column keeps thirds of a hundredth of a second.
        return std::abs(enviado.toDateTime().msecsTo(lido.toDateTime())) <= 3;
    }
    return texto(TextoComoServidor(texto(enviado), tamanho)) == texto(lido);
}

QString ConferenciaSql(const Linha& l, const QVariantMap& marca, QVariantMap* parametros)
{
    if (l.tabela.isEmpty() || (l.chave.isEmpty() && l.numero.isEmpty()))
        throw std::logic_error("Db::Linha sem tabela ou sem o que nomeia a linha");
    if (!l.exclusao && l.enviado.isEmpty()) throw std::logic_error("Db::Linha sem o que foi enviado");
    nomeValidar(l.tabela);
    QStringList colunas;
    if (!l.numero.isEmpty()) {
        nomeValidar(l.numero);
        colunas << l.numero;
    }
    for (auto it = l.enviado.cbegin(); it != l.enviado.cend(); ++it) {
        nomeValidar(it.key());
        if (!colunas.contains(it.key(), Qt::CaseInsensitive)) colunas << it.key();
    }
    if (colunas.isEmpty()) colunas << l.chave.firstKey();
    int n = 0;
    QStringList onde = chaveOnde(l.chave, parametros, &n);
    if (!l.numero.isEmpty()) {
        const QString p = QStringLiteral("C%1").arg(n++);
        onde << l.numero + QStringLiteral(">:") + p;
        parametros->insert(p, marca.value(l.numero, 0).toLongLong());
    }
    return QStringLiteral("SELECT /*conferencia*/ ") + colunas.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
           l.tabela + QStringLiteral(" WHERE ") + onde.join(QStringLiteral(" AND "));
}

Conferencia ConferenciaAvaliar(const Linha& l, const ResultSet& lido)
{
    if (l.exclusao) return Conferencia{lido.linhas.empty(), {}};
    for (const QVariantList& r : lido.linhas) {
        bool todas = true;
        for (auto it = l.enviado.cbegin(); it != l.enviado.cend() && todas; ++it) {
            const int i = lido.indice(it.key());
            if (i < 0) throw DbError(QStringLiteral("A conferência não leu a coluna %1.").arg(it.key()), {}, {}, true);
            todas = ValorConfere(it.value(), r.value(i), casasDe(l, it.key()),
                                 l.tamanhos.value(it.key().toUpper(), l.tamanhos.value(it.key(), -1)));
        }
        if (!todas) continue;
        if (l.numero.isEmpty()) return Conferencia{true, {}};
        return Conferencia{true, r.value(lido.indice(l.numero))};
    }
    return Conferencia{false, {}};
}

Conferencia ConferirLinha(const Linha& l, const QVariantMap& marca)
{
    QVariantMap p;
    const QString sql = ConferenciaSql(l, marca, &p);
    return ConferenciaAvaliar(l, LeituraExecutar(sql, p));
}

Leitura ConferirLinhaAcima(Linha l)
{
    // Checked now, not when a lost answer first needs it.
    QVariantMap p;
    ConferenciaSql(l, {}, &p);
    return Leitura(std::move(l));
}

Conferencia LeituraConferir(const Leitura& l, const QVariantMap& marca)
{
    // Every row must hold what was sent; a new row's number is the write's answer.
    Conferencia r{true, {}};
    for (const Linha& linha : l.linhas) {
        const Conferencia c = ConferirLinha(linha, marca);
        if (!c.gravada) return Conferencia{false, {}};
        if (!r.valor.isValid() && c.valor.isValid()) r.valor = c.valor;
    }
    return r;
}

std::function<QVariantMap()> MarcaNumero(Linha l)
{
    if (l.numero.isEmpty()) throw std::logic_error("Db::MarcaNumero sem a coluna numerada");
    nomeValidar(l.tabela);
    nomeValidar(l.numero);
    return [l = std::move(l)] {
        QVariantMap p;
        int n = 0;
        const QStringList onde = chaveOnde(l.chave, &p, &n);
        QString sql = QStringLiteral("SELECT /*marca*/ ISNULL(MAX(") + l.numero + QStringLiteral("),0) M FROM ") + l.tabela;
        if (!onde.isEmpty()) sql += QStringLiteral(" WHERE ") + onde.join(QStringLiteral(" AND "));
        const ResultSet r = LeituraExecutar(sql, p);
        if (r.linhas.empty() || r.linhas.front().isEmpty())
            throw DbError(QStringLiteral("A marca de %1 não foi lida.").arg(l.tabela), sql, {}, false);
        return QVariantMap{{l.numero, r.linhas.front().front().toLongLong()}};
    };
}

} // namespace Db
