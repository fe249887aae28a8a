#pragma once
// The customer record's rules that need no widget: the document check and its
// duplicate search, the provisional row with the company numbering, the save's
// refusals in their order, and the address and phone statements.
#include "platform/money/Money.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>
#include <functional>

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
};

// The provisional customer row: numbered by switch 52 (company number followed
// by a seven-digit sequence), situation 'P' under switch 215; answers CODIGO.
QStringList ClienteProvisorioSql(const CadClieValores& v, int empresa, int usuario);
// The last company whose codes switch 52 can number (2140000001 and on still fit an INT).
constexpr int kNumeracaoEmpresaMaxima = 214;
// Writes it; the new code, or 0 when nothing was written (switch 52 past that company: said, nothing sent).
int ClienteProvisorioIncluir(const CadClieValores& v);
// The new customer a write of this user made in the last minutes for these
// name and document (the provisional row or a first save whose answer was
// lost), or 0. The code is the server's, so this is how a lost answer is read back.
int ClienteNovoProcurar(const CadClieValores& v);

// A side record whose key (`codigo`) the program chose: `existe` selects the
// row of that key (parameters CLI, the customer, and COD). The write runs only
// when a lost answer left no row of that key; after an answer lost unread,
// `pendente` keeps the key so the next attempt looks for it before writing.
// A side record the server numbers: `chaves` selects the keys of the rows with
// the record's own values (the parameters given). They are read before the
// write; after a lost answer a key that was not there is the write's mark.
// The key found so (0 when the answer came or nothing was found). `valores`
// (the statement, say) tells this write from another: after an outcome that
// stayed unknown, the same write reads the server back before it is sent.
qint64 CadClieLateralNovaGravar(const QString& chaves, const QVariantMap& parametros, const std::function<void()>& escrever,
                                const QString& oQue, const QString& valores);
void CadClieLateralIncluir(int& pendente, int codigo, const std::function<void()>& escrever, const QString& existe,
                           const QString& oQue);

// One call of SP_CLIENTE_CADASTRO; the customer's code, its message shown.
int ClienteGravar(const CadClieValores& v, int codigo);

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
QStringList CadCliePixSql(int codigo, const CadCliePix& p);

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

// The side records' writes whose outcome the server never told (the answer
// lost and the read-back failed too), each known by what it writes (`chave`:
// table, key and values). The next attempt of the same write reads its mark
// first and writes only when the server lacks it; otherwise as
// Db::EscritaConferida (throws DbError when the server does not hold it).
class CadClieConferencias {
public:
    void gravar(const QString& chave, const std::function<void()>& escrever, const std::function<bool()>& conferir,
                const QString& oQue);
    // For a write the server numbers: the keys of the rows it could make, read
    // before its first attempt and kept while that attempt is unknown, so the
    // read-back tells a row made by it from one that was already there.
    QSet<qint64> antes(const QString& chave, const std::function<QSet<qint64>()>& ler);
    // The key found by `conferir` among `agora` that was not there before.
    static qint64 nova(const QSet<qint64>& antes, const QSet<qint64>& agora);
    bool pendente(const QString& chave) const { return pendentes_.contains(chave); }

private:
    QSet<QString> pendentes_;
    QHash<QString, QSet<qint64>> antes_;
};
// The first column of a statement's rows, as keys.
QSet<qint64> CadClieChaves(const QString& sql, const QVariantMap& parametros);
