#include "Pendencia.h"
#include "PendenciaInterna.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

// Taking over the journals of copies of the program that ended.
namespace Db::detalhe {

namespace {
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

} // namespace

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
            // Without a journal no write that a stop could leave unknown goes
            // (Voo): said once here, and again by each write refused.
            d.arquivo.clear();
            const QString pasta = QFileInfo(d.pedido).absolutePath();
            const bool copias = erro == QLockFile::LockFailedError;
            const QString porque = copias ? QStringLiteral("Há cópias demais do programa abertas nesta pasta (%1).").arg(pasta)
                                          : QStringLiteral("O diário das gravações pendentes não pôde ser criado em %1.").arg(pasta);
            d.semArquivoFazer = copias ? QStringLiteral("Feche uma das outras cópias do programa e abra este de novo.")
                                       : QStringLiteral("Libere a permissão de gravação nessa pasta (avise o responsável pelo "
                                                        "computador) e abra o programa de novo.");
            if (d.falha != porque) {
                d.falha = porque;
                qWarning("%s", qUtf8Printable(porque));
                d.avisos << MensagemDiarioAusente(porque, d.semArquivoFazer);
            }
            return;
        }
        if (!d.semArquivoFazer.isEmpty()) {
            d.falha.clear();
            d.semArquivoFazer.clear();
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


} // namespace Db::detalhe
