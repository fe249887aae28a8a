/*
 * Builds a gtest fixture that drives the payment page through plain Qt widgets instead of the sale
 * screen. SetUp clears every sale-state module, fills the session and sale globals, puts the
 * instalment model on the grid and only then creates the page. The page gets hooks that count
 * totals requests, credit updates and page shows, and that report `conectado`, so tests can check
 * those effects and simulate a lost connection. Statements matching "ANALIVENDA" and "MAX_PARCELA"
 * get default answers; each test adds rules for everything else.
 */
#pragma once
// The payment page on widgets of the test's own, against the fake database,
// with the sale's state reset and a sale 15 of company 1 open.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "sale/UDMPE.h"
#include "sale/UDescJusrusTot.h"
#include "sale/UDescontoJuros.h"
#include "sale/UPagamento.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaEstado.h"
#include "sale/UVendaTotais.h"
#include "sale/UVendaVida.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/ScriptedResponder.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

// Column names of the instalment list's answer, in the order `Parcela` fills each row, so the two
// must change together.
inline const QStringList kColunasParcelas{"PARCEL", "FORMPAGTIPO", "PARCVAL", "PARCVENC", "STATUS",
                                          "DIA",    "VALJUR",      "VALDES",  "TOTAL",    "FROMPAG"};

// A row of PARCELSAIDA as the list's statement answers it.
inline QVariantList Parcela(int n, const char* valor, int forma = 3)
{
    // Row 0 is labelled DINHEIRO and any other row CARTAO, and the value fills both PARCVAL and
    // TOTAL with zero interest and discount; for example `Parcela(2, "50.00")` gives number 2,
    // CARTAO, 50.00 twice and form 3.
    return {n, n == 0 ? "DINHEIRO" : "CARTAO", valor, QDate(2024, 3, 1), "A", 6, "0", "0", valor, forma};
}

// Derived fixtures may override `totaisPedir`, because the VendaSomarProduto hook calls it
// virtually.
struct PagamentoPaginaTeste : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm1{DM1};
    ModuloGlobal<TDMPE> dmpe{DMPE};
    QComboBox forma, entrada;
    QLineEdit valor, condicao;
    QTableView grade;
    // Set in SetUp, after the grid exists, and shared by the grid and the page.
    TabelaModelo* modelo = nullptr;
    std::unique_ptr<PagamentoPagina> pagina;
    // Each counter is raised by one hook, and `conectado` is the answer of ConexaoVerificar, so
    // setting it false makes the page see no connection.
    int somas = 0, creditos = 0, paginaMostrada = 0;
    bool conectado = true;

    // The totals request of the screen.
    virtual void totaisPedir() { ++somas; }

    void SetUp() override
    {
        // The modules live in globals, so they are reset first to stop values left by an earlier
        // test from leaking into this one.
        VendaEstadoReiniciar();
        PagamentoEstadoReiniciar();
        VendaTotaisReiniciar();
        DescontoJurosReiniciar();
        DescJusrusTotReiniciar();
        VidaReiniciar();
        Sessao.EmpresaCodigo = 1;
        Sessao.VendaPedido = "15";
        Sessao.UsuarioCodigo = 7;
        Sessao.ClienteCodigo = "42";
        Sessao.ClientePadrao = "1";
        // Form code 1 is the cash form and 3 the default; these are the codes the tests'
        // FORMA_PAGTO rows give DINHEIRO and CARTAO.
        Venda.VendaAberta = true;
        Venda.Tipo.VendaTipoNome = "Venda";
        Venda.Tipo.TipoGeraVenda = "S";
        Venda.Param.FormaPagDinheiro = "1";
        Venda.Param.FormaPagPadrao = "3";
        // Editable combo boxes take any text through setCurrentText, including names that are not
        // among their items.
        forma.setEditable(true);
        entrada.setEditable(true);
        modelo = ParcelasModeloCriar(&grade);
        grade.setModel(modelo);
        PagamentoGanchos g;
        g.VendaSomarProduto = [this] { totaisPedir(); };
        g.LimiteCreditoAtualizar = [this] { ++creditos; };
        g.ConexaoVerificar = [this] { return conectado; };
        g.PaginaMostrar = [this] { ++paginaMostrada; };
        // The page is built last, because it receives pointers to the widgets and the model.
        pagina = std::make_unique<PagamentoPagina>(PagamentoTela{&forma, &entrada, &valor, &condicao, modelo, &grade}, g);
        db.on("ANALIVENDA").row({"valor"}, {"0"});
        // Form 3 answers with up to 12 instalments, so conditions such as 3X are within its limit.
        db.on("MAX_PARCELA").row({"FORMPAG", "MAX_PARCELA", "TITINT"}, {3, 12, "E"});
    }
    void TearDown() override
    {
        // Leaves both module globals null after each test.
        DMPE = nullptr;
        DM1 = nullptr;
    }
};
