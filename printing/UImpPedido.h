#pragma once
// The dot-matrix print form: created, it prints the sale and is done; it is
// never shown. Mode "M" prints the 80-column continuous forms (the sale or the
// quote layout, one print job per copy) and, when the workstation asks, the
// collection sheets; mode "40C" prints the 40-column document on a 40-column
// printer. Every layout is sent raw to the printer.
#include "UImpressaoTexto.h"

#include "platform/db/SqlQuery.h"

#include <QDialog>
#include <QString>
#include <exception>

// Inputs, set before the form is created, and what its creation loads.
struct ImpPedidoVariaveis {
    QString PedidoModo;             // "M" or "40C"; any other value prints nothing
    qint64 PedidoNumero = 0;        // SAIDA.PEDIDO
    qint64 PedidoEmpresa = 0;       // the sale's company; 0: the working company
    bool PedidoDireto = false;      // "40C": straight to the spooler
    // Loaded at creation.
    QString PedidoImpressora;       // printer of the 40-column routes
    int PedidoCopiasUsuario = 0;    // USUARIO.QUANTVIA
    QString PedidoMensagem;         // PARAMPROG.MESGPROMO
    qint64 PedidoConsumidor = 0;    // PARAMPROG.CLIENT, the walk-in customer
    bool OrcamentoCores = false;    // switch 202 on a quote: product code, subgroup, colour
    // Workstation options ([Impressao], [Config] of the program's ini).
    bool OpcaoHora = true, OpcaoDocumento = true, OpcaoEndereco = true, OpcaoCidade = true, OpcaoLocalEntrega = true;
    bool FichaCobranca = false;
};
extern ImpPedidoVariaveis ImpPedido;
inline void ImpPedidoReiniciar() { ImpPedido = ImpPedidoVariaveis{}; }

// Statements of the form's queries; the company and sale are bound (:EMPCODIGO, :PEDIDO).
extern const QString ImpPedidoCabecalhoSql, ImpPedidoItensSql, ImpPedidoItens40CSql, ImpPedidoDevolucaoSql, ImpPedidoParcelasSql,
    ImpPedidoEnderecoSql, ImpPedidoParcelasTituloSql, ImpPedidoQuantParcelasSql;
extern const QString ImpPedidoUsuarioSql;    // :USUCOD
extern const QString ImpPedidoChaveSql;      // :CODIGO, :EMP

// The lines the form leaves before the totals so that they land at the foot of
// a 33-line form: a counter past the form counts from the form it is on.
int ImpPedidoPreenchimento(int contador);

// The name of the current printer, "N" when there is none.
QString ImpressoraAtualNome();

class TFImpPedido : public QDialog {
    Q_OBJECT
public:
    // Runs the creation sequence: loads the sale and prints it.
    explicit TFImpPedido(QWidget* parent = nullptr);
    ~TFImpPedido() override;

    // What the creation sequence leaves its creator to tell: empty when it ran
    // to its end, otherwise what stopped it (the sale not found, a copy or the
    // collection sheet refused, with what went out before).
    std::exception_ptr Falha;

    SqlQuery IBQPedido, IBQProd, ADOQProdVen, ADOQProdDev, ADOQParcel, ADOQEndereco, ADOQUsuario, ADOQParanSist, ADOQPacelaTit,
        ADOQQuantPar;

    void FormCreate();
    void SBComParcelaClick();         // one copy: the sale layout, or the quote layout
    void SBImpVendaClick();
    void SBImpOrcamentoClick();
    bool BBFichaBCobracaClick();      // the collection sheets; whether any went out
    void SBDepositConstClick();       // the configurable sale form
    void SBImprimir40CClick();        // 40 columns, on the 40-column printer
    void SBImp40CDiretaNovaClick();   // 40 columns, raw to the spooler
    void SBImp40CDiretaClick();       // 40 columns, as the text route prints them
    void BitBtn1Click();              // the items and the order's total in a preview

private:
    enum class Rota { Pagina, Bruta, Arquivo };
    qint64 empresa() const;
    void Abrir(SqlQuery& q, const QString& sql);
    bool ChaveLigada(int codigo);
    void Cabecalho80(FormularioMatricial& f, bool venda);
    void Tabela(FormularioMatricial& f, int& contador, Money& total, bool configuravel);
    void Devolucoes(FormularioMatricial& f, int& contador, Money& total, bool configuravel);
    void Rodape80(FormularioMatricial& f, int contador, const Money& total, bool venda);
    int Reservadas() const;
    void Corpo80(FormularioMatricial& f, int contador, bool venda);
    void Enviar80(const FormularioMatricial& f);
    QStringList Linhas40C(Rota rota, ColunasNumericas& c);
    void Enviar(const QString& impressora, const QString& titulo, const QByteArray& bytes);
    QString ClienteLinha() const;
    QString h(const char* coluna) const;
    // The printing company's name, address and phone for the headings: the
    // company whose sale, settings and switches the form reads.
    QString EmpFantasia, EmpEndereco, EmpFone;
    void EmpresaCarregarCabecalho();
};
