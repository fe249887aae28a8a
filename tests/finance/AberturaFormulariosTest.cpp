// The finance dialogs opened as their callers open them: a restore from
// minimised or a hide/show keeps what the operator typed and sends nothing;
// closing and opening again runs the set-up again.
#include "finance/UBaixaSelect.h"
#include "finance/UCadCheq.h"
#include "finance/UChequeNoCaixa.h"
#include "finance/UComissIndicadorSelBaixa.h"
#include "finance/UInfoPagto.h"
#include "finance/UInfoPagtoBanc.h"
#include "finance/ULogiTrans.h"
#include "finance/UParcelasBaixa.h"
#include "finance/UTransfCaixa.h"
#include "tests/support/AberturaTabela.h"

namespace {

const std::vector<FormularioAbertura>& Formularios()
{
    static const std::vector<FormularioAbertura> casos = {
        {"TFLogiTrans", [](FakeDatabase&) { LogiTransReiniciar(); }, [] { return std::make_unique<TFLogiTrans>(); }, "edSenha",
         [](QWidget& w) { CampoDigitar(w, "segredo"); }, nullptr, ""},
        {"TFCadCheq",
         [](FakeDatabase& db) {
             CadCheqReiniciar();
             CadCheq.CadCheqInclusao = true;
             CadCheq.CadCheqAcao = "N";
             CadCheq.CadCheqEmpresa = 3;
             CadCheq.CadCheqPedido = "0";
             CadCheq.CadCheqBaixa = "55";
             CadCheq.CadCheqValor = Money(95);
             CadCheq.CadCheqValorInformado = true;
             CadCheq.CadCheqCliente = "11";
             CadCheq.CadCheqClienteNome = "JOSE SILVA";
             db.on("Select CLIENOME From CLIENTE Where CLIECODIGO=11").row({"CLIENOME"}, {"JOSE DA SILVA"});
         },
         [] { return std::make_unique<TFCadCheq>(); }, "MemoObs", [](QWidget& w) { CampoDigitar(w, "Cheque de terceiro"); },
         "CODIGO=227", ""},
        {"TFChequeNoCaixa",
         [](FakeDatabase&) {
             TransfCaixaReiniciar();
             ChequeNoCaixaReiniciar();
             ChequeNoCaixa.ChequeNoCaixaTransferencia = "812";
             ChequeNoCaixa.ChequeNoCaixaEmpresa = "2";
         },
         [] { return std::make_unique<TFChequeNoCaixa>(); }, "cbSituacao",
         [](QWidget& w) { CampoTecla(w, Qt::Key_Down); },
         "From LANC_CHEQ,BANCO,USUARIO", "Caixa"},
        {"TFComissIndicadorSelBaixa",
         [](FakeDatabase&) {
             ComissIndicadorReiniciar();
             ComissIndicador.ComissIndicadorCliente = 11;
         },
         [] { return std::make_unique<TFComissIndicadorSelBaixa>(); }, "CBConsolidar",
         [](QWidget& w) { CampoTecla(w, Qt::Key_Space); },
         "SP_PESQUISAS_CADASTROS", "0"},
        {"TFInfoPagto",
         [](FakeDatabase& db) {
             InfoPagtoReiniciar();
             InfoPagto.InfoPagtoClasse = "A";
             InfoPagto.InfoPagtoModo = "R";
             InfoPagto.InfoPagtoValor = Money(95);
             InfoPagto.InfoPagtoParcelado = "N";
             db.on("TITINT IN('A')").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}, {"VALE"}});
         },
         [] { return std::make_unique<TFInfoPagto>(); }, "EditValor", [](QWidget& w) { CampoDigitar(w, "12,34"); }, "TITINT IN('A')",
         "95,00"},
        {"TFInfoPagtoBanc",
         [](FakeDatabase& db) {
             InfoPagtoBancReiniciar();
             InfoPagtoBanc.InfoPagtoBancModo = "R";
             InfoPagtoBanc.InfoPagtoBancValor = Money(95);
             InfoPagtoBanc.InfoPagtoBancBaixa = 55;
             InfoPagtoBanc.InfoPagtoBancTipoBaixa = "R";
             db.on("TITINT='B' order by FORMPAGTIPO").rows({"FORMPAG", "FORMPAGTIPO", "TITINT", "OPFBAN"}, {{9, "DEPOSITO", "B", 21}});
         },
         [] { return std::make_unique<TFInfoPagtoBanc>(); }, "EditValor", [](QWidget& w) { CampoDigitar(w, "12,34"); },
         "TITINT='B'", "95,00"},
        {"TFParcelasBaixa",
         [](FakeDatabase& db) {
             BaixaSelectReiniciar();
             BaixaSelect.BaixaCodigo = "55";
             db.on("FROM TIT_REC_BAIXA_SIMULADA TBS")
                 .rows({"PARCTITREC", "TIPO", "VALBAIX", "VALTOTAL", "ATRASO", "MULTA", "JUROS", "DESCOTO", "TITRECNUMDOC",
                        "PARTITRECVENC", "PARTITRECVAL", "PARTITRECSALDPG", "FORMPAGTIPO", "EMPNOME", "nom_tip"},
                       {{"01/02", "P", "50", "50", 3, "0", "0", "0", "NF100", "2026-11-10", "50", "50", "BOLETO", "LOJA 1", "CARTEIRA"}});
         },
         [] { return std::make_unique<TFParcelasBaixa>(); }, nullptr, nullptr, "FROM TIT_REC_BAIXA_SIMULADA TBS", nullptr},
    };
    return casos;
}

class AberturaFinanceiro : public AberturaTela {};

} // namespace

TEST_F(AberturaFinanceiro, ASecondShowKeepsWhatWasTypedAndANewOpeningSetsUpAgain)
{
    AberturasVerificar(Formularios(), db, operador);
}
