#pragma once
// The agenda ("Agenda"): follow-up appointments (ACOMPANHAMENTO) filtered by
// subject, type, status, action, user, three date ranges and their state, with
// the late ones marked; it opens the appointment form for a new or the chosen one.
#include "platform/db/SqlQuery.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <array>

class Grade;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the operator typed in the filters; dates as typed ("dd/mm/aaaa").
struct AgendaFiltro {
    int situacao = 0;   // 0 open 'A', 1 scheduled 'G', 2 concluded 'C', other: any
    QString assunto, tipo, status, acao, usuario;
    // Scheduled, concluded and entered: start and end of each.
    std::array<QString, 6> datas;
};

// The condition the filters give; `campoInvalido` is the date (0 to 5) that
// could not be read, -1 when all could.
struct AgendaCondicao {
    QString sql;
    int campoInvalido = -1;
};
AgendaCondicao AgendaCondicaoMontar(const AgendaFiltro& f);
QString AgendaBaseSql();
// Scheduled for now or earlier: late.
bool AgendaAtrasado(const QDateTime& agendado, const QDateTime& agora);

class TFAgenda : public QDialog {
    Q_OBJECT
public:
    explicit TFAgenda(QWidget* parent = nullptr);

    QLineEdit* edAssunto;
    QLineEdit* edTipo;
    QLineEdit* edStatus;
    QLineEdit* edAcao;
    QLineEdit* edUsuario;
    std::array<QLineEdit*, 6> Datas{};   // "Agendado :", "Concluido :", "Lançamento :" start and end
    QComboBox* cbSituacao;               // "Tipo de Status:"
    QPushButton* BBPesquisar;
    QPushButton* BBNovo;                 // "Novo Compromisso"
    QPushButton* BBAlterar;              // "Alterar Compromisso"
    QPushButton* BBAnterior;
    QPushButton* BBProximo;
    QPushButton* BBSair;
    Grade* GradeAgenda;
    QLabel* LBQuantidade;                // "Quant. " and the rows found

    SqlQuery ADOQAgenda;
    QString Condicao;

    void FormShow();
    void Pesquisar();
    AgendaFiltro FiltroLer() const;
    void CompromissoAbrir(int codigo);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
