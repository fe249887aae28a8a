#pragma once
#include <QMainWindow>

// The sale screen ("Orçamento").
class TFPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit TFPrincipal(QWidget* parent = nullptr);
};

extern TFPrincipal* FPrincipal;
