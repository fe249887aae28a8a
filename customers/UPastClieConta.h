#pragma once
// The customer folder's arithmetic and texts, apart from its screen: the
// account request and the settlements filter documents, the sums of the open
// accounts and the balance they give, the punctuality sentence, the statements
// the folder composes, and the rows a user may not see.
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QColor>
#include <QDate>
#include <QSet>
#include <QString>

// {CR LF "clicod": n, CR LF "empcod": n CR LF}
QString ClienteContaCorrenteJson(qint64 cliente, int empresa);
// "exec sp_cliente_conta_corrente_josn '<document>'"
QString ClienteContaCorrenteSql(qint64 cliente, int empresa);

// The settlements filter: data1/data2 when the date is valid, baixa 'S' or 'N'
// ('T', all, leaves it out); members one per line (CR), no comma after the last.
QString ClienteBaixaFiltroJson(const QDate& de, const QDate& ate, QChar baixa);

// The open-accounts sums and the balance owed by or to the customer.
struct ContaResumo {
    Money debitos, creditos, pixCreditado, pixAguardando, comissao;
    void somar(const Money& debito, const Money& credito, int tipCod);
    Money saldo() const { return creditos + comissao - debitos; }
    // Below zero the customer owes: the amount is shown positive.
    bool aReceber() const { return saldo() < Money(); }
    Money saldoMostrado() const { return aReceber() ? -saldo() : saldo(); }
    QString saldoLegenda() const;
    QColor saldoCor() const;
};

// "Paga em dia", "Atrasa em média N dias"...
QString PontualidadeTexto(qint64 dias);

// The load's batch: switch 217, the average punctuality and the collection count.
QString PastClieCarregarSql(int empresa, int usuario, qint64 cliente, const QString& grupo);
// The latest credit consultation.
QString PastClieConsultaSql(qint64 cliente);
QString PastClieConsultaTexto(const QString& tipo, const QString& restri, const QString& data);

// The ledger's filter and statement; texts quoted, dates as yyyymmdd.
struct CreditoDebitoFiltro {
    QDate inicial, final;
    QString documento, empresa, usuario;
};
QString PastClieCreditoDebitoSql(qint64 cliente, const CreditoDebitoFiltro& f);

// The statement report's closing sentence for its running balance.
QString ExtratoSaldoTexto(const Money& saldo);

// Titles marked hidden, for a user without the right to see them: the
// customer's hidden titles as (title, company, document) and as (document,
// series, shop), the keys the folder's answers carry.
struct TitulosOcultos {
    bool ativo = false;     // the user may not see hidden titles
    bool lido = false;      // the right and the hidden titles were read
    QSet<QString> codigos;      // "TITREC|EMPCODIGO|DOCUMENTO"
    QSet<QString> documentos;   // "DOCUMENTO|SERIE|LOJA"
    QString sql(qint64 cliente) const;
    void carregar(const ResultSet& rs);
    // The rows that are not hidden, in order.
    ResultSet filtrar(ResultSet rs) const;
};
