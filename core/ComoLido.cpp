#include "ComoLido.h"

#include "UFunctions.h"
#include "VendaAberta.h"
#include "platform/db/Condicao.h"
#include "platform/money/Money.h"

namespace {

const QString kMarca = QStringLiteral("REGISTRO_ALTERADO");

bool vazio(const QVariant& v) { return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty(); }

bool numerico(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return v.metaType() == QMetaType::fromType<Money>();
    }
}

QString numero(const QVariant& v) { return Money::fromVariant(v).toSql(); }

}  // namespace

QVariantMap ComoLidoColunas(const QVariantMap& linha, const QStringList& colunas)
{
    QVariantMap m;
    for (const QString& c : colunas) m.insert(c, linha.value(c));
    return m;
}

QString ComoLidoCondicao(const std::vector<ComoLido>& linhas)
{
    QStringList l{QStringLiteral("SET XACT_ABORT ON;"), QStringLiteral("BEGIN TRY"), QStringLiteral("BEGIN TRANSACTION;")};
    const QString recusa = QStringLiteral(") THROW 51916,'%1',1;").arg(kMarca);
    for (const ComoLido& r : linhas) {
        QStringList chave;
        for (auto i = r.chave.cbegin(); i != r.chave.cend(); ++i) chave << i.key() + QLatin1Char('=') + numero(i.value());
        const QString linha = QStringLiteral("SELECT 1 FROM ") + r.tabela + QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) WHERE ") +
                              chave.join(QStringLiteral(" AND "));
        auto mudou = [&](const QString& condicao) { l << QStringLiteral("IF EXISTS(") + linha + QStringLiteral(" AND ") + condicao + recusa; };
        if (!r.acima.isEmpty()) {
            // A list the form rebuilds from: a row added above what it read.
            mudou(r.acima + QLatin1Char('>') + QString::number(r.marca));
            continue;
        }
        if (r.ausente) {
            l << QStringLiteral("IF EXISTS(") + linha + recusa;
            continue;
        }
        // The row itself: gone is changed too.
        l << QStringLiteral("IF NOT EXISTS(") + linha + recusa;
        // Each column compared as SQL compares it: a value read is changed when
        // the column now holds another or none; one read empty when it holds any.
        for (auto i = r.lido.cbegin(); i != r.lido.cend(); ++i) {
            const QString& c = i.key();
            const bool ehNumero = r.numericas.contains(c) || numerico(i.value());
            if (ehNumero) {
                const QString n = vazio(i.value()) ? QStringLiteral("0") : numero(i.value());
                mudou(c + QStringLiteral("<>") + n);
                if (Money::fromVariant(i.value()) != Money()) mudou(c + QStringLiteral(" IS NULL"));
            } else if (vazio(i.value())) {
                mudou(c + QStringLiteral("<>''"));
            } else {
                mudou(c + QStringLiteral("<>") + SqlTexto(i.value().toString()));
                mudou(c + QStringLiteral(" IS NULL"));
            }
        }
    }
    return l.join(QLatin1Char('\n'));
}

// The same end as a sale's condition: a procedure that refuses by rolling back
// its own transaction still answers, and anything else rolls the batch back whole.
QString ComoLidoFim() { return VendaAbertaFim(); }

QVariant ComoLidoEscrever(const std::vector<ComoLido>& linhas, const std::function<QVariant()>& escrever)
{
    if (linhas.empty()) return escrever();
    const Db::LoteCondicao condicao(ComoLidoCondicao(linhas), ComoLidoFim());
    return escrever();
}

bool ComoLidoAlterado(const DbError& e) { return !e.incerto() && e.mensagem().contains(kMarca); }

QString ComoLidoMensagem(const QString& oQue)
{
    return oQue + QString::fromUtf8(" foi alterado em outra estação depois de aberto aqui: nada foi gravado. "
                                    "Os dados do servidor foram carregados; confira e grave de novo.");
}

QString ComoLidoMensagemGravadoFora(const QString& oQueFoiGravado)
{
    return oQueFoiGravado + QString::fromUtf8(" em outra estação enquanto esta tela estava aberta: nada foi gravado aqui. "
                                              "Os dados do servidor foram carregados; confira e grave de novo.");
}
