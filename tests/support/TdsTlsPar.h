#pragma once
// A TLS peer on 127.0.0.1 that speaks SQL Server's pre-login and runs the TLS
// handshake inside TDS packets, with certificates of the tests' own: the real
// FreeTDS driver either reaches the login (certificate accepted, the login
// sent encrypted) or gives up during the handshake.
#include "platform/db/ConnectionSpec.h"
#include "platform/db/FreeTdsConf.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>

namespace tdstls {


// Answers the pre-login with encryption on, runs the TLS handshake inside TDS
// packets as SQL Server does, then says whether a login packet came through.
inline const char* const kPar = R"PY(
import socket, ssl, struct, sys
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[1], sys.argv[2])
ctx.maximum_version = ssl.TLSVersion.TLSv1_2
srv = socket.socket(); srv.bind(("127.0.0.1", 0)); srv.listen(1)
print(srv.getsockname()[1], flush=True)
srv.settimeout(20)
def recvn(s, n):
    b = b""
    while len(b) < n:
        c = s.recv(n - len(b))
        if not c: raise EOFError("closed")
        b += c
    return b
def pacote(s):
    h = recvn(s, 8)
    return recvn(s, struct.unpack(">H", h[2:4])[0] - 8)
def enviar(s, t, d):
    s.sendall(struct.pack(">BBHHBB", t, 1, len(d) + 8, 0, 1, 0) + d)
try:
    c, _ = srv.accept(); c.settimeout(20)
    pacote(c)
    opts = [(0, b"\x10\x00\x07\xd0\x00\x00"), (1, b"\x01"), (2, b"\x00"), (3, b""), (4, b"\x00")]
    cab, corpo = b"", b""
    for tok, d in opts:
        cab += struct.pack(">BHH", tok, len(opts) * 5 + 1 + len(corpo), len(d)); corpo += d
    enviar(c, 4, cab + b"\xff" + corpo)
    ent, sai = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = ctx.wrap_bio(ent, sai, server_side=True)
    while True:
        try:
            tls.do_handshake(); break
        except ssl.SSLWantReadError:
            if sai.pending: enviar(c, 0x12, sai.read())
            ent.write(pacote(c))
    if sai.pending: enviar(c, 0x12, sai.read())
    while True:
        try:
            d = tls.read(8); break
        except ssl.SSLWantReadError:
            r = c.recv(65536)
            if not r: raise EOFError("closed")
            ent.write(r)
    print("LOGIN" if d[:1] == b"\x10" else "OUTRO", flush=True)
except Exception as e:
    print("RECUSADO", type(e).__name__, flush=True)
)PY";

// Answers the pre-login saying the server cannot encrypt, then says whether
// the next packet is the login, which would then travel in clear.
inline const char* const kParSemTls = R"PY(
import socket, struct, sys
srv = socket.socket(); srv.bind(("127.0.0.1", 0)); srv.listen(1)
print(srv.getsockname()[1], flush=True)
srv.settimeout(20)
def recvn(s, n):
    b = b""
    while len(b) < n:
        c = s.recv(n - len(b))
        if not c: raise EOFError("closed")
        b += c
    return b
def pacote(s):
    h = recvn(s, 8)
    return h, recvn(s, struct.unpack(">H", h[2:4])[0] - 8)
try:
    c, _ = srv.accept(); c.settimeout(20)
    pacote(c)
    opts = [(0, b"\x10\x00\x07\xd0\x00\x00"), (1, b"\x02"), (2, b"\x00"), (3, b""), (4, b"\x00")]
    cab, corpo = b"", b""
    for tok, d in opts:
        cab += struct.pack(">BHH", tok, len(opts) * 5 + 1 + len(corpo), len(d)); corpo += d
    d = cab + b"\xff" + corpo
    c.sendall(struct.pack(">BBHHBB", 4, 1, len(d) + 8, 0, 1, 0) + d)
    h, _ = pacote(c)
    print("LOGIN" if h[0] == 0x10 else "OUTRO", flush=True)
except Exception as e:
    print("RECUSADO", type(e).__name__, flush=True)
)PY";

inline bool rodar(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    return p.waitForFinished(90000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct Certificados {
    QTemporaryDir dir;
    QString caminho(const QString& n) const { return dir.filePath(n); }
    bool criar()
    {
        const QString ossl = QStringLiteral("openssl");
        if (!rodar(ossl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caminho("ca.key"), "-out",
                          caminho("ca.pem"), "-days", "2", "-subj", "/CN=CA da Loja"}))
            return false;
        for (const QString& nome : {QStringLiteral("localhost"), QStringLiteral("outro.exemplo")}) {
            QFile ext(caminho(nome + ".ext"));
            if (!ext.open(QIODevice::WriteOnly)) return false;
            ext.write(("subjectAltName=DNS:" + nome + "\n").toUtf8());
            ext.close();
            if (!rodar(ossl, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", caminho(nome + ".key"), "-out",
                              caminho(nome + ".csr"), "-subj", "/CN=" + nome})
                || !rodar(ossl, {"x509", "-req", "-in", caminho(nome + ".csr"), "-CA", caminho("ca.pem"), "-CAkey",
                                 caminho("ca.key"), "-CAcreateserial", "-out", caminho(nome + ".pem"), "-days", "2",
                                 "-extfile", ext.fileName()}))
                return false;
        }
        QFile par(caminho("par.py"));
        if (!par.open(QIODevice::WriteOnly)) return false;
        par.write(kPar);
        QFile semTls(caminho("sem-tls.py"));
        if (!semTls.open(QIODevice::WriteOnly)) return false;
        semTls.write(kParSemTls);
        return true;
    }
};

// What the peer, started with `args`, saw when the driver connected with `destino`.
inline QString conectarPar(const QStringList& args, ConnectionSpec destino)
{
    QProcess par;
    par.start(QStringLiteral("python3"), args);
    if (!par.waitForReadyRead(90000)) return QStringLiteral("sem par");
    const QString porta = QString::fromUtf8(par.readLine()).trimmed();
    destino.server = QStringLiteral("localhost,") + porta;
    if (FreeTdsConfInstalar({destino}).isEmpty()) return QStringLiteral("sem freetds.conf");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("tls"));
        db.setDatabaseName(destino.odbcString(QStringLiteral("FreeTDS")));
        db.open();   // no login answer ever comes: what counts is what the peer saw
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tls"));
    par.waitForFinished(60000);
    return QString::fromUtf8(par.readAll()).section(QLatin1Char(' '), 0, 0).trimmed();
}

// What a TLS peer with the certificate `certServidor` saw.
inline QString conectar(const Certificados& c, const QString& certServidor, const ConnectionSpec& destino)
{
    return conectarPar({c.caminho("par.py"), c.caminho(certServidor + ".pem"), c.caminho(certServidor + ".key")}, destino);
}

// What a peer that declines encryption saw.
inline QString conectarSemTls(const Certificados& c, const ConnectionSpec& destino)
{
    return conectarPar({c.caminho("sem-tls.py")}, destino);
}

} // namespace tdstls
