#include "UPesqProd.h"

PesqProdDados PesqProd;
QPointer<TFPesqProd> FPesqProd;

TFPesqProd::TFPesqProd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPesqProd"));
    setWindowTitle(QStringLiteral("Pesquisa de Produto"));
}

void TFPesqProd::showEvent(QShowEvent* e)
{
    // Reused from one caller to the next: every show starts without answers.
    PesqProd.PesqProdSelecionou = false;
    PesqProd.PesqProdItemIncluido = false;
    PesqProd.PesqProdProduto = 0;
    if (PesqProd.PesqProdTexto.trimmed().isEmpty()) PesqProd.PesqProdCliente = QStringLiteral("0");
    QDialog::showEvent(e);
}
