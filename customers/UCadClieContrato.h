#pragma once
// The pages "Contrato" (the customer's monthly contracts indexed by a currency
// or index) and "Liberações" (its credit releases and blocks, read only).
#include "platform/db/Conferencia.h"
#include "platform/money/Money.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

class Grade;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TabelaModelo;
class TFCadClie;
class ValorEdit;

struct ContratoDados {
    int empresa = 0, codigo = 0;     // codigo 0: a new contract of the working company
    int moeda = 0, dia = 0, forma = 0;
    Money fator, mensal;
    QDate termino;                   // invalid: no end
};
// "Valor indexado": factor times the index's current rate.
Money ContratoValorIndexado(const Money& fator, const Money& indice);
// Insert (numbered per company) or update of one contract.
QStringList ContratoGravarSql(int cliente, int usuario, const ContratoDados& c);
QString ContratosListaSql(int cliente);
// The contract's row as its write sets it: a new one numbered above the mark
// in its company, a change by its key; and its delete.
Db::Linha ContratoLinha(int cliente, int usuario, const ContratoDados& c);
Db::Linha ContratoExcluidoLinha(int cliente, int empresa, int codigo);
// "BLOQUEIO", "LIBERAR VENDA"... for a TIPLIB letter.
QString LiberacaoTipoTexto(const QString& tiplib);

class TCadClieContrato : public QObject {
    Q_OBJECT
public:
    TCadClieContrato(TFCadClie* form, QWidget* pagina);

    QComboBox *CBIndexador, *CBDiaVencContrato, *CBFormaContrato;
    ValorEdit *EditFator, *EditIndice, *EditValorIndexado;
    QLineEdit* EditTermino;
    QPushButton *BContratoConfirmar, *BContratoCancelar;
    Grade* GradeContratos;
    TabelaModelo* ADOQContrato;
    enum Coluna { Status, Contrato, Empresa, Indice, Forma, Fator, Cambio, Indexado, Mensal, Dia, Data, Termino, Usuario,
                  EmpresaCodigo, MoedaCodigo, FormaCodigo };

    void PaginaMostrar();
    void ContratosAbrir();
    void IndexadorSair();
    void FatorSair();
    void ContratoCarregar(int linha);
    void Confirmar();
    void Cancelar();
    void Excluir(int linha);
    int contratoAtual() const { return codigo_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void contratoGravar(int codigo, const QString& oQue, const Db::Linha& linha, const QStringList& sql);
    TFCadClie* form_;
    int codigo_ = 0, empresa_ = 0;
};

class TCadClieLiberacoes : public QObject {
    Q_OBJECT
public:
    TCadClieLiberacoes(QWidget* pagina);
    Grade* GradeLiberacoes;
    TabelaModelo* ADOQLiberacao;
    void PaginaMostrar();
};
