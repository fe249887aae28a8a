#pragma once
// The customer's financial folder ("Financeiro do Cliente"): the open account
// entries with their totals, PIX amounts, commission and the balance owed by
// or to the customer; punctuality, collection mark and the latest credit
// consultation; settlements by period; the credit/debit ledger; and the
// statement and settlements reports. It changes no data.
#include "UPastClieConta.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/StoredProc.h"

#include <QDialog>
#include <QString>
#include <QTimer>

class Grade;
class GradeVertical;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TabelaModelo;
namespace report { class Report; }

// Inputs of the dialog; it has no outputs.
struct PastClieDados {
    QString PastClieCliente;      // customer code; empty means "0"
    QString PastClieNome;
    QString PastClieTipoPessoa;   // set by the openers, not read
    QString PastClieDocumento;    // the customer's CPF or CNPJ
};
extern PastClieDados PastClie;
inline void PastClieReiniciar() { PastClie = PastClieDados{}; }

class TFPastClie : public QDialog {
    Q_OBJECT
public:
    explicit TFPastClie(QWidget* parent = nullptr);

    // Toolbar.
    QPushButton* SBAnterior;       // F1
    QPushButton* SBProximo;        // F2
    QPushButton* dxBarButton3;     // "Imprimir conta corrente"
    QLineEdit* EditCliente;        // document - name
    QPushButton* SBSPC;
    QLabel* LabelSPC;
    QPushButton* SBSair;
    QLabel* LabelStatus;           // loading, then the latest consultation
    GradeVertical* cxVerticalGrid1;   // summary
    GradeVertical* cxVerticalGrid2;   // punctuality
    QTabWidget* cxPageControl1;
    // Open accounts.
    Grade* cxGrid1;
    TabelaModelo* ContasLista;
    QPushButton* BBVisualizarContas;   // preview of the open accounts as listed
    QPushButton* BBImprimirContas;     // the same through the report output
    // Settlements.
    QComboBox* cxBaixado;          // Sim / Não / Todos
    QLineEdit* EditBaixaDe;
    QLineEdit* EditBaixaAte;
    QPushButton* SBBaixa;
    QPushButton* dxBarButton7;     // settlements report
    Grade* cxGrid2;
    TabelaModelo* BaixasLista;
    QLabel* LabelPontualidadeMedia;
    // Ledger.
    QLineEdit* EditDataInicial;
    QLineEdit* EditDataFinal;
    QLineEdit* EditDocumento;
    QLineEdit* EditEmpresa;
    QLineEdit* EditUsuario;
    Grade* cxGrid5;
    TabelaModelo* CreditoLista;
    // Credit consultations.
    Grade* cxGrid3;
    TabelaModelo* ConsultaLista;

    SqlConnection ADOCBaixa{QStringLiteral("ADOCBaixa")};
    SqlConnection ADOCListagem{QStringLiteral("ADOCListagemPasta")};
    StoredProc ADOSPBaixa{&ADOCBaixa, QStringLiteral("SP_CLIENTE_CONTA_CORRENTE_BAIXA_JSON;1")};
    QTimer Timer1;

    ContaResumo Resumo;
    QString ContaRequisicao;      // the last account request, for Ctrl+Alt+T
    QString BaixaFiltro;          // the last settlements filter document
    TitulosOcultos Ocultos;

    void FormShow();
    void Timer1Timer();
    // The right to hidden receivables and their list, read once per opening before any list is shown.
    void OcultosLer();
    void ComissaoIndicadorMostrar();
    void ContasAbertasCarregar();
    void SBBaixaClick();
    void SBPesqCredClick();
    void ConsultasCarregar();
    void dxBarButton3Click();
    void dxBarButton7Click();
    void cxGrid5DBTableView1Column3PropertiesButtonClick(int linha);
    // The statement and settlements reports, filled and ready to output.
    void ExtratoMontar(report::Report& r);
    void BaixasRelatorioMontar(report::Report& r);
    void ContasRelatorioMontar(report::Report& r);
    void ContasVisualizarClick();
    void ContasImprimirClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    qint64 cliente() const;
    void paginaMostrada(int pagina);
    bool teclaTratar(int tecla, Qt::KeyboardModifiers mod);
    ResultSet baixasLer(SqlConnection* c);
    bool carregado_ = false;
};

extern TFPastClie* FPastClie;
