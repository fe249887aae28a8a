#pragma once
#include <QDialog>

// The login dialog ("Login do Sistema").
class TFLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFLogin(QWidget* parent = nullptr);
};

extern TFLogin* FLogin;
