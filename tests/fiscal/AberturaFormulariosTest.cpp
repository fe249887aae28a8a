// The fiscal dialogs opened as their callers open them: a restore from
// minimised or a hide/show keeps what the operator typed and sends nothing;
// closing and opening again runs the set-up again.
#include "fiscal/UCancelNFeChave.h"
#include "fiscal/UCupomPergunta.h"
#include "fiscal/UParcelaNFe.h"
#include "tests/support/AberturaTabela.h"

namespace {

const std::vector<FormularioAbertura>& Formularios()
{
    static const std::vector<FormularioAbertura> casos = {
        {"TFCancelNFeChave",
         [](FakeDatabase&) {
             CancelNFeChaveReiniciar();
             CancelNFeChave.CancelChaveNumero = "123";
             CancelNFeChave.CancelChaveModelo = "65";
         },
         [] { return std::make_unique<TFCancelNFeChave>(); }, "MJustificativa",
         [](QWidget& w) { CampoDigitar(w, "Venda digitada em duplicidade"); }, nullptr, ""},
        {"TFCupomPergunta",
         [](FakeDatabase& db) {
             CupomPerguntaReiniciar();
             CupomPergunta.CupomPerguntaModelo = "65";
             db.on("from EMPRESA E,USUARIO_EMPRESA UE")
                 .rows({"EMPCODIGO", "EMPFANTASIA", "PRIMARIA"}, {{3, "LOJA CENTRO", "S"}, {5, "LOJA NORTE", "N"}});
         },
         [] { return std::make_unique<TFCupomPergunta>(); }, "CBLoja",
         [](QWidget& w) { CampoTecla(w, Qt::Key_Down); },
         "from EMPRESA E,USUARIO_EMPRESA UE", "LOJA CENTRO"},
        {"TFParcelaNFe",
         [](FakeDatabase& db) {
             ParcelaNFeReiniciar();
             ParcelaNFe.ParcelaNFeModelo = "55";
             ParcelaNFe.Parcela = "2";
             ParcelaNFe.Vencimento = QDate(2027, 1, 10);
             ParcelaNFe.Valor = Money::fromString(u"12,50");
             ParcelaNFe.ParcelaNFeFormaPagtoNome = "DINHEIRO";
             db.on("select FORMPAGTIPO from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}, {"BOLETO"}});
         },
         [] { return std::make_unique<TFParcelaNFe>(); }, "EValor", [](QWidget& w) { CampoDigitar(w, "30,00"); },
         "select FORMPAGTIPO from FORMA_PAGTO", "12,50"},
    };
    return casos;
}

class AberturaFiscal : public AberturaTela {};

} // namespace

TEST_F(AberturaFiscal, ASecondShowKeepsWhatWasTypedAndANewOpeningSetsUpAgain)
{
    AberturasVerificar(Formularios(), db, operador);
}
