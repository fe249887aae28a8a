#pragma once
// The statements of the product search: the switch batch, the @SQL text that
// SP_PESQUISAS_CADASTROS runs, the customer clause, the stock by deposit, the
// size row and the related products. Pure text; nothing here runs a statement.
#include <QString>
#include <stdexcept>

class SqlQuery;

// Company switches and settings of the search, read in one batch at show.
struct PesqProdChaves {
    bool INCMAS = false;      // 31: extra option of the item entry
    bool VLRPLOJA = false;    // 72: deposit prices
    bool EstoqEmp = false;    // 96: stock grid refreshed with every product
    bool PESFULL = false;     // 113: full-text name search in mode C
    bool VISIESTOQ = false;   // 137: total stock column
    bool VISIMOST = false;    // 138: showroom column
    bool INFQTD = false;      // 289: a pick goes to the item entry
    bool ESTOQAT = false;     // 321: stored stock instead of recomputed
    bool PESPROSUB = false;   // 322: subgroups enabled for the company's group
    bool INFOVEND = true;     // 323: status panel
    bool RELACPRO = true;     // 324: related products
    bool FOTOPROD = true;     // 325: photo
    bool CAMPOSET = true;     // 335: focus starts in the name field
    bool TIPPESQ = true;      // 336: name patterns by PesquisaLikeMontar
    bool ESTCOR = true;       // 345: rows without stock coloured
    QString DEPOSITO = QStringLiteral("1");   // deposit of the stock filter
    bool PESQCLIK = false;    // search again on every change of a field
    int QUANTDEP = 0;         // deposits with DEPOSITO>0
};

QString PesqProdChavesSql(int empresa);
// Reads the batch's one row by alias; a missing row keeps the defaults.
PesqProdChaves PesqProdChavesLer(const SqlQuery& q);

// What the operator typed and chose.
struct PesqProdFiltros {
    QString nome, codigo, grupo, marca, local, aplicacao;
    QString estoque;                                 // blank: no stock filter
    QString estoqueComparacao = QStringLiteral("Maior");   // "Maior", "Menor", "Igual"
    QString preco;
    QString precoComparacao = QStringLiteral("Maior");
    QChar modo = QLatin1Char('C');                   // 'I' starts, 'C' contains, 'T' ends
    QChar status = QLatin1Char('A');                 // 'A', 'I', 'T'
};

// What the statement takes from the session and the switches.
struct PesqProdContexto {
    int empresa = 0;
    qint64 pedido = 0;                 // the open sale, 0 none
    QString depositoResultado = QStringLiteral("1");
    QString depositoEstoque = QStringLiteral("1");
    bool vlrPLoja = false, pesFull = false, tipPesq = true, pesProSub = false;
    QString clausulaCliente;           // PesqProdClienteClausula or empty
    QString ordem = QStringLiteral("PRODNOME");
};

// A typed value that is not a number for a numeric filter, or a statement
// that would not fit the procedure's parameter.
class PesqProdErro : public std::runtime_error {
public:
    explicit PesqProdErro(const QString& m) : std::runtime_error(m.toStdString()), mensagem(m) {}
    QString mensagem;
};

// The procedure takes at most this many characters; a longer text would be cut.
constexpr int kPesqProdSqlMaximo = 7000;

// The name clause alone (empty when the name is blank).
QString PesqProdNomeClausula(const QString& nome, QChar modo, bool pesFull, bool tipPesq);
// The whole @SQL text. Throws PesqProdErro for an unreadable number or a text
// longer than kPesqProdSqlMaximo.
QString PesqProdSql(const PesqProdFiltros& f, const PesqProdContexto& c);
// Only products the customer bought, returned or supplied.
QString PesqProdClienteClausula(qint64 cliente);

// The size row of one product (parameter :COD).
QString PesqProdGradeSql();
// The stock of one product per deposit: stored (switch 321) or recomputed.
QString EstoqueDepositosSql(bool armazenado, int empresa, qint64 pedido, qint64 produto);
// The ten movement sources whose credits minus debits make the stock of the
// row P (P.PRODUTO, P.DEPOSITO) of PRODUTO_LOCAL, as one derived table.
QString EstoqueFontesSql();
// The products sharing a relation group with this one.
QString ProdutosRelacionadosSql(int empresa, qint64 pedido, qint64 produto);

// The status panel of one product (parameter :COD): Venda, Entrada (time
// since the last sale and purchase), Programada, QuantOC, Solicitacao.
QString PesqProdStatusSql();
// The information page of one product (parameter :COD).
QString PesqProdInformacaoSql();

// The code handed back by a size pick: the barcode, followed by the size's
// two-digit position when the product has sizes and a size column (1-13) was picked.
QString TamanhoCodigoBarra(const QString& codBarra, bool temGrade, int colunaTamanho);
