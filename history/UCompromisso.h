#pragma once
// One appointment of the agenda ("Compromisso"): its subject, action, date,
// type, status, motive and user, and the procedures taken on it.
#include "core/ComoLido.h"
#include "platform/db/SqlQuery.h"

#include <QDialog>
#include <QString>
#include <QVariantMap>
#include <array>
#include <functional>

class DataHoraEdit;
class Grade;
class QComboBox;
class QPlainTextEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;

struct CompromissoValores {
    int CompromissoCodigo = 0;                      // the appointment shown, 0 for a new one
    bool CompromissoProcedimentoEditando = false;   // a procedure entry is being typed
    int CompromissoProcedimentoCodigo = 0;          // the procedure changed, 0 for a new one
    int CompromissoCliente = 0;                     // the customer a new appointment follows (0: none)
};
extern CompromissoValores Compromisso;
inline void CompromissoReiniciar() { Compromisso = CompromissoValores{}; }

// The five lookups of the form, in the order of their codes.
enum class CompromissoLista { Acao, Tipo, Status, Motivo, Usuario };

class TFCompromisso : public QDialog {
    Q_OBJECT
public:
    explicit TFCompromisso(QWidget* parent = nullptr);
    ~TFCompromisso() override;

    QTabWidget* Paginas;
    QLineEdit* edAssunto;
    QComboBox* cbAcao;
    DataHoraEdit* edData;
    QTimeEdit* edHora;
    QComboBox* cbTipo;
    QComboBox* cbStatus;
    QComboBox* cbMotivo;
    QComboBox* cbUsuario;
    QPlainTextEdit* edDetalhes;
    Grade* GradeProcedimentos;      // "Procedimentos:"
    QComboBox* cbProcAcao;
    QPlainTextEdit* edProcDetalhes;
    QPushButton* BBProcNovo;
    QPushButton* BBProcAlterar;
    QPushButton* BBProcExcluir;
    QPushButton* BBProcGravar;
    QPushButton* BBProcCancelar;
    QPushButton* BBConfirmar;
    QPushButton* BBCancelar;

    // The codes resolved from the lookups, "null" until a name is found.
    std::array<QString, 5> Codigos;
    SqlQuery ADOQProcedimentos;

    void FormShow();
    // Resolves the name typed in a lookup; false (and a message) when it is not registered.
    bool ListaResolver(CompromissoLista l);
    void ProcedimentosAbrir();
    void ProcedimentoMostrar(int linha);
    void ProcedimentoIniciar(bool alterar);
    void ProcedimentoGravar();
    void ProcedimentoEncerrar();
    void BBConfirmarClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QComboBox* lista(CompromissoLista l) const;
    void Carregar();
    // Rows of each lookup: name and code.
    std::array<std::vector<std::pair<QString, QString>>, 5> itens_;
    // The procedure being changed, as the list showed it, following this
    // dialog's own writes of it.
    ComoLidoLinha procedimentoLido_;
};
