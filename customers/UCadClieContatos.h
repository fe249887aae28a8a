#pragma once
// The page "Contatos / Relacionamentos": people to talk to at the customer,
// and its relationships to other registered customers.
#include "platform/db/Conferencia.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

class Grade;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TabelaModelo;
class TFCadClie;

struct ContatoDados {
    int codigo = 0;
    QString nome, fone1, fone2, celular, cargo, email;
};
// Insert (a new code given) or update of one contact.
QString ContatoIncluirSql(int cliente, int terminal, const ContatoDados& c);
QString ContatoAlterarSql(int cliente, const ContatoDados& c);
// The contact's row as its write sets it: a new one (`novo`, from `terminal`)
// numbered above the mark, a change by its code.
Db::Linha ContatoLinha(int cliente, const ContatoDados& c, bool novo, int terminal = 0);
// A relationship's row as adding it sets it, and its delete.
Db::Linha RelacionamentoLinha(int cliente, int parceiro, int tipo);
Db::Linha RelacionamentoExcluidoLinha(int cliente, int parceiro);
// One relationship per pair of customers: adding it again replaces its kind.
QStringList RelacionamentoGravarSql(int cliente, int parceiro, int tipo);
// A phone typed under its mask, or nothing when no digit was typed.
QString FoneMascaradoLer(const QString& texto);
// Digits as typed into a phone field: "(11) 3333-4444" for 10, "(11) 93333-4444" for 11.
QString FoneDigitadoFormatar(const QString& digitos);

class TCadClieContatos : public QObject {
    Q_OBJECT
public:
    TCadClieContatos(TFCadClie* form, QWidget* pagina);

    QLineEdit *EditContNome, *EditContCargo, *EditContEmail, *EditContFone1, *EditContFone2, *EditContCel;
    QPushButton *SBIncCont, *SBAltCont, *SBSalCont, *SBCanCont, *SBExcCont, *SBPriCont, *SBAntCont, *SBProCont, *SBUltCont;
    // Relationships.
    QLineEdit *EditRelCodigo, *EditRelDocumento, *EditRelNome;
    QComboBox *CBRelDocumento, *CBRelTipo;
    QPushButton *BRelPesquisar, *BRelAdicionar, *BRelCancelar, *BRelExcluir;
    Grade* GradeRelacionamentos;
    TabelaModelo* ADOQRelacionamento;

    void reiniciar();
    void PaginaMostrar();
    // Contacts.
    void ContatosAbrir(int posicionar);
    void ContatoMostrar();
    void ContatoIncluir();
    void ContatoAlterar();
    void ContatoSalvar();
    void ContatoCancelar();
    void ContatoExcluir();
    void ContatoMover(int linha);
    int contatoAtual() const { return atual_; }
    int contatos() const { return int(contatos_.size()); }
    // Relationships.
    void RelacionamentosAbrir();
    void DocumentoTipoAplicar();
    void CodigoSair();
    void DocumentoSair();
    void Pesquisar();
    void Adicionar();
    void RelacionamentoCancelar();
    void RelacionamentoExcluir();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void editar(bool incluir);
    void relacionamentoGravar(int parceiro, const QString& oQue, const Db::Linha& linha, const QStringList& sql);
    void navegar(bool sim);
    void foneMascara(bool sim);
    void parceiroMostrar(const QVariantMap& m);
    TFCadClie* form_;
    std::vector<QVariantMap> contatos_;
    int atual_ = -1;
    int lembrado_ = 0;
    bool incluir_ = false;
    bool desconhecida_ = false;   // this edit's insert went out and its outcome stayed unknown
    bool formatarFones_ = false;
    bool tiposAbertos_ = false;
};
