#pragma once
// What every print-service test starts from: a program folder of its own, a
// fresh session and print parameters, the fake database and the general data module.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"
#include "platform/paths/Paths.h"
#include "printing/UDMPrint.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/PdfTexto.h"
#include "tests/support/ScriptedResponder.h"

#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Golden statements of the print service, beside the tests.
inline const QString kGolden = QStringLiteral(BALCAO_TESTES_DIR "/golden/");

// Every statement the print service sent, with its connection and bound values.
inline QString Registro(const std::vector<FakeCall>& calls)
{
    QString r;
    for (const FakeCall& c : calls) {
        r += QStringLiteral("-- %1\n%2\n").arg(c.connection, c.sql);
        if (!c.binds.isEmpty()) {
            QStringList v;
            for (const QVariant& b : c.binds) v << (b.isNull() ? QStringLiteral("NULL") : b.toString());
            r += QStringLiteral("-- binds: %1\n").arg(v.join(QStringLiteral(", ")));
        }
    }
    return r;
}

// Compares with the golden file; BALCAO_GOLDEN_GRAVAR=1 writes it instead.
inline void ConferirGolden(const QString& nome, const QString& obtido)
{
    const QString caminho = kGolden + nome;
    if (qEnvironmentVariableIsSet("BALCAO_GOLDEN_GRAVAR")) {
        QDir().mkpath(kGolden);
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(obtido.toUtf8());
        return;
    }
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), obtido.toStdString()) << nome.toStdString();
}

// The bar codes of the report output's pages (saida.pdf in the folder), as
// zbarimg reads them ("EAN-13:789..."), sorted; a symbol a page repeats is read once.
inline QStringList CodigosLidos(const QTemporaryDir& pasta, int dpi)
{
    QProcess p;
    p.start("pdftoppm", {"-r", QString::number(dpi), "-gray", "-png", pasta.filePath("saida.pdf"), pasta.filePath("pagina")});
    p.waitForFinished(60000);
    QStringList imagens;
    for (const QString& f : QDir(pasta.path()).entryList({"pagina*.png"})) imagens << pasta.filePath(f);
    QProcess z;
    z.start("zbarimg", QStringList{"--quiet"} + imagens);
    z.waitForFinished(60000);
    for (const QString& f : imagens) QFile::remove(f);
    QStringList r = QString::fromUtf8(z.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    r.sort();
    return r;
}

class ImpressaoTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        anterior = Paths::pastaPrograma();
        Paths::definirPastaPrograma(pasta.path());
        ImpParamReiniciar();
        ImpEstReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.ClientePadrao = "1";
    }
    // Every report the report output gets is read back as text into `saidaTexto`.
    void saidaLer()
    {
        operador.onModal("TFrm_Imp_Padrao_Geral", [this](QDialog& d) {
            report::Report& r = *static_cast<TFrm_Imp_Padrao_Geral&>(d).PP_Relatorio;
            const QString caminho = pasta.filePath("saida.pdf");
            r.writePdf(caminho);
            QProcess p;
            p.start("pdftotext", {"-layout", caminho, "-"});
            p.waitForFinished(30000);
            saidaTexto = QString::fromUtf8(p.readAllStandardOutput());
            ++saidas;
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        DM1 = nullptr;
        Paths::definirPastaPrograma(anterior);
    }

    // The program's ini file, as the workstation keeps it.
    void ini(const QByteArray& texto)
    {
        QFile f(Paths::iniPrograma());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }

    QTemporaryDir pasta;
    QString anterior;
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm1{DM1};
    QString saidaTexto;
    int saidas = 0;
};
