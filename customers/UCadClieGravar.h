#pragma once
// The customer record's rules that need no widget: the document check and its
// duplicate search, the provisional row with the company numbering, the save's
// refusals in their order, and the address and phone statements.
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "core/ComoLido.h"
#include "platform/money/Money.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>
#include <functional>
#include <optional>

// Digits of a CPF (11) or CNPJ (14), right-padded with zeros as the mask would leave them.
QString DocumentoDigitosCompletar(const QString& digitos, bool juridica);
// ' "Excluido"' for 'E', ' "Bloqueado"' for 'B', nothing otherwise.
QString DocumentoSituacaoSufixo(const QString& situacao);
// The duplicate search for the document as shown (with its mask), other customers only.
QString DocumentoDuplicadoSql(bool juridica, const QString& documento, int codigo, bool grupo, const QString& empresaGrupo);
// "Este CPF ja esta cadastrado! 12 - ANA "Excluido"", or empty when nobody else holds it.
// Runs the search on the shared pair.
QString DocumentoDuplicadoProcurar(bool juridica, const QString& documento, int codigo);

// The form's values that the provisional row and the save write.
struct CadClieValores {
    bool juridica = false;
    QString documento;            // as shown in its mask
    QString rgIe, nome, fantasia, email, nascimento, pai, mae, estCivil, firma, endFirma;
    QString home, cargo, admissao, natural, conta, observacao, orgaoEmissor;
    QDate emissao;
    Money limite, renda, comissao;
    bool produtorRural = false;
    int tipoCadastro = 0;
    // Lookup codes ("0" = none).
    QString tipoCliente = QStringLiteral("1"), classe = QStringLiteral("0"), comoConheceu = QStringLiteral("0"),
            vendedor = QStringLiteral("0"), regiao = QStringLiteral("0"), transportadora = QStringLiteral("0");
    // The firm's phone: no field shows it; a save sends it back as the record read it.
    QString foneFirma;
};

// The provisional customer row: numbered by switch 52 (company number followed
// by a seven-digit sequence), situation 'P' under switch 215; answers CODIGO.
QStringList ClienteProvisorioSql(const CadClieValores& v, int empresa, int usuario);
// The last company whose codes switch 52 can number (2140000001 and on still fit an INT).
constexpr int kNumeracaoEmpresaMaxima = 214;
// How many times a new customer's number is taken again after a key violation.
constexpr int kNumeracaoTentativas = 3;
// A refusal for a key already taken (another workstation's row of the same number).
bool ChaveDuplicada(const DbError& e);
// A new customer's numbered write, sent again (numbered anew) after a key
// violation, and told in plain words after kNumeracaoTentativas of them.
int ClienteNumerarTentando(const std::function<int()>& gravar);
// A new customer saved without a provisional row: SP_CLIENTE_CADASTRO numbers
// it under a lock on the highest code (ClienteNovoGravar keeps the code).
int ClienteNovoCadastroGravar(const CadClieValores& v, int nivel, const QString& abertura);
// A new customer is one record of this company and user until its code is
// known (a record opened inside another, through the partner search, is one
// level deeper and has its own): its provisional row, its first save and the
// delete of an unfinished one belong to it. The record outlives the opening
// that wrote: one closed while its outcome is unknown leaves it, and the next
// opening of a new customer (or its F3) settles it and offers the delete.
QString ClienteNovoRegistro(int nivel);
// A new opening of the record: unique across starts of the program, so an
// outcome the journal kept from an earlier start is never taken for this
// opening's own.
QString ClienteNovoAbertura();
// A new customer's write (`escrever` answers the code; `codigoSql` is the
// batch's variable holding it, kept with the write's token so that a lost
// answer still gives the code) of the opening `abertura`: a row an earlier
// write of this opening left is taken (nothing is sent; the caller saves what
// is typed now on it as a change). An outcome left unknown is kept in the
// workstation's journal, so the next opening of a new customer settles it
// even after the program started again.
int ClienteNovoGravar(const CadClieValores& v, int nivel, const QString& abertura, const QString& oQue, const QString& codigoSql,
                      const std::function<int()>& escrever);
// An earlier write of the record, settled and told to the operator.
struct ClienteNovoAnterior {
    int codigo = 0;         // the customer the server holds from it (0: none)
    QString abertura;       // the opening that wrote it
    bool exclusao = false;  // it was the delete of an unfinished customer
    // What it set on the customer's row (`codigo`), from what it sent: the
    // row as the record that wrote it knows it.
    QVariantMap colunas;
};
// The columns the provisional row written with `v` sets, as the record then knows its row.
QVariantMap ClienteProvisorioColunas(const CadClieValores& v);
// nullopt when nothing was pending. Throws (an unknown outcome) while the
// server still cannot tell.
std::optional<ClienteNovoAnterior> ClienteNovoAcertar(int nivel);
// Writes the provisional row; the new code, or 0 when nothing was written
// (switch 52 past that company: said, nothing sent).
int ClienteProvisorioIncluir(const CadClieValores& v, int nivel, const QString& abertura);
// Deletes a new customer that was never finished, with the rows written on
// it (`laterais`), in one transaction, only while no sale or receivable names
// it (refused, it says so). Every outcome the journal holds of a record named
// by its code is settled first. Its owed step (below) leaves with it, or with
// its outcome kept in the journal.
void ClienteNovoExcluir(int codigo, int nivel, bool laterais);

// A new customer whose row is on the server and whose save has not ended is a
// step owed by this workstation: kept beside the journal, so that a program
// stopped in between leaves it for the next opening of a new customer, which
// offers to continue it or remove it.
// It is kept from before its first write goes (the provisional row or the
// first save), with that write's token, since the code comes only with the
// answer; the code replaces the token once known.
struct ClienteNovoDevido {
    int codigo = 0;     // 0: kept as its first write went, the code not known here (ClienteNovoDevidoNumerar)
    QString abertura;   // the opening working on it
    int usuario = 0;    // who began it
};
void ClienteNovoDevidoGuardar(int codigo, const QString& abertura);
void ClienteNovoDevidoRemover(int codigo);
// This company's, oldest first.
std::vector<ClienteNovoDevido> ClienteNovoDevidos();
// The code of a step kept as its first write went (PassosDevidos::DesfechoLer:
// the journal's entry of that write, if still there, settled as its record's
// next move; else the server asked by its token), then kept under it; 0 when
// the write made no customer (the step leaves), when its token is too old to
// tell (told, the step leaves) or when the server cannot tell now (told, the
// step stays for the next opening).
int ClienteNovoDevidoNumerar(const ClienteNovoDevido& d);

// A customer's side row (a contact, a reference, an alert, an observation, a
// contract), written under its record `registro`. `linha` names the row: its
// key, or for a new row the column numbered (by the server, or by the program
// as the highest plus one); and every column the write sets with the value it
// sends. A new row's number is kept with the write's token (`valor`: "@COD",
// or the number the program gave it), so a lost answer gives this row's
// number, never another workstation's like row. `escrever` answers what the
// write made (a code). Answers what the write made, or what its token kept.
// `lerAntes`: a change confirmed as the screen shows it, judged against the
// server before it is sent (nothing is sent when the row already holds it).
Db::Gravacao CadClieLinhaGravar(const QString& registro, const QString& oQue, const Db::Linha& linha,
                                const std::function<QVariant()>& escrever, const QString& documento = {},
                                bool lerAntes = false, const QString& valor = {});
// A new side row the program numbers (the highest plus one) for one edit of the
// record. When this edit's own insert stayed unknown (`desconhecida`, kept by
// the edit) and the server holds it, that row is the edit's: what is typed now
// goes to it through `alterar`, never as a second row. Answers the row's number.
int CadClieLinhaIncluir(const QString& registro, const QString& oQue, const Db::Linha& linha, bool& desconhecida,
                        const std::function<void(int codigo)>& escrever, const std::function<void(int codigo)>& alterar);

// A side row the program numbers (a contact, a reference), confirmed from its
// editor: a new one, or the row `codigo`. `linha` gives the row the write
// sets, `escrever` sends it. A change confirmed as the editor shows it is
// judged against the server: nothing is sent when the row already holds it.
// Answers the row's number.
struct CadClieLateral {
    QString registro;
    QString oQue, oQueAlteracao;   // "o contato", "a alteração do contato"
    QString documento;             // "contato": the number follows
    std::function<Db::Linha(int codigo, bool novo)> linha;
};
int CadClieLateralConfirmar(const CadClieLateral& l, bool incluir, int codigo, bool& desconhecida,
                            const std::function<void(int codigo, bool novo)>& escrever);

// One call of SP_CLIENTE_CADASTRO; the customer's code, its message shown.
// Its parameters that write a column of the customer's row come from the
// row's one list (ClienteColunas): each is compared as read by the save.
int ClienteGravar(const CadClieValores& v, int codigo);
// The column of the customer's row a parameter of SP_CLIENTE_CADASTRO writes
// (a company's document columns for `juridica`); empty for one that writes none.
QString ClienteCadastroColuna(const QString& parametro, bool juridica);
// The parameters of SP_CLIENTE_CADASTRO that write no column of the row: the
// customer's code, who saves and for which company, the procedure's own
// switch, and its answers.
const QStringList& ClienteCadastroOutrosParametros();
// An existing customer's save (SP_CLIENTE_CADASTRO) under its record's rule:
// the columns it sets, as sent, are what a lost answer is read back for. Its
// batch goes only over the row as the form read it (`lido`, which follows
// it) and `outras` (ComoLido): the row changed elsewhere refuses it whole.
// `devido`: the save's check and these PIX data are owed after it, kept as
// it goes, carried by the save (PassosDevidos::Levar); not kept, it does not go (DbError).
struct CadCliePix;
void ClienteAlterarGravar(const CadClieValores& v, int codigo, ComoLidoLinha& lido, const std::vector<ComoLido>& outras = {},
                          const CadCliePix* devido = nullptr);
// The customer's row as one list: every column of CLIENTE the record's save
// writes (SP_CLIENTE_CADASTRO, then the PIX data), each compared as read.
const ComoLidoColunas& ClienteColunas();
// The columns of CLIENTE SP_CLIENTE_CADASTRO sets, with the values sent.
QVariantMap ClienteColunasEnviadas(const CadClieValores& v);
QString ClienteCadastroRegistro(int codigo);

// Where a refusal sends the operator.
enum class CadCliePagina { Nenhuma, Dados, Contatos, Parametros, Referencias, Consultas };
struct CadClieRecusa {
    QString mensagem;           // empty: the save goes on
    enum Tipo { Informacao, Erro, Simples } tipo = Informacao;
    CadCliePagina pagina = CadCliePagina::Nenhuma;
    QString campo;              // object name of the field that takes the focus
    explicit operator bool() const { return !mensagem.isEmpty(); }
};

// What the save checks before writing, in the form's state.
struct CadClieGravarEstado {
    bool contatoPendente = false, referenciaPendente = false, enderecoPendente = false;
    bool documentoExigido = false;
    QString telefone, precoEspecial;
    // Visible lookup fields and their texts; an invisible one keeps its code.
    bool tipoClienteVisivel = false, classeVisivel = false, comoConheceuVisivel = false, vendedorVisivel = false,
         regiaoVisivel = false, transportadoraVisivel = false;
    bool vendedorIndicador = false;
    QString tipoClienteTexto, classeTexto, comoConheceuTexto, vendedorTexto, regiaoTexto, transportadoraTexto;
};
// Steps 1 to 9 of the save: the first refusal, or none with the lookup codes filled in `v`.
CadClieRecusa CadClieGravarVerificar(const CadClieGravarEstado& e, int codigo, CadClieValores& v);

// The indicator's PIX data, required under switch 375 for an indicator type.
struct CadCliePix {
    QString tipoChave;      // 'A', 'D', 'T', 'E' or empty
    QString chave, beneficiario;
    int parentesco = -1;
};
CadClieRecusa CadCliePixVerificar(int tipoCadastro, const CadCliePix& p);
// A stored customer's save whose change is on the server and whose server
// check and PIX data are not yet written is owed: kept beside the journal, so
// that the next opening of that customer tells it and brings back the PIX data
// typed, for F3 to conclude.
void ClienteGravacaoDevidaGuardar(int codigo, const CadCliePix& pix);
void ClienteGravacaoDevidaRemover(int codigo);
std::optional<CadCliePix> ClienteGravacaoDevida(int codigo);
QStringList CadCliePixSql(int codigo, const CadCliePix& p);
// The PIX data written under the customer's record; what the record read follows it.
void CadCliePixGravar(int codigo, const CadCliePix& p, ComoLidoLinha& lido);
QVariantMap CadCliePixColunas(const CadCliePix& p);
QString CadCliePixRegistro(int codigo);
// Whether the customer's payment terms are set (CONFPAG), recomputed from its
// rows of CLIENTE_PAG in one transaction.
void ClienteConfPagGravar(int codigo);

// The statement that answers 'N' when another principal address exists.
QString EnderecoPrincipalSql(int cliente, int sequencia);
// The phone insert or update batch; answers CODIGO.
QStringList FoneGravarSql(int cliente, bool novo, int codigoFone, const QString& numero, int tipo, const QString& obs);

// The rows of a statement on the shared connection with its values bound, by column name.
std::vector<QVariantMap> CadClieConsultar(const QString& sql, const QVariantMap& parametros = {});
// A money field as typed ("1.234,56"); 0 when it is not a number.
Money CadClieMoedaLer(const QString& texto);

// Relays the customer's export document to the maker's central database
// (through the print data module's connection); every failure is ignored.
void ClienteExportar(int codigo);

// The side records' writes under the owner of unknown outcomes. `registro`
// names the row a write touches (a customer's new payment term, one special
// price, one consultation), so every write to it waits for the one before;
// `enviado` holds every value the write sets and what kind of write it is
// (an earlier unknown write stands for this one only when it sent the same).
// `leitura` says what the write sets (its rows, or a named kind): the frame
// reads it back, and a new row's mark (the highest number of its key) is read
// just before the write.
class CadClieConferencias {
public:
    // Answers what the write or its read-back found (a key); what was sent is
    // already on the server (Db::Leitura::lerAntes) answers nothing.
    // A new row's number is kept with the write's token (`valor`, "@COD").
    static QVariant gravar(const QString& registro, const QVariantMap& enviado, const std::function<QVariant()>& escrever,
                           const Db::Leitura& leitura, const QString& oQue, const QString& valor = {});
    static QString registro(const QString& chave);
};
// Runs a side row's delete; whatever its failure, the list is read again
// (`reler`, its own failure told) before the failure is thrown on.
// The delete goes under the row's record (`registro`), read back by the rows
// of `linha`'s key being gone.
void CadClieExcluirRelendo(const QString& registro, const QString& oQue, const Db::Linha& linha, const QString& sql,
                           const std::function<void()>& reler);
