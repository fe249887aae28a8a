#pragma once
// The daily stock count.
// The screen itself comes with its subsystem; until then the dialog opens
// empty and answers nothing.

#include <QDialog>
#include <QString>

class TFContagemDiariaEstoque : public QDialog {
    Q_OBJECT
public:
    explicit TFContagemDiariaEstoque(QWidget* parent = nullptr);
};
