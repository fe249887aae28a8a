#pragma once
// The sale actions dialog: one action on one existing record, chosen by the
// mode the caller sets before showing it ("Can" cancels a sale with a reason).
// Calling order: set MultFunct's inputs, create the dialog, run it modally
// (ui::ModalExecutar), read MultFunct.MultFunctConfirmado.

#include <QDialog>
#include <QString>

// Inputs and output of the dialog, process-wide as its callers expect.
struct MultFunctDados {
    QString MultFunctModo;          // "Can", "TEE", "TEV", "TTPE", "NFTransf", "Clie", "CliCod", "VendExt",
                                    // "AltVend", "VendProd", "OBS", "OBSVEND", "CAMIN", "CRED", "LIBDEL", "COTA"
    QString MultFunctPedido;        // the sale number (the document of the other modes)
    QString MultFunctTipoNome;      // the sale type's name
    int MultFunctEmpresa = 0;
    int MultFunctCodigo = 0;
    int MultFunctAtual = 0;
    QString MultFunctItemTipo;
    QString MultFunctProduto;
    QString MultFunctItem;
    QString MultFunctIndicadorAnterior;
    QString MultFunctVendedorAnterior;
    QString MultFunctLogReferencia;
    bool MultFunctConfirmado = false;   // output: the action was carried out
};
extern MultFunctDados MultFunct;
inline void MultFunctReiniciar() { MultFunct = MultFunctDados{}; }

class TFMultFunct : public QDialog {
    Q_OBJECT
public:
    explicit TFMultFunct(QWidget* parent = nullptr);
};

extern TFMultFunct* FMultFunct;
