#pragma once
// The product labels: the label rows' statement and the nine label layouts.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// One row per label (:COD, :EMP, :PAR, :PRO, :QTD, :TAM, :GRA, :INFOV bound).
extern const QString EtiquetaProdutoSql;

// A label layout of ImpEtiquetaModelo: its report, labels per row and size (mm).
struct EtiquetaLayout {
    int codigo = 0;
    QString relatorio;
    int colunas = 1;
    double largura = 50, altura = 40;
};
// The layout of a code; codigo 0 when the code has none.
EtiquetaLayout EtiquetaLayoutDe(int codigo);
// The bar code a label draws: EAN-13 for a code of 13 characters, Code 128 otherwise,
// with the size position after it where the layout says so (layouts 32 to 35),
// and `cod_grade` as Code 128 on layout 19.
struct EtiquetaCodigo {
    bool ean13 = false;
    QString dados;
};
EtiquetaCodigo EtiquetaCodigoDe(int layout, const QString& codBarra, const QString& grade, const QString& codGrade);
