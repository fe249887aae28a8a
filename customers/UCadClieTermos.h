#pragma once
// The page "Parametros": the customer's payment terms, special prices and
// preferences, each row written at once.
#include "UCadClieGravar.h"
#include "platform/db/Conferencia.h"
#include "platform/money/Money.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

class Grade;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;
class TabelaModelo;
class TFCadClie;
class ValorEdit;

// TIPFAT as the sale screen's payment terms store it too: 1 cash ("Avista"),
// 2 monthly closing, 3 settled at the shop. The closing-day layout's
// "Sim"/"Não" are 1 and 2.
int FaturamentoTipo(int posicaoVencimento);
QString FaturamentoLegenda(int tipfat, bool vencimento);

// The first refusal of a payment term, in the order the operator is told.
struct TermoRecusa {
    QString mensagem;
    QString campo;          // object name of the field that takes the focus
    explicit operator bool() const { return !mensagem.isEmpty(); }
};
TermoRecusa PagamentoFechamentoVerificar(const QString& dia, const QString& prazo, const QString& forma, bool formaExiste,
                                         const QString& condicao);
TermoRecusa PagamentoVencimentoVerificar(const QString& dia, const QString& condicao);
// A row of the list as changed in place: the same checks, less the condition,
// which the list does not show and the row keeps.
TermoRecusa PagamentoLinhaVerificar(bool vencimento, const QString& dia, const QString& prazo, const QString& forma,
                                    bool formaExiste);

// The next CODPAG of the customer and its row; prazo < 0 writes null.
QString PagamentoIncluirSql(int cliente, int dia, int prazo, int forma, int tipfat, int condicao);
// Inserts or replaces the customer's price of a product in a company (0 every
// company); answers INC 'S' when the row is new.
QStringList PrecoEspecialGravarSql(int cliente, int empresa, int produto, const Money& valor);
QString PrecoEspecialListaSql(int cliente);
// One row of the list: that product's price in that company.
QString PrecoEspecialExcluirSql(int cliente, int empresa, int produto);
// The name type-ahead's statement, run through SP_PESQUISAS_CADASTROS.
QString ProdutoNomeSemelhanteSql(const QString& texto);

// What each write leaves on the server, read back after a lost answer. A new
// payment term: a row of the customer numbered above its highest term.
Db::Linha PagamentoNovoLinha(int cliente, int dia, int prazo, int forma, int tipfat, int condicao);
// A term changed in the list (DIAPAG and TIPFAT, and PRASOP and FORPAG unless by due day), or deleted.
Db::Linha PagamentoLinha(int cliente, int codpag, bool vencimento, int dia, int prazo, int forma, int tipfat);
Db::Linha PagamentoExcluidoLinha(int cliente, int codpag);
// A customer's special price of a product in a company, as its write leaves
// it (the batch sets VALAVI and OBS to NULL), or gone.
Db::Linha PrecoEspecialLinha(int cliente, int empresa, int produto, const Money& valor);
Db::Linha PrecoEspecialExcluidoLinha(int cliente, int empresa, int produto);
// A preference of kind `tipo` holding these values; a change of kind also
// leaves no row of the kind it had (`anterior`, invalid for a new one).
Db::Leitura PreferenciaLeitura(int cliente, int tipo, const Money& valor, const QString& ativo, const QString& visual,
                               const QVariant& anterior);

class TCadClieTermos : public QObject {
    Q_OBJECT
public:
    TCadClieTermos(TFCadClie* form, QWidget* pagina, QLineEdit* codBarras);

    // Payment terms, closing-day layout.
    QGroupBox *GBFechamento, *GBVencimento;
    QLineEdit *EditDiaFechamento, *EditPrazo;
    QComboBox *CBFormaPagto, *CBCondPagto, *CBFatVenda;
    QPushButton *BPagConfirmar, *BPagExcluir;
    // Due-day layout.
    QComboBox *CBDiaVencimento, *CBCondPagtoB, *CBFatVendaB;
    QPushButton *BPagConfirmarB, *BPagExcluirB;
    Grade* GradePagamentos;
    TabelaModelo* ADOQClientePag;
    // Special prices.
    QLineEdit *EditPrecoEspecial, *EditProdNome;
    QPushButton *BProdPesquisar, *BPrecoConfirmar;
    ValorEdit* EditValorTabelado;
    QComboBox* CBEmpresaPreco;
    QListWidget* ListaProdutos;
    Grade* GradePrecos;
    TabelaModelo* ADOQPreco;
    enum ColunaPreco { PrecoEmpresa, PrecoCodBarra, PrecoNome, PrecoValor, PrecoProduto, PrecoEmpresaCodigo };
    // Preferences.
    Grade* GradePreferencias;
    TabelaModelo* ADOQPreferencia;
    QComboBox* CBPrefTipo;
    ValorEdit* EditPrefQuant;
    QLineEdit* EditPrefTipo;
    QCheckBox* CKPrefAtivo;
    QPushButton *BPrefIncluir, *BPrefConfirmar, *BPrefCancelar;
    enum ColunaPreferencia { PrefTipoNome, PrefQuant, PrefTipo, PrefAtivo };

    void reiniciar();
    void PaginaMostrar();
    bool vencimento() const { return vencimento_; }
    // Payment terms.
    void PagamentosAbrir();
    void FormaPagtoSair();
    void PagamentoConfirmar();
    void PagamentoVencimentoConfirmar();
    void PagamentoExcluir();
    // A cell of the list changed by the operator: checked, kept to be written.
    bool PagamentoCelulaEditar(int linha, int coluna, const QString& texto);
    // Writes the rows changed in the list (leaving the list, closing the
    // record); a server error is told and the list read again.
    bool PagamentosGravar();
    bool pagamentosPendentes() const { return !pendentes_.empty(); }
    // Special prices.
    void PrecosAbrir();
    void CodBarrasSair();
    void NomeDigitado(const QString& texto);
    void NomeSair();
    void ListaEscolher();
    void ProdutoPesquisar();
    void PrecoConfirmar();
    void PrecoBotao(int linha, int botao);
    // Preferences.
    void PreferenciasAbrir();
    void PreferenciaMostrar();
    void PreferenciaIncluir();
    void PreferenciaConfirmar();
    void PreferenciaCancelar();
    // A cell of the list (or the field under it) changed: the row waits to be posted.
    bool PreferenciaCelulaEditar(int linha, int coluna, const QVariant& valor);
    // Posts the row being changed or added; false when refused or failed.
    bool PreferenciaGravar();
    bool preferenciaPendente() const { return prefLinha_ >= 0; }
    bool preferenciaNova() const { return prefNova_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool produtoPorCodBarras(bool avisar);
    void pagamentoIncluir(int dia, int prazo, int forma, int tipfat, int condicao);
    // The list read again after a failed write; a failure of its own is left
    // unsaid, the write's being told.
    void recarregar(void (TCadClieTermos::*abrir)());
    void precoLimpar();
    int formaCodigo(const QString& nome) const;
    TFCadClie* form_;
    void pagamentoEditorFechado();
    std::vector<std::pair<int, QString>> formas_;   // FORMPAG, FORMPAGTIPO
    // Rows changed in the list and not yet written, by customer and CODPAG.
    struct PagamentoAlterado {
        int cliente = 0, codpag = 0, dia = 0, prazo = 0, forma = 0, tipfat = 0;
        bool vencimento = false;
    };
    std::vector<PagamentoAlterado> pendentes_;
    QString pagamentoRecusa_;
    std::vector<QVariantMap> preferencias_;
    bool vencimento_ = false;
    bool precosCarregados_ = false;
    bool lido_ = false;   // this showing of the page read everything its writes rely on
    void escritasLiberar(bool lido);
    bool lido() const;    // told when not
    void PreferenciaLinhaMudou(int linha);
    void PreferenciaCampoEditar(int coluna, const QVariant& valor);
    void preferenciaListaDeixada();
    bool prefNova_ = false;
    int prefLinha_ = -1;          // the row being changed or added (-1 none)
    bool prefMostrando_ = false;  // the fields are being filled from the row
    QGroupBox* prefGrupo_ = nullptr;
    int produto_ = 0;
};
