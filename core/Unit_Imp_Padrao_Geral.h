#pragma once
// Report output ("Relatório:"): the operator previews and prints a report,
// saves it as PDF or spreadsheet (.xlsx), or sends it to a customer's chat
// number through the messaging gateway.
#include <QDialog>
#include <QString>

namespace report { class Report; }
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

struct ImpPadraoVariaveis {
    QString ImpPadraoMensagem;   // message proposed for the chat send
    QString ImpPadraoCliente;    // customer whose mobile numbers are offered; empty for none
};
extern ImpPadraoVariaveis ImpPadrao;
inline void ImpPadraoReiniciar() { ImpPadrao = ImpPadraoVariaveis{}; }

// The system's temporary folder.
QString PastaTemporariaObter();
// <folder>/<prefix>_yyyyMMdd_HHmmss_zzz<extension>, the folder by default the
// temporary one; the prefix is kept to a plain file name.
QString ArquivoTemporarioNome(const QString& prefixo, const QString& extensao, const QString& pasta = {});
class TFrm_Imp_Padrao_Geral : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Imp_Padrao_Geral(QWidget* parent = nullptr);

    report::Report* PP_Relatorio = nullptr;   // the report to output, owned by the caller

    QPushButton* btn3;          // "Impressora"
    QPushButton* btn1;          // "Gerar PDF"
    QPushButton* btn2;          // "Gerar Excel"
    QComboBox* cxComboBox1;     // "Celular"
    QPlainTextEdit* cxMemo1;    // "Mensagem"
    QRadioButton* rbPDF;        // "PDF" (value 'PDF')
    QRadioButton* rbExcel;      // "Excel" (value 'xls')
    QPushButton* cxButton1;     // "Enviar pelo WhatsApp"

    void FormShow();
    void btn3Click();
    void btn1Click() { arquivoGerar(true); }
    void btn2Click() { arquivoGerar(false); }
    void cxButton1Click();
    void RelatorioWhatsAppEnviar(const QString& telefone, const QString& mensagem);
    QString TipoArquivo() const;   // 'PDF' or 'xls'

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void arquivoGerar(bool pdf);
    bool semDados();
};

extern TFrm_Imp_Padrao_Geral* Frm_Imp_Padrao_Geral;

// Opens the report output on `relatorio` (owned by the caller), offering the
// mobile numbers of `cliente` ("0" or empty for none) for the chat send.
void RelatorioSaidaMostrar(report::Report& relatorio, QWidget* dono, const QString& cliente);
