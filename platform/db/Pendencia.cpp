#include "Pendencia.h"

#include "Conferencia.h"
#include "Escrita.h"
#include "Escritas.h"
#include "Gravacao.h"
#include "platform/money/Money.h"
#include "platform/ui/Ui.h"

#include <QDate>
#include <QDebug>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryFile>
#include <QThread>
#include <QWaitCondition>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <utility>
#include <map>
#include <set>
#include <cerrno>
#include <cstring>
#include <vector>
#include <stdexcept>

#include <cstdio>
#include <unistd.h>

namespace Db {

namespace {
QMutex mutex;
// Each outcome with the order it was kept in (the journal and the start's
// settling go oldest first).
struct Guardado {
    Pendente p;
    quint64 ordem = 0;
    bool doDiario = false;   // loaded from the journal: left unknown by an earlier run of the program
    QString banco;           // the database it was written to
    QDateTime quando;        // when it was kept, or settled at a start
    // Kept by an older program with a read-back this one no longer has: no
    // token, no rows, no owed step: its kind's name. Told once, then dropped.
    QString semConferencia;
};
QString bancoAtual();
// Records a start or a thread is settling now: the other waits for it, so
// that one outcome is read and told once.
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
quint64 proximaOrdem()
{
    static quint64 n = 0;
    return ++n;
}
void guardarTravado(const QString& registro, Pendente p, bool doDiario = false)
{
    pendentes()[registro] = Guardado{std::move(p), proximaOrdem(), doDiario, bancoAtual(), QDateTime::currentDateTimeUtc(), {}};
}
QStringList ordemTravada()
{
    std::vector<std::pair<quint64, QString>> v;
    for (const auto& [registro, g] : pendentes()) v.emplace_back(g.ordem, registro);
    std::sort(v.begin(), v.end());
    QStringList o;
    for (const auto& par : v) o << par.second;
    return o;
}
// The journal of this running copy. Each copy of the program in one folder
// keeps its own file, held by a lock for as long as it runs, so no copy
// rewrites or settles another's outcomes; a file no running copy holds any
// more (a copy that ended) is taken over by the next copy that opens.
struct DiarioEstado {
    QString pedido;                 // the file the program asked for
    QString arquivo;                // the one this copy holds (empty: no journal)
    std::unique_ptr<QLockFile> trava;
    QString banco;                  // "server/database" this copy works on
    QJsonArray alheias;             // entries of another database: kept as they are
    QString falha;                  // why the journal cannot be kept (empty: it can)
    bool falhaContada = false;
    QStringList avisos;             // told at the next chance on the screen's thread
};
DiarioEstado& diario()
{
    static DiarioEstado d;
    return d;
}
QString& diarioArquivo() { return diario().arquivo; }
QString bancoAtual() { return diario().banco; }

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
        o[QStringLiteral("v")] = QString::fromLatin1(v.toByteArray().toBase64());
        break;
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

// The outcome from the write's token; the value, when the token's row has
// none, from a new row's number above the mark: what the screen shows after
// a settle, never the outcome.
Conferencia tokenConferir(const QString& token, const Leitura& leitura, const QVariantMap& marca)
{
    Conferencia c = GravacaoConferir(token);
    if (!c.gravada || !c.valor.isNull()) return c;
    bool temValor = false;
    for (const Linha& l : leitura.linhas) temValor = temValor || !l.numero.isEmpty();
    if (!temValor) return c;
    try {
        c.valor = LeituraConferir(leitura, marca).valor;
    } catch (const DbError&) {
        // The outcome is known; only what it shows could not be read now.
    }
    return c;
}

Conferir conferirDe(const QString& token, const QDateTime& momento, const Leitura& leitura, const QVariantMap& marca,
                    const Devido& devido = {})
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
    return [token, momento, leitura, marca] {
        // Older than the tokens kept: nothing on the server tells it any more.
        if (momento.isValid() && momento.addDays(kGravacaoDias - 1) < QDateTime::currentDateTime())
            throw DbError(QStringLiteral("O token da gravação é mais antigo que os guardados no servidor."), {}, {}, true);
        return tokenConferir(token, leitura, marca);
    };
}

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
    if (p.achada) {
        o[QStringLiteral("achadaGravada")] = p.achada->gravada;
        o[QStringLiteral("achadaValor")] = valorJson(p.achada->valor);
    }
    return o;
}

bool telaThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Why the journal cannot keep outcomes, told once: a write left unknown would
// be forgotten when the program ends.
void falhaRegistrarTravado(const QString& porque)
{
    DiarioEstado& d = diario();
    if (d.falha == porque) return;
    d.falha = porque;
    d.falhaContada = false;
    qWarning("%s", qUtf8Printable(porque));
    d.avisos << MensagemDiarioFalha(porque);
}

// Owner-only from its first byte (it holds customers' names and documents),
// written whole to a temporary file beside it and renamed over it.
bool arquivoGravar(const QString& arquivo, const QByteArray& dados, QString* erro)
{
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
    t.setAutoRemove(false);
    return true;
}

// Rewritten whole under the lock, entries of another database included as
// they were read.
void diarioGravarTravado()
{
    DiarioEstado& d = diario();
    if (d.arquivo.isEmpty()) return;
    QJsonArray itens = d.alheias;
    for (const QString& registro : ordemTravada()) {
        const Guardado& g = pendentes().at(registro);
        if (g.p.leitura.vazia() && g.p.token.isEmpty() && g.p.devido.nome.isEmpty() && g.semConferencia.isEmpty()) continue;
        itens.append(entradaJson(registro, g));
    }
    for (const auto& [registro, g] : emVoo()) itens.append(entradaJson(registro, g));
    QString erro;
    if (!arquivoGravar(d.arquivo, QJsonDocument(itens).toJson(QJsonDocument::Indented), &erro)) {
        falhaRegistrarTravado(QStringLiteral("O diário das gravações pendentes não pôde ser gravado (%1): %2").arg(d.arquivo, erro));
        return;
    }
    if (!d.falha.isEmpty() && d.falha.contains(QStringLiteral("gravado"))) d.falha.clear();
}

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
    p.conferir = conferirDe(p.token, p.momento, p.leitura, p.marca, p.devido);
    if (!p.conferir) g.semConferencia = tipo;
    return g;
}

bool doBanco(const QString& bancoEntrada)
{
    const QString& meu = diario().banco;
    return meu.isEmpty() || bancoEntrada.isEmpty() || bancoEntrada == meu;
}

// Takes in what a journal file holds. A file that cannot be read or is not a
// journal is set aside under another name, never overwritten, and told.
void arquivoAcolherTravado(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.exists()) return;
    if (!f.open(QIODevice::ReadOnly)) {
        falhaRegistrarTravado(QStringLiteral("O diário das gravações pendentes não pôde ser lido (%1): %2").arg(arquivo, f.errorString()));
        return;
    }
    const QByteArray dados = f.readAll();
    f.close();
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(dados, &e);
    if (e.error != QJsonParseError::NoError || !doc.isArray()) {
        const QString aparte = arquivo + QStringLiteral(".danificado-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const bool guardado = QFile::rename(arquivo, aparte);
        diario().avisos << MensagemDiarioDanificado(guardado ? aparte : arquivo, guardado);
        if (!guardado) falhaRegistrarTravado(QStringLiteral("O diário das gravações pendentes está danificado e não pôde ser posto de lado (%1).").arg(arquivo));
        return;
    }
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QString registro = o.value(QStringLiteral("registro")).toString();
        if (registro.isEmpty()) continue;
        Guardado g = entradaDeJson(o);
        if (!g.p.conferir && g.semConferencia.isEmpty()) continue;
        if (!doBanco(g.banco)) {
            diario().alheias.append(o);
            continue;
        }
        g.doDiario = true;
        g.ordem = proximaOrdem();
        pendentes()[registro] = std::move(g);
    }
}

QString copiaNome(const QString& pedido, int n)
{
    if (n <= 1) return pedido;
    const QFileInfo i(pedido);
    return i.dir().filePath(i.completeBaseName() + QStringLiteral("-") + QString::number(n) + QStringLiteral(".") + i.suffix());
}

std::unique_ptr<QLockFile> travar(const QString& arquivo, QLockFile::LockError* erro)
{
    auto t = std::make_unique<QLockFile>(arquivo + QStringLiteral(".trava"));
    // Only a copy that is no longer running leaves a stale lock, however old it is.
    t->setStaleLockTime(0);
    if (t->tryLock(0)) return t;
    *erro = t->error();
    return nullptr;
}

constexpr int CopiasMaximo = 16;

// Takes the first journal no running copy holds, then every other one left by
// a copy that ended, so that nothing a copy kept waits for a copy that never
// comes again.
void diarioLerTravado()
{
    DiarioEstado& d = diario();
    if (d.pedido.isEmpty()) return;
    if (!d.trava) {
        QLockFile::LockError erro = QLockFile::NoError;
        for (int n = 1; n <= CopiasMaximo && !d.trava; ++n) {
            d.trava = travar(copiaNome(d.pedido, n), &erro);
            if (d.trava) d.arquivo = copiaNome(d.pedido, n);
            else if (erro != QLockFile::LockFailedError) break;
        }
        if (!d.trava) {
            d.arquivo.clear();
            falhaRegistrarTravado(erro == QLockFile::LockFailedError
                                      ? QStringLiteral("Há cópias demais do programa abertas nesta pasta (%1).").arg(QFileInfo(d.pedido).absolutePath())
                                      : QStringLiteral("O diário das gravações pendentes não pôde ser criado em %1.").arg(QFileInfo(d.pedido).absolutePath()));
            return;
        }
    }
    arquivoAcolherTravado(d.arquivo);
    bool acolheu = false;
    for (int n = 1; n <= CopiasMaximo; ++n) {
        const QString outro = copiaNome(d.pedido, n);
        if (outro == d.arquivo || !QFile::exists(outro)) continue;
        QLockFile::LockError erro = QLockFile::NoError;
        const std::unique_ptr<QLockFile> t = travar(outro, &erro);
        if (!t) continue;   // a running copy's own
        arquivoAcolherTravado(outro);
        acolheu = true;
        diarioGravarTravado();
        if (d.falha.isEmpty()) QFile::remove(outro);
    }
    if (acolheu) diarioGravarTravado();
}

// A token older than those the server keeps: nothing can tell it any more.
bool velho(const Pendente& p)
{
    return !p.token.isEmpty() && !p.achada && p.devido.nome.isEmpty() && p.momento.isValid()
           && p.momento.addDays(kGravacaoDias - 1) < QDateTime::currentDateTime();
}

bool semConferencia(const QString& registro)
{
    QMutexLocker l(&mutex);
    const auto it = pendentes().find(registro);
    return it != pendentes().end() && !it->second.semConferencia.isEmpty();
}

void esquecer(const QString& registro)
{
    QMutexLocker l(&mutex);
    pendentes().erase(registro);
    diarioGravarTravado();
}

// Holds a record while its outcome is read, so the start and a worker
// thread never both read and tell it: the second waits and finds it settled.
class Acerto {
public:
    explicit Acerto(const QString& registro) : registro_(registro)
    {
        QMutexLocker l(&mutex);
        while (emAcerto().count(registro_)) acertoTerminou().wait(&mutex);
        emAcerto().insert(registro_);
    }
    ~Acerto()
    {
        QMutexLocker l(&mutex);
        emAcerto().erase(registro_);
        acertoTerminou().wakeAll();
    }
    Acerto(const Acerto&) = delete;
    Acerto& operator=(const Acerto&) = delete;

private:
    QString registro_;
};

// Settles without telling: the callers tell in their own words. `contado`
// says whether the start already told it.
std::optional<Anterior> acertarCalado(const QString& registro, bool* contado = nullptr)
{
    const Acerto acerto(registro);
    const std::optional<Pendente> p = PendenteLer(registro);
    if (!p) return std::nullopt;
    if (semConferencia(registro) || velho(*p)) {
        // Nothing can tell it any more: told once, it no longer holds the record.
        ui::Informar(velho(*p) ? MensagemVelha(p->oQue, p->documento) : MensagemSemConferencia(p->oQue, p->documento));
        esquecer(registro);
        return std::nullopt;
    }
    if (contado) *contado = p->achada.has_value();
    Conferencia c;
    if (p->achada) {
        c = *p->achada;
    } else {
        if (!p->conferir) throw DbError(MensagemAindaDesconhecido(p->oQue), {}, {}, true);
        try {
            c = p->conferir();
        } catch (const DbError&) {
            throw DbError(MensagemAindaDesconhecido(p->oQue), {}, {}, true);
        }
    }
    esquecer(registro);
    Anterior a{c.gravada, c.valor, c.recusada, c.mensagem, p->enviado, p->oQue, p->documento};
    return a;
}

bool mesmoEnvio(const QVariantMap& a, const QVariantMap& b) { return !a.isEmpty() && a == b; }
} // namespace

QString Registro(const QString& tipo, std::initializer_list<QVariant> chave)
{
    QStringList partes{tipo};
    for (const QVariant& v : chave) partes << v.toString();
    return partes.join(QLatin1Char('|'));
}

bool HaPendente(const QString& registro)
{
    QMutexLocker l(&mutex);
    return pendentes().count(registro) > 0;
}

std::optional<Pendente> PendenteLer(const QString& registro)
{
    QMutexLocker l(&mutex);
    const auto it = pendentes().find(registro);
    if (it == pendentes().end()) return std::nullopt;
    return it->second.p;
}

void DevidoGuardar(const QString& registro, const QString& oQue, const QVariantMap& enviado, const QString& documento,
                   const Devido& devido)
{
    if (!DevidoDeclarado(devido.nome)) throw std::logic_error("Db::DevidoGuardar com um passo não declarado");
    Pendente p;
    p.oQue = oQue;
    p.enviado = enviado;
    p.documento = documento;
    p.devido = devido;
    p.acertarNoProximo = true;
    p.conferir = conferirDe({}, {}, p.leitura, {}, p.devido);
    PendenteGuardar(registro, std::move(p));
}

void PendenteGuardar(const QString& registro, Pendente p)
{
    QStringList avisos;
    {
        QMutexLocker l(&mutex);
        if (!p.conferir) p.conferir = conferirDe(p.token, p.momento, p.leitura, p.marca, p.devido);
        guardarTravado(registro, std::move(p));
        diarioGravarTravado();
        // A journal that cannot keep this outcome is told now, while the
        // operator still sees the write; a worker thread leaves it to the start.
        if (telaThread()) avisos = std::exchange(diario().avisos, {});
    }
    if (!avisos.isEmpty()) ui::Avisar(avisos.join(QStringLiteral("\n\n")));
}

void PendentesLimpar()
{
    QMutexLocker l(&mutex);
    pendentes().clear();
    diarioGravarTravado();
}

QStringList PendentesRegistros()
{
    QMutexLocker l(&mutex);
    QStringList o;
    for (const QString& registro : ordemTravada())
        if (!pendentes().at(registro).p.achada) o << registro;
    return o;
}

QStringList RegistrosGuardados(const QString& tipo, const QVariant& valor)
{
    QMutexLocker l(&mutex);
    const QString v = valor.toString();
    QStringList o;
    for (const QString& registro : ordemTravada()) {
        const QStringList partes = registro.split(QLatin1Char('|'));
        if ((partes.front() == tipo || partes.front().startsWith(tipo + QLatin1Char('.'))) && partes.mid(1).contains(v))
            o << registro;
    }
    return o;
}

void DiarioAbrir(const QString& arquivo)
{
    QMutexLocker l(&mutex);
    DiarioEstado& d = diario();
    if (d.pedido != arquivo) {
        d.trava.reset();
        d.arquivo.clear();
        d.alheias = {};
        d.falha.clear();
    }
    d.pedido = arquivo;
    diarioLerTravado();
}

void DiarioFechar()
{
    QMutexLocker l(&mutex);
    DiarioEstado& d = diario();
    d.trava.reset();
    d.arquivo.clear();
    d.pedido.clear();
    d.alheias = {};
    d.falha.clear();
    d.avisos.clear();
}

QString DiarioArquivo()
{
    QMutexLocker l(&mutex);
    return diarioArquivo();
}

void DiarioRecarregar()
{
    QMutexLocker l(&mutex);
    pendentes().clear();
    diario().alheias = {};
    diarioLerTravado();
}

void DiarioBancoDefinir(const QString& banco)
{
    QMutexLocker l(&mutex);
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
        pendentes()[o.value(QStringLiteral("registro")).toString()] = std::move(g);
        mudou = true;
    }
    d.alheias = ficam;
    if (mudou) diarioGravarTravado();
}

QString DiarioFalha()
{
    QMutexLocker l(&mutex);
    return diario().falha;
}

QStringList DiarioAvisosTomar()
{
    QMutexLocker l(&mutex);
    return std::exchange(diario().avisos, {});
}

int DiarioAcertar()
{
    int restantes = 0;
    QStringList contados;
    QStringList registros;
    QStringList avisos;
    int alheias = 0;
    QStringList bancosAlheios;
    {
        QMutexLocker l(&mutex);
        registros = ordemTravada();
        avisos = std::exchange(diario().avisos, {});
        alheias = int(diario().alheias.size());
        for (const QJsonValue& v : std::as_const(diario().alheias)) {
            const QString b = v.toObject().value(QStringLiteral("banco")).toString();
            if (!bancosAlheios.contains(b)) bancosAlheios << b;
        }
    }
    for (const QString& registro : registros) {
        std::optional<Pendente> p;
        {
            QMutexLocker l(&mutex);
            // Another thread settling it tells it itself.
            if (emAcerto().count(registro)) continue;
            const auto it = pendentes().find(registro);
            if (it != pendentes().end() && it->second.doDiario) p = it->second.p;
            if (p && (!it->second.semConferencia.isEmpty() || velho(*p))) {
                avisos << (velho(*p) ? MensagemVelha(p->oQue, p->documento) : MensagemSemConferencia(p->oQue, p->documento));
                pendentes().erase(it);
                diarioGravarTravado();
                continue;
            }
            if (!p || p->achada || p->acertarNoProximo) {
                if (p && p->acertarNoProximo && !p->achada) ++restantes;
                continue;
            }
            emAcerto().insert(registro);
        }
        std::optional<Conferencia> achada;
        try {
            if (!p->conferir) throw DbError(QString(), {}, {}, true);
            achada = p->conferir();
        } catch (const DbError&) {
        }
        QMutexLocker l(&mutex);
        emAcerto().erase(registro);
        acertoTerminou().wakeAll();
        if (!achada) {
            ++restantes;
            continue;
        }
        contados << MensagemAnterior(p->oQue, p->documento, *achada);
        const auto it = pendentes().find(registro);
        if (it == pendentes().end()) continue;
        if (achada->gravada) {
            // Kept for its record's next move (a follow-up, a same write not
            // sent twice), for a week at most.
            it->second.p.achada = achada;
            it->second.quando = QDateTime::currentDateTimeUtc();
        } else {
            // Nothing was written: nothing follows from it once it was told.
            pendentes().erase(it);
        }
        diarioGravarTravado();
    }
    {
        // Settled outcomes whose record never moved again leave after a week.
        QMutexLocker l(&mutex);
        const QDateTime limite = QDateTime::currentDateTimeUtc().addDays(-DiarioAcertadasDias);
        bool mudou = false;
        for (auto it = pendentes().begin(); it != pendentes().end();) {
            if (it->second.p.achada && it->second.quando < limite) {
                it = pendentes().erase(it);
                mudou = true;
            } else {
                ++it;
            }
        }
        if (mudou) diarioGravarTravado();
        const QStringList novos = std::exchange(diario().avisos, {});
        avisos << novos;
    }
    QStringList texto;
    if (!contados.isEmpty())
        texto << QStringLiteral("Gravações cujo resultado ficou desconhecido quando o programa foi fechado, "
                                "conferidas no servidor:\n") + contados.join(QLatin1Char('\n'));
    if (restantes > 0)
        texto << MensagemAindaDesconhecidasNaPartida(restantes);
    if (alheias > 0)
        texto << QStringLiteral("%1 gravação(ões) pendente(s) desta estação é(são) de outro banco de dados (%2): "
                                "foram deixadas como estão, para quando o programa voltar a usar aquele banco.")
                     .arg(alheias)
                     .arg(bancosAlheios.join(QStringLiteral(", ")));
    texto << avisos;
    if (!texto.isEmpty()) ui::Informar(texto.join(QStringLiteral("\n\n")));
    return restantes;
}

QString MensagemAindaDesconhecidasNaPartida(int n)
{
    return QStringLiteral("%1 gravação(ões) de antes do fechamento do programa ainda tem(têm) resultado desconhecido: "
                          "cada uma será conferida no próximo passo do seu registro, antes de qualquer outro envio.")
        .arg(n);
}

QString MensagemSemConferencia(const QString& oQue, const QString& documento)
{
    QString s = oQue;
    if (!documento.isEmpty()) s += QStringLiteral(", ") + documento + QLatin1Char(',');
    return QStringLiteral("O resultado de %1 ficou desconhecido numa versão anterior do programa e não pode mais ser "
                          "conferido por esta: confira no servidor se foi gravado antes de repetir.")
        .arg(s);
}

QString MensagemVelha(const QString& oQue, const QString& documento)
{
    QString s = oQue;
    if (!documento.isEmpty()) s += QStringLiteral(", ") + documento + QLatin1Char(',');
    return QStringLiteral("O resultado de %1 ficou desconhecido há mais de %2 dias, e o servidor não guarda mais como "
                          "conferi-lo: confira no servidor antes de repetir.")
        .arg(s)
        .arg(kGravacaoDias - 1);
}

QString MensagemDiarioFalha(const QString& porque)
{
    return porque + QStringLiteral("\nResultados desconhecidos de gravações não podem ser guardados nesta estação: "
                                   "se o programa for fechado, eles se perdem. Avise o responsável pelo computador.");
}

QString MensagemDiarioDanificado(const QString& arquivo, bool postoDeLado)
{
    if (!postoDeLado)
        return QStringLiteral("O diário das gravações pendentes (%1) está danificado e não pôde ser lido.").arg(arquivo);
    return QStringLiteral("O diário das gravações pendentes estava danificado e foi guardado à parte como %1: "
                          "os resultados desconhecidos que ele guardava não puderam ser lidos. Avise o responsável pelo computador.")
        .arg(arquivo);
}

QString MensagemNadaMudou(const QString& oQue)
{
    QString s = oQue + QStringLiteral(" já está assim no servidor: nada foi alterado.");
    if (!s.isEmpty()) s[0] = s[0].toUpper();
    return s;
}

QString MensagemAindaDesconhecido(const QString& oQue)
{
    return QStringLiteral("O resultado da última gravação ainda não é conhecido (%1): o servidor não respondeu à "
                          "conferência. Nada foi enviado; tente de novo quando o servidor responder.")
        .arg(oQue);
}

QString MensagemAnterior(const QString& oQue, const QString& documento, const Conferencia& c)
{
    QString s = oQue + QStringLiteral(" anterior");
    if (!documento.isEmpty()) s += QStringLiteral(", ") + documento + QLatin1Char(',');
    if (c.recusada)
        s += c.mensagem.isEmpty() ? QStringLiteral(" foi recusado(a) pelo servidor: nada dele(a) foi gravado.")
                                  : QStringLiteral(" foi recusado(a) pelo servidor: ") + c.mensagem;
    else
        s += c.gravada ? QStringLiteral(" foi gravado(a).") : QStringLiteral(" não foi gravado(a).");
    s[0] = s[0].toUpper();
    return s;
}

QString MensagemRecusa(const QString& oQue, const QString& palavras, bool perdida)
{
    if (!perdida) return palavras.isEmpty() ? QStringLiteral("O servidor recusou %1.").arg(oQue) : palavras;
    if (palavras.isEmpty())
        return QStringLiteral("O servidor recusou %1; a mensagem dele se perdeu com a resposta.").arg(oQue);
    return QStringLiteral("A resposta do servidor se perdeu, mas a conferência mostra que ele recusou %1: %2").arg(oQue, palavras);
}

namespace {
Conferencia conferenciaDe(const Anterior& a)
{
    Conferencia c{a.gravada, a.valor};
    c.recusada = a.recusada;
    c.mensagem = a.mensagem;
    return c;
}
} // namespace

std::optional<Anterior> Acertar(const QString& registro)
{
    bool contado = false;
    std::optional<Anterior> a = acertarCalado(registro, &contado);
    if (a && !contado) ui::Informar(MensagemAnterior(a->oQue, a->documento, conferenciaDe(*a)));
    return a;
}

std::optional<Conferencia> JaGravada(const QString& registro, const QVariantMap& enviado)
{
    bool contado = false;
    const std::optional<Anterior> a = acertarCalado(registro, &contado);
    if (!a) return std::nullopt;
    if (a->gravada && mesmoEnvio(a->enviado, enviado)) {
        if (!contado) ui::Informar(MensagemGravadaAposQueda(a->oQue));
        return Conferencia{true, a->valor};
    }
    if (!contado) ui::Informar(MensagemAnterior(a->oQue, a->documento, conferenciaDe(*a)));
    return std::nullopt;
}

} // namespace Db

namespace Db {

namespace {
// A write in flight, kept in the workstation's journal from before its batch
// goes until its outcome is known here (an unknown one is then kept as such).
class Voo {
public:
    Voo(const QString& registro, Pendente p) : registro_(registro)
    {
        QMutexLocker l(&mutex);
        if (diario().arquivo.isEmpty()) return;
        ativo_ = true;
        emVoo()[registro_] = Guardado{std::move(p), proximaOrdem(), false, bancoAtual(), QDateTime::currentDateTimeUtc(), {}};
        diarioGravarTravado();
    }
    ~Voo()
    {
        if (!ativo_) return;
        QMutexLocker l(&mutex);
        emVoo().erase(registro_);
        diarioGravarTravado();
    }
    Voo(const Voo&) = delete;
    Voo& operator=(const Voo&) = delete;

private:
    QString registro_;
    bool ativo_ = false;
};
} // namespace

Gravacao Gravar(const QString& registro, const QString& oQue, const Envio& envio,
                const std::function<QVariant()>& escrever, const Leitura& leitura)
{
    if (envio.enviado.isEmpty()) throw std::logic_error("Db::Gravar sem o que é enviado");
    for (const Linha& l : leitura.linhas) {
        QVariantMap p;
        ConferenciaSql(l, {}, &p);   // a malformed row is a fault of the code, found before anything is sent
    }
    Gravacao g;
    if (const std::optional<Conferencia> antes = JaGravada(registro, envio.enviado)) {
        g.jaGravada = true;
        g.valor = antes->valor;
        return g;
    }
    // A write whose outcome could not be known is not sent.
    if (!GravacaoTabelaDisponivel()) throw DbError(MensagemGravacaoSemTabela());
    // The mark, and the rows as they stand, before anything is sent: a read
    // that fails is a plain refusal.
    QVariantMap marca;
    bool jaComoEnviado = false;
    try {
        // A new row's mark is the caller's (Db::MarcaNumero): what the screen
        // shows of it after a settle is read above it.
        if (envio.marcar) marca = envio.marcar();
        if (leitura.lerAntes && leitura.soLinhasExistentes()) {
            jaComoEnviado = true;
            for (const Linha& l : leitura.linhas)
                if (!ConferirLinha(l, marca).gravada) {
                    jaComoEnviado = false;
                    break;
                }
        }
    } catch (const DbError& e) {
        throw DbError(e.mensagem(), e.sql(), e.codigo(), false);
    }
    if (jaComoEnviado && leitura.alemDasLinhas.isEmpty()) {
        ui::Informar(MensagemNadaMudou(oQue));
        g.nadaMudou = true;
        return g;
    }
    // A new attempt, a new token: a retry after "not written" never shares one.
    const QString token = GravacaoNovoToken();
    const QDateTime momento = QDateTime::currentDateTime();
    bool semToken = false;
    // The journal holds the write before its batch goes, until its answer is known.
    const Voo voo(registro, Pendente{oQue, envio.enviado, marca, {}, envio.documento, leitura, envio.acertarNoProximo, {}, token, momento, {}});
    try {
        const EscopoGravar escopo(token, envio.valor, envio.veredito.recusaSql, envio.veredito.mensagemSql);
        try {
            g.valor = escrever();
        } catch (const DbError&) {
            semToken = escopo.semToken();
            throw;
        }
        return g;
    } catch (const DbError& e) {
        QString palavras;
        if (!semToken && GravacaoRecusa(e, &palavras)) throw DbError(MensagemRecusa(oQue, palavras, false), e.sql(), e.codigo());
        if (!e.incerto()) throw;
    }
    g.respostaPerdida = true;
    // A write that went without its token: the token cannot tell it, and
    // "not written" could be false. Unknown, and nothing to settle it by.
    if (semToken) throw DbError(MensagemDesfechoDesconhecido(oQue), {}, {}, true);
    Conferencia c;
    try {
        c = tokenConferir(token, leitura, marca);
    } catch (const DbError&) {
        Pendente p{oQue, envio.enviado, marca, {}, envio.documento, leitura, envio.acertarNoProximo, {}, token, momento, {}};
        p.conferir = conferirDe(token, momento, leitura, marca);
        PendenteGuardar(registro, std::move(p));
        throw DbError(MensagemDesfechoDesconhecido(oQue), {}, {}, true);
    }
    if (c.recusada) throw DbError(MensagemRecusa(oQue, c.mensagem, true), {}, QStringLiteral("59001"));
    if (!c.gravada) throw DbError(MensagemNadaGravado(oQue));
    ui::Informar(MensagemGravadaAposQueda(oQue));
    g.valor = c.valor;
    return g;
}

} // namespace Db
