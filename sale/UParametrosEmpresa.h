#pragma once
// The working company's sale settings: the PARAMPROG row, the company
// switches that change the screen and the sale's rules, the sale type, and
// the change of shop. Everything here fills Venda and Sessao; the form
// applies the result to its widgets.
#include "UVendaEstado.h"

#include <QString>

// Lock mode of the payment condition from switch 59: on with VALOR 1 -> 2,
// on otherwise -> 1; off with VALOR 3 -> 3, off otherwise -> 0.
int CondicaoTravaModoCalcular(const QString& abilit, int valor);

// The price formats for a number of decimal places (3, 4, else 2).
struct FormatoCasas {
    QString formatoPreco;     // FormatoPreco
    int casas = 2;
    QString formatoCampo;     // unit-price field
    QString formatoColuna;    // "Vlr. Unit." column
};
FormatoCasas FormatoPrecoPorCasas(int casasDecimais);

// The batch of the company's settings and switches, one row.
QString ParametrosEmpresaSql(int empresa);

// Loads the working company (Sessao.EmpresaCodigo): EmpresaCarregar, the
// PARAMPROG row with the company's address, and the switches. Returns what
// EmpresaCarregar answered.
bool ParametrosEmpresaLer();

// Loads the sale type Venda.VendaTipo into Venda.Tipo; false without a row.
bool TipoSaidaCarregar();

// The user's default sale type for the screen reset: its name and whether the
// shops' stock button is hidden (switch 96 not 'N'; no row hides it too).
struct TipoPadrao {
    QString nome;
    bool estoqueLojasOculto = true;
};
TipoPadrao TipoPadraoLer();

// The code of the shop of that trade name; 0 when none.
int EmpresaCodigoPorNome(const QString& nome);
