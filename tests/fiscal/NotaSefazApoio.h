#pragma once
// A company whose fiscal module talks to the tax authority's stand-in: the
// certificate below the Windows root, the address tables pointing at the
// stand-in, the settings rows of the NF-e and CT-e modules, and the fake
// database and operator.
#include "core/Sessao.h"
#include "platform/db/Pendencia.h"
#include "core/UDM1.h"
#include "fiscal/UCancelNFeChave.h"
#include "fiscal/UCupomNFCe.h"
#include "fiscal/UCupomSATC.h"
#include "fiscal/UDMACBr.h"
#include "fiscal/UDMS1.h"
#include "platform/ini/IniFile.h"
#include "platform/nfe/ChaveAcesso.h"
#include "platform/nfe/XmlEsquema.h"
#include "platform/paths/Paths.h"
#include "tests/support/ConexaoVerificada.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/fiscal/AmbienteFiscalTeste.h"
#include "tests/support/fiscal/CertificadosTeste.h"
#include "tests/support/fiscal/ConfiguracaoNFCeTeste.h"
#include "tests/support/fiscal/SefazFalsa.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class NotaSefaz : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unknown outcome an earlier test left belongs to no note of this one.
        Db::PendentesLimpar();
        SessaoReiniciar();
        DMS1ValoresReiniciar();
        DMACBrValoresReiniciar();
        CancelNFeChaveReiniciar();
        CupomSATCReiniciar();
        CupomNFCeReiniciar();
        DM1 = &dm;
        DMS1 = &s1;
        // The maker's support database over a link whose certificate is checked.
        s1.ADOCSuporte.definirDestino(ConexaoVerificadaTeste(QStringLiteral("balcao-suporte")));
        DMACBr = &acbr;
        Sessao.EmpresaCliCod = 555;
        Sessao.UsuarioCodigo = 4;
        AmbienteFiscalPreparar(pasta, sefaz);
        // The fiscal module's settings (the one statement that reads CASADQUANT) and the CT-e module's.
        db.on("CASADQUANT").rows(NFeConfiguracaoColunas(), {NFeConfiguracaoLinha()});
        db.on("from empresa_cte EC").rows(CTeConfiguracaoColunas(), {CTeConfiguracaoLinha()});
    }
    void TearDown() override
    {
        DM1 = nullptr;
        DMS1 = nullptr;
        DMACBr = nullptr;
        Paths::definirPastaPrograma({});
        Paths::definirRaizWindows({});
    }
    // A key of the company's (CNPJ of the test certificate).
    static QString chave(int modelo, qint64 numero, int serie = 1)
    {
        nfe::ChaveCampos k;
        k.cUF = 35;
        k.emissao = QDate::currentDate();
        k.cnpj = CertificadosTeste::obter().cnpj;
        k.modelo = modelo;
        k.serie = serie;
        k.numero = numero;
        k.cNF = 12345678;
        return nfe::ChaveMontar(k);
    }
    // The first bound value of that type among a call's binds.
    static QByteArray bytesDe(const FakeCall& c)
    {
        for (const QVariant& b : c.binds)
            if (b.typeId() == QMetaType::QByteArray) return b.toByteArray();
        return {};
    }
    // Confirms the cancellation on the real dialog as the operator does;
    // answers "Deseja Imprimir?" with No. Returns what the operator was told
    // and whether the dialog closed.
    std::pair<QStringList, bool> confirmarNoDialogo()
    {
        operador.clear();
        TFCancelNFeChave d;
        d.show();
        QTest::qWait(5);
        QTest::keyClicks(d.findChild<QPlainTextEdit*>("MJustificativa"), QStringLiteral("Cupom emitido para o cliente errado"));
        operador.answer(false);
        d.findChild<QPushButton*>("BBConfirmar")->click();
        return {operador.texts(), !d.isVisible()};
    }
    QString log() const
    {
        QFile f(Paths::arquivoPrograma(QStringLiteral("Nuvar_Log.ini")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }
    static QString rodar(const QString& programa, const QStringList& args, int* codigo = nullptr, QString* erro = nullptr)
    {
        QProcess p;
        p.start(programa, args);
        p.waitForFinished(60000);
        if (codigo) *codigo = p.exitCode();
        if (erro) *erro = QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QString gravar(const QString& nome, const QByteArray& dados) const
    {
        const QString caminho = pasta.filePath(nome);
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(dados);
        return caminho;
    }

    QTemporaryDir pasta;
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    TDMS1 s1;
    TDMACBr acbr;
    SefazFalsa sefaz;
};
