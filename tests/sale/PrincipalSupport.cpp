/*
 * Builds the real sale screen on a fake database inside a temporary program folder, for tests that
 * drive it with keys and clicks. The constructor points the paths at that folder, resets the
 * session and every sale unit's process-wide values, and creates the data modules and login form,
 * publishing each through its global pointer. It then registers the database answers the start-up
 * reads and scripts the login before building the screen. The other members script whole flows:
 * starting with the start parameter, a one-item card sale taken through its pages with F10,
 * loading sale 15, or rebuilding the screen as a restarted program would.
 */
#include "PrincipalSupport.h"

#include "VendaServidorTeste.h"
#include "platform/db/Pendencia.h"

#include "tests/support/LojaTeste.h"

#include "history/UPesqV.h"
#include "products/UPesqProd.h"
#include "sale/UClienteStatus.h"
#include "sale/UEntrega.h"
#include "sale/UFinalizacao.h"
#include "sale/UItemEdicao.h"
#include "sale/UPagamento.h"
#include "sale/UTransferencias.h"
#include "sale/UVendaTotais.h"
#include "sale/UVendaVida.h"
#include "sale/UVendedor.h"
#include "sale/UOperacao.h"
#include "sale/UVendaCliente.h"
#include "sale/UVerificacao.h"

#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>

namespace {
// Column order of the PARAMPROG row that chaves writes; each name takes the test's value, else its
// entry in kPadroes, else "N".
const QStringList kChaves = {
    "PESQCLIK", "FORMPAG", "FORPDINH", "TRAVCODPAGSN", "TRAVCODPAG", "QTDCASA", "TIPCLIVEN", "CONSULT", "EstoqVis",
    "FULLTEXPRO", "FULLTEXCLI", "SenhaVend", "CONEXAOI", "INDCADCLI", "VERIFDCLI", "USUGROUP", "TINTOMET", "CAIXA",
    "ENTREGA", "GRUPCLIET", "GRUPPROD", "GROUPEMP", "RETIRAPOR", "RETIRAOB", "EMICUPOM", "MARGEM", "INDICADOR", "ALTVLR",
    "ALTQTD", "MENBANER", "VENDPROD", "CUPOMINFEMP", "VISUAOBSCLI", "INDICOBRIG", "TotImposto", "PVENDAAV", "MARCA",
    "PERGNFCE", "ValorTotal"};
// Defaults for the switches a test does not set; a name missing here and from the test's map
// becomes "N".
const std::map<QString, QVariant> kPadroes = {
    {"PESQCLIK", "N"}, {"FORMPAG", "1"}, {"FORPDINH", "1"}, {"TRAVCODPAGSN", "N"}, {"TRAVCODPAG", 0}, {"QTDCASA", 0},
    {"TIPCLIVEN", ""}, {"RETIRAPOR", "S"}, {"RETIRAOB", "S"}, {"EMICUPOM", "S"}, {"ALTVLR", "S"}, {"ALTQTD", "S"},
    {"MENBANER", "S"}, {"VISUAOBSCLI", "S"}, {"PVENDAAV", "S"}, {"MARCA", "S"}, {"PERGNFCE", "S"}, {"ValorTotal", "S"}};
}

namespace {
// The sale units' process-wide values, so that no test inherits another's sale.
void UnidadesReiniciar()
{
    VendaEstadoReiniciar();
    ClienteVendaReiniciar();
    ClienteStatusReiniciar();
    EntregaReiniciar();
    FinalizacaoReiniciar();
    ItensEstadoReiniciar();
    PagamentoEstadoReiniciar();
    VendaTotaisReiniciar();
    VendedorReiniciar();
    VerificacaoReiniciar();
    PesqProdReiniciar();
    TransferenciaReiniciar();
}
}

TelaVenda::TelaVenda()
{
    // Both the program folder and the Windows root point into this object's own temporary
    // directory, so no two TelaVenda instances share files.
    Paths::definirPastaPrograma(pasta.path());
    Paths::definirRaizWindows(pasta.path() + "/raiz");
    LojaTeste::ConfigDBGravar(pasta.path());
    SessaoReiniciar();
    UnidadesReiniciar();
    // The unique_ptr members own the data modules and forms, and the globals only borrow them; the
    // destructor clears each global before the objects go away.
    dm1 = std::make_unique<TDM1>();
    DM1 = dm1.get();
    dmpe = std::make_unique<TDMPE>();
    DMPE = dmpe.get();
    login = std::make_unique<TFLogin>();
    FLogin = login.get();

    db.on("SELECT MIN(EMPCODIGO)").row({"EMPCODIGO"}, {1});
    // Two companies are offered, and company 2 is the primary one, which is the company the other
    // answers and tests assume.
    db.on("from EMPRESA E,USUARIO_EMPRESA UE")
        .rows({"EMPCODIGO", "EMPFANTASIA", "PRIMARIA"}, {{2, "LOJA CENTRO", "S"}, {3, "LOJA D'OESTE", "N"}});
    db.on("Select EMPFANTASIA from EMPRESA where EMPCODIGO=").row({"EMPFANTASIA"}, {"LOJA CENTRO"});
    db.on("SELECT EMPCODIGO FROM EMPRESA WHERE EMPFANTASIA=").row({"EMPCODIGO"}, {2});
    db.on("From USUARIO,TIPO_SAIDA").row({"MODULO", "TIPSAIDNOME", "EstoqVis"}, {1, "VENDA", "N"});
    db.on("from ACESSO").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", "S", "N", "N", "S"});
    db.on("Select E.EMPFANTASIA,E.EMPFONE1")
        .row({"EMPFANTASIA", "EMPFONE1", "EMPENDERECO", "NUMERO", "EMPCIDADE", "EMPUF", "EMPCEP", "EMPDDD", "EMPCNPJ",
              "EMPBAIRRO", "CLICOD", "GRUPO_COD", "CLIENT", "DEPOSITO", "NFSERIE", "TokenVozelo", "vozelourl", "CAIXA"},
             {"LOJA CENTRO", "", "RUA A", "1", "CIDADE", "SP", "01000-000", "11", "", "", 0, 1, "1", "1", "1", "", "", 0});
    db.on("CODIGO=276)").row({"CAIUSU", "FULLTEXPRO", "FULLTEXCLI", "CONEXAOI", "INDCADCLI", "NUMERARIO", "STATUSAT",
                              "GRUPCLIET", "GRUPPROD", "GROUPEMP", "MARGEM", "INDICADOR"},
                             {"N", "N", "N", "N", "N", "N", "N", "N", "N", "N", "N", "S"});
    db.on("FROM PARAMPROG P,EMPRESA E").row({"NFIMP", "LOGOFF", "PEDIDOCOMGRADE", "ENDE", "CID", "CODREGIAO"},
                                           {65, "N", "N", "RUA A, 1", "CIDADE - SP - CEP 01000-000", "3"});
    db.on("SELECT @CONF AS CONF").row({"CONF"}, {"N"});
    // With no values given, every switch gets its default from kPadroes, or "N".
    chaves();
    // A screen shown runs its start-up: the operator logs in, unless a test
    // answers the login otherwise.
    loginResponder(7, "MARIA");

    // The database answers and the login responder are registered above this point, so they are
    // already in place when the screen is built and completed.
    tela = std::make_unique<TFPrincipal>();
    tela->TelaCompletar();   // as the first turn of the event loop does
    FPrincipal = tela.get();
}

TelaVenda::~TelaVenda()
{
    // The global is cleared before the screen is destroyed, so nothing reaches the dying screen
    // through FPrincipal. The member destructors then run in reverse declaration order, so the
    // screen still goes before the data modules it uses.
    FPrincipal = nullptr;
    tela.reset();
    FLogin = nullptr;
    DMPE = nullptr;
    DM1 = nullptr;
    Paths::definirPastaPrograma(QString());
    Paths::definirRaizWindows(QString());
    SessaoReiniciar();
    UnidadesReiniciar();
}

void TelaVenda::telaNova()
{
    // A new program without a journal holds no unknown outcome of the last one.
    Db::PendentesLimpar();
    // The pending outcomes are dropped first, so the rebuilt screen starts with no unknown results
    // left over from the last run.
    reiniciar();
}

void TelaVenda::reiniciar()
{
    // The pending journal is kept here, unlike in telaNova, and VidaReiniciar runs only on this
    // path and not in the destructor.
    FPrincipal = nullptr;
    tela.reset();
    UnidadesReiniciar();
    VidaReiniciar();
    // "0" is the session's value for no sale open, and the tests compare against it.
    Sessao.VendaPedido = QStringLiteral("0");
    Sessao.ClienteCodigo.clear();
    tela = std::make_unique<TFPrincipal>();
    tela->TelaCompletar();
    FPrincipal = tela.get();
}

void TelaVenda::ini(const QString& texto)
{
    // The ini file is truncated and replaced with the given text, written as UTF-8.
    QFile f(Paths::iniPrograma());
    f.open(QIODevice::WriteOnly);
    f.write(texto.toUtf8());
}

void TelaVenda::chaves(const std::map<QString, QVariant>& valores)
{
    QVariantList linha;
    for (const QString& c : kChaves) {
        auto v = valores.find(c);
        auto p = kPadroes.find(c);
        // Example: chaves({{"ALTVLR","N"}}) gives ALTVLR "N", FORMPAG "1" from the defaults, and
        // CAIXA "N" because it is in neither map.
        linha << (v != valores.end() ? v->second : p != kPadroes.end() ? p->second : QVariant("N"));
    }
    // Columns the screen's switches do not read (the sales search's) follow.
    QStringList colunas = kChaves;
    // std::map iterates in key order, so extra names such as NFIMP (55) become columns after
    // ValorTotal in sorted order, each holding its value in the same row.
    for (const auto& [c, v] : valores)
        if (!kChaves.contains(c)) {
            colunas << c;
            linha << v;
        }
    db.on("FROM PARAMPROG WHERE EMPCODIGO=@EMP").row(colunas, linha);
}

void TelaVenda::loginResponder(int codigo, const QString& nome)
{
    operador.onModal("TFLogin", [codigo, nome](QDialog&) {
        // With a code of 0 or less the session is left untouched and the dialog returns 0, so the
        // login counts as refused.
        if (codigo > 0) {
            Sessao.UsuarioCodigo = codigo;
            Sessao.UsuarioNome = nome;
            Sessao.LoginEfetuado = true;
        }
        return codigo > 0 ? 1 : 0;
    });
}

void TelaVenda::iniciar()
{
    ini("[Inicio]\nParametroInicial=1\n");
    db.on("from USUARIO where USUCOD=").row({"VEND"}, {5});
    db.proc(QString::fromUtf8("VENDA_CONFIGURACÃO")).outputs({{"N04", "N"}});
    db.on("SELECT TIPSAIDNOME,GERVEND").row({"TIPSAIDNOME", "GERVEND", "TRANSFOFIC", "ESTOQUE", "CUSTO", "QVIAS", "PAGAMENT",
                                             "VENDDIRET", "VENDEDOR", "DATPROG"},
                                            {"VENDA", "S", "N", "S", "N", 1, "S", "N", "N", "N"});
    // This builds 10 zero-padded digits of the user code, 10 of the company code, and the name
    // padded to 50: "0000000007", then "0000000002", then "MARIA" followed by 45 spaces.
    Sessao.UsuarioNome = ParametroMontar(7, 2, "MARIA");
    // FormShow and the company-settings load are called directly here, so the settings are in
    // place without waiting for the start-up timer.
    tela->FormShow();
    tela->ParametrosEmpresaCarregar();
}

void TelaVenda::vendaResponder()
{
    const QStringList linha = {"PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT",
                               "SAIDPRODVALUN", "VALJURP", "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "CODINTERNO",
                               "CORDES", "FABRNOME", "PROMOCAO", "VALPROMO", "TINTOMETRIA", "STADES", "TABPRECO",
                               "INFOQTDV"};
    const QStringList parcelas = {"PARCEL", "FORMPAGTIPO", "PARCVAL", "PARCVENC", "STATUS", "DIA", "VALJUR", "VALDES",
                                  "TOTAL", "FROMPAG"};
    // Sale 15 is opened, and its line comes back as item 1 of product 77.
    db.proc("VENDA_INICIO").outputs({{"PED", 15}});
    db.proc("SP_VENDA_PRODUTO").outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 1}, {"PRO", 77}});
    // The single line is 3 units at 100, which gives the 300 that TotaisResponder reports as the
    // total.
    db.on("TABPRECO,INFOQTDV").rows(linha, {{77, 1, "789", "TINTA BRANCA", "UN", "3", "100", "0", "0", "300", "N", "REF9",
                                             "", "CORAL", "N", "0", "", "", 1, "N"}});
    TotaisResponder(db, 300);
    db.on("From FORMA_PAGTO where").rows({"FORMPAG", "FORMPAGTIPO", "TITINT", "MAX_PARCELA"}, {{3, "CARTAO", "E", 12}});
    db.on("sp_venda_pagamento_json")
        .row({"che", "men", "VLRTOT_LIQ", "DES_PAGTO", "PAGTO_TOT", "VLRJUR_TOT_INF"}, {"S", "", "300", "0", "300", "0"});
    const QDate hoje = QDate::currentDate();
    // Three card instalments of 100 each, due 30, 60 and 90 days from today, which add up to the
    // 300 total.
    db.on("From PARCELSAIDA WITH (NOLOCK) LEFT JOIN")
        .rows(parcelas, {{1, "CARTAO", "100", hoje.addDays(30), "A", 2, "0", "0", "100", 3},
                         {2, "CARTAO", "100", hoje.addDays(60), "A", 2, "0", "0", "100", 3},
                         {3, "CARTAO", "100", hoje.addDays(90), "A", 2, "0", "0", "100", 3}});
    db.on("select @CONF conferido").row({"conferido"}, {"S"});
    db.on("CODIGO=371").row({"TRANSF", "DESCONT", "ESTOQUE", "PAGAMENTO"}, {"N", "S", "S", "S"});
    db.on("sp_venda_verificacao_descontos_json").row({"che", "men"}, {"S", ""});
    db.proc("VENDA_VERIF_PAGTO").outputs({{"CHE", "S"}, {"MEN", ""}, {"TIT", "300"}, {"CHQ", "0"}});
    db.proc("VENDA_VERIF_CLIE").outputs({{"CHE", "S"}, {"MEN", ""}});
    db.proc("VENDA_CONFERI_ESTOQ").outputs({{"CHE", "S"}, {"MEN", ""}});
    db.proc("VENDA_FINAL").outputs({{"CHE", "S"}, {"MEN", ""}});
    db.on("CODIGO=278").row({"ABILIT", "VALOR"}, {"S", ""});
    db.on("CAIXA_RECEB_INICIO_VENDA_JSON").row({"cod", "che", "men"}, {88, "S", ""});
    VendaServidorResponder(db);
    // The operation dialog confirms type 1 and returns 1.
    operador.onModal("TFOperacao", [](QDialog&) {
        Operacao.OperacaoTipo = 1;
        Operacao.OperacaoConfirmada = true;
        return 1;
    });
    operador.onModal("TFCupomSATC", [](QDialog&) { return 1; });
    operador.onModal("TFContImpVendas", [](QDialog&) { return 1; });
}

QString TelaVenda::vendaConcluir()
{
    TFPrincipal& f = *tela;
    // Builds the stop report: the name of the page, ": ", and every message the operator saw,
    // joined with '|'.
    auto onde = [this](const char* pagina) { return QLatin1String(pagina) + QStringLiteral(": ") + operador.texts().join('|'); };
    // The queued "No" answers the "A Vista ?" question asked on the way to the payment page.
    operador.answer(false);
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
    // Each F10 is checked against the page it should reach, and the function returns at the first
    // page not reached instead of pressing on.
    if (f.cxPageControl2->currentWidget() != f.cxTabSheet4) return onde("pagamento");
    f.cxComboBox3->setCurrentText("CARTAO");
    f.cxButtonEdit1->setText("3X");
    emit f.cxButtonEdit1->returnPressed();
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
    if (f.cxPageControl2->currentWidget() != f.cxTabSheet5 || !Verificacao.VendaVerificada) return onde("verificacao");
    // Two "Yes" answers are queued, one for the confirmation and one for the coupon question of
    // the last F10.
    operador.answer(true);
    operador.answer(true);
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
    // If the sale is still open after the last F10, finishing did not take place.
    if (Venda.VendaAberta) return onde("finalizacao");
    return QString();
}

void TelaVenda::cargaResponder()
{
    db.on("WHERE SAIDA.EMPCODIGO=")
        .row({"CLIECODIGO", "VENDEDOR", "CONDPAG", "VALDESCADI", "VENDENOME", "SAIDVALPROD", "TIPSAIDNOME", "TOTAL", "ACRESCI",
              "VALJURO", "CLIENOME", "RETIRADPOR", "VENDEXTR", "SAIDTIP", "SAIDOBS", "ENDENTREGA", "DATPROG"},
             {"42", "5", "3X", "0", "JOANA", "300", "VENDA", "300", "0", "0", "MARIA", "Maria", "0", "1", "", 0, QVariant()});
    db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=42").row({"CLIENOME"}, {"MARIA"});
    db.on("WHERE CLIECODIGO=42 AND CLIESITUACAO<>'E'")
        .row({"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"},
             {"MARIA", "", QDate(1980, 1, 5), "", "", "1000", "A", "N", "123.456.789-09", "C.P.F.", "0"});
    db.on("From PARCEL_TITREC").row({"QUANT", "DIAS", "LIBERADO"}, {0, 0, "S"});
    db.on("declare @CLI").row({"saldo"}, {"0"});
    db.on("CLIENTE_ALERT_VENDA").rows({"TIPALV", "MENALV", "CONTATO", "TIPVIS", "USUARIO"});
}

void TelaVenda::vendaEscolher(int pedido)
{
    // The search dialog is never shown: the responder writes the pick straight into PesqV and
    // returns 0.
    operador.onModal("TFPesqV", [pedido](QDialog&) {
        PesqV.PesqVSelecionou = true;
        PesqV.PesqVPedido = pedido;
        return 0;
    });
    tela->SBPesqVend->click();
}

void TelaVenda::clienteEscolher(const QString& codigo, const QString& nome)
{
    {
        // Signals are blocked only while the text is set, so the combo's change handlers do not
        // run; the session and ClienteVenda are then set by hand.
        const QSignalBlocker b(tela->ComboBox2);
        tela->ComboBox2->setCurrentText(nome);
    }
    Sessao.ClienteCodigo = codigo;
    ClienteVenda.ClienteEscolhido = codigo;
}

void TelaVenda::vendaUmItem()
{
    iniciar();
    vendaResponder();
    clienteEscolher("42", "MARIA");
    tela->cxTextEdit2->setText("Maria");
    produtoDigitar("789");
}

void TelaVenda::produtoDigitar(const QString& codigo)
{
    tela->Edit1->setText(codigo);
    // returnPressed is emitted directly, which runs the field's Enter handling without needing
    // focus or a key event.
    emit tela->Edit1->returnPressed();
}
