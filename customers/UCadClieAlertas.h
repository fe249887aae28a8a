#pragma once
// The customer's sale alerts: notes the sale screen presents whenever the
// customer is attached to a sale. Every change is audited under module 245.
#include "platform/db/Conferencia.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class Grade;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TabelaModelo;
class TFCadClie;

// The list of the customer's active ('S') or deactivated ('N') alerts.
QStringList AlertasListaSql(int cliente, bool ativos);

struct AlertaDados {
    int codigo = 0;          // 0: a new alert
    QString tipo, mensagem, contato;
    QDate avisarAte;         // invalid: never expires
    int apresentacao = 4;    // TIPVIS 1 to 4
};
// The audit line of one action (1 include, 2 change, 4 deactivation, 7 reactivation).
QString AlertaAuditoriaSql(int acao, const QString& codigo, const QString& mensagem);
// Insert with audit; answers codigo, DATLAN, DATVEN and VEN.
QStringList AlertaIncluirSql(int cliente, const AlertaDados& a);
// Change with audit; answers DATVEN and VEN.
QStringList AlertaAlterarSql(const AlertaDados& a);
QStringList AlertaDesativarSql(int codigo, const QString& mensagem);
// One alert is one record of the owner of unknown outcomes; what a change sets.
QString AlertaRegistro(int codigo);
QVariantMap AlertaEnviado(const AlertaDados& a);
// The alert's row as a change, a deactivation or a reactivation (of `usuario`) leaves it.
Db::Linha AlertaLinha(const AlertaDados& a);
// A new alert's row: numbered by the server above the mark, with its author.
Db::Linha AlertaNovaLinha(int cliente, const AlertaDados& a, int usuario);
Db::Linha AlertaAtivoLinha(int codigo, bool ativo, int usuario);
QStringList AlertaReativarSql(int codigo, const QString& mensagem);

// The page "Alertas na venda".
class TCadClieAlertas : public QObject {
    Q_OBJECT
public:
    TCadClieAlertas(TFCadClie* form, QWidget* pagina);

    enum Coluna { Status, Data, Tipo, Contato, AvisarAte, Mensagem, Apresentacao, Usuario, Cancelamento, Codigo, Vencimento, TipoVisual };
    Grade* cxGridAlertas;
    TabelaModelo* ADOQAlertas;
    QCheckBox* CKAtivos;
    QComboBox *CBTipoAlerta, *CBApresentacao;
    QLineEdit *EditContatoAlerta, *EditAvisarAte;
    QPlainTextEdit* MemoAlerta;
    QPushButton *BNovoAlerta, *BConfirmarAlerta, *BCancelarAlerta;

    void AlertasVendaListar();
    void PaginaMostrar();
    void NovoAlertaClick();
    void ConfirmarClick();
    void CancelarClick();
    void LinhaBotaoClick(int linha);
    QString codigoAtual() const { return codigo_; }
    bool novo() const { return novo_; }
    void reiniciar() { novo_ = false; }

private:
    void limpar();
    void linhaMostrar();
    bool direito(const char* operacao);
    // Deactivates or reactivates an alert with its audit; false when the list was read again instead.
    bool ativoGravar(int codigo, bool ativo, const QString& mensagem);
    void listaReler();
    AlertaDados editor() const;
    TFCadClie* form_;
    QString codigo_ = QStringLiteral("0");
    bool novo_ = false;
};
