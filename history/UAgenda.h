#pragma once
// The agenda.
// The screen itself comes with its subsystem; until then the dialog opens
// empty and answers nothing.

#include <QDialog>
#include <QString>

class TFAgenda : public QDialog {
    Q_OBJECT
public:
    explicit TFAgenda(QWidget* parent = nullptr);
};
