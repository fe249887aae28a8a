#include "UComissao.h"

TFComissao::TFComissao(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FComissao"));
    setWindowTitle(QStringLiteral("Comissão"));
}
