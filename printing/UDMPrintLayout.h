#pragma once
// Pieces of the sale layouts that several documents share: the item columns,
// the services, the instalments, the check list grid.
#include "UDMPrint.h"
#include "platform/db/SqlQuery.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace report { class Band; class Report; struct BeforePrint; }

// Title band of the logo documents, with and without the delivery frame (1.2292 and 0.9583 inch).
inline constexpr double AlturaTituloComEntrega = 31.22;
inline constexpr double AlturaTituloSemEntrega = 24.34;

// A dataset's value as the layout prints it; empty when there is no row or no such column.
QString Valor(const SqlQuery& q, const char* coluna);

// A number a switch query answers in its first row; a switch without a value
// is read as the server's own default, 1.
qint64 ChaveNumero(const SqlQuery& q, const char* coluna);

// The item list of a document.
struct Itens {
    bool mostrar = true;
    QStringList colunas;    // explicit columns; empty: the common ones with the options below
    bool desconto = false;  // list price and "Desc./Acr."
    bool marca = true;      // the brand column; without it the description takes its place
    bool locacao = false;
    bool cor = false;
    bool avista = false;    // prices on credit and in cash
};
QStringList ItensColunas(const Itens& o);
void ItensMontar(report::Report& r, const Itens& o, const QString& titulo, double largura);
void ServicosMontar(report::Report& r, bool horas, const QString& ocorrencia, double largura);
void ParcelasMontar(report::Report& r, double largura);
void CheckListMontar(report::Band& b);
// A band of a list that prints only when the list has rows.
report::Band& SomenteComLinhas(report::Band& b);
// A wrapped text of a band grows to hold its lines and pushes down what lies below it.
void TextoEmpurrar(report::BeforePrint& ev, const QString& nome);
// The vehicle's captions and values, by element name.
bool VeiculoElemento(const QString& nome);

// The management reports' footer (print time, page of pages) and title (shop,
// title, subtitle) across the page the report has set.
void RelatorioRodape(report::Report& r);
void RelatorioTitulo(report::Report& r, const QString& titulo, const QString& subtitulo);

// The photo a product names, read from inside the photo folder only (empty
// otherwise), at most `maiorLado` pixels on its longer side.
QImage FotoCarregar(const QString& pasta, const QString& nome, int maiorLado);

