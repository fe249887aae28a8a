#pragma once
// Car refinish paint mixed from a brand's formula: the brand's cans, the
// filters, the colour search, the formula's price and components, and the
// batch that writes the tinted item into the sale. Statements only and the
// shared pair's reads; the page that shows them is UTintometriaAutomotiva.
#include "platform/money/Money.h"

#include <QString>
#include <QStringList>
#include <vector>

// The brands whose formula tables the shop may have, as the list offers them.
struct FormulaMarca {
    int codigo;
    const char* nome;
};
const std::vector<FormulaMarca>& FormulaMarcas();
// Brand 7 normalises each component by the formula's total and works in
// millilitres; every other brand scales by its calibration volume.
constexpr int FormulaMarcaNormalizada = 7;
// Brand 6 has the extra descriptive columns in its colour list.
constexpr int FormulaMarcaDetalhada = 6;

// One can product: code "0" when the brand has none.
struct FormulaLata {
    QString codigo = QStringLiteral("0");
    Money preco, ucusto, cmedio;
};

struct FormulaMarcaDados {
    QString calibracao = QStringLiteral("0");   // the calibration volume in litres, with a point
    FormulaLata litro, galao;
};

// The four filter lists.
enum class FormulaFiltro { TipoBase, Sistema, Linha, Montadora };
struct FormulaFiltros {
    QString tipBase, sistema, linha, montadora;
    QString& operator[](FormulaFiltro f);
    const QString& operator[](FormulaFiltro f) const;
};

// The typed search texts of the colour search.
struct FormulaPesquisa {
    QString codCor, codUniversal, referencia, descricao, montadora, ano, tipBase, linha, sistema;
};

// One row of the colour list, in the list's column order.
struct FormulaCor {
    QString cod_form, cod_universal, cod_pro, des_cor, des_especial, montadora, ano_cor, tip_base, linha, sistema, veiculo,
        pais, variante, origem, utilizacao, cod_pre, cod_suf;
};
// The colour list's columns: name in the result and caption.
const std::vector<std::pair<const char*, const char*>>& FormulaCorColunas();
// The columns only brand 6 shows.
const std::vector<int>& FormulaCorColunasDetalhe();
FormulaCor FormulaCorDe(const QStringList& valores);

// Per can of the chosen volume.
struct FormulaValores {
    Money vlr_conc, vlr_dilu, ucust_conc, ucust_dilu, cmed_conc, cmed_dilu;
};

// What "enviar pro carrinho" writes.
struct FormulaInclusao {
    int empresa = 0, pedido = 0, usuario = 0, vendedor = 0;
    int marca = FormulaMarcaNormalizada;
    QString calibracao = QStringLiteral("0");
    FormulaCor cor;
    Money volume;
    bool diluido = false;
    bool galao = false;
    int latas = 1;
    Money vlrEmbalagem;      // one can's price
    FormulaLata lata;        // the can of the chosen package
    FormulaValores valores;
    QString descricao;
};

// --- Statements ----------------------------------------------------------------

// The volume as the statements take it: three decimals and a point.
QString FormulaVolumeSql(const Money& volume);
// The volume as the operator reads it: the shortest form with a comma.
QString FormulaVolumeTexto(const Money& volume);
QString FormulaMarcaSql(int marca);
// A can code that is not a number asks for no product at all.
QString FormulaLataSql(const QString& codigo);
// The list's values when a brand is loaded.
QStringList FormulaFiltroMarcaSql(FormulaFiltro lista, int marca);
// The list's values narrowed by the other filters; marca empty: no brand loaded.
QStringList FormulaFiltroSql(FormulaFiltro lista, const QString& marca, const FormulaFiltros& f);
// The message of a filter the others exclude.
QString FormulaFiltroRecusa(FormulaFiltro lista, const FormulaFiltros& f);
QStringList FormulaCoresSql(int marca, const FormulaPesquisa& p);
// The joins and the rows of one formula.
QStringList FormulaJuncoes();
QStringList FormulaFiltroFormula(int marca, const FormulaCor& c);
QStringList FormulaPrecoSql(int marca, const Money& volume, const QString& calibracao, const FormulaCor& c);
QStringList FormulacaoSql(int marca, const Money& volume, const QString& calibracao, const FormulaCor& c);
// The parent line, the components, the can, the margins and the sale's sum,
// all or nothing.
QStringList FormulaIncluirSql(const FormulaInclusao& i);

// The parent line's description.
QString FormulaDescricao(const QString& marcaNome, const FormulaCor& c, const Money& volume);
// The details about the formula, one line each.
QString FormulaDetalhes(const FormulaCor& c);

// --- Reads and the write, on the shared pair ------------------------------------

FormulaMarcaDados FormulaMarcaLer(int marca);
QStringList FormulaValoresLer(const QStringList& sql, const QString& coluna);
FormulaValores FormulaPrecoLer(int marca, const Money& volume, const QString& calibracao, const FormulaCor& c);
void FormulaIncluir(const FormulaInclusao& i);
