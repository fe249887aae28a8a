#pragma once
// The promotions list: the company's products whose promotion is in force today.
// The screen itself comes with its subsystem; until then the dialog opens
// empty and answers nothing.

#include <QDialog>
#include <QString>

// Inputs and outputs of the dialog.
struct PromocaoDados {
    bool PromocaoSelecionou = false;
    QString PromocaoProduto;
};
extern PromocaoDados Promocao;
inline void PromocaoReiniciar() { Promocao = PromocaoDados{}; }

class TFPromocao : public QDialog {
    Q_OBJECT
public:
    explicit TFPromocao(QWidget* parent = nullptr);
};
