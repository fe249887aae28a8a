#pragma once
// The product form's tab "Opções do produto": the leathers, colours, insoles
// and soles the product is offered in, each picked from its code table,
// refused when already there, switched active in place and removed after
// asking. Every change is written at once.
#include <QObject>
#include <QString>
#include <array>

class TFCadProd;
class QComboBox;
class QPushButton;
class Grade;
class TabelaModelo;

enum class OpcaoTipo { Couro, Cor, Palmilha, Solado };

// What one kind of option is: its table, key column and code table, and its texts.
struct OpcaoDef {
    const char* tabela;         // PRODUTO_COURO
    const char* chave;          // COUCOD
    const char* variavel;       // @CODCOU
    const char* codigos;        // COURO
    const char* codigo;         // CODCOU
    const char* nome;           // DESCOU
    const char* titulo;         // "Couro"
    const char* vazio;          // the empty picker's message
    const char* repetido;       // the option the product already has
    const char* pergunta;       // the removal question
    const char* listaVazia;
};
const OpcaoDef& OpcaoDefinicao(OpcaoTipo t);

QString OpcaoListaSql(OpcaoTipo t, qint64 produto);
QString OpcaoCodigosSql(OpcaoTipo t);
// The insert unless the product has it already; answers che and men.
QString OpcaoAdicionarSql(OpcaoTipo t, qint64 codigo, qint64 produto);
QString OpcaoExcluirSql(OpcaoTipo t, qint64 codigo, qint64 produto);
QString OpcaoAtivoSql(OpcaoTipo t);   // :ATIVO, :PRO, :COD

class CadProdOpcoes : public QObject {
    Q_OBJECT
public:
    explicit CadProdOpcoes(TFCadProd* form);

    std::array<QComboBox*, 4> Seletores;   // cxLookupComboBox2 .. 5
    std::array<QPushButton*, 4> Adicionar; // cxButton7, cxButton13, cxButton8, cxButton9
    std::array<Grade*, 4> Listas;          // leathers, colours, insoles, soles
    std::array<TabelaModelo*, 4> Modelos;

    void cxTabSheet15Show();
    void ListaAbrir(OpcaoTipo t);
    void OpcaoAdicionar(OpcaoTipo t);
    void OpcaoExcluir(OpcaoTipo t, int linha);
    bool AtivoGravar(OpcaoTipo t, int linha, bool ativo);

private:
    QString opcaoRegistro(OpcaoTipo t, qint64 codigo) const;
    TFCadProd* f_;
    bool codigosLidos_ = false;
    std::array<int, 4> chave_{-1, -1, -1, -1};   // where each list's rows keep their option's code
};
