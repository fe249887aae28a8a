/*
 * Reads the database settings file, builds the connection specifications for the shop's database,
 * the maker's support server and the central server, and stores them in the session. Most values
 * are stored through a character substitution that is its own inverse, so one routine both reads
 * and writes them. ConexaoConfigurar narrows the file's permissions, reads it with ConfigDBLer and
 * builds the specs with ConexoesMontar. It then checks each certificate verification that was
 * asked for: it writes a FreeTDS configuration where one is needed, and it blocks or downgrades
 * the links that cannot be verified. Warnings are logged once per start through a mutex-guarded
 * set.
 */
#include "UConexao.h"
#include "Sessao.h"
#include "UErroSql.h"

#include "platform/db/FreeTdsConf.h"
#include "platform/db/OdbcDriver.h"
#include "platform/db/SqlConnection.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace {
// Each pair maps a character to the one at the mirrored position of the same
// table, so the routine is its own inverse.
const QString kTab1A = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
const QString kTab2A = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");

QString reverso(const QString& s)
{
    QString r;
    for (int i = s.size() - 1; i >= 0; --i) r += s[i];
    return r;
}
// These depend on kTab1A and kTab2A, which are defined earlier in the same file and so are
// initialised before them.
const QString kTab1B = reverso(kTab1A);
const QString kTab2B = reverso(kTab2A);

// A missing key returns padrao without passing it through the substitution; a key that is present,
// even if empty, is decoded.
QString lerEmbaralhado(const IniFile& ini, const QString& secao, const QString& chave, const QString& padrao)
{
    if (!ini.valueExists(secao, chave)) return padrao;
    return TextoEmbaralhar(ini.readString(secao, chave));
}
}

QString TextoEmbaralhar(const QString& texto)
{
    // Leading and trailing whitespace is dropped first; spaces inside the text are mapped like any
    // other table character.
    const QString t = texto.trimmed();
    QString r;
    r.reserve(t.size());
    // A character found in none of the tables, such as an accented letter, is dropped, so such
    // text does not come back from a round trip.
    for (QChar c : t) {
        int i;
        // The A tables are searched before their reverses, and the first table that holds c
        // decides the mapping.
        if ((i = kTab1A.indexOf(c)) >= 0) r += kTab1B[i];
        else if ((i = kTab1B.indexOf(c)) >= 0) r += kTab1A[i];
        else if ((i = kTab2A.indexOf(c)) >= 0) r += kTab2B[i];
        else if ((i = kTab2B.indexOf(c)) >= 0) r += kTab2A[i];
    }
    return r;
}

// Every field gets a value even when the file or a key is absent. The defaults are empty strings,
// user "sa" and conf8 "1", with the certificate check off for the shop's link and on for the
// support and central links.
ConfigBanco ConfigDBLer(const QString& caminho)
{
    IniFile ini(caminho);
    ConfigBanco c;
    const QString cfg = QStringLiteral("Config");
    c.servidor = lerEmbaralhado(ini, cfg, QStringLiteral("conf1"), {});
    c.banco = lerEmbaralhado(ini, cfg, QStringLiteral("conf2"), {});
    // "sa" is used only when conf3 is absent; a conf3 that is present but empty gives an empty
    // user.
    c.usuario = ini.valueExists(cfg, QStringLiteral("conf3")) ? TextoEmbaralhar(ini.readString(cfg, QStringLiteral("conf3")))
                                                               : QStringLiteral("sa");
    c.senha = lerEmbaralhado(ini, cfg, QStringLiteral("conf4"), {});
    c.conf7 = lerEmbaralhado(ini, cfg, QStringLiteral("conf7"), {});
    c.conf8 = ini.valueExists(cfg, QStringLiteral("conf8")) ? TextoEmbaralhar(ini.readString(cfg, QStringLiteral("conf8")))
                                                             : QStringLiteral("1");
    // The driver name is read in plain text, unlike the Config keys around it.
    c.driverOdbc = ini.readString(QStringLiteral("ODBC"), QStringLiteral("Driver")).trimmed();
    // Only "exigir", in any letter case, sets criptografiaExigida; any other value, or no key at
    // all, leaves it false.
    c.criptografiaExigida = ini.readString(cfg, QStringLiteral("Criptografia")).trimmed().compare(
                                QLatin1String("exigir"), Qt::CaseInsensitive) == 0;
    c.verificarCertificado = ini.readBool(cfg, QStringLiteral("VerificarCertificado"), false);
    c.certificadoCA = ini.readString(cfg, QStringLiteral("CertificadoCA")).trimmed();
    const QString sup = QStringLiteral("Suporte");
    // Only what the file holds: the program has no support values of its own.
    c.suporteServidor = lerEmbaralhado(ini, sup, QStringLiteral("Servidor"), {});
    c.suporteBanco = lerEmbaralhado(ini, sup, QStringLiteral("Banco"), {});
    c.suporteUsuario = lerEmbaralhado(ini, sup, QStringLiteral("Usuario"), {});
    c.suporteSenha = lerEmbaralhado(ini, sup, QStringLiteral("Senha"), {});
    c.suporteVerificarCertificado = ini.readBool(sup, QStringLiteral("VerificarCertificado"), true);
    c.suporteCertificadoCA = ini.readString(sup, QStringLiteral("CertificadoCA")).trimmed();
    const QString cen = QStringLiteral("Central");
    c.centralServidor = lerEmbaralhado(ini, cen, QStringLiteral("Servidor"), {});
    c.centralBanco = lerEmbaralhado(ini, cen, QStringLiteral("Banco"), {});
    c.centralUsuario = lerEmbaralhado(ini, cen, QStringLiteral("Usuario"), {});
    c.centralSenha = lerEmbaralhado(ini, cen, QStringLiteral("Senha"), {});
    c.centralVerificarCertificado = ini.readBool(cen, QStringLiteral("VerificarCertificado"), true);
    c.centralCertificadoCA = ini.readString(cen, QStringLiteral("CertificadoCA")).trimmed();
    return c;
}

bool ConfigDBGravar(const QString& caminho, const ConfigBanco& c)
{
    // Starts from the file's current contents, so the conditional writes below can test
    // valueExists against what is already there.
    IniFile ini;
    ini.load(caminho);
    auto w = [&](const QString& s, const QString& k, const QString& v) { ini.writeString(s, k, TextoEmbaralhar(v)); };
    const QString cfg = QStringLiteral("Config");
    w(cfg, QStringLiteral("conf1"), c.servidor);
    w(cfg, QStringLiteral("conf2"), c.banco);
    // An empty user or conf8 is stored as the same default that ConfigDBLer falls back to, so a
    // write followed by a read keeps it.
    w(cfg, QStringLiteral("conf3"), c.usuario.isEmpty() ? QStringLiteral("sa") : c.usuario);
    w(cfg, QStringLiteral("conf4"), c.senha);
    w(cfg, QStringLiteral("conf7"), c.conf7);
    w(cfg, QStringLiteral("conf8"), c.conf8.isEmpty() ? QStringLiteral("1") : c.conf8);
    // An empty driver leaves any driver already in the file untouched.
    if (!c.driverOdbc.isEmpty()) ini.writeString(QStringLiteral("ODBC"), QStringLiteral("Driver"), c.driverOdbc);
    // Requesting without checking is the default: the keys are written to change it, or back.
    if (c.criptografiaExigida || ini.valueExists(cfg, QStringLiteral("Criptografia")))
        ini.writeString(cfg, QStringLiteral("Criptografia"), QLatin1String(c.criptografiaExigida ? "exigir" : "solicitar"));
    if (c.verificarCertificado || ini.valueExists(cfg, QStringLiteral("VerificarCertificado")))
        ini.writeString(cfg, QStringLiteral("VerificarCertificado"), QLatin1String(c.verificarCertificado ? "1" : "0"));
    if (!c.certificadoCA.isEmpty()) ini.writeString(cfg, QStringLiteral("CertificadoCA"), c.certificadoCA);
    const QString sup = QStringLiteral("Suporte");
    // Support and central values are written only when non-empty, so a blank value here leaves any
    // value already in the file in place.
    if (!c.suporteServidor.isEmpty()) w(sup, QStringLiteral("Servidor"), c.suporteServidor);
    if (!c.suporteBanco.isEmpty()) w(sup, QStringLiteral("Banco"), c.suporteBanco);
    if (!c.suporteUsuario.isEmpty()) w(sup, QStringLiteral("Usuario"), c.suporteUsuario);
    if (!c.suporteSenha.isEmpty()) w(sup, QStringLiteral("Senha"), c.suporteSenha);
    // The check is the default: the key is written only to turn it off, or back on.
    if (!c.suporteVerificarCertificado || ini.valueExists(sup, QStringLiteral("VerificarCertificado")))
        ini.writeString(sup, QStringLiteral("VerificarCertificado"),
                        QLatin1String(c.suporteVerificarCertificado ? "1" : "0"));
    if (!c.suporteCertificadoCA.isEmpty()) ini.writeString(sup, QStringLiteral("CertificadoCA"), c.suporteCertificadoCA);
    const QString cen = QStringLiteral("Central");
    if (!c.centralServidor.isEmpty()) w(cen, QStringLiteral("Servidor"), c.centralServidor);
    if (!c.centralBanco.isEmpty()) w(cen, QStringLiteral("Banco"), c.centralBanco);
    if (!c.centralUsuario.isEmpty()) w(cen, QStringLiteral("Usuario"), c.centralUsuario);
    if (!c.centralSenha.isEmpty()) w(cen, QStringLiteral("Senha"), c.centralSenha);
    if (!c.centralVerificarCertificado || ini.valueExists(cen, QStringLiteral("VerificarCertificado")))
        ini.writeString(cen, QStringLiteral("VerificarCertificado"),
                        QLatin1String(c.centralVerificarCertificado ? "1" : "0"));
    if (!c.centralCertificadoCA.isEmpty()) ini.writeString(cen, QStringLiteral("CertificadoCA"), c.centralCertificadoCA);
    // Created owner-only before any secret is written into it.
    {
        QFile f(caminho);
        if (!f.exists() && f.open(QIODevice::WriteOnly)) f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (!ini.saveAs(caminho)) return false;
    // Success needs both the save and the final narrowing; a file that was saved but not narrowed
    // reports false.
    return QFile::setPermissions(caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool SuporteConfigurado(const ConfigBanco& c)
{
    // All four support values must be non-blank after trimming; a single blank one switches the
    // maker's services off.
    for (const QString* v : {&c.suporteServidor, &c.suporteBanco, &c.suporteUsuario, &c.suporteSenha})
        if (v->trimmed().isEmpty()) return false;
    return true;
}

bool SuporteConfigurado(const ConnectionSpec& suporte)
{
    // For a spec, "configured" means a server is present and there is no configuration error;
    // ConexoesMontar sets that error when the support settings are incomplete.
    return !suporte.server.trimmed().isEmpty() && suporte.erroConfiguracao.isEmpty();
}

bool SuporteVerificado(const ConnectionSpec& suporte)
{
    // Also requires that, with the current ODBC driver, the spec can have the server's certificate
    // verified.
    return SuporteConfigurado(suporte) && suporte.certificadoVerificado(Db::driverOdbc());
}

QString SuporteDesligadoTexto()
{
    return QStringLiteral("Serviços do fabricante desligados: o ConfigDB.ini não tem [Suporte] Servidor, Banco, "
                          "Usuario e Senha (scripts, ofertas de atualização, menus de impressão, alíquotas NCM, "
                          "módulos e cópias de erros e de documentos fiscais não são usados).");
}

Conexoes ConexoesMontar(const ConfigBanco& c)
{
    Conexoes r;
    // This text goes to the session and is copied into the spec's adoText.
    r.StringConexao = QStringLiteral("Provider=SQLOLEDB.1;Password=") + c.senha
                      + QStringLiteral(";Persist Security Info=True;User ID=") + c.usuario
                      + QStringLiteral(";Initial Catalog=") + c.banco + QStringLiteral(";Data Source=") + c.servidor;
    r.principal.server = c.servidor;
    r.principal.database = c.banco;
    r.principal.user = c.usuario;
    r.principal.password = c.senha;
    r.principal.odbcDriver = c.driverOdbc;
    r.principal.adoText = r.StringConexao;
    // Users' passwords, the certificate's password and the mail and chat
    // secrets are read over this link: TLS whenever the server has it
    // (asked for when not required), required when the shop says so.
    r.principal.encrypt = c.criptografiaExigida || c.verificarCertificado;
    r.principal.trustServerCertificate = !c.verificarCertificado;
    if (c.verificarCertificado) {
        // A blank CertificadoCA falls back to the built-in default, and servidorNome is set.
        // ConexaoConfigurar later uses both to decide whether FreeTDS needs an entry for this
        // link.
        r.principal.certificadoCA = c.certificadoCA.isEmpty() ? SuportePadrao::CertificadoCA : c.certificadoCA;
        r.principal.servidorNome = SuportePadrao::LojaNome;
    }

    r.suporte.provider = QStringLiteral("MSDASQL.1");
    r.suporte.odbcDriver = c.driverOdbc;
    // Always encrypted: the support password, the error log and the fiscal
    // copies go over it. conf7 is kept in the file and decides nothing.
    r.suporte.encrypt = true;
    // Trust follows the support check, which ConfigDBLer turns on by default, so by default the
    // support certificate is not trusted blindly.
    r.suporte.trustServerCertificate = !c.suporteVerificarCertificado;
    // Without all four support values the spec keeps no server and carries SuporteDesligadoTexto
    // as its error, which the spec form of SuporteConfigurado reports as not configured.
    if (SuporteConfigurado(c)) {
        const QString confiar = c.suporteVerificarCertificado ? QStringLiteral("no") : QStringLiteral("yes");
        // TrustServerCertificate in this text mirrors the spec's flag: it is "yes" only when the
        // support check is off.
        r.StringConexaoSuporte = QStringLiteral("Provider=MSDASQL.1;Driver={ODBC Driver 17 for SQL Server};Server=")
                                 + c.suporteServidor + QStringLiteral(";Database=") + c.suporteBanco
                                 + QStringLiteral(";Uid=") + c.suporteUsuario
                                 + QStringLiteral(";Persist Security Info=True;Pwd=") + c.suporteSenha
                                 + QStringLiteral(";Encrypt=yes;TrustServerCertificate=") + confiar + QLatin1Char(';');
        r.suporte.server = c.suporteServidor;
        r.suporte.database = c.suporteBanco;
        r.suporte.user = c.suporteUsuario;
        r.suporte.password = c.suporteSenha;
        r.suporte.adoText = r.StringConexaoSuporte;
        if (c.suporteVerificarCertificado) {
            r.suporte.certificadoCA = c.suporteCertificadoCA.isEmpty() ? SuportePadrao::CertificadoCA : c.suporteCertificadoCA;
            r.suporte.servidorNome = SuportePadrao::ServidorNome;
        }
    } else {
        r.suporte.erroConfiguracao = SuporteDesligadoTexto();
    }

    // The central spec is filled even when its values are blank; ConexaoConfigurar gives it the
    // same missing-file error as the shop's link.
    r.central.server = c.centralServidor;
    r.central.database = c.centralBanco;
    r.central.user = c.centralUsuario;
    r.central.password = c.centralSenha;
    r.central.odbcDriver = c.driverOdbc;
    r.central.encrypt = true;
    r.central.trustServerCertificate = !c.centralVerificarCertificado;
    if (c.centralVerificarCertificado) {
        r.central.certificadoCA = c.centralCertificadoCA.isEmpty() ? SuportePadrao::CertificadoCA : c.centralCertificadoCA;
        r.central.servidorNome = SuportePadrao::CentralNome;
    }
    return r;
}

namespace {
// These three are read and written only under g_avisosMutex. g_avisos holds the latest warning
// list, and g_avisosRegistrados holds every text already logged since the last reset.
QMutex g_avisosMutex;
QStringList g_avisos;
QSet<QString> g_avisosRegistrados;

// One line per connection and start in the error log, however often the
// connections are set up again.
void avisosRegistrar(const QStringList& avisos)
{
    // The texts are collected under the lock but logged after it is released, so ErroSqlRegistrar
    // runs without holding the mutex.
    QStringList novos;
    {
        QMutexLocker l(&g_avisosMutex);
        // The list is replaced, not extended, so ConexaoAvisosCertificado shows only the latest
        // configuration's warnings, while the logged set keeps growing.
        g_avisos = avisos;
        for (const QString& a : avisos)
            if (!g_avisosRegistrados.contains(a)) {
                g_avisosRegistrados.insert(a);
                novos << a;
            }
    }
    for (const QString& a : novos)
        ErroSqlRegistrar(a, QStringLiteral("ERP"), QStringLiteral("Conexões"), QStringLiteral("Certificado do servidor"));
}

// A line about the settings themselves, logged once per start.
void avisoUnico(const QString& texto, const QString& comando)
{
    {
        QMutexLocker l(&g_avisosMutex);
        // The check and the insert happen under one lock, so two callers with the same text log it
        // only once.
        if (g_avisosRegistrados.contains(texto)) return;
        g_avisosRegistrados.insert(texto);
    }
    ErroSqlRegistrar(texto, QStringLiteral("ERP"), QStringLiteral("Conexões"), comando);
}
}

void ConexaoAvisosReiniciar()
{
    // Clearing the logged set as well means every warning is logged again at the next
    // configuration.
    QMutexLocker l(&g_avisosMutex);
    g_avisos.clear();
    g_avisosRegistrados.clear();
}

QStringList ConexaoAvisosCertificado()
{
    QMutexLocker l(&g_avisosMutex);
    return g_avisos;
}

QString ConfigDBAusenteTexto(const QString& caminho)
{
    return QStringLiteral("Arquivo de configuração do banco de dados não encontrado: ") + caminho
           + QStringLiteral("\nGrave-o com o programa que acompanha o sistema:\n    balcao-configdb --arquivo ")
           + caminho;
}

QString VerificacaoImpossivelTexto(const QString& caminho, const QString& motivo)
{
    return QStringLiteral("A conexão com o banco de dados da loja não foi aberta: o ConfigDB.ini pede que o "
                          "certificado do servidor seja verificado ([Config] VerificarCertificado=1), mas ")
           + motivo + QStringLiteral(".\nCorrija [Config] CertificadoCA ou [ODBC] Driver em ") + caminho
           + QStringLiteral(" (balcao-configdb --arquivo ") + caminho + QStringLiteral(").");
}

void ConexaoConfigurar()
{
    const QString caminho = Paths::arquivoPrograma(QStringLiteral("ConfigDB.ini"));
    // A file copied in readable by others gives the shop's login away: it is
    // narrowed to its owner where that can be done, and the log says so once.
    if (QFileInfo::exists(caminho)) {
        // Any group or other bit, whether read, write or execute, triggers the narrowing; for
        // example, mode 0644 becomes 0600.
        const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                | QFileDevice::ExeOther;
        if (QFile::permissions(caminho) & outros) {
            const bool restrito = QFile::setPermissions(caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            avisoUnico(restrito ? QStringLiteral("O ConfigDB.ini podia ser lido por outros usuários e foi restrito ao dono: ")
                                      + caminho
                                : QStringLiteral("O ConfigDB.ini pode ser lido por outros usuários e não pôde ser restrito ao "
                                                 "dono: ")
                                      + caminho,
                       QStringLiteral("ConfigDB.ini"));
        }
    }
    // The file is read even when it is absent; ConfigDBLer then gives the defaults, and the
    // missing file is reported just below.
    const ConfigBanco c = ConfigDBLer(caminho);
    Conexoes r = ConexoesMontar(c);
    // Without the file the shop's database cannot be reached: say so, not the driver's words.
    if (!QFileInfo::exists(caminho)) {
        r.principal.erroConfiguracao = ConfigDBAusenteTexto(caminho);
        r.central.erroConfiguracao = r.principal.erroConfiguracao;
    }
    QStringList avisos;
    // Names the ini section a spec came from, for the warning text; any spec that is neither
    // principal nor suporte is named Central.
    auto secaoDe = [&r](const ConnectionSpec* d) {
        return d == &r.principal ? QStringLiteral("Config") : d == &r.suporte ? QStringLiteral("Suporte") : QStringLiteral("Central");
    };
    // The shop's link carries the logins, the users' passwords and the
    // certificate's, mail and chat secrets: a check the shop asked for and that
    // cannot be set up stops it, with the reason. The maker's connections are
    // still encrypted, trusting the certificate, and what needs a checked link waits.
    auto semVerificacao = [&](ConnectionSpec& d, const QString& motivo) {
        // The shop's link is never downgraded: it keeps the first error set on it and stays
        // closed, and later reasons do not overwrite that error.
        if (&d == &r.principal) {
            if (d.erroConfiguracao.isEmpty()) d.erroConfiguracao = VerificacaoImpossivelTexto(caminho, motivo);
            return;
        }
        avisos << QStringLiteral("Conexão [%1] criptografada sem verificar o certificado do servidor: %2").arg(secaoDe(&d), motivo);
        // For the other links the check is dropped: with the CA and servidorNome cleared and trust
        // on, the spec no longer asks for verification.
        d.certificadoCA.clear();
        d.servidorNome.clear();
        d.trustServerCertificate = true;
    };
    // A blank shop server while a check is asked for blocks the shop's link immediately.
    if (c.verificarCertificado && r.principal.server.trimmed().isEmpty())
        semVerificacao(r.principal, QStringLiteral("o servidor do banco ([Config] conf1) está em branco"));
    QList<ConnectionSpec*> entradas;
    for (ConnectionSpec* d : {&r.principal, &r.suporte, &r.central}) {
        // Only specs that use FreeTDS with the current driver, ask for verification (servidorNome
        // is set) and have a server need an entry in the program's freetds.conf.
        if (!d->usaFreeTds(Db::driverOdbc()) || d->servidorNome.isEmpty() || d->server.trimmed().isEmpty()) continue;
        if (!QFileInfo(d->certificadoCA).isReadable())
            semVerificacao(*d, QStringLiteral("o arquivo de autoridades ") + d->certificadoCA + QStringLiteral(" não pôde ser lido"));
        else if (FreeTdsConfTexto({*d}).isEmpty())
            semVerificacao(*d, QStringLiteral("o servidor (%1) ou o arquivo de autoridades (%2) não cabe no freetds.conf")
                                   .arg(d->server.trimmed(), d->certificadoCA));
        else
            entradas << d;
    }
    if (!entradas.isEmpty()) {
        QList<ConnectionSpec> destinos;
        // The installer gets copies of the specs; entradas keeps the pointers so that a failed
        // install can downgrade each spec in place.
        for (ConnectionSpec* d : entradas) destinos << *d;
        // A failed write affects every spec in entradas, because they all share the same file.
        if (FreeTdsConfInstalar(destinos).isEmpty())
            for (ConnectionSpec* d : entradas)
                semVerificacao(*d, QStringLiteral("o freetds.conf do programa não pôde ser gravado"));
    }
    // A driver the program does not know may ignore what it is asked.
    if (c.verificarCertificado && !r.principal.certificadoVerificado(Db::driverOdbc())) {
        // The message names the spec's own driver, or the program's default driver when the file
        // gives none.
        const QString driver = r.principal.odbcDriver.isEmpty() ? Db::driverOdbc() : r.principal.odbcDriver;
        const QString biblioteca = Db::driverBiblioteca(driver);
        semVerificacao(r.principal, QStringLiteral("o driver ODBC \"%1\" (%2) não é um que o programa saiba fazer verificar "
                                                   "o certificado (FreeTDS ou o driver ODBC da Microsoft)")
                                        .arg(driver, biblioteca.isEmpty() ? QStringLiteral("não registrado") : biblioteca));
    }
    // The shop link's error is logged only when a check was asked for and the file exists; the
    // missing-file case is not logged here.
    if (!r.principal.erroConfiguracao.isEmpty() && c.verificarCertificado && QFileInfo::exists(caminho))
        avisoUnico(r.principal.erroConfiguracao, QStringLiteral("Certificado do servidor"));
    // This runs after every check, so all of this run's support and central downgrades are
    // recorded in one pass.
    avisosRegistrar(avisos);
    if (!SuporteConfigurado(c)) avisoUnico(SuporteDesligadoTexto(), QStringLiteral("Serviços do fabricante"));
    // The session is written only after every check, so it receives the blocked or downgraded
    // specs rather than those ConexoesMontar first built.
    Sessao.StringConexao = r.StringConexao;
    Sessao.StringConexaoSuporte = r.StringConexaoSuporte;
    Sessao.ConexaoPrincipal = r.principal;
    Sessao.ConexaoSuporte = r.suporte;
    Sessao.ConexaoCentral = r.central;
}
