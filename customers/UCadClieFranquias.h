#pragma once
// The page "Franquias": the franchises the customer takes part in, with how
// many members each has and who heads it (read only).
#include <QObject>
#include <QString>

class Grade;
class QWidget;
class TabelaModelo;

// The customer's rows of CLIENTE_FRANQUIA_IND with the franchise's name, its
// members (all and those heading, GODGER 1) and its head: "PROPRIO" when the
// customer heads it, else the head's name. The customer is the bound :COD.
QString FranquiasListaSql();

class TCadClieFranquias : public QObject {
    Q_OBJECT
public:
    explicit TCadClieFranquias(QWidget* pagina);
    Grade* GradeFranquias;
    TabelaModelo* ADOQFranquia;
    void PaginaMostrar();
};
