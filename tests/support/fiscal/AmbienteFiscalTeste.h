#pragma once
// A workstation of the tests that talks to the authority's stand-in: the
// program and Windows root in `pasta`, the company's A1 certificate at
// C:\Certificados\empresa.pfx, the address tables pointing at `sefaz` and the
// program's ini naming the tests' CA and those tables. Returns the ini, for
// further settings before it is saved.
#include "CertificadosTeste.h"
#include "SefazFalsa.h"
#include "platform/ini/IniFile.h"
#include "platform/nfe/XmlEsquema.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

inline IniFile AmbienteFiscalPreparar(const QTemporaryDir& pasta, const SefazFalsa& sefaz)
{
    Paths::definirPastaPrograma(pasta.path());
    Paths::definirRaizWindows(pasta.filePath(QStringLiteral("raiz")));
    QDir().mkpath(pasta.filePath(QStringLiteral("raiz/C/Certificados")));
    QFile::copy(CertificadosTeste::obter().empresaPfx, pasta.filePath(QStringLiteral("raiz/C/Certificados/empresa.pfx")));
    sefaz.tabelaEscrever(pasta.filePath(QStringLiteral("tabelas")));
    IniFile ini(Paths::iniPrograma());
    ini.writeString(QStringLiteral("Certificado"), QStringLiteral("CAServidores"), CertificadosTeste::obter().caPem);
    ini.writeString(QStringLiteral("Certificado"), QStringLiteral("WebServices"), pasta.filePath(QStringLiteral("tabelas")));
    ini.saveAs(Paths::iniPrograma());
    nfe::EsquemasPastaDefinir(QStringLiteral(BALCAO_ESQUEMAS_NFE));
    return ini;
}

// Writes a processed note (nfeProc) to `arquivo` and validates it with xmllint
// against the official schema: empty when valid, else xmllint's complaint.
inline QString ProcNFeInvalido(const QByteArray& xml, const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size()) return QStringLiteral("não gravou ") + arquivo;
    f.close();
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                        QDir(nfe::EsquemasPasta()).filePath(QStringLiteral("procNFe_v4.00.xsd")), arquivo});
    if (!p.waitForFinished(30000)) return QStringLiteral("xmllint não terminou");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}
