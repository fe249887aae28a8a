#pragma once
// The commissions screen.
// The screen itself comes with its subsystem; until then the dialog opens
// empty and answers nothing.

#include <QDialog>
#include <QString>

class TFComissao : public QDialog {
    Q_OBJECT
public:
    explicit TFComissao(QWidget* parent = nullptr);
};
