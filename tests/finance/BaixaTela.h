/*
 * Builds a gtest fixture that drives the real settlement form TFBaixaSelect against a scripted
 * fake database. SetUp resets the settlement globals through BaixaPreparar, turns printing and
 * problem display into records the tests read, and scripts every query and procedure the form
 * issues, from the open instalments to the payment forms. Helpers then act as the operator: abrir
 * creates and shows the form, tecla and marcar press keys, criarBaixa and pagarComTroco walk to
 * the batch and payment pages, and passos reads back which settlement steps reached the server, in
 * order. Each helper except abrir needs f, which only abrir creates.
 */
#pragma once
// The settlement form on the fake database: a batch of 95.00 over two
// instalments of customer 11, as the operator reaches it with the keys.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UServicosFabricante.h"
#include "tests/support/ModulosTeste.h"
#include "core/USolicitLiberacao.h"
#include "finance/UBaixaSelect.h"
#include "finance/UCadCheq.h"
#include "finance/UFinanceiroImpressao.h"
#include "finance/UInfoPagto.h"
#include "platform/db/Escrita.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"
#include "printing/UDMPrint.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/Relogio.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Column names for the instalment list, in the same order as the 16 values of each row in SetUp;
// one column is unnamed and carries the 1/0/0 values of those rows.
const QStringList kParcelas{"TITREC",      "EMPCODIGO",    "PARCTITREC",   "PARTITRECSALDPG", "PARTITRECVENC", "VALPAGO",
                            "TITRECNUMDOC", "TITRECSERI",  "FORMPAGTIPO",  "nom_tip",         "PARTITRECVAL",  "CHEC",
                            "EMPFANTASIA",  "",            "PEDIDO",       "VENDENOME"};
// Column names of the simulated batch, matching the 23 values simulada returns position by
// position.
const QStringList kSimulada{"PARCTITREC", "TIPO",      "VALBAIX",      "VALTOTAL",    "ATRASO",       "MULTA",
                            "JUROS",      "DESCOTO",   "VALRECB",      "TITRECNUMDOC", "PARTITRECVENC", "PARTITRECVAL",
                            "PARTITRECSALDPG", "FORMPAGTIPO", "EMPFANTASIA", "EMPBAIX", "PEDIDO", "nom_tip",
                            "VLRHONORARIO", "VLRCUSTAJUD", "EMPCODIGO", "TOTAL", "TITREC"};

// One simulated instalment: receber fills both VALBAIX and VALTOTAL, and total fills TOTAL.
QVariantList simulada(const char* parcela, const char* receber, const char* juros, const char* multa, const char* total)
{
    // For example, simulada("01/02", "51.5", "0.5", "1", "51.5") gives JUROS 0.5, MULTA 1 and
    // TOTAL 51.5; with 43.5 for 02/02 the two rows sum to 95, the batch's amount.
    return {parcela, "P", receber, receber, 12, multa, juros, "0", "0", "NF100", "2026-11-10", "50", "50", "BOLETO", "LOJA 1",
            1, 900, "CARTEIRA", "0", "0", 1, total, 500};
}


// A payment or change row as the server holds it.
// A write's answer lost after its commit or before it, its token's outcome
// check answering or failing (then the outcome is unknown).
struct PerdaToken {
    const char* nome;
    bool commitou;
    bool checagemFalha;
    // What the operator reads of the write after the first move.
    QString mensagem(const QString& oQue) const
    {
        // A failed check takes precedence over commitou, so both check-failing cases read the
        // unknown-outcome message whether or not the write committed.
        return checagemFalha ? Db::MensagemDesfechoDesconhecido(oQue) : commitou ? Db::MensagemGravadaAposQueda(oQue) : Db::MensagemNadaGravado(oQue);
    }
};
// The four combinations of commitou and checagemFalha, once each.
inline const PerdaToken kPerdasToken[] = {
    {"committed, answer lost", true, false},
    {"dropped before its commit", false, false},
    {"committed, check fails", true, true},
    {"dropped, check fails", false, true},
};

// One payment or change row to be returned by the fake server.
struct Linha {
    int parcela;
    const char* valor;
    const char* forma;
    const char* classe;
    int codigo;   // FROPAG
    // Left empty, the row's NRODOC is a null variant.
    QVariant documento = {};
};

// Cheque 850123 of bank 341, agency 0001, account 123-4, typed into the real
// register field by field with Enter, then "Confirmar".
inline void ChequeDigitar(TFCadCheq& c, const QString& valor)
{
    // Select-all makes the typed text replace any prefill, and Enter makes the field's own leave
    // handling run, as the operator's keys would.
    auto digitar = [](QLineEdit* e, const QString& t) {
        e->setFocus(Qt::OtherFocusReason);
        e->selectAll();
        QTest::keyClicks(e, t);
        QTest::keyClick(e, Qt::Key_Return);
    };
    digitar(c.EditBanco, "341");
    digitar(c.EditComp, "18");
    digitar(c.EditAgencia, "0001");
    digitar(c.EditConta, "123-4");
    digitar(c.EditNumero, "850123");
    digitar(c.EditValor, valor);
    digitar(c.EditVencimento, QDate::currentDate().toString("dd/MM/yyyy"));
    QTest::mouseClick(c.BBConfirmar, Qt::LeftButton);
}

// The settlement's globals for customer 11 at company 3, user 7.
void BaixaPreparar(TDM1& dm)
{
    // The form reads the data module through this global; TearDown clears it only after the form
    // is destroyed.
    DM1 = &dm;
    // The module globals are reset here so no state carries over from an earlier test.
    BaixaSelectReiniciar();
    InfoPagtoReiniciar();
    SolicitLiberacaoReiniciar();
    ImpParamReiniciar();
    Sessao.EmpresaCodigo = 3;
    Sessao.UsuarioCodigo = 7;
    BaixaSelect.BaixaCliente = "11";
    BaixaSelect.BaixaClienteNome = "JOSE SILVA";
}

class Baixa : public ::testing::Test {
public:
    SessaoNova sessao;
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    // Null until abrir; TearDown destroys it first, before the hooks and DM1 are cleared.
    std::unique_ptr<TFBaixaSelect> f;
    // Each print as text, for example "recibo <code> direto" or "boleto 500/1".
    std::vector<QString> impressos;
    int problemas = 0;

    void SetUp() override
    {
        BaixaPreparar(dm);
        BaixaSelect.BaixaClienteDocumento = "123.456.789-09";
        // Replaces the print hook so nothing is printed; each kind is recorded with the ImpParam
        // fields the form set before asking.
        FinanceiroImprimir = [this](FinanceiroImpressao m) {
            if (m == FinanceiroImpressao::ReciboTituloRec)
                impressos.push_back("recibo " + ImpParam.ImpReciboCodigo + (ImpParam.ImpDireto ? " direto" : " tela"));
            else if (m == FinanceiroImpressao::ExtratoIndicador) impressos.push_back("extrato " + ImpParam.ImpDocumento);
            else if (m == FinanceiroImpressao::Boleto) impressos.push_back(QStringLiteral("boleto %1/%2").arg(ImpParam.ImpBoletoFiltro.titulo).arg(ImpParam.ImpBoletoFiltro.empresa));
        };
        // Counts how often the form shows its problem list.
        BaixaProblemasMostrar = [this](QWidget*) { ++problemas; };
        parametros("N", "N");
        carga("S", "N", "15/12/2026");
        // Two instalments of title 500 (50.00 and 45.00, 95.00 together) and one of title 610 at
        // company 2.
        db.on("WHERE PARTITRECABFEC='A' AND T.CLIECODIGO=")
            .rows(kParcelas, {{500, 1, "01/02", "50.00", "2026-11-10", "0", "NF100", "A", "BOLETO", "CARTEIRA", "50.00", 0, "LOJA 1", 1, 900, "ANA"},
                              {500, 1, "02/02", "45.00", "2026-12-20", "0", "NF100", "A", "BOLETO", "CARTEIRA", "45.00", 0, "LOJA 1", 0, 900, "ANA"},
                              {610, 2, "01/01", "30.00", "2027-01-05", "0", "DUP7", "B", "CARNE", "CARTEIRA", "30.00", 0, "LOJA 2", 0, 0, "BIA"}});
        db.on("FROM CLIENTE_CRED_DEB").rows({""}, {{"12.5"}});
        db.on("SALDOBAIXA").rows({"SALDOBAIXA"}, {{"0"}});
        // The batch-start procedure answers CHE "S" and COD 55, the batch number criarBaixa's
        // comment refers to.
        db.proc("SP_TITULO_REC_BAIXA_CLIENTE_INI").outputs({{"CHE", "S"}, {"COD", 55}, {"RES", ""}});
        db.on("From TIT_REC_BAIXA_SIMULADA S")
            .rows(kSimulada, {simulada("01/02", "51.5", "0.5", "1", "51.5"), simulada("02/02", "43.5", "0", "0", "43.5")});
        db.proc("SP_TITULO_REC_BLOCO_VERIF").outputs({{"CHE", "S"}, {"RES", ""}, {"LIB", 0}});
        db.proc("SP_TITULO_REC_BLOCO_FIM").outputs({{"CHE", "S"}, {"RES", ""}});
        db.proc("SP_TITULO_REC_BLOCO_FIM_JSOM").outputs({{"CHE", "S"}, {"RES", ""}, {"COM", 0}});
        // The payment forms offered, DINHEIRO and VALE, each answered below with its FORMPAG code,
        // 1 and 6.
        db.on("FROM FORMA_PAGTO where FORMPAGTIPO<>'' AND TITINT IN('A')").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}, {"VALE"}});
        db.on("Select FORMPAG,OPFBAN,OPFPAG From FORMA_PAGTO Where FORMPAGTIPO='DINHEIRO'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {1, 0, 0});
        db.on("Select FORMPAG,OPFBAN,OPFPAG From FORMA_PAGTO Where FORMPAGTIPO='VALE'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {6, 0, 0});
    }
    void TearDown() override
    {
        f.reset();
        FinanceiroImprimirReiniciar();
        BaixaProblemasMostrar = nullptr;
        DM1 = nullptr;
    }
    void parametros(const char* alterar, const char* imprimir)
    {
        // Keyed to company 3, the Sessao company BaixaPreparar sets.
        db.on("FROM PARAMPROG WHERE EMPCODIGO=3").row({"ALTERAR", "IMPRIMIR", "CHAVE", "FORPIX"}, {alterar, imprimir, "chave@pix", 9});
    }
    void carga(const char* titocul, const char* comind, const char* data, const char* nascimento = "")
    {
        // DATA "15/12/2026" is the date the form takes as today for the batch.
        db.on("GETDATE(),103)) DATA,").row({"DATA", "CLIENASC", "PCOMISS", "V_ALTERAR", "RENEGOCIA", "COMIND", "TITOCUL"},
                           {data, nascimento, "5", "S", "S", comind, titocul});
    }

    // Finds a child of the form by object name; nullptr when there is none.
    template <class T> T* w(const char* nome) { return f->findChild<T*>(QLatin1String(nome)); }
    QWidget* pagina() const { return f->cxPageControl1->currentWidget(); }

    void abrir()
    {
        f = std::make_unique<TFBaixaSelect>();
        f->show();
        f->activateWindow();
        // An ASSERT in a void helper returns only from abrir, not from the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        // The timers are fired directly so the form's deferred loading runs without waiting on the
        // event loop.
        TimerDisparar(f->Timer1);
        TimerDisparar(f->Timer4);
    }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The key goes to the focused widget only when it belongs to the form; otherwise to the
        // form itself, so focus left elsewhere cannot swallow it.
        QWidget* alvo = QApplication::focusWidget() && QApplication::focusWidget()->window() == f.get() ? QApplication::focusWidget()
                                                                                                          : f.get();
        QTest::keyClick(alvo, k, m);
    }
    // Marks rows of the list with Enter, as the operator does.
    void marcar(std::initializer_list<int> linhas)
    {
        for (int l : linhas) {
            // Rows are 0-based: marcar({0, 1}) marks 01/02 and 02/02 of title 500.
            f->GradeParcelas->linhaDefinir(l);
            QTest::keyClick(f->GradeParcelas->tabela(), Qt::Key_Return);
        }
    }
    // Marks the first two instalments and creates batch 55.
    void criarBaixa()
    {
        abrir();
        marcar({0, 1});
        // F10 creates the batch; firing Timer2 lets the form switch to the batch page.
        tecla(Qt::Key_F10);
        TimerDisparar(f->Timer2);
        ASSERT_EQ(pagina(), f->TabBaixa);
    }
    // The payment dialog as the operator fills it.
    void aVista(const char* valor, bool troco = false)
    {
        // The handler runs for the next TFInfoPagto modal, typing the amount as keys and
        // confirming with F10.
        operador.onModal("TFInfoPagto", [valor, troco](QDialog& d) {
            d.show();
            auto* v = d.findChild<ValorEdit*>("EditValor");
            // Choosing change is set before the amount is typed.
            if (troco) d.findChild<QRadioButton*>("RBTroco")->setChecked(true);
            v->clear();
            QTest::keyClicks(v, QString::fromLatin1(valor));
            QTest::keyClick(v, Qt::Key_F10);
            return d.result();
        });
        // F1 opens the payment dialog the handler above fills.
        tecla(Qt::Key_F1);
    }
    // Pays the batch of 95 with 100 in cash: a payment of 100 and the change of 5.
    void pagarComTroco()
    {
        criarBaixa();
        tecla(Qt::Key_F10);
        ASSERT_EQ(pagina(), f->TabPagamento);
        // 100 received for 95 leaves TROCO 5.
        db.on("SET @ATPAG='S'").row({"TROCO", "RECEBIDO", "PAR", "FORNON", "ATPAG", "ATTRO"}, {"5", "100", 1, QVariant(), "N", "T"});
        linhasServidor({{1, "100", "DINHEIRO", "A", 1}});
        aVista("100");
    }
    // The batch's payment and change rows as the server holds them: what the
    // lists (and F10, which always reads them) show.
    void linhasServidor(const std::vector<Linha>& pagamentos, const std::vector<Linha>& trocos = {{1, "5", "DINHEIRO", "A", 1}})
    {
        std::vector<QVariantList> p, t;
        // pix_status and pix_txid are left null, so no payment row carries a pix transaction.
        for (const Linha& l : pagamentos) p.push_back({l.parcela, l.valor, l.forma, l.classe, QVariant(), QVariant(), l.codigo, l.documento});
        // Change rows fill only the first four columns.
        for (const Linha& l : trocos) t.push_back({l.parcela, l.valor, l.forma, l.classe});
        db.on("from RECEB_TIT_PAGAMENTO\nLeft Join")
            .rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT", "pix_status", "pix_txid", "FROPAG", "NRODOC"}, p);
        db.on("from RECEB_TIT_TROCO,FORMA_PAGTO").rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT"}, t);
    }
    // A named total of the form, read as text.
    QString total(const char* nome) const { return f->Totais->valor(QString::fromUtf8(nome)).toString(); }
    // The settlement's own steps of a confirmation, in the order they ran.
    QStringList passos() const
    {
        QStringList l;
        // Each call is classified by its first matching test; calls matching none are left out.
        for (const FakeCall& c : db.calls()) {
            if (c.contains("total_pix_pendente")) l << "pix";
            else if (c.procedure.contains("BOLETO_VERIFIC", Qt::CaseInsensitive)) l << "boleto";
            else if (c.procedure.contains("BLOCO_VERIF", Qt::CaseInsensitive)) l << "verificar";
            else if (c.procedure.contains("BLOCO_FIM_JSOM", Qt::CaseInsensitive)) l << "fim json";
            else if (c.procedure.contains("BLOCO_FIM", Qt::CaseInsensitive)) l << "fim";
            else if (c.contains("SET XACT_ABORT ON") && c.contains("TIT_REC_BAIXA_SIMULADA")) l << "desfazer";
        }
        return l;
    }
};

} // namespace
