#pragma once
// A drop-down list under a field: a child of the page raised over it, never a
// popup, so the field keeps the keyboard until the operator moves into the
// list, and the list hands the keyboard back as the counter expects.
#include <QObject>
#include <functional>

class QTableView;
class QWidget;

class ListaSuspensa : public QObject {
public:
    struct Acoes {
        std::function<void()> clique;      // a click on a row
        std::function<void()> enter;       // the Enter key on a row
        std::function<void()> entrada;     // the list takes the focus
        std::function<void()> saida;       // the list loses the focus to another control
    };
    // Up arrow on the first row gives the focus back to campo.
    ListaSuspensa(QTableView* lista, QWidget* campo, Acoes acoes, QObject* pai);

    // Shows the list over its page when it has rows.
    static bool mostrar(QTableView* lista);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QTableView* lista_;
    QWidget* campo_;
    Acoes acoes_;
};
