#pragma once
// The list of the active bank accounts a payment goes into ("Listagem de
// Contas"): one card at a time, the bank, "Conta" and "Loja", with a button
// on each side to the previous and the next account.
#include "UTransfCaixa.h"

#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;

// The accounts' statement; with the company group switch (313) only the
// accounts of the group's companies.
QString ContasBancariasGrupoSql(const QString& paramGroupEmp, const QString& grupo);

class ContasBancariasLista : public QWidget {
    Q_OBJECT
public:
    explicit ContasBancariasLista(QWidget* parent = nullptr);

    QLabel* LBBanco;
    QLabel* LBConta;                  // "Conta"
    QLabel* LBLoja;                   // "Loja"
    QLabel* LBVazio;                  // "Nenhuma conta localizada"
    QPushButton* BBAnterior;
    QPushButton* BBProxima;

    // Fills the cards from the accounts' statement; a failure leaves the
    // cards read so far. Then focuses the preselected card: the first of the
    // company when `empresa` is given (not 0), else the account named, else the first.
    void carregar(qint64 empresa, qint64 contaEmpresa, qint64 contaBanco, const QString& conta);
    void mostrar(int i);
    int atual() const { return atual_; }
    const std::vector<ContaCartao>& contas() const { return contas_; }
    // The focused account, nullptr when there is none.
    const ContaCartao* escolhida() const;

private:
    std::vector<ContaCartao> contas_;
    int atual_ = -1;
};
