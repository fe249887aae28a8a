#pragma once
// The statements of the customer search: the settings it reads when shown,
// the search type it stores for the user, and the list statement composed from
// the typed fields, which the server runs as it comes. Every typed value
// enters that statement quoted, as a parsed number or as bare digits.
#include <QString>

// The situation filter, in the order the screen offers it.
enum class PesqClieSituacao { Ativo, Bloqueado, Liberados, Inativados };

// How document, phone and spouse match: 'I' starts with, 'C' contains, 'T' ends with.
QChar PesqClieTipoNormalizar(const QString& pesqt);

struct PesqClieFiltro {
    PesqClieSituacao situacao = PesqClieSituacao::Ativo;
    QChar tipo = QLatin1Char('C');
    QString codigo, nome, endereco, documento, telefone, conjuge;
    bool fullText = false;          // switch 114: the name through the full-text catalogue
    QString tipoCliente;            // switch 280's fragment, configuration appended as it is
};

// Select ... From CLIENTE C Where (the list's columns, phones joined).
QString PesqClieSqlBase();
// The whole statement handed to SP_PESQUISAS_CADASTROS. A code that is not a
// whole number throws std::invalid_argument.
QString PesqClieSqlMontar(const PesqClieFiltro& filtro);
// The user's search type stored on every search.
QString PesqClieTipoGravarSql(QChar tipo, int usuario);
// Switches 114, 273 and 280 and the user's PESQT in one batch.
QString PesqClieConfiguracaoSql(int empresa, int usuario);
// 'S' when the customer has open instalments in any company.
QString PesqClieBaixaSql(qint64 cliente);
// The document the search hands on: the CNPJ when it has a digit, else the CPF.
QString PesqClieDocumento(const QString& cpf, const QString& cnpj);
