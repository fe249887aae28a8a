#pragma once
// The customer search ("Pesquisa de Pessoas"): lists customers by name, code,
// document, phone, address or spouse within a situation, and from the list
// includes, alters or inactivates a customer, opens its financial folder,
// starts the settlement of its receivables, or hands it to the opener.
#include "platform/db/SqlConnection.h"
#include "platform/db/StoredProc.h"

#include <QDialog>
#include <QString>
#include <QTimer>

class Grade;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TabelaModelo;

// Inputs and outputs of the dialog.
struct PesqClieDados {
    bool PesqClieSelecao = false;         // in: picker mode, the transport button shows
    bool PesqClieSelecaoDireta = false;   // in: double click and Enter always transport
    bool PesqClieSelecionou = false;      // out
    int PesqClieCodigo = 0;               // out: CLIECODIGO
    QString PesqClieNome;                 // out: CLIENOME
};
extern PesqClieDados PesqClie;
inline void PesqClieReiniciar() { PesqClie = PesqClieDados{}; }

// The user's rights on the customer registry (ACESSO module 1); a missing row refuses all.
struct PesqClieAcesso {
    bool incluir = false, alterar = false, excluir = false, consultar = false;
};
PesqClieAcesso PesqClieAcessoLer();

class TFPesqClie : public QDialog {
    Q_OBJECT
public:
    explicit TFPesqClie(QWidget* parent = nullptr);

    // Toolbar.
    QPushButton* SBIncluir;      // "Incluir" F1
    QPushButton* SBAlterar;      // "Alterar" F2
    QPushButton* SBExcluir;      // "Excluir" F3
    QPushButton* SBBaixa;        // "Baixar contas a receber" F5
    QPushButton* SBPasta;        // "Pasta do Cliente" F6
    QPushButton* SBTransp;       // "Transportar" F8
    QPushButton* SBAnterior;     // PgUp
    QPushButton* SBProximo;      // PgDn
    QPushButton* SBSair;
    // Filters.
    QRadioButton* rbAtivo;
    QRadioButton* rbBloqueado;
    QRadioButton* rbLiberados;
    QRadioButton* rbInativados;
    QRadioButton* rbIniciado;
    QRadioButton* rbContenha;
    QRadioButton* rbTerminado;
    QLineEdit* EditCodigo;
    QLineEdit* EditNome;
    QLineEdit* EditEndereco;
    QLineEdit* EditDocumento;
    QLineEdit* EditTelefone;
    QLineEdit* EditConjuge;
    QPushButton* SBPesq;         // "Pesquisar"
    // The list.
    Grade* cxGrid1;
    TabelaModelo* ADOSPPesquisaLista;

    SqlConnection ADOCListagem{QStringLiteral("ADOCListagem")};
    StoredProc ADOSPPesquisa{&ADOCListagem, QStringLiteral("SP_PESQUISAS_CADASTROS;1")};
    QTimer TimerPronto;

    void FormShow();
    void TimerProntoTimer();
    void SBPesqClick(bool focarLista = false);
    void SBTranspClick();
    void ListaEscolher();
    void SBIncluirClick();
    void SBAlterarClick();
    void SBExcluirClick();
    void SBBaixaClick();
    void SBPastaClick();
    void linhaMover(int passo);

    bool pronto() const { return pronto_; }
    QString sqlAtual() const { return sql_; }
    int linhaAtual() const;
    QVariant valor(const char* campo) const;

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool teclaTratar(int tecla, Qt::KeyboardModifiers mod);
    void listaAbrir(const QString& sql);
    void tipoGravar(QChar tipo);
    QChar tipoAtual() const;

    bool pronto_ = false;
    bool fullText_ = false;
    QString tipoCliente_;
    QString sql_;
    PesqClieAcesso acesso_;
    QStringList campos_;   // the result's columns, to read a row by name
};

extern TFPesqClie* FPesqClie;

// What a search hands back to the form that opened it.
struct PesqClieResposta {
    bool selecionou = false;
    int codigo = 0;
    QString nome;
};
// Runs the search for one opener: sets the opener's inputs, runs it modally and
// reads its answer, then puts the search's variables back as they were (errors
// included). A search opened inside another opening (a record opened from a
// search, its partner search...) so hands its pick only to its own opener.
PesqClieResposta PesqClieAbrir(TFPesqClie& f, bool selecao, bool selecaoDireta = false);
