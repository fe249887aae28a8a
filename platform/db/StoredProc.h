#pragma once
// The stored-procedure component: typed, named parameters run as one T-SQL
// batch that declares each parameter with its type, calls the procedure with
// named arguments and selects the outputs, so any ODBC driver can run it.
#include "SqlQuery.h"

#include <QString>
#include <QVariant>
#include <vector>

class SqlConnection;

enum class ParamTipo { Integer, SmallInt, BigInt, Decimal, Char, VarChar, Text, DateTime, Date, Bit, Float };
enum class ParamDirecao { Input, Output, InputOutput, ReturnValue };

struct ProcParam {
    QString nome;            // without '@'
    ParamTipo tipo = ParamTipo::Integer;
    ParamDirecao direcao = ParamDirecao::Input;
    int tamanho = 0;         // characters of Char/VarChar
    int precisao = 0;        // Decimal
    int escala = 0;
    QVariant valor;
    QString tipoSql() const;
};

class StoredProc {
public:
    // "VENDA_FINAL;1": the group number after ';' is ignored.
    StoredProc(SqlConnection* conexao, const QString& procedimento);

    const QString& procedimento() const { return nome_; }
    SqlConnection* conexao() const { return conexao_; }
    void definirConexao(SqlConnection* c) { conexao_ = c; }

    // @RETURN_VALUE first, as the component declares it.
    StoredProc& retorno();
    StoredProc& entrada(const QString& nome, ParamTipo tipo, int tamanhoOuPrecisao = 0, int escala = 0);
    StoredProc& saida(const QString& nome, ParamTipo tipo, int tamanhoOuPrecisao = 0, int escala = 0);
    StoredProc& entradaSaida(const QString& nome, ParamTipo tipo, int tamanhoOuPrecisao = 0, int escala = 0);
    // The answer pair @CHE char(1) and @MEN varchar(tamanho), both in-out.
    StoredProc& resposta(int tamanhoMensagem = 200);

    void set(const QString& nome, const QVariant& valor);
    Field get(const QString& nome) const;
    const std::vector<ProcParam>& parametros() const { return params_; }
    ProcParam* achar(const QString& nome);
    const ProcParam* achar(const QString& nome) const;

    // @CHE starts as 'S' at every run, as the component sends it, unless the
    // caller set it since the last run (a procedure that reads an input there).
    void executar();
    // For a procedure that returns rows: runs it, keeps its own result set in
    // resultado() and reads the outputs from the batch's last result set.
    void abrir();
    void fechar() { linhas_.close(); }
    SqlQuery& resultado() { return linhas_; }
    const SqlQuery& resultado() const { return linhas_; }
    QString che() const { return get(QStringLiteral("CHE")).asTrimmed(); }
    QString men() const { return get(QStringLiteral("MEN")).asString(); }

    QString textoLote() const;

private:
    StoredProc& adicionar(const QString& nome, ParamTipo tipo, ParamDirecao d, int t, int e);
    void preparar(SqlQuery& q);
    void saidasLer(const ResultSet& rs);
    QString nome_;
    SqlConnection* conexao_;
    std::vector<ProcParam> params_;
    SqlQuery linhas_;
    bool cheDefinido_ = false;
};
