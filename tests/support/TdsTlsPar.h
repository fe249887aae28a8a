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

// A server without TLS that completes the login and answers every batch with
// an empty success, except a batch that carries "/*par:<scenario>*/": that one
// gets the scenario's token stream, as SQL Server would send it, and a
// scenario that ends in a dropped link closes the socket mid-answer. It serves
// one connection after another; each batch received is printed on a line
// "LOTE <text>" (line breaks as "\n"), and the end of each connection as "FIM".
// A remote procedure call (what the driver sends for a statement with bound
// parameters) is printed as "RPC <the scenario it names, or ->" and answered
// the same way when its text carries "/*par=<scenario>*/" of the "rpc-" kind
// (an equals sign: a colon there would be taken for a parameter), else with a
// bare done as any other packet.
inline const char* const kParLotes = R"PY(
import os, socket, struct, sys, time
# A link's delay, each answer waiting it before it goes (a shop's link to its server).
atraso = int(os.environ.get("BALCAO_PAR_ATRASO_MS", "0")) / 1000.0
srv = socket.socket(); srv.bind(("127.0.0.1", 0)); srv.listen(1)
print(srv.getsockname()[1], flush=True)
srv.settimeout(30)
def recvn(s, n):
    b = b""
    while len(b) < n:
        c = s.recv(n - len(b))
        if not c: raise EOFError("closed")
        b += c
    return b
def mensagem(s):
    dados = b""
    while True:
        h = recvn(s, 8)
        dados += recvn(s, struct.unpack(">H", h[2:4])[0] - 8)
        if h[1] & 1: return h[0], dados
def enviar(s, d, fim=True):
    while True:
        parte, d = d[:4000], d[4000:]
        ultimo = fim and not d
        s.sendall(struct.pack(">BBHHBB", 4, 1 if ultimo else 0, len(parte) + 8, 0, 1, 0) + parte)
        if not d: return
def us(t): return struct.pack("<H", len(t)) + t.encode("utf-16-le")
def bv(t): return struct.pack("<B", len(t)) + t.encode("utf-16-le")
MAIS, ERRO, CONTA = 0x1, 0x2, 0x10
def done(status, n=0): return struct.pack("<BHHQ", 0xFD, status, 0xC1, n)
def donein(status, n=0): return struct.pack("<BHHQ", 0xFF, status, 0xC1, n)
def doneproc(status, n=0): return struct.pack("<BHHQ", 0xFE, status, 0, n)
def erro(num, texto):
    corpo = struct.pack("<IBB", num, 1, 16) + us(texto) + bv("par") + bv("") + struct.pack("<I", 1)
    return struct.pack("<BH", 0xAA, len(corpo)) + corpo
def colunas(*nomes):
    return struct.pack("<BH", 0x81, len(nomes)) + b"".join(struct.pack("<IHB", 0, 0, 0x38) + bv(n) for n in nomes)
def linha(*v): return b"\xd1" + b"".join(struct.pack("<i", x) for x in v)
recusa = erro(547, "The UPDATE statement conflicted with the FOREIGN KEY constraint \"FK_B\".")
roteiros = {
    # name: (token stream, the link drops after it)
    "contagens": (done(MAIS | CONTA, 1) + done(MAIS | CONTA, 1) + done(0), False),
    "linhas-contagem": (colunas("N") + linha(7) + done(MAIS | CONTA, 1) + done(MAIS | CONTA, 2) + done(0), False),
    "recusa": (recusa + done(ERRO), False),
    "contagem-erro": (done(MAIS | CONTA, 1) + recusa + done(ERRO), False),
    "semcontagem-erro": (done(MAIS) + done(MAIS) + recusa + done(ERRO), False),
    "linhas-erro": (colunas("N") + linha(7) + done(MAIS | CONTA, 1) + recusa + done(ERRO), False),
    "linhas-queda": (colunas("N") + linha(7) + linha(8), True),
    "commit-queda": (done(MAIS | CONTA, 1) + done(MAIS | CONTA, 1) + done(MAIS), True),
    # a call: a count inside the procedure, then a refusal, its return status and the procedure's done
    "rpc-contagem-erro": (donein(MAIS | CONTA, 1) + recusa + struct.pack("<Bi", 0x79, -6) + doneproc(ERRO), False),
    "rpc-contagem": (donein(MAIS | CONTA, 1) + struct.pack("<Bi", 0x79, 0) + doneproc(0), False),
}
# The program's token table, kept across connections as the server keeps it:
# a write's token ('G') and the outcome check's blocked one ('B'). A write's
# batch naming "/*par:queda-antes*/" loses its link before it commits (its
# token does not stay); "/*par:queda-depois*/" after (its token stays).
import re
tokens = {}
def colunasTexto(*nomes):
    return struct.pack("<BH", 0x81, len(nomes)) + b"".join(
        struct.pack("<IHBH", 0, 1, 0xE7, 800) + b"\x09\x04\xd0\x00\x34" + bv(n) for n in nomes)
def nvarchar(v):
    if v is None: return b"\xff\xff"
    b = v.encode("utf-16-le")
    return struct.pack("<H", len(b)) + b
def gravacao(t):
    m = re.search(r"INSERT INTO BALCAO_GRAVACAO\(TOKEN,ESTACAO,USUCOD,SITUACAO\) VALUES\('([0-9A-F-]{36})',N'[^']*',-?\d+,'(G|B)'\)", t)
    if m:
        tok, sit = m.group(1), m.group(2)
        if tok in tokens:
            return erro(2627, "Violation of PRIMARY KEY constraint 'PK_BALCAO_GRAVACAO'. Cannot insert duplicate key in "
                        "object 'dbo.BALCAO_GRAVACAO'. The duplicate key value is (%s)." % tok.lower()) + done(ERRO), False
        roteiro = t.split("/*par:", 1)[1].split("*/", 1)[0] if "/*par:" in t else ""
        if roteiro == "queda-antes": return b"", True
        v = re.search(r"SET VALOR=CONVERT\(nvarchar\(400\),'?([^')]*)'?\)", t)
        tokens[tok] = (sit, v.group(1) if v else None)
        return done(0), roteiro == "queda-depois"
    if re.search(r"SELECT /\*conferencia\*/ CASE WHEN EXISTS\(SELECT 1 FROM BALCAO_GRAVACAO WHERE MOMENTO<", t):
        # a shop's table keeps older tokens than any write of the test
        return colunasTexto("ANTERIOR") + b"\xd1" + nvarchar("1") + done(0), False
    m = re.search(r"SELECT /\*conferencia\*/ SITUACAO,VALOR FROM BALCAO_GRAVACAO WHERE TOKEN='([0-9A-F-]{36})'", t)
    if m:
        corpo = colunasTexto("SITUACAO", "VALOR")
        if m.group(1) in tokens:
            sit, v = tokens[m.group(1)]
            corpo += b"\xd1" + nvarchar(sit) + nvarchar(v)
        return corpo + done(0), False
    return None
def roteiroRpc(d):
    # the statement travels as a UTF-16 parameter of the call
    marca = "/*par=".encode("utf-16-le")
    i = d.find(marca)
    if i < 0: return None
    fim = d.find("*/".encode("utf-16-le"), i + len(marca))
    return d[i + len(marca):fim].decode("utf-16-le", "replace") if fim > i else None
def servir(c):
    mensagem(c)
    opts = [(0, b"\x10\x00\x07\xd0\x00\x00"), (1, b"\x02"), (2, b"\x00"), (3, b""), (4, b"\x00")]
    cab, corpo = b"", b""
    for tok, d in opts:
        cab += struct.pack(">BHH", tok, len(opts) * 5 + 1 + len(corpo), len(d)); corpo += d
    enviar(c, cab + b"\xff" + corpo)
    mensagem(c)
    ack = b"\x01" + struct.pack(">I", 0x74000004) + bv("Microsoft SQL Server") + bytes([16, 0, 0x10, 0])
    enviar(c, struct.pack("<BH", 0xAD, len(ack)) + ack + done(0))
    while True:
        t, d = mensagem(c)
        if atraso: time.sleep(atraso)
        if t == 1:
            texto = d[struct.unpack("<I", d[:4])[0]:].decode("utf-16-le")
            print("LOTE " + texto.replace("\n", "\\n"), flush=True)
            g = gravacao(texto) if "BALCAO_GRAVACAO" in texto else None
            if g is not None:
                fluxo, cai = g
                if cai:
                    c.shutdown(socket.SHUT_RDWR)
                    return
                enviar(c, fluxo)
                continue
            if "/*par:" in texto:
                fluxo, cai = roteiros[texto.split("/*par:", 1)[1].split("*/", 1)[0]]
                enviar(c, fluxo, not cai)
                if cai:
                    c.shutdown(socket.SHUT_RDWR)
                    return
                continue
        if t == 3:
            nome = roteiroRpc(d)
            print("RPC " + (nome or "-"), flush=True)
            if nome in roteiros and nome.startswith("rpc-"):
                fluxo, cai = roteiros[nome]
                enviar(c, fluxo, not cai)
                continue
        enviar(c, done(0x20 if t == 6 else 0))
while True:
    try:
        c, _ = srv.accept()
    except socket.timeout:
        break
    c.settimeout(30)
    try:
        servir(c)
    except EOFError:
        pass
    except Exception as e:
        print("ERRO", type(e).__name__, e, flush=True)
    c.close()
    print("FIM", flush=True)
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

// The scripted peer, serving one connection after another.
class ParLotes {
public:
    // The target to connect to; empty when the peer could not start.
    ConnectionSpec iniciar()
    {
        QFile f(dir_.filePath(QStringLiteral("lotes.py")));
        if (!f.open(QIODevice::WriteOnly) || f.write(kParLotes) < 0) return {};
        f.close();
        proc_.start(QStringLiteral("python3"), {f.fileName()});
        while (!proc_.canReadLine())
            if (!proc_.waitForReadyRead(90000)) return {};
        const QString porta = QString::fromUtf8(proc_.readLine()).trimmed();
        ConnectionSpec d;
        d.server = QStringLiteral("127.0.0.1,") + porta;
        d.database = QStringLiteral("loja");
        d.user = QStringLiteral("sa");
        d.password = QStringLiteral("x");
        return d;
    }
    // The batches the last connection brought, in order, once it has ended;
    // anything else the peer said comes as "PAR: ...".
    QStringList lotes()
    {
        QStringList r;
        for (;;) {
            while (!proc_.canReadLine())
                if (!proc_.waitForReadyRead(60000)) return r << QStringLiteral("PAR: sem resposta");
            const QString l = QString::fromUtf8(proc_.readLine()).trimmed();
            if (l == QLatin1String("FIM")) return r;
            if (l.isEmpty()) continue;
            if (l.startsWith(QLatin1String("LOTE "))) r << l.mid(5).replace(QLatin1String("\\n"), QLatin1String("\n"));
            else if (l.startsWith(QLatin1String("RPC "))) r << l;
            else r << QStringLiteral("PAR: ") + l;
        }
    }
    // The batches come so far, each whole, without waiting for the connection's end.
    QStringList lotesAgora()
    {
        QStringList r;
        while (proc_.waitForReadyRead(100) || proc_.canReadLine())
            while (proc_.canReadLine()) {
                const QString l = QString::fromUtf8(proc_.readLine()).trimmed();
                if (l.startsWith(QLatin1String("LOTE "))) r << l.mid(5).replace(QLatin1String("\\n"), QLatin1String("\n"));
            }
        return r;
    }
    ~ParLotes()
    {
        proc_.kill();
        proc_.waitForFinished(5000);
    }

private:
    QTemporaryDir dir_;
    QProcess proc_;
};

} // namespace tdstls
