#pragma once
// The seller and the indicator of the sale: their lists, a chosen name turned
// into a code, and the seller written into the open sale.
#include <QString>
#include <functional>

class QComboBox;
class QWidget;

struct VendedorEstado {
    bool VendedorEncontrado = false;
    QString VendaIndicador = QStringLiteral("0");
    bool IndicadorEncontrado = false;
};
extern VendedorEstado Vendedor;
inline void VendedorReiniciar() { Vendedor = VendedorEstado{}; }

// The seller field's list: the company's active sellers.
void VendedoresCarregar(QComboBox* cxComboBox1);
// The field's name to Sessao.VendedorCodigo and Vendedor.VendedorEncontrado.
void VendedorCodigoObter(const QString& nome);

struct VendedorTela {
    QComboBox* cxComboBox1 = nullptr;
    std::function<bool()> ConexaoVerificar;
    std::function<void()> VendaSomarProduto;
    std::function<void(const QString&)> UsuarioMostrar;   // the main form's user label
};
// Leaving the seller field: finds the seller, asks the password when the
// company wants it and writes the seller into the open sale.
void VendedorSair(const VendedorTela& tela);

void IndicadoresCarregar(QComboBox* cxComboBox2);
void IndicadorCodigoObter(const QString& nome);
void IndicadorNomeMostrar(QComboBox* cxComboBox2);
