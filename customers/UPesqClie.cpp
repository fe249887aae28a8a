#include "UPesqClie.h"

PesqClieDados PesqClie;

TFPesqClie::TFPesqClie(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPesqClie"));
    setWindowTitle(QStringLiteral("Pesquisa de Cliente"));
    PesqClie.PesqClieSelecionou = false;
}
