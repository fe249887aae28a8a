#include "PassosDevidos.h"

#include "core/UDM1.h"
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
#include <QSaveFile>

namespace PassosDevidos {

namespace {

// The server and database the session writes to: a step belongs to them.
QString Banco()
{
    if (!DM1) return {};
    const ConnectionSpec& d = DM1->ADOConnection1.destino();
    return d.server + u'/' + d.database;
}

struct Lista {
    QJsonArray entradas;
    bool ok = true;
};

// Read under the lock. A damaged file is set aside under another name, never
// overwritten, and told.
Lista LerArquivo(const QString& arquivo)
{
    Lista l;
    QFile f(arquivo);
    if (!f.exists()) return l;
    if (!f.open(QIODevice::ReadOnly)) {
        ui::Erro(QString::fromUtf8("Os passos pendentes desta estação (%1) não puderam ser lidos: %2.").arg(arquivo, f.errorString()));
        l.ok = false;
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

bool Escrever(const QString& arquivo, const QJsonArray& entradas)
{
    QSaveFile f(arquivo);
    bool ok = f.open(QIODevice::WriteOnly);
    // It names customers and amounts: only the program's user reads it.
    ok = ok && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ok = ok && f.write(QJsonDocument(entradas).toJson(QJsonDocument::Indented)) >= 0;
    ok = ok && f.commit();
    if (!ok)
        ui::Erro(QString::fromUtf8("Os passos pendentes desta estação não puderam ser gravados em %1: %2.\n"
                                   "Se o programa parar agora, eles não serão oferecidos na próxima abertura.")
                     .arg(arquivo, f.errorString()));
    return ok;
}

bool Mesmo(const QJsonObject& o, const QString& tipo, const QString& registro, const QString& banco)
{
    return o.value(QStringLiteral("tipo")).toString() == tipo && o.value(QStringLiteral("registro")).toString() == registro
        && o.value(QStringLiteral("banco")).toString() == banco;
}

// Runs a read-modify-write of the list under the lock file.
template <typename F>
void Alterar(F alterar)
{
    const QString arquivo = Arquivo();
    if (arquivo.isEmpty()) return;
    QLockFile trava(arquivo + QStringLiteral(".lock"));
    if (!trava.tryLock(5000)) {
        ui::Erro(QString::fromUtf8("Os passos pendentes desta estação estão em uso por outra cópia do programa (%1).").arg(arquivo));
        return;
    }
    Lista l = LerArquivo(arquivo);
    if (!l.ok) return;
    if (alterar(l.entradas)) Escrever(arquivo, l.entradas);
}

} // namespace

QString Arquivo()
{
    const QString diario = Db::DiarioArquivo();
    if (diario.isEmpty()) return {};
    const QFileInfo i(diario);
    return i.dir().filePath(i.completeBaseName() + QStringLiteral(".passos.json"));
}

void Guardar(const Passo& p)
{
    const QString banco = Banco();
    Alterar([&](QJsonArray& e) {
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

void Remover(const QString& tipo, const QString& registro)
{
    const QString banco = Banco();
    Alterar([&](QJsonArray& e) {
        for (qsizetype i = 0; i < e.size(); ++i)
            if (Mesmo(e.at(i).toObject(), tipo, registro, banco)) {
                e.removeAt(i);
                return true;
            }
        return false;
    });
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
    Alterar([&](QJsonArray& e) {
        for (const QJsonValue& v : e) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("tipo")).toString() != tipo || o.value(QStringLiteral("banco")).toString() != banco) continue;
            r.push_back({tipo, o.value(QStringLiteral("registro")).toString(), o.value(QStringLiteral("dados")).toObject().toVariantMap()});
        }
        return false;
    });
    return r;
}

} // namespace PassosDevidos
