#pragma once
// The sale screen's process-wide state: what the start-up, the company's sale
// settings, the sale type and the open sale leave for the rest of the counter.
// The session's own values (user, company, VendaPedido, ClienteCodigo) live in
// Sessao. One instance; tests reset it.
#include <QString>

// Workstation options of the program's ini ([Telas] and [Conf]).
struct OpcoesEstacao {
    bool OpcaoTransferencias = true;      // [Telas] transf
    bool EnderecoEntregaVisivel = true;   // [Telas] EndEtreg
    QString IndicadorTitulo = QStringLiteral("Indicador");   // [Telas] DescInd
    bool OpcaoVendedorCliente = true;     // [Telas] VENCLI
    bool AltTotal = true;                 // [Telas] AltTotal: first value of ParamValorTotal
    bool OpcaoExclVendP = false;          // [Conf] ExclVendP
    bool CalculoJurosVisivel = false;     // [Conf] CalculoJur
    bool OpcaoPagAut = false;             // [Conf] PagAut
};

// The company's sale settings.
struct ParametrosVenda {
    QString VendaDeposito;
    int ParamNFImp = 0;
    QString ParamLogoff;
    QString ParamPedidoComGrade;
    QString EmpRegiao;
    QString FormaPagPadrao, FormaPagDinheiro;
    QString ParamPesqCliK = QStringLiteral("N");
    QString ClientePesquisaTitulo;
    int CondicaoTravaModo = 0;
    bool ParamConsultaCliente = false;    // 50
    bool EstoqueLojasOculto = false;      // 96
    int ParamCasasDecimais = 0;           // 119
    bool ParamSenhaVend = false;          // 124
    bool ParamVerifDCli = false;          // 218
    bool ParamUsuGroup = false;           // 230
    bool ParamTintometria = false;        // 244
    bool ParamCaixa = false;              // 272
    QString ParamTipCliVen;               // 280
    bool ParamEntrega = false;            // 292
    bool ParamRetiradoPor = true;         // 329
    bool ParamRetiradoObrigatorio = true; // 330
    bool ParamEmiteCupom = true;          // 237
    bool ParamAltVlr = true;              // 342
    bool ParamAltQtd = true;              // 343
    bool ParamMensagemBanner = true;      // 344
    bool ParamVendProd = false;           // 350
    bool ParamCupomInfEmp = false;        // 351
    bool ParamVisuObsCli = true;          // 365
    bool ParamIndicadorObrigatorio = false;   // 366
    bool ParamTotImposto = false;         // 367
    bool ParamPVendaAV = true;            // 368
    bool ParamPVendaAV2 = true;           // 369
    bool ParamPerguntaNFCe = true;        // 370
    bool ParamValorTotal = true;          // 377 (first value: [Telas] AltTotal)
    QString FormatoPreco = QStringLiteral("#,##0.00");
};

// The rules of the current sale type (TIPO_SAIDA).
struct TipoSaidaInfo {
    QString VendaTipoNome;
    QString TipoGeraVenda, TipoTransfOficial, TipoEstoque, TipoPagamento, TipoVendaDireta;
    bool VendedorVisivel = true;
    bool EntregaProgramadaVisivel = true;
};

struct VendaEstadoTela {
    // Shell
    QString AtualizaSqlVersao = QStringLiteral("2");
    bool TelaIniciada = false;
    bool TelaPronta = false;
    bool TimersIniciados = false;
    bool ChequesRestrito = false;
    QString TransferenciaModo = QStringLiteral("E");
    int EmpresaInicial = 0;
    QString ClienteObrigatorio;
    QString AcessoClienteAlterar, AcessoClienteConsultar;
    QString IniArquivoNome;
    OpcoesEstacao Opcoes;

    // Company settings and sale type
    ParametrosVenda Param;
    TipoSaidaInfo Tipo;

    // The open sale
    QString VendaTipo = QStringLiteral("0");
    QString VendaTipoOriginal = QStringLiteral("0");
    bool VendaAberta = false;
    bool VendaReaberta = false;
    bool PagamentoGravado = false;
    bool ClienteCondicaoCadastrada = false;
    QString VendaItem;
    int VendaFuturaPedido = 0;
    QString ItemOperacao = QStringLiteral("V");
    QString ProcStatus, ProcMensagem;
    // The seller last written into this sale (or read back from it), with the
    // name shown for it: what the field goes back to when the server cannot be
    // read after a failed change. It ends with the sale; another sale never
    // falls back to it.
    struct VendedorDaVenda {
        int empresa = 0;
        qint64 pedido = 0;
        QString codigo, nome;
    } VendedorGravado;
};

extern VendaEstadoTela Venda;

inline void VendaEstadoReiniciar() { Venda = VendaEstadoTela{}; }
