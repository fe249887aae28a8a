#pragma once
// What the product form decides without its widgets: the settings and load
// statements, the code lists, the save's checks, the product document, the
// label rows and the close batch. The form (UCadProd) only wires widgets to it.
#include "core/ComoLido.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "platform/money/Money.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

// --- Lists and name-to-code lookups ---------------------------------------------

// One list of the first tab: its fill statement, the lookup by name and the
// code column. The name reaches the lookup quoted.
struct CadProdListaDef {
    QString nome;              // "Grupo", "Subgrupo"...
    QString preencher;         // names, in order
    QString consultaInicio;    // "... Where GRUPNOME=" (the quoted name follows)
    QString colunaCodigo;
};
enum class CadProdListaTipo { Grupo, Subgrupo, Cor, Colecao, Marca, Comissao, Empresa, Unidade };
const CadProdListaDef& CadProdListaDefinicao(CadProdListaTipo t);
// The fill of the subgroups of one group.
QString SubgruposSql(const QString& grupo);
QString SubgrupoConsultaSql(const QString& grupo, const QString& nome);
// The lookup statement of a name.
QString ListaConsultaSql(CadProdListaTipo t, const QString& nome);

// The chosen code of a list and the name it was last looked up from.
struct CadProdCodigo {
    QString codigo = QStringLiteral("0");
    QString nome;
    Money percentual;          // the commission's PERCOM
};
// What a lookup must do for the text now in the combo: nothing (the name is
// the one last looked up), clear the code (empty text) or query.
enum class CadProdConsulta { Nada, Limpar, Consultar };
CadProdConsulta CadProdConsultaDecidir(const CadProdCodigo& c, const QString& texto);

// --- Settings and load -----------------------------------------------------------

QString ParametrosProdutoSql(int empresa);
QStringList ReparosSql();
QString ProdutoCarregarSql(qint64 produto);
// The new placeholder's company, in the batch that makes it (@PRO: its number there).
QString ProdutoEmpresaSql(int empresa);
QString TributacaoPadraoSql(qint64 produto);
// Another product holding this barcode, or this description.
QString CodigoBarrasOutroSql(qint64 produto, const QString& codBarra);
QString ProdutoNomeOutroSql(qint64 produto, const QString& nome);
// The photo file shown: the folder and the name, the name alone without a folder.
QString CadProdFotoCaminho(const QString& pasta, const QString& arquivo);
// The batch that copies the child rows of a similar product in one transaction;
// the rows the form's product had are removed first, so a second copy replaces
// the first instead of doubling it.
QStringList ProdutoCopiarSql(qint64 produto, qint64 origem);
// The close batch: showroom state and the minimum and maximum stock.
QStringList FecharSql(qint64 produto);
// What the operator is told when that batch failed (refused) or its outcome is unknown.
QString LimitesFalhaMensagem(qint64 produto, const DbError& e);
// The removal of an unsaved placeholder with its rows, refused with
// kProdutoGravado when its document was saved since (it has a name).
QStringList PlaceholderExcluirSql(qint64 produto);
extern const QString kProdutoGravado;

// The change log and the promotions of the product (read-only tabs), keyed :COD and :PRO.
QString RegistroAlteracoesSql();
QString PromocoesProdutoSql();

// The money edits' display by the company's decimal places.
QString CadProdFormatoMoeda(int casas);

// --- The save ----------------------------------------------------------------------

enum class CadProdCampo {
    Nenhum, CodBarra, Descricao, Unidade, Grupo, Subgrupo, Cor, Comissao, Deposito, Moeda, AtacadoValor,
    AtacadoQuantidade, Marca
};
struct CadProdFalha {
    QString mensagem;
    bool erro = true;          // error box; false: information box
    CadProdCampo campo = CadProdCampo::Nenhum;
};
// The fields the checks read; a row that the company's settings hide is not demanded.
struct CadProdValidacaoEntrada {
    QString codBarra;
    bool codBarraDuplicado = false;    // after the barcode check
    QString descricao, unidade;
    bool grupoVisivel = true, subgrupoVisivel = true, corVisivel = true, comissaoVisivel = true;
    bool moedaVisivel = true, atacadoVisivel = true, marcaVisivel = true;
    QString grupo, subgrupo, cor, comissao, moeda, marca;
    bool depositoInexistente = false;  // the stock tab names a deposit that does not exist
    Money atacadoValor;
    int atacadoQuantidade = 0;
};
// The first check that fails, in the save's order; nothing when all pass.
// The barcode check itself runs between the first and the second.
std::optional<CadProdFalha> CadProdValidar(const CadProdValidacaoEntrada& e);

// The product document's values.
struct ProdutoDocumento {
    qint64 produto = 0;
    QString prodnome, proddesred;
    Money prodprecvend, prodlucro, prodpesol, prodpesob, prodvolume;
    QString prodfoto;
    int usucod = 0;
    Money prodcustmedio;
    QString produndcomp, produndvend;
    Money produltpccomp;
    QString prodcodbarra;
    Money prodvalvend2;
    QString codinterno, classffisc;
    Money descontmax;
    QString atualtabelforn = QStringLiteral("N"), codfiname;
    Money qestoque;
    QString descrvarisn = QStringLiteral("N"), atlicac, cfopd, cfopf, emp;
    Money vlravista;
    int tipocad = 1;
    QString foralinha = QStringLiteral("N");
    Money prodmarg;
    QString webpag = QStringLiteral("N"), travdevol = QStringLiteral("N"), cest;
    Money valt2;
    QString tintometria = QStringLiteral("N"), corante, prodtnome, base, medida;
    QString euc_tip = QStringLiteral("N"), euc_corant, euc_embala, euc_base, euc_pro;
    Money comissindi;
    QString infoqtdv = QStringLiteral("N");
    QString embalage = QStringLiteral("1");
    QString fabricante, grupo, subgrupo, prodmoeda, cor, comiss, codmontag, codcolecao;
    int qtdatacado = 0;
};
// The document: "{", members one per line ended by a carriage return alone,
// texts JSON-escaped once (the T-SQL literal doubles apostrophes, not this).
QString ProdutoJson(const ProdutoDocumento& d);
// "exec sp_produto_json '<document>',<product>".
QString ProdutoJsonSql(const QString& documento, qint64 produto);
// The record of a product's document: the product's code.
QString ProdutoRegistro(qint64 produto);
// The record of a new product's placeholder: the company and the user who opens the form.
QString ProdutoNovoRegistro(int empresa, int usuario);
// A new product's placeholder kept as a step owed on this workstation until
// its form saves or removes it.
inline const QString kPassoPlaceholder = QStringLiteral("produto.placeholder");
inline QString ProdutoPlaceholderRegistro(qint64 produto) { return Db::Registro(kPassoPlaceholder, {produto}); }
// What a new product's save still owes once its document is written (the
// stamp of who changed it, the initial stock, its labels), kept as a step owed
// under the product's code from before the document is sent: a program
// stopped in between leaves it to the next opening of the product record.
inline const QString kPassoConclusao = QStringLiteral("produto.conclusao");
inline QString ProdutoConclusaoRegistro(qint64 produto) { return Db::Registro(kPassoConclusao, {produto}); }
// What the document sets on the product's row, column by column as the
// server's PRODUTO row keeps it: the values a lost answer is read back for.
QVariantMap ProdutoDocumentoEnviado(const ProdutoDocumento& d);
// The document's read-back as data: the product's row, every column the
// document sets. The row as it stands is read before the document goes, so a
// lost answer is never taken as written for a row that already held it.
Db::Leitura ProdutoDocumentoLeitura(const ProdutoDocumento& d);
// The record of a new product's document: the company and the user who opens
// the form. One still unknown when its form closed belongs to the next new
// product of the same user and company, which settles it before it writes:
// the same product typed again is not made twice.
QString ProdutoNovoDocumentoRegistro(int empresa, int usuario);
// Whether two documents sent are the same product typed again: every column
// but the code, and the barcode when the server generates it.
bool ProdutoMesmoDocumento(QVariantMap a, QVariantMap b, bool codBarraGerado);
// A write to rows of the product under its record's rule (Db::Gravar): an
// earlier unknown write stands for this one only when it sent the same values.
// Answers what the write (or the read-back) gave.
QVariant ProdutoLinhaGravar(const QString& registro, const QString& oQue, const Db::Envio& envio,
                            const std::function<QVariant()>& escrever, const Db::Leitura& leitura);
// What a copy of another product's rows leaves on this one, as the source
// holds them now: each source row keyed on the product; a source with none of
// them leaves none. `chave` names a row beside the product's column.
struct CopiaTabela {
    QString tabela, colunaProduto;
    QStringList chave, colunas;
};
std::vector<Db::Linha> CopiaLinhas(const std::vector<CopiaTabela>& tabelas, qint64 produto, qint64 origem);
// The tables the similar product's copy replaces (ProdutoCopiarSql).
std::vector<CopiaTabela> ProdutoCopiaTabelas();
// The product's row as one list: the columns of PRODUTO its document writes,
// each compared as read by the save (ComoLido), with how the load reads it.
const ComoLidoColunas& ProdutoColunas();
// The columns the load reads, in its order (those the list compares among them).
QStringList ProdutoCargaColunas();
// The stamp after the document.
QStringList ProdutoCarimboSql(int usuario, qint64 produto);

// One label row of the queue, its values bound.
struct EtiquetaLinha {
    QString codigo, codBarra, refere, descri, valApr, valAvi;
};
// The queue of a new product's labels: `quantas` rows of the same values, in one transaction.
QString EtiquetasInserirSql(int quantas);
// How many labels a stock quantity gives: a fraction gives one more.
int EtiquetasQuantidade(const Money& quantidade);
// A price as the labels print it: the company's places, no thousands separator, a point.
QString EtiquetaPrecoTexto(const Money& valor, int casas);
EtiquetaLinha EtiquetaMontar(const QString& codBarra, const QString& descricao, const Money& preco,
                             const Money& avista, int casas, const QString& moeda);
