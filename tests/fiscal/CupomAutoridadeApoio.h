#pragma once
// The coupon dialog against the authority's stand-in: the coupon's fiscal
// settings and the module's, the right of module 108 and the company's CNPJ,
// and the key a note carries for the code kept in NCHAVE.
#include "CupomSATCTelaApoio.h"

#include "fiscal/UCancelNFeChave.h"
#include "fiscal/UDMACBr.h"
#include "platform/nfe/ChaveAcesso.h"
#include "tests/support/fiscal/AmbienteFiscalTeste.h"
#include "tests/support/fiscal/ConfiguracaoNFCeTeste.h"

#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

class CupomAutoridadeTela : public CupomSATCTela {
protected:
    void SetUp() override
    {
        CupomSATCTela::SetUp();
        CancelNFeChaveReiniciar();
        DMACBr = &acbr;
        AmbienteFiscalPreparar(pasta, sefaz);
        db.on("DIRETORIO_NFE,DIRETORIO,SALVAR_PDF").rows(NFCeConfiguracaoColunas(), {NFCeConfiguracaoLinha()});
        db.on("CASADQUANT").rows(NFeConfiguracaoColunas(), {NFeConfiguracaoLinha()});
        db.on("From ACESSO Where USUCOD=").rows({"EXCLUIR"}, {{"S"}});
        db.on("select EMPCNPJ from EMPRESA").rows({"EMPCNPJ"}, {{"12.345.678/0001-95"}});
        CupomSATC.CupomModelo = QStringLiteral("65");
        CupomSATC.CupomNotaCodigo = 123;
    }
    void TearDown() override
    {
        DMACBr = nullptr;
        CupomSATCTela::TearDown();
    }
    // The key of the dialog's note (or note `numero`) issued this month with
    // the code `codigo`, by the company of the settings above.
    static QString chaveDoCupom(qint64 codigo, int numero = 123)
    {
        nfe::ChaveCampos c;
        c.cUF = 35;
        c.cnpj = QStringLiteral("12345678000195");
        c.modelo = 65;
        c.serie = 1;
        c.numero = numero;
        c.tpEmis = 1;
        c.cNF = codigo;
        c.emissao = QDate::currentDate();
        return nfe::ChaveMontar(c);
    }
    // The dialog's note issued under `chave` with the protocol the stand-in holds for it.
    void emitidaCom(const QString& chave)
    {
        nfImp = QStringLiteral("S");
        nfeChave = QStringLiteral("NFe") + chave;
        nfeProtocolo = sefaz.notas()[chave].nProt;
    }
    // The cancellation dialog as the operator fills it and confirms, once.
    void cancelamentoConfirmar(const QString& justificativa)
    {
        operador.onModal("TFCancelNFeChave", [justificativa](QDialog& d) {
            d.show();
            QTest::qWait(5);
            d.findChild<QPlainTextEdit*>("MJustificativa")->insertPlainText(justificativa);
            d.findChild<QPushButton*>("BBConfirmar")->click();
            return d.result();
        });
    }
    // The requests of that service the stand-in received, from the `desde`-th on.
    int pedidosDe(const char* servico, size_t desde = 0) const
    {
        int n = 0;
        for (size_t i = desde; i < sefaz.pedidos().size(); ++i) n += sefaz.pedidos()[i].servico == QLatin1String(servico);
        return n;
    }

    TDMACBr acbr;
    SefazFalsa sefaz;
};

} // namespace
