#include "ULogin.h"

TFLogin* FLogin = nullptr;

TFLogin::TFLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FLogin"));
    setWindowTitle(QStringLiteral("Login do Sistema"));
}
