#pragma once
// The session's company: choosing it, loading its record and switches, and
// reading switches and user rights.
#include <QString>
#include <QStringList>

// What the shop selector of the sale screen shows after EmpresaSelecionar.
struct LojaSelecao {
    QStringList nomes;       // items of the selector, in name order
    QString escolhida;       // the selector's value
    QString legenda;         // caption item: the name when fewer than two shops, else "Loja"
};

// Loads the company's record and main switches into the session; false when
// the company does not exist (the session keeps the previous company).
bool EmpresaCarregar(const QString& empresa);
// Lists the user's companies and chooses the working one; returns how many.
int EmpresaSelecionar(int empresa, LojaSelecao* selecao = nullptr);
// A company switch's ABILIT, 'N' when the row is missing. The same query
// gives the row's VALOR (empty when missing) to a caller that asks for it.
QString ParamSistemLer(int empresa, int codigo, QString* valor = nullptr);
// The session user's right ("S"/"N") for an operation letter I, A, E, C or P on a module.
QString AcessoVerificar(const QString& operacao, int modulo);
// The session user's own-sales-only flag; any failure gives "N".
QString VendasPropriasLer();
bool ServidorConectado();
