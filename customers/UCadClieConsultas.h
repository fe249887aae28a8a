#pragma once
// The customer record's credit consultations (bureau, result, validity) and
// the search of its scheduled and done follow-up contacts.
#include <QDate>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <vector>

#include "UCadClieGravar.h"
#include "platform/db/Conferencia.h"

class Grade;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TabelaModelo;
class TFCadClie;

// The customer's consultations, newest first.
QString ConsultasListaSql(int cliente);

// One call of SP_CLIENTE_CONSULTA: 'I' include, 'A' change, 'D' delete.
struct ConsultaDados {
    int cliente = 0;
    int codigo = 0;
    QString modo;           // 'I', 'A' or 'D'
    QDate validade;
    QString historico, tipo;
    int resultado = 0;      // 0 "Nada consta", 1 "Restrição "
    int usuario = 0;
};
// Runs it on the shared connection; the code the server wrote.
int ConsultaGravar(const ConsultaDados& d);
// The row a change or a delete leaves, its parameters as the columns they
// set: for 'A' the consultation COD holding them, for 'D' none left of COD.
Db::Linha ConsultaLinha(const ConsultaDados& d);
// What the call sets, for the frame: the row of a change or a delete; nothing
// for a new one (no row yet) or a restriction's change (its letter is the
// server's, so no row can say it already holds it).
Db::Leitura ConsultaLeitura(const ConsultaDados& d);

// The follow-up search's filter fields as typed.
struct AcompanhamentoFiltro {
    int cliente = 0;
    QString situacao;       // "", 'A', 'E' or 'C'
    QString assunto, mensagem, conclusao, usuario;
    // Dates in the mask "99/99/9999"; blank ones are left out.
    QString lancadoDe, lancadoAte, agendadoDe, agendadoAte, concluidoDe, concluidoAte;
};
struct AcompanhamentoConsulta {
    QString sql;
    QString campoInvalido;   // the filter field whose date did not convert
};
// The whole search statement; texts compared with LIKE exactly as typed.
AcompanhamentoConsulta AcompanhamentoSqlMontar(const AcompanhamentoFiltro& f);

// The page "Consultas de Credito".
class TCadClieConsultas : public QObject {
    Q_OBJECT
public:
    TCadClieConsultas(TFCadClie* form, QWidget* pagina);

    Grade* cxGrid10;
    TabelaModelo* ADOQConsulta;
    QComboBox *CBTipoConsulta, *CBResultado;
    QLineEdit* EditValidade;
    QPlainTextEdit* MemoConsulta;
    QPushButton *SBIncCons, *SBAltCons, *SBExcCons, *SBAntCons, *SBProCons, *SBSalCons, *SBCanCons;

    void TabSheet13Show();
    void cxGrid10DBTableView1FocusedRecordChanged();
    void SBIncConsClick();
    void SBAltConsClick();
    void SBSalConsClick();
    void SBCanConsClick();
    void SBExcConsClick();
    void SBAntConsClick();
    void SBProConsClick();
    bool editando() const { return !modo_.isEmpty(); }

private:
    // The list read again; `editores`: the editors take its current row.
    void abrir(int posicionar, bool editores = true);
    // The consultation written by `d`, read back first when an earlier
    // attempt's outcome is unknown; the code written (or found).
    int gravar(const ConsultaDados& d);
    void editar(bool sim);
    bool direito(const char* operacao, bool erro);
    TFCadClie* form_;
    std::vector<QVariantMap> linhas_;
    int codigo_ = 0;
    QString modo_;
};

// The page "Contatos Agendados / Realizados".
class TCadClieAgendados : public QObject {
    Q_OBJECT
public:
    TCadClieAgendados(TFCadClie* form, QWidget* pagina);

    QButtonGroup* RGSituacao;   // ids 0 Todos, 1 Aberto, 2 Andamento, 3 Concluido
    QLineEdit *EditAssunto, *EditMensagem, *EditConclusao, *EditUsuarioA;
    QLineEdit *EditLancDe, *EditLancAte, *EditAgenDe, *EditAgenAte, *EditConcDe, *EditConcAte;
    QPushButton *BBPesqA, *BBIncluirA;
    QLabel* LQuantidade;
    Grade* cxGridHist;
    TabelaModelo* ADOQHistContat;

    void TabSheet16Show();
    void BBPesqAClick();
    // "Incluir": a new follow-up of this customer in the appointment form, then the search again.
    void BBIncluirAClick();
    void ADOQHistContatAfterOpen();

private:
    TFCadClie* form_;
    bool tabelasAbertas_ = false;
};
