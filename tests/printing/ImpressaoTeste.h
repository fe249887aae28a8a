#pragma once
// What every print-service test starts from: a program folder of its own, a
// fresh session and print parameters, the fake database and the general data module.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/paths/Paths.h"
#include "printing/UDMPrint.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// What a report's own preview shows, as text: the preview paints into a PDF
// at `caminho`, read back with pdftotext.
inline QString PreviaTexto(QDialog& d, const QString& caminho)
{
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(caminho);
    emit static_cast<QPrintPreviewDialog&>(d).paintRequested(&impressora);
    QProcess p;
    p.start("pdftotext", {"-layout", caminho, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ImpressaoTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        anterior = Paths::pastaPrograma();
        Paths::definirPastaPrograma(pasta.path());
        SessaoReiniciar();
        ImpParamReiniciar();
        ImpEstReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.ClientePadrao = "1";
        DM1 = &dm1;
    }
    void TearDown() override
    {
        DM1 = nullptr;
        Paths::definirPastaPrograma(anterior);
    }

    QTemporaryDir pasta;
    QString anterior;
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm1;
};
