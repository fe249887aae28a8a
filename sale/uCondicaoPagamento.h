#pragma once
// The payment condition the operator types at the counter ("30/60/90", "3X", "E 100 3X",
// "DIA 10", "A VISTA"): read into a record the payment page sends to the server, plus the
// editing aids of the condition field. Reads no database and shows nothing.
#include "platform/money/Money.h"

#include <QDate>
#include <QList>
#include <QString>

enum TPeriodicidade { tpMensal = 0, tpQuinzenal = 1, tpSemanal = 2 };

// Day offsets of the instalments, counted from the base date.
using TArrayInteger = QList<qint32>;

struct TParcelaInfo {
    qint32 Numero = 0;
    QDate Vencimento;
    Money Valor;
    bool EhEntrada = false;
};

// The server writes a sale's instalments; nothing here fills such a list.
using TArrayParcelas = QList<TParcelaInfo>;

struct TCondicaoPagamento {
    QString TextoOriginal;            // trimmed, blanks reduced, letter case kept
    bool TemEntrada = false;
    Money ValorEntrada;               // 0 when the text writes no amount
    bool TemEntradaPorZero = false;   // the day list began with 0
    qint32 QuantidadeParcelas = 0;    // the leading 0 of a day list is not counted
    QDate PrimeiraParcela;
    qint32 DiaFixo = 0;               // 1-31, 0 when none
    bool DataInformada = false;
    TPeriodicidade Periodicidade = tpMensal;
    bool CondicaoPagtoDias = false;   // a list of day offsets (cash is the list "0")
    TArrayInteger DiasParcelas;       // without a leading 0
    QString CondicaoPagtoDiasTexto;   // "30/60/90"; "0" for cash
    bool EhCondicaoPagamento = false;
};

namespace CondicaoPagamentoMensagem {
inline const QString Vazia = QStringLiteral("Informe a condição de pagamento.");
inline const QString NaoIdentificada = QStringLiteral("Não foi possível identificar a condição de pagamento.");
}

// True with the record filled, or false with the reason in Mensagem. DataBase is today
// without time; it also places two-digit years. Never throws.
bool CondicaoPagamentoInterpretar(const QString& Texto, TCondicaoPagamento& Condicao, QString& Mensagem,
                                  const QDate& DataBase);

// The standard form written back when the condition field is left ("entrada 3x" -> "E 3X").
QString CondicaoTextoPadronizar(const QString& Texto);

// Key-down aid of the condition field: up/down step the instalments, F1/F2 add/remove the
// down payment, F3 moves to the next form. A handled key rewrites Texto in standard form,
// sets Key to 0 and returns true; the caller then puts the caret at the end with nothing
// selected. Other keys return false and stay as they are. Key is a Qt::Key code.
bool CondicaoTeclaTratar(QString& Texto, int& Key);

// "MENSAL", "QUINZENAL" or "SEMANAL", as the payment document carries it.
QString PeriodicidadeTexto(TPeriodicidade Periodicidade);

// "30/60/90"; empty for no offsets.
QString DiasParcelasTexto(const TArrayInteger& Dias);
