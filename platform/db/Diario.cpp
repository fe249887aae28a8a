/*
 * Keeps the writes whose outcome is unknown (pendentes) and the writes whose batch is on its way
 * (emVoo), and mirrors both to a JSON journal file so that a later start can settle them. Values
 * go out as tagged JSON objects so they come back with their type. Voo puts a write in flight and
 * rewrites the journal before its batch goes, then takes it out again. DiarioAbrir and
 * DiarioRecarregar read the file back, and DiarioBancoDefinir moves the entries of another
 * database into `alheias` and back out. All this state sits behind pendenciaMutex; the ...Travado
 * helpers take no lock of their own and rely on their caller holding it.
 */
#include "Pendencia.h"
#include "PendenciaInterna.h"

#include "Conferencia.h"
#include "Gravacao.h"
#include "platform/money/Money.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <cstdio>
#include <unistd.h>

// The journal file: the outcomes this copy keeps, as they stand in memory and
// on disk, and the writes on their way (written before their batch goes).
namespace Db::detalhe {

// Guards pendentes, emVoo, the journal state and the order counter; it is not recursive, so
// nothing called under it may take it again.
QMutex pendenciaMutex;

// Function-local statics: each is built on first use, so their order of construction across files
// cannot matter.
std::set<QString>& emAcerto()
{
    static std::set<QString> s;
    return s;
}
QWaitCondition& acertoTerminou()
{
    static QWaitCondition c;
    return c;
}
// Keyed by registro: storing a registro that is already there replaces its entry.
std::map<QString, Guardado>& pendentes()
{
    static std::map<QString, Guardado> m;
    return m;
}
// Writes whose batch is on its way: in the journal only, so that a program
// stopped mid-write leaves its token for the next start to settle; never seen
// as pending by this run, whose own write answers for them.
std::map<QString, Guardado>& emVoo()
{
    static std::map<QString, Guardado> m;
    return m;
}
// Not atomic: it is only safe under pendenciaMutex. It starts at 1, and each entry that is stored
// or brought back gets a higher number than any before it.
quint64 proximaOrdem()
{
    static quint64 n = 0;
    return ++n;
}
void guardarTravado(const QString& registro, Pendente p, bool doDiario)
{
    // A registro stored again gets a fresh order number, so it moves to the end of ordemTravada.
    pendentes()[registro] = Guardado{std::move(p), proximaOrdem(), doDiario, bancoAtual(), QDateTime::currentDateTimeUtc(), {}};
}
// std::map iterates in key order; this returns the order of storage instead. For example, "B"
// stored with order 1 and "A" with order 2 give ["B", "A"].
QStringList ordemTravada()
{
    std::vector<std::pair<quint64, QString>> v;
    for (const auto& [registro, g] : pendentes()) v.emplace_back(g.ordem, registro);
    std::sort(v.begin(), v.end());
    QStringList o;
    for (const auto& par : v) o << par.second;
    return o;
}
DiarioEstado& diario()
{
    static DiarioEstado d;
    return d;
}
QString bancoAtual() { return diario().banco; }

namespace {
// --- the journal: values as tagged JSON, so a type comes back as it went
QJsonValue valorJson(const QVariant& v)
{
    QJsonObject o;
    if (!v.isValid() || v.isNull()) {
        o[QStringLiteral("t")] = QStringLiteral("nulo");
        return o;
    }
    if (v.metaType() == QMetaType::fromType<Money>()) {
        o[QStringLiteral("t")] = QStringLiteral("dinheiro");
        o[QStringLiteral("v")] = v.value<Money>().toSql();
        return o;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        o[QStringLiteral("t")] = QStringLiteral("logico");
        o[QStringLiteral("v")] = v.toBool();
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        o[QStringLiteral("t")] = QStringLiteral("inteiro");
        // Kept as a decimal string because a JSON number is a double. 9007199254740993, for
        // example, would round as a double, while the string brings it back exact. Every integer
        // kind returns as qlonglong.
        o[QStringLiteral("v")] = QString::number(v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        o[QStringLiteral("t")] = QStringLiteral("real");
        o[QStringLiteral("v")] = v.toDouble();
        break;
    case QMetaType::QDate:
        o[QStringLiteral("t")] = QStringLiteral("data");
        o[QStringLiteral("v")] = v.toDate().toString(Qt::ISODate);
        break;
    case QMetaType::QDateTime:
        o[QStringLiteral("t")] = QStringLiteral("datahora");
        o[QStringLiteral("v")] = v.toDateTime().toString(Qt::ISODateWithMs);
        break;
    case QMetaType::QByteArray:
        o[QStringLiteral("t")] = QStringLiteral("bytes");
        // Raw bytes are not valid JSON text, so they go as base64, which is pure ASCII.
        o[QStringLiteral("v")] = QString::fromLatin1(v.toByteArray().toBase64());
        break;
    // Maps and lists recurse, so nested values keep their tags; a QStringList comes back as a
    // QVariantList of strings.
    case QMetaType::QVariantMap: {
        QJsonObject m;
        const QVariantMap vm = v.toMap();
        for (auto it = vm.cbegin(); it != vm.cend(); ++it) m[it.key()] = valorJson(it.value());
        o[QStringLiteral("t")] = QStringLiteral("mapa");
        o[QStringLiteral("v")] = m;
        break;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray a;
        for (const QVariant& x : v.toList()) a.append(valorJson(x));
        o[QStringLiteral("t")] = QStringLiteral("lista");
        o[QStringLiteral("v")] = a;
        break;
    }
    default:
        o[QStringLiteral("t")] = QStringLiteral("texto");
        o[QStringLiteral("v")] = v.toString();
    }
    return o;
}

// A missing or unknown tag, "nulo" included, gives an invalid QVariant. Float returns as double
// and every integer as qlonglong.
QVariant valorDeJson(const QJsonValue& j)
{
    const QJsonObject o = j.toObject();
    const QString t = o.value(QStringLiteral("t")).toString();
    const QJsonValue v = o.value(QStringLiteral("v"));
    if (t == u"dinheiro") return QVariant::fromValue(Money::fromString(v.toString()));
    if (t == u"logico") return v.toBool();
    if (t == u"inteiro") return v.toString().toLongLong();
    if (t == u"real") return v.toDouble();
    if (t == u"data") return QDate::fromString(v.toString(), Qt::ISODate);
    if (t == u"datahora") return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (t == u"bytes") return QByteArray::fromBase64(v.toString().toLatin1());
    if (t == u"texto") return v.toString();
    if (t == u"mapa") {
        QVariantMap m;
        const QJsonObject jm = v.toObject();
        for (auto it = jm.begin(); it != jm.end(); ++it) m.insert(it.key(), valorDeJson(it.value()));
        return m;
    }
    if (t == u"lista") {
        QVariantList l;
        for (const QJsonValue& x : v.toArray()) l << valorDeJson(x);
        return l;
    }
    return {};
}

// The stored form is the whole tagged wrapper {"t":"mapa","v":{...}}, which mapaDeJson undoes
// through valorDeJson.
QJsonObject mapaJson(const QVariantMap& m) { return valorJson(m).toObject(); }
QVariantMap mapaDeJson(const QJsonValue& j) { return valorDeJson(j).toMap(); }

QJsonObject linhaJson(const Linha& l)
{
    QJsonObject o;
    o[QStringLiteral("tabela")] = l.tabela;
    o[QStringLiteral("chave")] = mapaJson(l.chave);
    o[QStringLiteral("enviado")] = mapaJson(l.enviado);
    QJsonObject c;
    for (auto it = l.casas.cbegin(); it != l.casas.cend(); ++it) c[it.key()] = it.value();
    o[QStringLiteral("casas")] = c;
    QJsonObject t;
    for (auto it = l.tamanhos.cbegin(); it != l.tamanhos.cend(); ++it) t[it.key()] = it.value();
    o[QStringLiteral("tamanhos")] = t;
    o[QStringLiteral("numero")] = l.numero;
    o[QStringLiteral("exclusao")] = l.exclusao;
    return o;
}

// A key that is missing reads as an empty string, an empty map, zero or false, so an entry written
// with fewer fields still loads.
Linha linhaDeJson(const QJsonObject& o)
{
    Linha l;
    l.tabela = o.value(QStringLiteral("tabela")).toString();
    l.chave = mapaDeJson(o.value(QStringLiteral("chave")));
    l.enviado = mapaDeJson(o.value(QStringLiteral("enviado")));
    const QJsonObject c = o.value(QStringLiteral("casas")).toObject();
    for (auto it = c.begin(); it != c.end(); ++it) l.casas.insert(it.key(), it.value().toInt());
    const QJsonObject t = o.value(QStringLiteral("tamanhos")).toObject();
    for (auto it = t.begin(); it != t.end(); ++it) l.tamanhos.insert(it.key(), it.value().toInt());
    l.numero = o.value(QStringLiteral("numero")).toString();
    l.exclusao = o.value(QStringLiteral("exclusao")).toBool();
    return l;
}
} // namespace

// Picks how a kept write is checked later. A named owed step comes first. Without a token, the
// rows read back and the mark are used, when there is a reading. Otherwise the token is checked.
// An empty function means that nothing can check it, for example a named step that DevidoLeitura
// does not know, or no token and no reading. The lambdas capture by value, so they outlive the
// entry they came from.
Conferir conferirDe(const QString& token, const QDateTime& momento, const Leitura& leitura, const QVariantMap& marca,
                    const Devido& devido)
{
    if (!devido.nome.isEmpty()) {
        const DevidoAcertar acertar = DevidoLeitura(devido.nome);
        if (!acertar) return {};
        return [acertar, parametros = devido.parametros] { return acertar(parametros); };
    }
    if (token.isEmpty()) {
        if (leitura.vazia()) return {};
        return [leitura, marca] { return LeituraConferir(leitura, marca); };
    }
    // A new row's number is the token's VALOR, never looked for above a mark,
    // where another workstation's like row answers.
    return [token, momento] {
        // Older than the tokens kept: nothing on the server tells it any more.
        if (momento.isValid() && GravacaoTokenVencido(momento)) throw GravacaoTokenApagado();
        // The token's moment is passed along so that the check can tell a token that is absent
        // from one that was never written.
        return GravacaoConferir(token, momento);
    };
}

// registro and banco are stored so that DiarioBancoDefinir and the next read can route the entry.
// momento is written with ISODate, which keeps whole seconds only. achada is written only when
// present; entradaDeJson tests for "achadaGravada".
QJsonObject entradaJson(const QString& registro, const Guardado& g)
{
    const Pendente& p = g.p;
    QJsonObject o;
    o[QStringLiteral("registro")] = registro;
    o[QStringLiteral("banco")] = g.banco;
    o[QStringLiteral("quando")] = g.quando.toString(Qt::ISODate);
    o[QStringLiteral("oQue")] = p.oQue;
    o[QStringLiteral("documento")] = p.documento;
    o[QStringLiteral("enviado")] = mapaJson(p.enviado);
    o[QStringLiteral("marca")] = mapaJson(p.marca);
    QJsonArray linhas;
    for (const Linha& l : p.leitura.linhas) linhas.append(linhaJson(l));
    o[QStringLiteral("linhas")] = linhas;
    // The names an older program's entries used for its kinds.
    o[QStringLiteral("tipo")] = p.devido.nome.isEmpty() ? g.semConferencia : p.devido.nome;
    o[QStringLiteral("parametros")] = mapaJson(p.devido.parametros);
    o[QStringLiteral("alemDasLinhas")] = p.leitura.alemDasLinhas;
    o[QStringLiteral("lerAntes")] = p.leitura.lerAntes;
    o[QStringLiteral("acertarNoProximo")] = p.acertarNoProximo;
    o[QStringLiteral("token")] = p.token;
    o[QStringLiteral("momento")] = p.momento.toString(Qt::ISODate);
    o[QStringLiteral("tentativa")] = p.tentativa;
    if (p.achada) {
        o[QStringLiteral("achadaGravada")] = p.achada->gravada;
        o[QStringLiteral("achadaValor")] = valorJson(p.achada->valor);
    }
    return o;
}

// False when no QCoreApplication exists, and false on any thread other than the one that owns it.
bool telaThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Why the journal cannot keep outcomes, told once: a write left unknown would
// be forgotten when the program ends.
void falhaRegistrarTravado(const QString& porque)
{
    // The same reason given twice is a no-op, so the warning and the operator's message are queued
    // once per distinct reason. A new reason resets falhaContada.
    DiarioEstado& d = diario();
    if (d.falha == porque) return;
    d.falha = porque;
    d.falhaContada = false;
    qWarning("%s", qUtf8Printable(porque));
    d.avisos << MensagemDiarioFalha(porque);
}

namespace {
// Owner-only from its first byte (it holds customers' names and documents),
// written whole to a temporary file beside it and renamed over it.
bool arquivoGravar(const QString& arquivo, const QByteArray& dados, QString* erro)
{
    // The temporary file is in the same folder, so the rename stays on one filesystem and replaces
    // the journal in one step: a reader sees either the old file or the new one. fsync runs before
    // the rename so that a crash cannot leave the new name on unwritten data. On any failure
    // autoRemove deletes the temporary file.
    QTemporaryFile t(arquivo + QStringLiteral(".XXXXXX"));
    t.setAutoRemove(true);
    if (!t.open()) {
        *erro = t.errorString();
        return false;
    }
    t.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (t.write(dados) != dados.size() || !t.flush() || ::fsync(t.handle()) != 0) {
        *erro = t.errorString();
        return false;
    }
    t.close();
    if (::rename(QFile::encodeName(t.fileName()).constData(), QFile::encodeName(arquivo).constData()) != 0) {
        *erro = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // After the rename the temporary name is the journal itself, so removing it would delete the
    // journal.
    t.setAutoRemove(false);
    return true;
}
} // namespace

// Rewritten whole under the lock, entries of another database included as
// they were read.
bool diarioGravarTravado(QString* porque)
{
    // With no journal file this reports success and writes nothing. The order is the other
    // databases' entries as they were read, then the pending writes in storage order, then the
    // writes in flight.
    DiarioEstado& d = diario();
    if (d.arquivo.isEmpty()) return true;
    QJsonArray itens = d.alheias;
    for (const QString& registro : ordemTravada()) {
        const Guardado& g = pendentes().at(registro);
        // An entry that has no reading, no token, no owed step and no kind kept could never be
        // settled, so it is left out of the file.
        if (g.p.leitura.vazia() && g.p.token.isEmpty() && g.p.devido.nome.isEmpty() && g.semConferencia.isEmpty()) continue;
        itens.append(entradaJson(registro, g));
    }
    for (const auto& [registro, g] : emVoo()) itens.append(entradaJson(registro, g));
    QString erro;
    if (!arquivoGravar(d.arquivo, QJsonDocument(itens).toJson(QJsonDocument::Indented), &erro)) {
        // A caller that asks for the reason (Voo) handles the failure itself; without one, the
        // failure is recorded and shown to the operator.
        if (porque) *porque = erro;
        else falhaRegistrarTravado(QStringLiteral("O diário das gravações pendentes não pôde ser gravado (%1): %2").arg(d.arquivo, erro));
        return false;
    }
    // Only a failure to write the file is cleared by a successful write; a failure of another kind
    // is kept.
    if (!d.falha.isEmpty() && d.falha.contains(QStringLiteral("gravado"))) d.falha.clear();
    return true;
}

// A missing or invalid "quando" becomes now, so the entry is not lost for want of a date.
Guardado entradaDeJson(const QJsonObject& o)
{
    Guardado g;
    Pendente& p = g.p;
    g.banco = o.value(QStringLiteral("banco")).toString();
    g.quando = QDateTime::fromString(o.value(QStringLiteral("quando")).toString(), Qt::ISODate);
    if (!g.quando.isValid()) g.quando = QDateTime::currentDateTimeUtc();
    p.oQue = o.value(QStringLiteral("oQue")).toString();
    p.documento = o.value(QStringLiteral("documento")).toString();
    p.enviado = mapaDeJson(o.value(QStringLiteral("enviado")));
    p.marca = mapaDeJson(o.value(QStringLiteral("marca")));
    for (const QJsonValue& l : o.value(QStringLiteral("linhas")).toArray()) p.leitura.linhas.push_back(linhaDeJson(l.toObject()));
    // An older program's named kind: an owed step still declared keeps it;
    // with a token the token tells the outcome and the kind is not needed.
    const QString tipo = o.value(QStringLiteral("tipo")).toString();
    if (!tipo.isEmpty() && DevidoDeclarado(tipo)) p.devido = Devido{tipo, mapaDeJson(o.value(QStringLiteral("parametros")))};
    p.leitura.alemDasLinhas = o.value(QStringLiteral("alemDasLinhas")).toString();
    p.leitura.lerAntes = o.value(QStringLiteral("lerAntes")).toBool();
    p.acertarNoProximo = o.value(QStringLiteral("acertarNoProximo")).toBool();
    if (o.contains(QStringLiteral("achadaGravada")))
        p.achada = Conferencia{o.value(QStringLiteral("achadaGravada")).toBool(), valorDeJson(o.value(QStringLiteral("achadaValor")))};
    p.token = o.value(QStringLiteral("token")).toString();
    p.momento = QDateTime::fromString(o.value(QStringLiteral("momento")).toString(), Qt::ISODate);
    // Loaded, it is an earlier run's attempt: its run is left out (Tentativa.cpp).
    p.tentativa = o.value(QStringLiteral("tentativa")).toString().section(QLatin1Char('|'), 1);
    if (!p.tentativa.isEmpty()) p.tentativa.prepend(QLatin1Char('|'));
    p.conferir = conferirDe(p.token, p.momento, p.leitura, p.marca, p.devido);
    // The kind is kept only when no check could be built, so diarioGravarTravado keeps the entry
    // and writes its kind back.
    if (!p.conferir) g.semConferencia = tipo;
    return g;
}

// An empty database on either side matches. Before this copy knows its database, every entry
// counts as its own, and an entry with no database belongs to any copy.
bool doBanco(const QString& bancoEntrada)
{
    const QString& meu = diario().banco;
    return meu.isEmpty() || bancoEntrada.isEmpty() || bancoEntrada == meu;
}

// The entry is in the journal file before the batch is sent; if the file cannot be written,
// DbError is thrown and nothing is sent. ativo_ stays false when no journal was asked for, and
// then the destructor does nothing.
Voo::Voo(const QString& registro, Pendente p) : registro_(registro)
{
    QMutexLocker l(&pendenciaMutex);
    // Copied first because p is moved into the map below.
    const QString oQue = p.oQue;
    if (diario().arquivo.isEmpty()) {
        // No journal asked for (no program folder): nothing is kept for the write.
        if (diario().pedido.isEmpty()) return;
        // Asked for and not taken at the start: a stop during the batch would leave nothing to check.
        throw DbError(MensagemDiarioAusenteSemVoo(oQue, diario().falha, diario().semArquivoFazer));
    }
    emVoo()[registro_] = Guardado{std::move(p), proximaOrdem(), false, bancoAtual(), QDateTime::currentDateTimeUtc(), {}};
    QString porque;
    if (!diarioGravarTravado(&porque)) {
        // Taken back out so that the failed entry does not show up in the next rewrite.
        emVoo().erase(registro_);
        throw DbError(MensagemDiarioSemVoo(oQue, diario().arquivo, porque));
    }
    ativo_ = true;
}

// A failure to rewrite here is recorded through falhaRegistrarTravado rather than thrown, because
// this runs in a destructor.
Voo::~Voo()
{
    if (!ativo_) return;
    QMutexLocker l(&pendenciaMutex);
    emVoo().erase(registro_);
    diarioGravarTravado();
}

} // namespace Db::detalhe

namespace Db {

using namespace detalhe;

// Opening the same path again keeps the lock and the state and only reads again. A different path
// drops the old lock and state first. pedido records what was asked, so Voo can tell "no journal
// asked for" from "asked for and not taken".
void DiarioAbrir(const QString& arquivo)
{
    QMutexLocker l(&pendenciaMutex);
    DiarioEstado& d = diario();
    if (d.pedido != arquivo) {
        d.trava.reset();
        d.arquivo.clear();
        d.alheias = {};
        d.falha.clear();
        d.semArquivoFazer.clear();
    }
    d.pedido = arquivo;
    diarioLerTravado();
}

// Clears the journal state and the queued warnings, but leaves the pending writes in memory.
void DiarioFechar()
{
    QMutexLocker l(&pendenciaMutex);
    DiarioEstado& d = diario();
    d.trava.reset();
    d.arquivo.clear();
    d.pedido.clear();
    d.alheias = {};
    d.falha.clear();
    d.semArquivoFazer.clear();
    d.avisos.clear();
}

QString DiarioArquivo()
{
    QMutexLocker l(&pendenciaMutex);
    return diario().arquivo;
}

// Rebuilds the pending writes from the file alone; the writes in flight are not touched.
void DiarioRecarregar()
{
    QMutexLocker l(&pendenciaMutex);
    pendentes().clear();
    diario().alheias = {};
    diarioLerTravado();
}

// Two passes. The first moves this copy's entries of any other database into `alheias` as JSON.
// The second brings back the entries of `alheias` that now match, marked as read from the journal
// and given a fresh order. For example, going from A to B moves A's entries out and brings B's in.
// An entry with no database never moves.
void DiarioBancoDefinir(const QString& banco)
{
    QMutexLocker l(&pendenciaMutex);
    DiarioEstado& d = diario();
    if (d.banco == banco) return;
    d.banco = banco;
    // What this copy holds of another database waits for that database.
    bool mudou = false;
    for (auto it = pendentes().begin(); it != pendentes().end();) {
        if (!doBanco(it->second.banco)) {
            d.alheias.append(entradaJson(it->first, it->second));
            it = pendentes().erase(it);
            mudou = true;
        } else {
            ++it;
        }
    }
    QJsonArray ficam;
    for (const QJsonValue& v : std::as_const(d.alheias)) {
        const QJsonObject o = v.toObject();
        if (!doBanco(o.value(QStringLiteral("banco")).toString())) {
            ficam.append(o);
            continue;
        }
        Guardado g = entradaDeJson(o);
        g.doDiario = true;
        g.ordem = proximaOrdem();
        // An entry brought back replaces an in-memory entry with the same registro.
        pendentes()[o.value(QStringLiteral("registro")).toString()] = std::move(g);
        mudou = true;
    }
    d.alheias = ficam;
    // The file is rewritten only when an entry moved.
    if (mudou) diarioGravarTravado();
}

QString DiarioFalha()
{
    QMutexLocker l(&pendenciaMutex);
    return diario().falha;
}

// Takes the warnings and empties the list, so each warning is handed out once.
QStringList DiarioAvisosTomar()
{
    QMutexLocker l(&pendenciaMutex);
    return std::exchange(diario().avisos, {});
}

QString MensagemDiarioFalha(const QString& porque)
{
    return porque + QStringLiteral("\nResultados desconhecidos de gravações não podem ser guardados nesta estação: "
                                   "se o programa for fechado, eles se perdem. Avise o responsável pelo computador.");
}

QString MensagemDiarioSemVoo(const QString& oQue, const QString& arquivo, const QString& porque)
{
    return QStringLiteral("Nada foi enviado: o diário das gravações desta estação (%1) não pôde ser gravado: %2.\n"
                          "Sem ele, se o programa parasse durante %3, não haveria como saber depois se chegou ao servidor. "
                          "Libere espaço no disco ou a permissão de gravação na pasta do diário (avise o responsável pelo "
                          "computador) e tente de novo.")
        .arg(arquivo, porque, oQue);
}

QString MensagemDiarioAusente(const QString& porque, const QString& fazer)
{
    return porque + QStringLiteral("\nSem o diário das gravações desta estação, nenhuma gravação será enviada ao servidor: "
                                   "se o programa parasse durante uma delas, não haveria como saber depois se chegou. ")
        + fazer;
}

QString MensagemDiarioAusenteSemVoo(const QString& oQue, const QString& porque, const QString& fazer)
{
    return QStringLiteral("Nada foi enviado: esta estação está sem o diário das gravações. %1\n"
                          "Sem ele, se o programa parasse durante %2, não haveria como saber depois se chegou ao servidor. %3")
        .arg(porque, oQue, fazer);
}

// postoDeLado picks the text: false means the file could not be read, and true means the file was
// moved aside under the name given.
QString MensagemDiarioDanificado(const QString& arquivo, bool postoDeLado)
{
    if (!postoDeLado)
        return QStringLiteral("O diário das gravações pendentes (%1) está danificado e não pôde ser lido.").arg(arquivo);
    return QStringLiteral("O diário das gravações pendentes estava danificado e foi guardado à parte como %1: "
                          "os resultados desconhecidos que ele guardava não puderam ser lidos. Avise o responsável pelo computador.")
        .arg(arquivo);
}

} // namespace Db
