#pragma once
// The print data module: the report connections, the connections to the
// maker's support and central application databases, the sale datasets the
// documents are laid out on, and the print methods with the parameters their
// callers set before calling them.
//
// The datasets and the printer choice live in their own units:
// UDMPrintVenda.cpp (company switches, model options, footer, the sale's
// datasets), UDMPrintImpressoras.cpp (printers) and UDMPrintSaida.cpp (a
// report to the printer or to the report output).
#include "UDMPrintBoleto.h"
#include "core/UServicosFabricante.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/db/StoredProc.h"

#include "platform/money/Money.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

namespace report { class Report; struct BeforePrint; }

// Print parameters: written by a caller before it calls a print method, read
// by that method. Nothing clears them between documents: each keeps the last
// value written. Filters of the report families (boletos, searches) are not
// here: those families take typed filters of their own.
struct ImpressaoParametros {
    QString ImpPedido;              // sale or quote to print (SAIDA.PEDIDO)
    QString ImpEmpresa;             // company code of the document
    QString ImpCliente;             // walk-in customer, to recognise a walk-in sale; empty: ClientePadrao
    bool ImpDireto = false;         // true prints at once; false opens the report output
    int ImpVias = 0;                // copies; 0 takes the company's own number (QVIAS)
    QString ImpImpressora;          // printer the operator chose; empty: the document's own printer
    QString ImpDocumento;           // document behind a carnê, commission statement or payable receipt
    QString ImpReciboCodigo;        // settlement receipt
    QString ImpLancamentoCodigo;    // cash movement printed as a voucher
    QString ImpTransferencia;       // stock-transfer number
    QString ImpTransfLayout;        // "A4T" or "A4L"
    QString ImpTransfTipo;          // "E" pending to send, "R" to receive
    QString ImpCaixaUsuario;        // cash-register user, "0" for all
    QString ImpCaixaNumero;         // cash-register number, "0" (or empty) for all
    QString ImpCaixaSituacao;       // "A" open movements only, "T" no filter
    QString ImpDataInicial, ImpDataFinal;   // empty: no limit
    QString ImpFechamentoCodigo;    // code of a cash closing
    QString ImpUsuarioNome, ImpEmpresaNome; // header texts
    QString ImpFechamentoTexto;     // third header text of a closing report
    QString ImpHabilitado;          // 'S'/'N' of a company switch while a carnê or register report prints
    QString ImpTintometria;         // 'A', 'S' or 'N': the sale's tint class
    QString ImpCozinhaItem;         // item filter of the kitchen ticket
    // The boleto and carnê families select by typed values, never by WHERE text.
    struct TituloFiltro {
        qint64 titulo = 0;          // TIT_REC.TITREC
        qint64 empresa = 0;         // its company
    };
    TituloFiltro ImpBoletoFiltro;   // the instalments whose boletos load
    TituloFiltro ImpCarneFiltro;    // the title of CarneTitulo
    QString ImpBoletoEmailPara;     // recipients, separated by ";" or ","
    QString ImpBoletoEmailAssunto;  // "Boleto" when empty
    QString ImpBoletoEmailMensagem; // cleared after each e-mail
    // Header of a stock transfer, read by TransferenciaDepositos.
    QString ImpTransfOrigem, ImpTransfDestino, ImpTransfData;
    // Report titles and switches of the management reports.
    QString ImpRelatorioCabecalho, ImpRelatorioSubtitulo;
    bool ImpMostrarCusto = false;   // cost, profit and margin of the monthly sales
    bool ImpMostrarValores = false; // values of the transferred products
    int ImpRelatorioContagem = 0;   // printed under the purchased products
    // Production sheets: their codes; the stage names of the outsourcing sheets.
    QString ImpFichaCodigos, ImpFichaEtapa1, ImpFichaEtapa2;
    // Labels.
    int ImpEtiquetaModelo = 0;
    QString ImpEtiquetaCompra, ImpEtiquetaProduto, ImpEtiquetaTamanho, ImpEtiquetaGrade, ImpEtiquetaValor, ImpEtiquetaTexto;
    int ImpEtiquetaQuantidade = 0, ImpEtiquetaParcelas = 1;
    // Tickets of a table: its sales (numbers separated by commas), number and amounts as printed.
    QString ImpPedidosMesa, ImpMesa, ImpMesaTaxaServico, ImpMesaDesconto, ImpMesaTotal;
    bool ImpComandaImpressa = false; // result of the table, closing and delivery tickets
};

// The conditions of a sales or quotes search, as typed values: each set one
// becomes a condition with a bound value, never text from the search.
struct VendasPesquisaFiltro {
    enum class Indicador { Nenhum, VendedorExterno, Cliente };
    qint64 empresa = 0;             // 0: every company the user reaches
    QDate dataInicial, dataFinal;   // SAIDATA; null: no limit
    qint64 cliente = 0, vendedor = 0, tipoSaida = 0;
    Indicador indicadorJuncao = Indicador::Nenhum;   // where the indicator's name is looked up
    qint64 indicador = 0;           // S.VENDEXTR
    QString indicadorNome;          // part of the indicator's name (through the join)
    QString orcamento;              // "S" quotes, "N" sales, empty both
    qint64 usuario = 0;             // the user whose sale types are searched (USUARIO_CONTVEND)
    // What the sales search and the quote folder filter by besides.
    bool dataDoPedido = false;      // the dates limit PEDDATA instead of SAIDATA
    bool consulta = false;          // only sale types the user may consult, of sales not dropped (VENDSTAT 'N')
    QString telaVenda;              // "S" only sale types of the sale screen, "N" only the others
    qint64 pedido = 0;
    QString clienteTexto;           // part of the customer's (or the typed) name, or the customer code
    QString tipoNome, placa, veiculo, retiradoPor, observacao, vendedorNome;   // parts of these
    QString produtoCodBarra, produtoDescricao;   // a sold product with parts of these
    QString orcamentoStatus;        // "A" quotes waiting, "C" concluded, empty both
};
// The conditions of a report on purchase entries (alias E), on transfers (MOV_ESTOQUE) or on sales
// (SAIDA S): each set one is bound.
struct RelatorioFiltro {
    qint64 empresa = 0;
    QDate dataInicial, dataFinal;
    qint64 pessoa = 0;              // supplier of a purchase, customer of a sale
    qint64 depositoOrigem = 0, depositoDestino = 0;
    bool somenteAbertas = false;    // transfers not received yet
    bool dataDoPedido = false;      // purchases: the order date instead of the entry date
};

extern ImpressaoParametros ImpParam;
extern VendasPesquisaFiltro ImpVendasFiltro;   // the search the sold-products reports and romaneios read
extern RelatorioFiltro ImpRelatorioFiltro;     // the purchases, monthly sales, transfer listing and products
inline void ImpParamReiniciar()
{
    ImpParam = ImpressaoParametros{};
    ImpVendasFiltro = VendasPesquisaFiltro{};
    ImpRelatorioFiltro = RelatorioFiltro{};
}

// What the print service settles for the documents; also kept between calls.
struct ImpressaoEstado {
    QString ImpressoraPadrao;                       // CarregarImpressoraPadrao
    QString ImpressoraCozinha, ImpressoraCaixa, ImpressoraRelCaixa;   // CarregarImpressorasDelivery
    QString ImpLogoArquivo;                         // logo picture
    QString ImpVendedorNome;                        // 'S': seller by name (175)
    QString ImpIndicadorCliente;                    // 'S': the referrer is a customer (217)
    QString VendaVendedorColuna, VendaVendedorJuncao;
    QString VendaIndicadorColuna, VendaIndicadorJuncao;
    bool ImpMostraMarca = false;                    // brand column (315)
    QString ImpInfoAvista;                          // 'S': a quote that shows cash prices
    QString ImpOrcamento;                           // ORCASN of the loaded document
    QString ImpModelo = QStringLiteral("1");        // print model whose options are read
    QString ImpVisualizaDesconto;                   // 'S': discounts shown on that model
    QString ImpVencimento;                          // 'S': due dates shown on that model
    QString ImpRodape;                              // footer message
    QString ImpFatorAvista;                         // cash-price factor of the item query
    QString ImpCorDescricao;                        // 'S': plain descriptions; else the tint colour first
    QString ImpNomeProduto;                         // SQL of the item name column NOME
    bool ImpFonteCondensada = true, ImpDocumentoCliente = true, ImpEnderecoCliente = true;
    bool ImpLocalEntrega = true, ImpEnderecoEmpresa = true;
};

extern ImpressaoEstado ImpEst;
inline void ImpEstReiniciar() { ImpEst = ImpressaoEstado{}; }

// --- Statements of the sale datasets, composed from what they depend on -----

// A code handed to the print service as text, read as a whole number before
// it reaches SQL; anything else stops the document with a message.
// `erro` opens the message ("Pedido inválido").
qint64 ImpCodigo(const QString& texto, const QString& erro);

// The company print switches (175, 217, 267, 299, 315) and the logo.
QStringList ConfigParamSql(int empresa, const QString& logoArquivo);
// The options of one print model, with company 1's row as fall-back.
QStringList DescontoProdutoSql(int empresa, qint64 modelo);
// The sale header (ADOQVendas).
QStringList VendaCabecalhoSql(qint64 pedido, qint64 empresa, qint64 cliente, const ImpressaoEstado& e);
// The sale's items (ADOQProdVend).
QStringList VendaItensSql(qint64 pedido, qint64 empresa, const ImpressaoEstado& e);
// Items sold and returned in one list (ADOQProdVenDev).
QStringList VendaItensDevolvidosSql(qint64 pedido, qint64 empresa, const QString& visualizaDesconto);
// The item-name column for a value of ImpCorDescricao.
QString NomeProdutoSql(const QString& corDescricao);

// Fixed texts of the datasets opened with parameters.
extern const QString EmpresaSql;          // :COD
extern const QString ProdDevSql;          // :EMPCODIGO, :PEDIDO
extern const QString VParcelSql;          // :EMPCODIGO, :PEDIDO
extern const QString VServicoSql;         // :COD, :EMP
extern const QString VendVeicSql;         // :PLACA
extern const QString EnderecoSql;         // :CLI
extern const QString TelefoneSql;         // :CLI

// --- Printer choice, with no database and no device -------------------------

// The printer that stays after the spooler check: the name when it exists, the
// default printer when it does not, the name unchanged when there is no default.
QString ImpressoraVerificar(const QString& nome);

struct ImpressorasDelivery {
    QString cozinha, caixa, relCaixa;
};
// The [Delivery] fall-backs: an empty kitchen or cash-report printer takes the
// cash printer; without a cash printer all three take the default printer.
ImpressorasDelivery ImpressorasDeliveryResolver(ImpressorasDelivery lidas, const QString& padrao);

// A dataset's rows become a report's data (a report or a sub-report reads
// them by column name, as a report pipeline does).
void RelatorioLigar(report::Report& relatorio, const SqlQuery& dados);

// The printer a document goes to, printed straight or previewed. A document
// that has a printer of its own names it on its report (setPrinterName: the
// cash printers of the workstation); otherwise:
enum class ImpressoraDestino {
    Escolhida,   // a sale document of the sale print dialog: the printer chosen there
                 // (ImpImpressora), else the workstation's default
    Padrao,      // any other document: the workstation's default printer, whatever was
                 // chosen for a sale
};
// Where a document goes, printed straight or previewed: the printer it names,
// else what its destination takes. Nothing is kept for a later document.
QString ImpressoraResolver(const QString& nomeada, ImpressoraDestino destino = ImpressoraDestino::Padrao);

// Some copies of a document printed, then the printer refused the next one:
// the caller says how many went out, never that nothing was printed.
struct ImpressaoParcial : std::runtime_error {
    // `documento` names the copies: "vias do recibo", "ordens de produção".
    ImpressaoParcial(int impressas, int vias, const QString& documento, const QString& erro);
    // Documents of one print, some out: `parte` says which ("o documento da venda já foi impresso; o cupom de troca não").
    ImpressaoParcial(const QString& parte, const QString& erro);
    int impressas = 0, vias = 0;
    QString parte;   // "só 1 das 2 vias do recibo foi impressa"
    QString erro;    // why the next copy was not
};
// Prints `vias` jobs in turn (`imprimir(i)`, i from 0): the first refused
// throws as it came, a later one ImpressaoParcial with how many went out.
void ViasImprimir(int vias, const QString& documento, const std::function<void(int)>& imprimir);

class TDMPrint : public QObject, public ServicosImpressao {
    Q_OBJECT
public:
    explicit TDMPrint(QObject* parent = nullptr);
    ~TDMPrint() override;

    // Connections: the shop's database for the reports and for small lookups;
    // the maker's support database; the maker's central application database.
    SqlConnection ADOCRelatorio{QStringLiteral("DMPrint.ADOCRelatorio")};
    SqlConnection ADOCExecut{QStringLiteral("DMPrint.ADOCExecut")};
    SqlQuery ADOQExecut{&ADOCExecut};
    SqlConnection ADOCSuporte{QStringLiteral("ADOCSuporte")};
    SqlQuery ADOQExcSuporte{&ADOCSuporte};
    SqlConnection ADOCApp{QStringLiteral("ADOCApp")};
    SqlQuery ADOQExecutApp{&ADOCApp};
    SqlConnection ADOCPIX{QStringLiteral("ADOCPIX")};
    SqlQuery ADOQPIX{&ADOCPIX};

    // The sale datasets, on ADOCRelatorio.
    SqlQuery ADOQEmpresa{&ADOCRelatorio};
    SqlQuery ADOQVendas{&ADOCRelatorio};
    SqlQuery ADOQProdVend{&ADOCRelatorio};
    SqlQuery ADOQProdDev{&ADOCRelatorio};       // items returned on the sale (SAIDA_PROD_ENT)
    SqlQuery ADOQVParcel{&ADOCRelatorio};
    SqlQuery ADOQVServico{&ADOCRelatorio};
    SqlQuery ADOQVendVeic{&ADOCRelatorio};
    SqlQuery ADOQEndereco{&ADOCRelatorio};      // the customer's registered addresses
    SqlQuery ADOQTelefone{&ADOCRelatorio};
    StoredProc ADOSPTotalVenda{&ADOCRelatorio, QStringLiteral("SP_IMPRESS_VENDA_TOTAL;1")};
    SqlQuery ADOQProdVenDev{&ADOCRelatorio};
    // Footer lines of models 10 (MENSSG).
    StoredProc ADOSPVendaMensagem{&ADOCRelatorio, QStringLiteral("SP_VENDA_IMPRIMIR_RODAPE_LIST")};
    // The tint formulas of a sale and the components of one.
    SqlQuery ADOQTintoMetriaFormula{&ADOCRelatorio};
    SqlQuery ADOQTintoMetriaProdutos{&ADOCRelatorio};

    // Key of the bank account last loaded into the boleto component, per mode.
    QString ContaBoletoChave;
    QString ContaBoletoChaveR;
    // The account CarregarContaACBR loads: company, bank, account ("number-digit"
    // or the number), remittance layout, remittance file, and mode ("I" print,
    // "E" e-mail, "R" remittance).
    QString ContaBoletoEmpresa, ContaBoletoBanco, ContaBoletoConta, ContaBoletoLayout, ContaBoletoArquivoRemessa;
    QString ContaBoletoModo = QStringLiteral("I");
    // Folder of the banks' logos on the boletos.
    QString BoletoLogoPasta;
    // The account and the titles last loaded; the titles stay until the next load.
    BoletoCedente BoletoConta;
    std::vector<BoletoTitulo> BoletoTitulos;
    StoredProc ADOSPAtuBoletoTit{&ADOCExecut, QStringLiteral("SP_TITULO_REC_BOLETO_ATUALIZAR_TIT")};
    SqlQuery ADOQBolDetal{&ADOCRelatorio};

    // Boletos of the instalments ImpBoletoFiltro selects: loaded with their
    // codes written back, then previewed (never straight to a printer), sent
    // to a chat number as one PDF (kept, owner-only, when the send fails), or
    // e-mailed to ImpBoletoEmailPara.
    void CarregarBoleto();
    void CarregarContaACBR();
    void ImpressaoBoleto();
    void ImpressaoBoletoWhatsApp(const QString& fone, const QString& mensag);
    void BoletoEmail();
    // CA bundle the mail server is checked against; empty: the system's.
    QString EmailAutoridades;

    // Shared routines of the sale documents.
    void CarregarImpressoraPadrao();
    void CarregarImpressorasDelivery();
    void ConfigParam();
    void AbrirtabelasVenda();
    void DescontoProduto();
    void MensagensRodape();
    void Abrirtabelas();
    void AbrirTabelaProdVedDev();

    // A laid-out report to its destination: ImpDireto sends it, as PDF, to the
    // printer `destino` names with its copies; otherwise the report output opens on it.
    void RelatorioSaida(report::Report& relatorio, ImpressoraDestino destino = ImpressoraDestino::Padrao);
    // The FastReport documents: straight to the printer as above, or to their
    // own preview (never the report output).
    void FrxSaida(report::Report& relatorio, ImpressoraDestino destino = ImpressoraDestino::Padrao);

    // The sale print models (EMPRESA_MENU_IMPRESSAO, menu 1): calls the routine
    // of a code; false when the code has none (17, the carnê, and unknown codes).
    bool ImpressaoModelo(int codigo);
    void ImpressaoCentralizado();     // 1
    void Impressao40CM();             // 2
    void Impressao40CVDO();           // 3
    void Impressao40CFrx();           // 4: thermal receipt, ImpVias copies
    void ImpressaoCumpoTroca();       // 5: exchange coupon
    void ImpressaoMFMatricial();      // 6
    void ImpressaoMFA4();             // 7: A4 with the tint notice
    void ImpressaoMFMV();             // 8
    void ImpressaoLogo();             // 9
    void ImpressaoLogoVeiculo();      // 10
    void ImpressaoLogoAssinat();      // 11
    void ImpressaoLogoServico();      // 12
    void ImpressaoLogoEndEntrega();   // 13
    void ImpressaoLogoEntrega();      // 14
    void ImpressaoOSSemProduto();     // 15
    void ImpressaoCheckList();        // 16
    void ImpressaoJoias();            // 18
    // Members of the A4 family that no model code reaches: model 10's quote
    // layout with the program folder's logo, and the picking list.
    void ImpressaoLogoVeiculoavpz();
    void ImpressaoVendasRomaneio();
    // The footer lines of the sale (SP_VENDA_IMPRIMIR_RODAPE_LIST).
    void MensagensListaAbrir();
    // Stops a sale document whose sale the header did not find, rather than print it blank.
    void VendaExigir();
    // Sets ImpTintometria for the sale: 'A' machine formulas, 'S' manual, 'N' none.
    void TintometriaVerificar();
    // One production order per tint formula of the sale.
    void TintometriaFormula();

    // The carnê of a sale (ImpPedido of ImpEmpresa; ImpDocumento the cash
    // receipt when ImpPedido is "0") and of one title (ImpCarneFiltro).
    // Whether the carnê went out (told why when not).
    bool Carne();
    void CarneTitulo();
    SqlQuery ADOQCaixaCodigo{&ADOCExecut};
    SqlQuery ADOQCarne{&ADOCRelatorio};

    // The referrer-commission statement of the payout ImpParam.ImpDocumento.
    void ImprimirExtratoIndicador();
    // Prints read ImpParam; ImpDireto false opens the preview.
    void ImprimirTransferencia();     // one stock transfer (ImpTransferencia of ImpEmpresa, ImpTransfLayout)
    void ImprimirTransfTodas();       // pending transfers to send or receive (ImpTransfTipo)
    void TransferenciaDepositos();    // the transfer's deposits and date into ImpTransfOrigem...
    void ImprimirTransfListagem();    // the transfers of ImpRelatorioFiltro
    void ImprimirTransfRelProdTodos();    // their products; values by ImpMostrarValores
    SqlQuery ADOQProduto{&ADOCRelatorio};
    SqlQuery ADOQTransfProd{&ADOCRelatorio};
    SqlQuery ADOQRMoviment{&ADOCRelatorio};
    SqlQuery ADOQProdutoTotal{&ADOCRelatorio};
    // Products sold and returned in the sales of ImpVendasFiltro, and the delivery lists.
    void ImprimirProdutosVenDev();
    void ImprimirProdutosVenDev_clie();
    void ImprimirProdutosVenDev_Venda();
    void ImprimirRomaneioProduto();
    void ImprimirRomaneioVendaProdutos(const QString& nro, const QString& nome, const QString& veiculo, const QString& data);
    SqlQuery ADOQProdutosVendidos{&ADOCRelatorio};
    SqlQuery ADOQProdutosVendidosClie{&ADOCRelatorio};
    SqlQuery ADOQProdutosVendidosVenda{&ADOCRelatorio};
    // The items of one sale (ImpPedido of ImpEmpresa) with a blank column to note serial numbers.
    void RelListNroSerie();
    StoredProc ADOSPVendaProdutoListar{&ADOCRelatorio, QStringLiteral("SP_VENDA_PRODUTO_REL_LISTAR_QUANT")};
    // The purchased products of ImpRelatorioFiltro, ImpRelatorioContagem in the summary.
    void RelProdutoCompQuantVal();
    SqlQuery ADOQProdutosCompradoQV{&ADOCRelatorio};
    // Production sheets of the codes in ImpFichaCodigos: outsourcing with one or
    // two stage stubs (ImpFichaEtapa1, ImpFichaEtapa2), and the production order.
    void ImprimirFicha1();
    void ImprimirFicha2();
    void ImprimirFichaC();
    SqlQuery ADOQFicha{&ADOCRelatorio};
    SqlQuery ADOQFicaC{&ADOCRelatorio};
    // The weighing tickets of one sale (ImpPedido of ImpEmpresa), four copies of each.
    void ImprimiPesagemVenda();
    SqlQuery ADOQPesagemVenda{&ADOCRelatorio};
    // The sales of ImpRelatorioFiltro by month; cost, profit and margin by ImpMostrarCusto.
    void ImprimirVendaAgrupMes();
    SqlQuery ADOQVendaMes{&ADOCRelatorio};
    // Every product with its photo from the photo folder.
    void ImprimirProdutoFoto();
    SqlQuery ADOQProdutoFoto{&ADOCRelatorio};
    // Product labels of ImpEtiquetaModelo; a code without a layout prints nothing.
    void EtiquetaProduto();
    SqlQuery ADOQEtiquetaProduto{&ADOCRelatorio};
    // Food-service tickets.
    void Impressao40CFrxCozinha();
    void Impressao40CFrxCozinhaAdicional();
    void Impressao40CFrxCozinhaDelivery();
    void Impressao40CFrxDelivery();
    void Impressao40CFrxComandaMesa();
    void Impressao40CFrxComandaMultVend();
    void Impressao40CFrxComandaRestaurante();
    void AbrirtabelaCozinha();
    void AbrirTabelasDelivery();
    void AbrirTabelasMultiVendas();
    // The complements of an item of the delivery order.
    void ADOQVendProdAfterScroll(qint64 item);
    void Impressao40CFrxCozinhaMontar(report::Report& r, bool adicional);
    SqlQuery ADOQVendasDeliv{&ADOCRelatorio};
    SqlQuery ADOQVendProd{&ADOCRelatorio};
    SqlQuery ADOQVendProdComp{&ADOCRelatorio};
    SqlQuery ADOQVendaPagto{&ADOCRelatorio};
    SqlQuery ADOQProdDiverso{&ADOCRelatorio};
    void ImprimirCaixa();             // A4 cash-register report, layout by switch 210
    void ImprimirFechamentoCaixaA4();     // layout "G": grouped by payment form
    void ImprimirFechamentoCaixaA4Lanc(); // layout "L": movement by movement
    void ImprimirFechamentoCaixa();   // thermal cash-register report
    void ImprimirCaixaFechamento();   // report of one cash closing (ImpFechamentoCodigo)
    void ImprimirComprovanteCaixa();  // voucher of one cash movement (ImpLancamentoCodigo)
    // The data of the register reports, as ImpCaixaModo asks.
    void AbrirtabelasCX();
    // The sales summary of the day (ImpEmpresa, the sale types the session user sees).
    void ResumoVendas();
    // The products sold today (ImpEmpresa).
    void ImprimirProdutosVendidos();
    // The sale receipt of a cash receipt (ImpReciboCodigo of ImpEmpresa), copies by switch 341.
    void ImpressaoCaixaRebiboBaixa();

    // The register reports' datasets, on ADOCRelatorio.
    StoredProc ADOSPImpCaixa{&ADOCRelatorio, QStringLiteral("SP_CAIXA_MOVIMENTACAO")};
    StoredProc ADOSPQCaixa{&ADOCRelatorio, QStringLiteral("SP_CAIXA_MOVIMENTACAO_GERAL")};
    StoredProc ADOSPCXTotal{&ADOCRelatorio, QStringLiteral("SP_CAIXA_MOVIMENTACAO_GERAL_TOTAL")};
    StoredProc ADOSPQCaixaForP{&ADOCRelatorio, QStringLiteral("SP_CAIXA_MOVIMENTACAO_GERAL_FORPAG")};
    SqlQuery ADOQCxFormapag{&ADOCRelatorio};
    SqlQuery ADOQOcorencia{&ADOCRelatorio};
    SqlQuery ADOQCaixaLancamentos{&ADOCRelatorio};
    QString ImpCaixaModo = QStringLiteral("G");    // "G" grouped by payment form, "L" movement by movement
    Money ImpCaixaSaldoCorrente;                   // running balance of layout "L"
    QString CaixaUsuarioNome;                      // @NOM of the last register report
    // The daily summary, the products sold and the sale receipt of a cash receipt, on ADOCRelatorio.
    SqlQuery ADOQVendasDia{&ADOCRelatorio};
    SqlQuery ADOQVendaTotFormaPag{&ADOCRelatorio};
    SqlQuery ADOQVendaTotTipo{&ADOCRelatorio};
    SqlQuery ADOQVendaTotHora{&ADOCRelatorio};
    SqlQuery ADOQProdutoVend{&ADOCRelatorio};
    SqlQuery ADOQCXVendas{&ADOCRelatorio};
    SqlQuery ADOQCXParcel{&ADOCRelatorio};
    SqlQuery ADOQCXTroco{&ADOCRelatorio};
    SqlQuery ADOQCXCaixa{&ADOCRelatorio};

    // The referrer-commission report "Relatório de Comissão": the commission
    // list sets its statement as this query's text and opens it, then lays the
    // report out with ppRVendedorMontar.
    SqlQuery ADOQVendasR{&ADOCRelatorio};

    // The referrer-commission statement's datasets, on ADOCRelatorio.
    SqlQuery ADOQExtratoIndicador{&ADOCRelatorio};
    SqlQuery ADOQCaixa{&ADOCRelatorio};            // the cash movement that paid it (:COD)

    // The settlement receipt: form by switch 150, copies by switch 151.
    void ReciboTituloRec();
    void ReciboTituloRec40C();
    void ReciboTituloRecA4();
    void ReciboTituloRecTermica();
    void ReciboTituloRecAbriTabelas();
    SqlQuery ADOQRecibo{&ADOCRelatorio};
    SqlQuery ADOQReciboTRDados{&ADOCRelatorio};
    SqlQuery ADOQBaixaSel{&ADOCRelatorio};
    SqlQuery ADOQPagmento{&ADOCRelatorio};
    SqlQuery ADOQTroco{&ADOCRelatorio};
    SqlQuery ADOQRenegocia{&ADOCRelatorio};
    // The receipt of a payment to a supplier (ImpDocumento of ImpEmpresa): one page per settled payable.
    void ImprimirReciboTitPag();
    SqlQuery ADOQReciboTitPag{&ADOCRelatorio};

    SqlQuery& SuporteConsulta() override { return ADOQExcSuporte; }
    SqlQuery& PixConsulta() override { return ADOQPIX; }
    void ContaBoletoChavesLimpar() override;
    void ExtratoIndicadorImprimir(const QString& documento) override;

private:
    void DataModuleCreate();
    // The carnê of the instalments in ADOQCarne, or "Nenhum titulo localizado!".
    bool CarneSaida(bool paisagem);
    // The account of the first instalment of the selection, renewed first when
    // it has none, is overdue or its boleto expired (`email`: only when it has none).
    void BoletoContaCarregar(bool email);
    // Adds one title with its codes computed.
    void TituloBoletoPreencher(const BoletoTituloDados& d, qint64 empresa, qint64 titulo, const QString& parcela);
    // The codes of every loaded title written back in one batch.
    void BoletoCodigosGravar();
    // The detail block of a title, read once per load.
    QStringList BoletoDetalheTitulo(qint64 empresa, qint64 titulo);
    std::map<std::pair<qint64, qint64>, QStringList> BoletoDetalhes;
    // The payer's address, read again only when the payer changes.
    const BoletoEndereco& BoletoEnderecoLer(qint64 cliente);
    // The detail block's lines of one title.
    QStringList BoletoDetalheLer(qint64 empresa, qint64 titulo);
    qint64 BoletoClienteLido = -1;
    BoletoEndereco BoletoClienteEndereco;
};

extern TDMPrint* DMPrint;

// Before-print handlers the sale layouts share (they read the sale datasets of
// `dm`): the title band's delivery frame, the vehicle captions, the customer's
// addresses reopened for the printed sale, the multi-page header labels.
void ppTitleBand1BeforePrint(report::BeforePrint& ev, TDMPrint& dm);
void ppDetailBand1BeforePrint(report::BeforePrint& ev, TDMPrint& dm);
void ppDetailBand19BeforePrint(report::BeforePrint& ev, TDMPrint& dm, report::Report& enderecos);
void ppDetailBand59BeforePrint(report::BeforePrint& ev, TDMPrint& dm, bool& separador, bool desconto);

// --- Cash-register prints ----------------------------------------------------

// The register reports' filter, read and checked from the print parameters:
// numbers as numbers, dates as dates (an unreadable date stops the print
// with a message rather than reach the statement).
struct CaixaFiltro {
    qint64 empresa = 0;        // ImpEmpresa
    qint64 usuario = 0;        // ImpCaixaUsuario, 0 for all
    qint64 caixa = 0;          // ImpCaixaNumero, 0 for no register filter
    qint64 empresaSessao = 0;  // the working company, owner of the register numbers
    QString situacao = QStringLiteral("T");
    QDate dataInicial, dataFinal;   // null: no limit
};
CaixaFiltro CaixaFiltroLer(const ImpressaoParametros& p, qint64 empresaSessao);
// A date of the print parameters: empty is no limit; "dd/mm/yyyy" or "yyyy-mm-dd".
QDate CaixaDataLer(const QString& texto, const QString& nome);
// ADOQCxFormapag of layout "G" and of the thermal report.
QStringList CaixaFormapagSql(const CaixaFiltro& f);
// ADOQOcorencia: the open occurrences of the register, user or company.
QStringList CaixaOcorenciaSql(const CaixaFiltro& f);
// The movements of one closing, with the "SALDO ANTERIOR" lines (ADOQCaixaLancamentos).
QStringList CaixaFechamentoLancamentosSql(qint64 empresa, qint64 fechamento, qint64 usuario, qint64 caixa);
// The balances per payment form at one closing (ADOQCxFormapag).
QStringList CaixaFechamentoSaldosSql(qint64 empresa, qint64 fechamento, qint64 usuario, qint64 caixa);

// The daily summary: the day's sales, and their totals by payment form, by sale
// type and by hour, of the sale types `usuario` sees. The day starts at 07:00.
QStringList VendasDiaSql(qint64 empresa, qint64 usuario);
QStringList VendaTotFormaPagSql(qint64 empresa, qint64 usuario);
QStringList VendaTotTipoSql(qint64 empresa, qint64 usuario);
QStringList VendaTotHoraSql(qint64 empresa, qint64 usuario);
// The products sold since the day began (09:00).
QStringList ProdutoVendSql(qint64 empresa);
// The sale receipt of a cash receipt (:COD the receipt, :EMP its company).
extern const QString CXVendasSql, CXParcelSql, CXTrocoSql, CXCaixaSql;

// "Relatório de Comissão" on the rows of `dados` (PEDIDO, SAIDATA, TIPSAIDNOME,
// CLIENTE, VLR_PRODUTO, COMISSAO), the referrer's name as its second title; the
// running commission ("Saldo") is computed into a SALDO column before layout.
void ppRVendedorMontar(report::Report& r, const SqlQuery& dados, const QString& indicador);

// The commission payout's heading (shared pair) and its sales and returns.
QStringList ExtratoIndicadorCabecalhoSql(qint64 comissao);
QStringList ExtratoIndicadorSql(qint64 comissao);
extern const QString ExtratoCaixaSql;     // :COD

// The settlement receipt's statements (:COD, :EMP; the renegotiation :TIT, :EMP).
extern const QString ReciboSql, ReciboTRDadosSql, BaixaSelSql, PagmentoSql, TrocoSql, RenegociaSql;
// The text form of the settlement receipt, one copy, lines ending CR LF, from
// the opened datasets and the cheques of the shared pair.
QString ReciboTituloRec40CTexto(const TDMPrint& dm, const SqlQuery& cheques, const QDate& hoje);
// The carnê's open instalments, not paid by boleto, of a cash receipt; every
// instalment of the title the caller names (ImpCarneFiltro alone decides).
QStringList CarneSql(qint64 recibo, qint64 empresa);
QStringList CarneTituloSql(const ImpressaoParametros::TituloFiltro& f);
extern const QString CaixaCodigoSql;   // the cash receipts of a sale (:COD, :EMP)

// The settled payables of one payment to a supplier.
QStringList ReciboTitPagSql(qint64 empresa, qint64 pagamento);

// Statements of the tint routines, from whole numbers.
QStringList TintometriaVerificarSql(qint64 empresa, qint64 pedido);
extern const QString TintoMetriaFormulaSql;    // :EMP, :COD
extern const QString TintoMetriaProdutosSql;   // :EMP, :COD, :ITEM
// Model 4's signature and footer-size question.
QStringList Impressao40CFrxRodapeSql(qint64 empresa, qint64 pedido);
// Model 4's customer block, lines joined by CR, from the sale header and its vehicle.
QString Impressao40CFrxClienteBloco(const SqlQuery& venda, const SqlQuery& veiculo);
