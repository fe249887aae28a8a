#pragma once
// The person record "Cadastro de Pessoas": customers, suppliers, carriers,
// indicators and franchises, told apart by the registration type and the
// person kind. Its save and numbering are in UCadClieGravar.
#include "UCadClieFicha.h"
#include "UCadClieGravar.h"

#include <QDialog>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <map>
#include <tuple>
#include <vector>

class Grade;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TabelaModelo;
class TCadClieAgendados;
class TCadClieAlertas;
class TCadClieConsultas;
class TCadClieContatos;
class TCadClieContrato;
class TCadClieFinanceiro;
class TCadClieLiberacoes;
class TCadClieFranquias;
class TCadClieMovimentacao;
class TCadClieTermos;
class TCadClieObservacoes;
class TCadClieReferencias;

// Inputs, outputs and state of the dialog.
struct CadClieDados {
    bool CadClieInclusao = false;
    bool CadClieChamadaExterna = false;
    QString CadClieTipoPessoa;
    QString CadClieTexto;
    int CadClieCodigo = 0;
    bool CadClieGravado = false;
    bool CadClieGravacaoOk = false;
    bool CadClieAlertaAlterado = false;
    bool CadClieChequesRestrito = false;  // the opener's restricted cheque view   // a sale alert was written while the record was shown
    bool CadClieContatoPendente = false, CadClieReferenciaPendente = false;
    bool CadClieEnderecoPendente = false, CadClieFoneNovo = true;
    int CadClieFoneCodigo = 0, CadClieEnderecoSeq = 0;
    QString CadClieCepConsultado, CadClieCidadeExterior;
    QString CadClieDocumento;
    QString CadClieIncluiCliente = QStringLiteral("N"), CadClieIncluiFornecedor = QStringLiteral("N");
    QString CadClieVendedorIndicador = QStringLiteral("N");
    QString CadClieTitulosOcultos, CadClieCondPagTodas;
    int CadClieDiasValidadeConsulta = 90;
    int CentroCustoGraus = 0;
    Money CadClieMulta, CadClieMora;
    int CadClieDiasAtraso = 0;
    QString CadClieJuroComposto;
    QString CadClieTipoCliente = QStringLiteral("1"), CadClieClasse = QStringLiteral("0"), CadClieComoConheceu = QStringLiteral("0"),
            CadClieVendedor = QStringLiteral("0"), CadClieRegiao = QStringLiteral("0"), CadClieTransportadora = QStringLiteral("0");
    bool CadClieFichaObservacao = false;
};
extern CadClieDados CadClie;
inline void CadClieReiniciar() { CadClie = CadClieDados{}; }

// The one way to open the record: the globals above belong to the open record,
// so an opening inside another record (a partner search, the settlement's
// problem list) keeps the outer record's state and gets its own results.
struct CadClieAbertura {
    bool inclusao = false;
    int codigo = 0;                  // the customer to change
    bool chequesRestrito = false;    // the opener's restricted cheque view
    // Opened by the customer search, which takes a customer saved here as its
    // pick. Any other opener's record leaves the search's answer alone, so a
    // record saved further in (the problem list of a settlement started from a
    // search) never becomes an outer search's pick.
    bool pesquisa = false;
};
struct CadClieResposta {
    bool gravado = false;
    int codigo = 0;
    bool alertaAlterado = false;
};
CadClieResposta CadClieAbrir(QWidget* pai, const CadClieAbertura& a);

// The widgets every page of the record builds alike, named for the tests.
QPushButton* CadClieBotao(QWidget* pagina, const char* nome, const char* legenda);
QLineEdit* CadClieCampo(QWidget* pagina, const char* nome, int tamanho = 0);
QComboBox* CadClieLista(QWidget* pagina, const char* nome, bool editavel = false);
// A date typed as "99/99/9999" that may stay blank.
QLineEdit* CadClieData(QWidget* pagina, const char* nome);
// A grid on a model of its own with these column titles.
Grade* CadClieGrade(QWidget* pagina, const char* nome, const QStringList& titulos, TabelaModelo*& modelo);

// The document mark beside the CPF/CNPJ.
enum class DocumentoMarca { Nenhuma, Valido, Invalido, Duplicado };

class TFCadClie : public QDialog {
    Q_OBJECT
public:
    explicit TFCadClie(QWidget* parent = nullptr);
    ~TFCadClie() override;

    // Tool bar.
    QPushButton *SBAnterior, *SBProximo, *SBGravar, *SBCancelar, *SBImprimir, *SBPasta;
    QLabel *LData, *LSCPC, *LSituacao;
    QLabel* Painel[6];
    QTabWidget* PageControl1;
    QWidget *TSDados, *TSContatos, *TSParametros, *TSReferencias, *TSObservacao, *TSAlertas, *TSFinanceiro, *TSMovimentacao,
        *TSConsultas, *TSAgendados, *TSNotaFiscal, *TSLiberacoes, *TSContrato, *TSFranquias;
    // Identity.
    QComboBox* CBTipoCadastro;
    QLabel *LDocumento, *LRgIe, *LNascimento, *LDocMarca, *LVendedor;
    QLineEdit *EditDocumento, *EditRgIe, *EditOrgao, *EditEmissao, *EditNome, *EditFantasia, *EditEmail, *EditHome,
        *EditNascimento, *EditRenda, *EditLimite;
    QPushButton* BDocCopiar;
    QCheckBox* CKProdutor;
    QComboBox *CBTipoCliente, *CBClasse, *CBComoConheceu, *CBVendedor, *CBRegiao, *CBTransportadora;
    QWidget *GBPessoais, *GBProfissionais;
    QLineEdit *EditNatural, *EditEstCivil, *EditPai, *EditMae, *EditFirma, *EditCargo, *EditAdmissao, *EditEndFirma;
    QPlainTextEdit* MemoObs;
    // Parameters: cost centre and referral data.
    QLineEdit *EditConta, *EditComissao, *EditPixChave, *EditPixBeneficiario, *EditPrecoEspecial;
    QLabel* LContaNome;
    QComboBox *CBPixTipo, *CBPixParentesco;
    // Addresses.
    Grade* GradeEnderecos;
    TabelaModelo* ADOQEndereco;
    QPushButton *BEndNovo, *BEndAlterar, *BEndExcluir, *BEndAnterior, *BEndProximo, *BEnderecoConfirma, *BEnderecoCancela;
    QComboBox *CBTipoEndereco, *CBPais, *CBUF, *CBCidade;
    QLineEdit *EditCep, *EditEndereco, *EditNumero, *EditComplemento, *EditBairro, *EditCidadeExterior, *EditReferencia,
        *EditObsEndereco, *EditFrete;
    QPushButton *BCepConsultar, *BCepMapa;
    // Phones.
    Grade* GradeFones;
    TabelaModelo* ADOQTelefone;
    QLineEdit *EditFone, *EditFoneObs;
    QComboBox* CBTipoFone;
    QPushButton *BFoneConfirma, *BFoneCancela, *BFoneExcluir;

    QTimer Timer4;

    // The side records' pages, each with its own unit.
    TCadClieContatos* Contatos;
    TCadClieReferencias* Referencias;
    TCadClieObservacoes* Observacoes;
    TCadClieAlertas* Alertas;
    TCadClieConsultas* Consultas;
    TCadClieAgendados* Agendados;
    TCadClieTermos* Termos;
    TCadClieContrato* Contrato;
    TCadClieLiberacoes* Liberacoes;
    TCadClieFranquias* Franquias;
    TCadClieFinanceiro* Financeiro;
    TCadClieMovimentacao* Movimentacao;

    void FormShow();
    void ParametrosClienteAplicar();
    void PessoaAplicar();
    void TipoCadastroSair();
    void DocumentoSair();
    bool CnpjVerificar();
    bool CpfVerificar();
    DocumentoMarca marca() const { return marca_; }
    void SBGravarClick();
    void SBCancelarClick() { close(); }
    void SBImprimirClick();
    void PaginaCiclar(bool proxima);
    void Timer4Timer();
    void ContaSair();
    void ContaPesquisar();
    void CadastroRapido(QComboBox* lista, const QString& tabela);
    bool ClienteProvisorioIncluir();
    // A side record of a new customer needs the customer's row first: true
    // when the customer has a code (stored now if it had none).
    bool LateralClienteGarantir();
    // A side record was written (a new customer's form may take it away at close).
    void LateralGravada() { lateraisGravadas_ = true; }
    void PaginaMostrar(QWidget* pagina);
    // The customer's observation text as stored (its line breaks are carriage
    // returns, which the memo would turn into line feeds).
    // `marca`: the highest observation that text holds (-1: unchanged).
    void ObservacaoDefinir(const QString& texto, qint64 marca = -1);
    // A write of this form to the customer's own row outside its save (the
    // observations' text): what the record read follows it.
    void LidoSeguir(const QString& registro, const QVariantMap& colunas, const std::function<Db::Gravacao()>& gravar);
    // Addresses and phones.
    void EnderecosAbrir(int posicionar = -1);
    void EnderecoLimpar();
    void EnderecoMostrar();
    void EnderecoNovo();
    void EnderecoAlterar();
    void EnderecoCancelar();
    void EnderecoConfirmar();
    void EnderecoExcluir();
    void PaisSair();
    void UFSair();
    void CepSair();
    void CepConsultar();
    void FonesAbrir(int posicionar = -1);
    void FoneSair();
    void FoneConfirmar();
    void FoneCancelar();
    void FoneEditar(int linha);
    void FoneExcluir();

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    CadClieValores valores() const;
    // The save's writes (the customer, the server's checks, the PIX data); false after a refusal told.
    bool gravarEtapas(const CadClieValores& v);
    void ClienteCarregar();
    void marcaDefinir(DocumentoMarca m);
    void recusar(const CadClieRecusa& r);
    void municipiosAbrir(const QString& uf);
    void enderecoBloquear(bool pendente);
    void comboCodigo(QComboBox* c, const QVariant& codigo);
    int tipoFone(const QString& descricao, QString* tipo) const;
    bool juridica() const;
    // The person kind: set by the opener for a new record, by the record loaded, and
    // by the registration type left while no document is typed.
    bool PessoaJuridica = false;
    QWidget* pagina(CadCliePagina p) const;
    std::vector<QVariantMap> enderecos_, fones_;
    // An address's country and foreign city as this record read them (the
    // list's row when first written), following its own writes of them, or as
    // read again after another workstation's was told (by customer, sequence).
    std::map<std::pair<int, int>, ComoLidoLinha> paisLido_;
    ComoLidoLinha& paisLinha(int cliente, int sequencia);
    DocumentoMarca marca_ = DocumentoMarca::Nenhuma;
    std::vector<std::tuple<int, QString, QString>> tiposFone_;   // TIPFON, FONDES, TIPO
    QFormLayout* identidade_ = nullptr;
    bool fechando_ = false;
    bool carregado_ = false;         // this opening's set-up read everything it shows
    int codigoProprio_ = 0;          // the row this include-mode form wrote
    // This opening, told apart from the others (before and after) by a new customer's write.
    QString abertura_;
    // How deep inside other new-customer records this one was opened (-1: not a new one).
    int nivel_ = -1;
    void nivelSoltar();
    // The new customer's row found or made for this opening.
    void novoTomar(int codigo);
    // Settles a new customer's write of this company and user whose outcome
    // was unknown: this opening's row is taken; one a record closed before
    // left unfinished is offered for deletion. Throws while still unknown.
    void novoAnteriorAcertar();
    // Offers the new customer a stopped program left half-made: removed, or
    // continued in this record.
    void novoDevidoOferecer();
    // Removes a half-made customer the operator chose to remove; refused, it is told and offered again.
    void novoExcluirOferecido(int codigo, const QString& abertura);
    // The PIX data as typed.
    CadCliePix pixDigitado() const;
    // Tells a stored customer's save a stopped program left unfinished, with its PIX data typed back.
    void gravacaoDevidaOferecer();
    QVariant tipoCadastroCarregado_; // the record's type, kept when the user's list lacks it
    bool lateraisGravadas_ = false;   // it also wrote addresses or phones
    QString observacao_;              // CLIEOBS as stored, while the memo is not edited
    qint64 observacaoMarca_ = 0;      // the highest observation CLIEOBS was read with
    // The record's row as this form read it, following its own writes: its save goes only over that row.
    ComoLidoLinha lido_;
    void lidoGuardar(const QVariantMap& linha);
    // The row of the customer now on the form (read or not yet).
    ComoLidoLinha& lido();
    // The save's comparison beside the row: no observation added since `marcaObs`.
    std::vector<ComoLido> observacoesComoLidas(qint64 marcaObs) const;
    // Another workstation changed the record: the server's row is shown and the operator told.
    // Reloads the record and tells the operator (`texto`: other words than the whole record's refusal).
    void alteradoEmOutraEstacao(const QString& texto = {});
    // The same for a new record: what the operator typed stays on the screen, the
    // server's row becomes the one read, and F3 again saves over it.
    void novoAlteradoEmOutraEstacao();
};
