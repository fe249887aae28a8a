#include "ComoLido.h"

#include "UFunctions.h"
#include "VendaAberta.h"
#include "platform/db/Condicao.h"
#include "platform/db/Conferencia.h"
#include "platform/money/Money.h"

#include <algorithm>
#include <QDate>
#include <QRegularExpression>
#include <QDateTime>
#include <stdexcept>

namespace {

const QString kMarca = QStringLiteral("REGISTRO_ALTERADO");

bool vazio(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return true;
    // An amount is a value whatever its text (a Money has none of its own).
    if (v.metaType() == QMetaType::fromType<Money>()) return false;
    return v.toString().trimmed().isEmpty();
}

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

bool ehData(const QVariant& v) { return v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime; }

// A date as the server reads it whatever its language: a datetime in ISO 8601
// with its milliseconds, a date alone as yyyymmdd.
QString dataLiteral(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDate) return SqlTexto(v.toDate().toString(QStringLiteral("yyyyMMdd")));
    return SqlTexto(v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
}

// Whether the value read is the one the load reads for NULL.
bool lidoComoNulo(const ComoLido& r, const QString& c, const QVariant& v, bool ehNumero)
{
    const auto it = r.nulos.constFind(c);
    if (it == r.nulos.cend()) return false;
    if (ehNumero) return Money::fromVariant(it.value()) == Money::fromVariant(v);
    return it.value().toString().trimmed() == v.toString().trimmed();
}

}  // namespace

QString ComoLidoCondicao(const std::vector<ComoLido>& linhas)
{
    QStringList l{QStringLiteral("SET XACT_ABORT ON;"), QStringLiteral("BEGIN TRY"), QStringLiteral("BEGIN TRANSACTION;")};
    const QString recusa = QStringLiteral(") THROW 51916,'%1',1;").arg(kMarca);
    for (const ComoLido& r : linhas) {
        QStringList chave;
        // A text key (a note's model and series) compares as text, a number as a number.
        for (auto i = r.chave.cbegin(); i != r.chave.cend(); ++i)
            chave << i.key() + QLatin1Char('=') + (i.value().typeId() == QMetaType::QString ? SqlTexto(i.value().toString()) : numero(i.value()));
        const QString linha = QStringLiteral("SELECT 1 FROM ") + r.tabela + QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) WHERE ") +
                              chave.join(QStringLiteral(" AND "));
        // The refusal names the column found changed (the server's log and the tests read it).
        auto mudou = [&](const QString& condicao) {
            static const QRegularExpression comparacao(QStringLiteral("<>|>| IS NULL"));
            const QString coluna = condicao.section(comparacao, 0, 0);
            l << QStringLiteral("IF EXISTS(") + linha + QStringLiteral(" AND ") + condicao + QLatin1Char(')') +
                     ComoLidoRecusa(r.tabela + QLatin1Char('.') + coluna);
        };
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
            // A value the load reads for NULL (its ISNULL) stands for NULL too.
            if (ehNumero) {
                const QString n = vazio(i.value()) ? QStringLiteral("0") : numero(i.value());
                mudou(c + QStringLiteral("<>") + n);
                if (Money::fromVariant(i.value()) != Money() && !lidoComoNulo(r, c, i.value(), true)) mudou(c + QStringLiteral(" IS NULL"));
            } else if (vazio(i.value())) {
                mudou(c + QStringLiteral("<>''"));
            } else if (ehData(i.value())) {
                mudou(c + QStringLiteral("<>") + dataLiteral(i.value()));
                mudou(c + QStringLiteral(" IS NULL"));
            } else {
                mudou(c + QStringLiteral("<>") + SqlTexto(i.value().toString()));
                if (!lidoComoNulo(r, c, i.value(), false)) mudou(c + QStringLiteral(" IS NULL"));
            }
        }
    }
    return l.join(QLatin1Char('\n'));
}

QString ComoLidoComparacoes(const std::vector<ComoLido>& linhas)
{
    // The condition without its three opening lines (XACT_ABORT, TRY, TRANSACTION).
    return ComoLidoCondicao(linhas).section(QLatin1Char('\n'), 3);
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

QString ComoLidoRecusa(const QString& oQueMudou)
{
    return QStringLiteral(" THROW 51916,'%1 %2',1;").arg(kMarca, AspasDuplicar(oQueMudou));
}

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

// --- One list per record ---------------------------------------------------------------------

QVariant ComoLidoGuardado(const ComoLidoColuna& c, const QVariant& enviado)
{
    if (!enviado.isValid() || enviado.isNull()) return {};
    switch (c.tipo) {
    case ComoLidoColuna::Numero: {
        const int casas = c.casas >= 0 ? c.casas : Db::CasasColuna(c.nome);
        const Money m = Money::fromVariant(enviado);
        return QVariant::fromValue(casas >= 0 ? Db::ValorColuna(m, casas) : m);
    }
    case ComoLidoColuna::Data: {
        // The text typed ("15/03/1980") or sent ("19800315"); a blank one is none.
        if (ehData(enviado)) return enviado.metaType().id() == QMetaType::QDate ? QVariant(QDateTime(enviado.toDate(), QTime(0, 0))) : enviado;
        const QString t = enviado.toString().trimmed();
        QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
        return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
    }
    case ComoLidoColuna::Texto:
        break;
    }
    QString t = Db::TextoComoServidor(enviado.toString(), c.tamanho);
    while (t.endsWith(QLatin1Char(' '))) t.chop(1);
    return t;
}

ComoLidoLinha::ComoLidoLinha(QString tabela, QVariantMap chave, const ComoLidoColunas& colunas)
    : tabela_(std::move(tabela)), chave_(std::move(chave)), colunas_(colunas)
{
}

bool ComoLidoLinha::tem(const QString& coluna) const
{
    return std::any_of(colunas_.begin(), colunas_.end(), [&](const ComoLidoColuna& c) { return c.nome == coluna; });
}

void ComoLidoLinha::ler(const QVariantMap& linha)
{
    lido_.clear();
    for (const ComoLidoColuna& c : colunas_) lido_.insert(c.nome, linha.value(c.nome));
    lida_ = true;
    ausente_ = false;
    desconhecidas_.clear();
}

void ComoLidoLinha::lerAusente()
{
    lido_.clear();
    lida_ = false;
    ausente_ = true;
    desconhecidas_.clear();
}

std::vector<ComoLido> ComoLidoLinha::condicao() const
{
    if (ausente_) {
        ComoLido l{tabela_, chave_, {}, {}, {}, 0};
        l.ausente = true;
        return {l};
    }
    if (!lida_) return {};
    ComoLido l{tabela_, chave_, lido_, {}, {}, 0};
    for (const ComoLidoColuna& c : colunas_) {
        if (c.tipo == ComoLidoColuna::Numero) l.numericas.insert(c.nome);
        if (c.nulo.isValid()) l.nulos.insert(c.nome, c.nulo);
    }
    return {l};
}

void ComoLidoLinha::gravada(const QVariantMap& colunas)
{
    for (const ComoLidoColuna& c : colunas_) {
        const auto it = colunas.constFind(c.nome);
        if (it == colunas.cend()) continue;
        QVariant v = ComoLidoGuardado(c, it.value());
        // A date column reads as a date alone.
        if (lido_.value(c.nome).metaType().id() == QMetaType::QDate && v.isValid()) v = v.toDateTime().date();
        lido_.insert(c.nome, v);
    }
    // A row read absent is there now, holding what this write set.
    if (!colunas.isEmpty()) {
        lida_ = true;
        ausente_ = false;
    }
}

void ComoLidoLinha::excluida()
{
    lido_.clear();
    lida_ = false;
    ausente_ = true;
}

void ComoLidoLinha::desconhecida(const QString& registro, const QVariantMap& colunas, bool exclusao)
{
    desconhecidas_.push_back({registro, colunas, exclusao});
}

void ComoLidoLinha::acertada(const QString& registro)
{
    std::erase_if(desconhecidas_, [&](const Desconhecida& d) { return d.registro == registro; });
}

void ComoLidoLinha::anteriorGravada(const QString& registro)
{
    // The frame keeps one outcome a record: the last write of it kept here.
    const auto it = std::find_if(desconhecidas_.rbegin(), desconhecidas_.rend(), [&](const Desconhecida& d) { return d.registro == registro; });
    if (it == desconhecidas_.rend()) return;
    const Desconhecida d = *it;
    acertada(registro);
    d.exclusao ? excluida() : gravada(d.colunas);
}

void ComoLidoLinha::acertar(const QString& registro, const QVariantMap& enviado, const std::vector<ComoLidoLinha*>& seguem)
{
    while (!desconhecidas_.empty()) {
        const Desconhecida d = desconhecidas_.front();
        const std::optional<Db::Pendente> p = Db::PendenteLer(d.registro);
        // The same values sent again are left to the frame: its retry takes the
        // kept outcome; another attempt's is refused when found written, and
        // what the form read follows that earlier write (ComoLidoSeguir).
        if (p && d.registro == registro && p->enviado == enviado) return;
        bool gravou = false;
        if (p) {
            // Throws, and keeps it, while the server cannot tell.
            const std::optional<Db::Anterior> a = Db::Acertar(d.registro);
            gravou = a && a->gravada;
            if (gravou) d.exclusao ? excluida() : gravada(d.colunas);
        }
        // Settled elsewhere meanwhile: what it left is no longer known here.
        desconhecidas_.erase(desconhecidas_.begin());
        // The frame told it once: the other rows of the write only follow it.
        for (ComoLidoLinha* o : seguem) gravou ? o->anteriorGravada(d.registro) : o->acertada(d.registro);
    }
}

namespace {

void colunasVerificar(const ComoLidoLinha& linha, const QVariantMap& colunas)
{
    for (auto i = colunas.cbegin(); i != colunas.cend(); ++i)
        if (!linha.tem(i.key()))
            throw std::logic_error(("ComoLido: a coluna " + i.key().toStdString() + " é gravada sem ser comparada como lida").c_str());
}

}  // namespace

Db::Gravacao ComoLidoSeguir(ComoLidoLinha& linha, const QString& registro, const QVariantMap& colunas,
                            const std::function<Db::Gravacao()>& gravar)
{
    colunasVerificar(linha, colunas);
    const bool exclusao = colunas.isEmpty();
    try {
        const Db::Gravacao g = gravar();
        exclusao ? linha.excluida() : linha.gravada(colunas);
        linha.acertada(registro);
        return g;
    } catch (const DbError& e) {
        // Unknown: the next save settles it first (a refusal left the row as read).
        if (e.incerto() && Db::HaPendente(registro)) linha.desconhecida(registro, colunas, exclusao);
        // Nothing sent, but this form's earlier write is on the server: the next
        // save goes over what it set, never told it as another workstation's.
        if (Db::AnteriorIgualDe(e)) linha.anteriorGravada(registro);
        throw;
    }
}

Db::Gravacao ComoLidoGravar(ComoLidoLinha& linha, const QString& registro, const QString& oQue, const Db::Envio& envio,
                            const QVariantMap& colunas, const std::function<QVariant()>& escrever, const Db::Leitura& leitura,
                            const std::vector<ComoLido>& outras)
{
    colunasVerificar(linha, colunas);
    linha.acertar(registro, envio.enviado);
    return ComoLidoSeguir(linha, registro, colunas, [&] {
        // The row as read now, after the form's earlier writes were settled.
        std::vector<ComoLido> condicao = linha.condicao();
        condicao.insert(condicao.end(), outras.begin(), outras.end());
        return Db::Gravar(registro, oQue, envio, [&] { return ComoLidoEscrever(condicao, escrever); }, leitura);
    });
}
