#include "UPesqV.h"

PesqVDados PesqV;

TFPesqV::TFPesqV(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPesqV"));
    setWindowTitle(QStringLiteral("Pesquisa de Vendas"));
    PesqV.PesqVSelecionou = false;
}
