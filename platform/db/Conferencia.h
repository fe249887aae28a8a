#pragma once
// The read-back of a write, built from what the write sent.
//
// A write names the row it sets (its key, or the mark above which the server
// numbers a new one) and every column it sets with the value it sent. The
// read-back selects that row and compares each column sent, as the server
// stores it: a blank text and NULL are the same, trailing blanks do not
// count, an amount is compared at the places its column keeps. So a read-back
// can neither compare a column the write does not set nor leave out one it
// sets: both come from the same `enviado`.
//
//   const Db::Linha linha{QStringLiteral("SAIDA"), {{"EMPRESA", emp}, {"PEDIDO", ped}},
//                         {{"SAIDOBS", texto}}};
//   Db::Gravar(reg, oQue, Db::Envio{linha.enviado, doc, {}}, escrever, Db::ConferirLinhaAcima(linha));
//
// A new row: `numero` is the column the server numbers; the mark read before
// the write holds the highest number (Db::MarcaNumero), and only a row above
// it that holds every value sent counts. A deletion: the write is found when
// no row of the key is left.
#include "Pendencia.h"
#include "SqlQuery.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace Db {


// How a read-back reaches the server: a statement with ":NAME" parameters,
// read whole. The program's goes through the general data module.
using Leitor = std::function<ResultSet(const QString& sql, const QVariantMap& parametros)>;
void LeitorDefinir(Leitor leitor);
ResultSet LeituraExecutar(const QString& sql, const QVariantMap& parametros);

// The statement a read-back runs, and its parameters. Every name must be a
// plain identifier: they come from the code, never from what was typed.
QString ConferenciaSql(const Linha& l, const QVariantMap& marca, QVariantMap* parametros);
// Whether the server holds what was sent, from the rows the statement read.
Conferencia ConferenciaAvaliar(const Linha& l, const ResultSet& lido);
// Reads back now (throws DbError when the server cannot be read).
Conferencia ConferirLinha(const Linha& l, const QVariantMap& marca = {});
// For Db::Gravar: the row as data (the frame derives the read-back).
Leitura ConferirLinhaAcima(Linha l);
// The mark for a new row: the highest `numero` of the key before the write.
std::function<QVariantMap()> MarcaNumero(Linha l);

// One column as the server stores it against the value sent (casas < 0: as
// sent; tamanho < 0: no length). A text is compared as a varchar column keeps
// it: cut at its length, a character its code page (Windows-1252) lacks as '?'.
bool ValorConfere(const QVariant& enviado, const QVariant& lido, int casas = -1, int tamanho = -1);
// A text as a varchar column of `tamanho` characters (-1: any) stores it.
QString TextoComoServidor(const QString& texto, int tamanho = -1);
// An amount rounded once, as a column of `casas` places keeps it (ties away
// from zero, as the server rounds a decimal). The value shown, sent and
// compared is this one.
Money ValorColuna(const Money& valor, int casas);

} // namespace Db
