#include "PassosDevidos.h"

#include "core/UDM1.h"
#include "platform/db/DbError.h"
#include "platform/db/Gravacao.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace PassosDevidos {

namespace {

std::atomic<int> travaEspera{kTravaEsperaPadrao};

// The server and database the session writes to: a step belongs to them.
QString Banco()
{
    if (!DM1) return {};
    const ConnectionSpec& d = DM1->ADOConnection1.destino();
    return d.server + u'/' + d.database;
}

struct Lista {
    QJsonArray entradas;
    QString erro;   // why it could not be read (empty: read, or no file yet)
};

// Read under the lock. A damaged file is set aside under another name, never
// overwritten, and told.
Lista LerArquivo(const QString& arquivo)
{
    Lista l;
    QFile f(arquivo);
    if (!f.exists()) return l;
    if (!f.open(QIODevice::ReadOnly)) {
        l.erro = QString::fromUtf8("Os passos pendentes desta estação (%1) não puderam ser lidos: %2.").arg(arquivo, f.errorString());
        return l;
    }
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &erro);
    f.close();
    if (erro.error != QJsonParseError::NoError || !doc.isArray()) {
        const QString aparte = arquivo + QStringLiteral(".danificado-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
        QFile::rename(arquivo, aparte);
        ui::Erro(QString::fromUtf8("O arquivo dos passos pendentes desta estação estava danificado e foi guardado como %1.\n"
                                   "Os passos que ele guardava (baixas a concluir, fechamentos de caixa a gravar, produtos novos começados) não serão oferecidos.")
                     .arg(aparte));
        return l;
    }
    l.entradas = doc.array();
    return l;
}

// Why the list could not be written (empty: written).
QString Escrever(const QString& arquivo, const QJsonArray& entradas)
{
    QSaveFile f(arquivo);
    bool ok = f.open(QIODevice::WriteOnly);
    // It names customers and amounts: only the program's user reads it.
    ok = ok && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ok = ok && f.write(QJsonDocument(entradas).toJson(QJsonDocument::Indented)) >= 0;
    ok = ok && f.commit();
    if (ok) return {};
    return QString::fromUtf8("Os passos pendentes desta estação não puderam ser gravados em %1: %2.").arg(arquivo, f.errorString());
}

const QString kPerdemSe = QString::fromUtf8("\nSe o programa parar agora, eles não serão oferecidos na próxima abertura.");

bool Mesmo(const QJsonObject& o, const QString& tipo, const QString& registro, const QString& banco)
{
    return o.value(QStringLiteral("tipo")).toString() == tipo && o.value(QStringLiteral("registro")).toString() == registro
        && o.value(QStringLiteral("banco")).toString() == banco;
}

// Runs a read-modify-write of the list under the lock file; why it could not
// (empty: done, or no journal to keep it beside).
template <typename F>
QString Alterar(F alterar)
{
    const QString arquivo = Arquivo();
    if (arquivo.isEmpty()) return {};
    QLockFile trava(arquivo + QStringLiteral(".lock"));
    if (!trava.tryLock(travaEspera))
        return QString::fromUtf8("Os passos pendentes desta estação estão em uso por outra cópia do programa (%1).").arg(arquivo);
    Lista l = LerArquivo(arquivo);
    if (!l.erro.isEmpty()) return l.erro;
    return alterar(l.entradas) ? Escrever(arquivo, l.entradas) : QString();
}

// A change that failed is told; the steps then live only in the form.
bool Dizer(const QString& erro, const QString& depois = {})
{
    if (erro.isEmpty()) return true;
    ui::Erro(erro + depois);
    return false;
}

// The steps files beside this copy's, of the other copies of the program in
// the same folder (their journals are named after the first's, "-2", "-3"...),
// each with its copy's journal.
struct Copia {
    QString passos, diario;
};
std::vector<Copia> outrasCopias(const QString& meu)
{
    std::vector<Copia> r;
    const QString diario = Db::DiarioArquivo();
    if (diario.isEmpty()) return r;
    const QFileInfo i(diario);
    static const QRegularExpression numerada(QStringLiteral("^(.*)-\\d+$"));
    QString base = i.completeBaseName();
    if (const auto m = numerada.match(base); m.hasMatch()) base = m.captured(1);
    const QString fim = QStringLiteral(".passos.json");
    const QRegularExpression nome(QLatin1Char('^') + QRegularExpression::escape(base) + QStringLiteral("(-\\d+)?") + QRegularExpression::escape(fim)
                                  + QLatin1Char('$'));
    const QDir pasta = i.dir();
    for (const QString& f : pasta.entryList({base + QLatin1Char('*') + fim}, QDir::Files)) {
        const QString passos = pasta.filePath(f);
        if (!nome.match(f).hasMatch() || passos == meu) continue;
        r.push_back({passos, pasta.filePath(f.chopped(fim.size()) + QLatin1Char('.') + i.suffix())});
    }
    return r;
}

} // namespace

void TravaEsperaDefinir(int milissegundos) { travaEspera = milissegundos; }
int TravaEspera() { return travaEspera; }

void Acolher()
{
    const QString arquivo = Arquivo();
    if (arquivo.isEmpty()) return;
    for (const Copia& c : outrasCopias(arquivo)) {
        // A copy still running holds its journal's lock and keeps its steps;
        // holding it here, no copy starting now takes that journal's place meanwhile.
        QLockFile diario(c.diario + QStringLiteral(".trava"));
        diario.setStaleLockTime(0);
        if (!diario.tryLock(0)) continue;
        QLockFile deles(c.passos + QStringLiteral(".lock"));
        QLockFile nossa(arquivo + QStringLiteral(".lock"));
        if (!deles.tryLock(travaEspera) || !nossa.tryLock(travaEspera)) {
            ui::Erro(QString::fromUtf8("Os passos pendentes de uma cópia do programa que terminou (%1) não puderam ser lidos agora; "
                                       "eles serão oferecidos numa próxima abertura.")
                         .arg(c.passos));
            continue;
        }
        const Lista outros = LerArquivo(c.passos);
        Lista l = LerArquivo(arquivo);
        if (!Dizer(outros.erro) || !Dizer(l.erro)) continue;
        for (const QJsonValue& v : outros.entradas) {
            const QJsonObject o = v.toObject();
            bool tem = false;
            for (const QJsonValue& m : std::as_const(l.entradas))
                tem = tem
                      || Mesmo(m.toObject(), o.value(QStringLiteral("tipo")).toString(), o.value(QStringLiteral("registro")).toString(),
                               o.value(QStringLiteral("banco")).toString());
            if (!tem) l.entradas.append(o);
        }
        // Theirs goes only once this copy keeps what it held.
        if (Dizer(Escrever(arquivo, l.entradas), kPerdemSe)) QFile::remove(c.passos);
    }
}

QString Arquivo()
{
    const QString diario = Db::DiarioArquivo();
    if (diario.isEmpty()) return {};
    const QFileInfo i(diario);
    return i.dir().filePath(i.completeBaseName() + QStringLiteral(".passos.json"));
}

namespace {
// Why the step could not be kept (empty: kept).
QString Anotar(const Passo& p)
{
    const QString banco = Banco();
    return Alterar([&](QJsonArray& e) {
        QJsonObject o{{QStringLiteral("tipo"), p.tipo},
                      {QStringLiteral("registro"), p.registro},
                      {QStringLiteral("banco"), banco},
                      {QStringLiteral("dados"), QJsonObject::fromVariantMap(p.dados)}};
        for (qsizetype i = 0; i < e.size(); ++i)
            if (Mesmo(e.at(i).toObject(), p.tipo, p.registro, banco)) {
                e.replace(i, o);
                return true;
            }
        e.append(o);
        return true;
    });
}
} // namespace

bool Guardar(const Passo& p)
{
    const QString erro = Anotar(p);
    if (erro.isEmpty()) return true;
    // Not kept, the write that would owe it does not go (Db::Envio::aoEnviar).
    if (Db::AntesDoEnvio()) throw DbError(MensagemPassoSemArquivo(erro));
    return Dizer(erro, kPerdemSe);
}

void Exigir(const Passo& p)
{
    if (const QString erro = Anotar(p); !erro.isEmpty()) throw DbError(MensagemPassoSemArquivo(erro));
}

void Remover(const QString& tipo, const QString& registro)
{
    const QString banco = Banco();
    Dizer(Alterar([&](QJsonArray& e) {
        for (qsizetype i = 0; i < e.size(); ++i)
            if (Mesmo(e.at(i).toObject(), tipo, registro, banco)) {
                e.removeAt(i);
                return true;
            }
        return false;
    }));
}

void Levar(Db::Envio& envio, std::function<Passo(const QString& token)> passo, QString* token)
{
    // What was kept, for the removal: the write's envio may be copied, the step is one.
    auto guardado = std::make_shared<std::optional<std::pair<QString, QString>>>();
    envio.aoEnviar = [antes = std::move(envio.aoEnviar), passo = std::move(passo), guardado, token](const QString& t) {
        if (antes) antes(t);
        const Passo p = passo(t);
        Guardar(p);
        *guardado = std::pair{p.tipo, p.registro};
        if (token) *token = t;
    };
    envio.aoNaoGravar = [depois = std::move(envio.aoNaoGravar), guardado] {
        if (*guardado) Remover((*guardado)->first, (*guardado)->second);
        if (depois) depois();
    };
}

Passo PassoDoToken(const QString& tipo, QVariantMap dados, const QString& chave, const QString& token)
{
    TokenAnotar(dados, chave, token);
    return {tipo, Db::Registro(tipo, {token}), std::move(dados)};
}

void Levar(Db::Envio& envio, const QString& tipo, const QVariantMap& dados, const QString& chave, QString* token)
{
    Levar(envio, [=](const QString& t) { return PassoDoToken(tipo, dados, chave, t); }, token);
}

QString MensagemPassoSemArquivo(const QString& porque)
{
    return QString::fromUtf8("Nada foi enviado: ") + porque
        + QString::fromUtf8("\nO que fica devido depois desta gravação não pôde ser anotado nesta estação: se o programa "
                            "parasse logo depois dela, não seria oferecido na próxima abertura. Tente de novo em instantes; "
                            "se continuar, avise o responsável pelo computador.");
}

namespace {
QString MomentoChave(const QString& chave) { return chave + QStringLiteral("MOMENTO"); }
QDateTime TokenMomento(const QVariantMap& dados, const QString& chave)
{
    return QDateTime::fromString(dados.value(MomentoChave(chave)).toString(), Qt::ISODate);
}
} // namespace

void TokenAnotar(QVariantMap& dados, const QString& chave, const QString& token, const QDateTime& quando)
{
    dados.insert(chave, token);
    dados.insert(MomentoChave(chave), quando.toString(Qt::ISODate));
}

void TokenEsquecer(QVariantMap& dados, const QString& chave)
{
    dados.remove(chave);
    dados.remove(MomentoChave(chave));
}

std::optional<Db::Conferencia> TokenConferir(const QVariantMap& dados, const QString& chave)
{
    const QDateTime momento = TokenMomento(dados, chave);
    if (!momento.isValid() || Db::GravacaoTokenVencido(momento)) return std::nullopt;
    try {
        return Db::GravacaoConferir(dados.value(chave).toString(), momento);
    } catch (const Db::GravacaoTokenApagado&) {
        // Removed from the server before its age: "not written" could be false.
        return std::nullopt;
    }
}

QString MensagemTokenVelho(const QString& oQue, const QVariantMap& dados, const QString& chave)
{
    const QDateTime momento = TokenMomento(dados, chave);
    if (!momento.isValid())
        return QStringLiteral("%1 ficou sem resposta numa data que esta estação não anotou, e o servidor pode não guardar mais "
                              "como conferi-lo: não se sabe se foi gravado(a).")
            .arg(oQue);
    if (!Db::GravacaoTokenVencido(momento))
        return QStringLiteral("%1, enviado(a) em %2, não tem mais no servidor como ser conferido(a): não se sabe se foi "
                              "gravado(a).")
            .arg(oQue, momento.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm")));
    return QStringLiteral("%1, enviado(a) em %2, ficou sem resposta há mais de %3 dias, e o servidor não guarda mais como "
                          "conferi-lo: não se sabe se foi gravado(a).")
        .arg(oQue, momento.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm")))
        .arg(Db::kGravacaoDias - 1);
}

QString Desfecho::texto(const QString& depois) const
{
    if (dito || mensagem.isEmpty()) return depois;
    return mensagem + u'\n' + depois;
}

Desfecho DesfechoLer(const Passo& p, const QString& chave, const QString& registro, const QString& oQue)
{
    Desfecho d;
    const QString token = p.dados.value(chave).toString();
    try {
        const std::optional<Db::Pendente> pendente = token.isEmpty() ? std::nullopt : Db::PendenteLer(registro);
        if (pendente && pendente->token == token) {
            // Settled as the record's next move settles it: told once, and it no
            // longer holds the record (nor waits for a move that may never come).
            const bool velha = !pendente->achada && pendente->momento.isValid() && Db::GravacaoTokenVencido(pendente->momento);
            if (const std::optional<Db::Anterior> a = Db::Acertar(registro)) {
                d.estado = a->gravada ? Desfecho::Gravada : Desfecho::NaoGravada;
                d.valor = a->valor;
                // One the start settled was told by the start, not now.
                d.dito = !pendente->achada;
                return d;
            }
            if (velha || !Db::PendenteLer(registro)) {
                // Told by the frame, and dropped from the journal: too old, or
                // its token gone from the server before its age.
                d.estado = Desfecho::Velha;
                d.mensagem = MensagemTokenVelho(oQue, p.dados, chave);
                d.dito = true;
                return d;
            }
            // Still held (the server could not answer): its token is asked.
        }
        const std::optional<Db::Conferencia> c = TokenConferir(p.dados, chave);
        if (!c) {
            d.estado = Desfecho::Velha;
            d.mensagem = MensagemTokenVelho(oQue, p.dados, chave);
            return d;
        }
        d.estado = c->gravada ? Desfecho::Gravada : Desfecho::NaoGravada;
        d.valor = c->valor;
    } catch (const DbError& e) {
        // Nothing done: the step stays for the next offer.
        d = Desfecho{};
        d.mensagem = e.mensagem().trimmed();
    }
    return d;
}

Desfecho NumeroLer(const Passo& p, const QString& chave, const QString& registro, const QString& oQue)
{
    const Desfecho d = DesfechoLer(p, chave, registro, oQue);
    const bool numero = d.estado == Desfecho::Gravada && d.valor.toLongLong() > 0;
    if (!numero && d.estado != Desfecho::Desconhecida) Remover(p.tipo, p.registro);
    return d;
}

Passo Numerado(const Passo& enviado, const QString& registro, const QVariantMap& numero, const QString& chave)
{
    Passo n = enviado;
    n.registro = registro;
    n.dados.insert(numero);
    TokenEsquecer(n.dados, chave);
    return n;
}

bool Numerar(const Passo& enviado, const Passo& numerado)
{
    if (!Guardar(numerado)) return false;
    if (enviado.tipo != numerado.tipo || enviado.registro != numerado.registro) Remover(enviado.tipo, enviado.registro);
    return true;
}

std::optional<Passo> Ler(const QString& tipo, const QString& registro)
{
    for (const Passo& p : Listar(tipo))
        if (p.registro == registro) return p;
    return std::nullopt;
}

std::vector<Passo> Listar(const QString& tipo)
{
    std::vector<Passo> r;
    const QString banco = Banco();
    Dizer(Alterar([&](QJsonArray& e) {
        for (const QJsonValue& v : e) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("tipo")).toString() != tipo || o.value(QStringLiteral("banco")).toString() != banco) continue;
            r.push_back({tipo, o.value(QStringLiteral("registro")).toString(), o.value(QStringLiteral("dados")).toObject().toVariantMap()});
        }
        return false;
    }));
    return r;
}

} // namespace PassosDevidos
