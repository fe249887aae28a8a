#pragma once
// Shared helper routines used by every subsystem to prepare texts for SQL,
// JSON and printing, to validate CPF and CNPJ numbers and to move the focus.
// None touches the database or keeps state; all run on the caller's thread.
// Widths and positions count UTF-16 code units, as QString does.
#include "platform/money/Money.h"

#include <QDate>
#include <QString>

class QWidget;

// --- SQL and JSON -----------------------------------------------------------

// Each apostrophe doubled; no enclosing apostrophes are added.
QString AspasDuplicar(const QString& texto);
// A T-SQL text literal: the text between apostrophes, its apostrophes doubled.
QString SqlTexto(const QString& texto);
// The value in its shortest plain form with a decimal point (2075.5, -3, 0.5678),
// no thousands separator. Callers that expect an out text take the result instead.
// A code held as text (a field, a session value) read as a whole number before
// it reaches SQL; anything else gives 0 and *ok false.
qint64 CodigoNumero(const QString& texto, bool* ok = nullptr);
QString ValorSqlFormatar(const Money& valor);
// A JSON string literal: backslashes and double quotes escaped, enclosed in
// double quotes, line breaks as \n, tab as \t and other control characters as
// \uXXXX. Apostrophes are left alone: a document travels either bound as a
// parameter or inside one T-SQL literal made by SqlTexto, which doubles them
// there, so they reach the server doubled exactly once.
QString JsonEscapar(const QString& texto);

// A quoted LIKE pattern written into `saida`: every blank of the text becomes
// "%"; mode "C" contains ("%text%"), "I" starts with ("text%"), "T" ends with
// ("%text"). The pattern is a T-SQL literal (apostrophes doubled). Any other
// mode leaves `saida` as it was. "%", "_" and "[" typed by the operator keep
// their LIKE meaning; pass the text through PesquisaLikeEscapar first where
// they must match themselves.
void PesquisaLikeMontar(const QString& texto, const QString& modo, QString& saida);
// The text with "%", "_" and "[" each wrapped in brackets, so that in a LIKE
// pattern they match themselves. Not a literal: apostrophes are left as they
// are, for PesquisaLikeMontar or SqlTexto to quote.
QString PesquisaLikeEscapar(const QString& texto);

// The value of one name in a file of name=value lines (a Windows string
// list's Values): the first line whose name matches, case-insensitive; empty
// when the file or the name is missing.
QString ArquivoValorLer(const QString& arquivo, const QString& nome);

// The product photo folder of the workstation, with its closing '/': the value
// of `C:\configQX` in `configQX.sys` of the program folder (a drive path lives
// below the root of Windows paths); empty when the file or the name is missing.
QString ProdutoFotosPasta();
// The photo file a product names, only when it lies inside the photo folder
// (after links and "..") and exists; empty otherwise. The name comes from the
// database, so it must not reach any other file of the machine.
QString FotoArquivoConfinado(const QString& pasta, const QString& nome);

// --- Text ---------------------------------------------------------------------

// The first word of the trimmed text: everything before the first blank, or
// the whole trimmed text when it has no blank.
QString PrimeiroNome(const QString& texto);
// A-Z turned into a-z, then the first a-z letter of each word made a capital.
// Characters that are not a-z (digits, punctuation, accented letters) keep the
// word start open: "(joão) silva" gives "(João) Silva", "1a" gives "1A".
// Accented capitals stay as they are.
QString PalavrasCapitalizar(const QString& texto);
// The text without the characters whose code is below 32.
QString CaracteresControleRemover(const QString& texto);
// Every "," replaced by ".".
QString VirgulaPonto(const QString& texto);
// Each of àâêôûãõáéíóúçü and their capitals replaced by the plain letter of the
// same case, each apostrophe by a blank; other characters unchanged, so the
// length is kept. No other letters are touched.
QString AcentosRemover(const QString& texto);
// The length of the text (0 for an empty text).
int TextoTamanho(const QString& texto);
// The text without any blank, "(" or ")".
QString EspacosParentesesRemover(const QString& texto);
// The text without any apostrophe.
QString AspasRemover(const QString& texto);
// Only the characters 0-9, in order.
QString NumerosExtrair(const QString& texto);
// Only the characters 0-9, ",", "." and "-", in order.
QString NumerosSinaisExtrair(const QString& texto);

// --- Fixed-width fields ------------------------------------------------------
// A width of 0 or less gives an empty text.

// The text left-aligned in a field of the width: blanks appended up to the
// width, then cut to its first `largura` characters. With `acentos` "S" the
// text first goes through AcentosRemover.
QString EspacosDireita(const QString& acentos, const QString& texto, int largura);
// The text right-aligned: blanks put in front up to the width, then cut to its
// first `largura` characters (a longer text keeps its beginning). With
// `acentos` "S" the text first goes through AcentosRemover.
QString EspacosEsquerda(const QString& acentos, const QString& texto, int largura);
// Zeros put in front up to the width, then cut to its first `largura`
// characters: ZerosEsquerda("98765", 3) gives "987".
QString ZerosEsquerda(const QString& texto, int largura);

// A number with its check digit, as "4821-7". Part "N": the digits before the
// first "-" (all the digits when there is none); any other part (callers pass
// "D"): the digits after it, "0" when there are none. Other characters are dropped.
QString NumeroDigitoSeparar(const QString& texto, const QString& parte);

// --- Dates ------------------------------------------------------------------
// Digits of the date only, whatever the locale; an invalid date gives "".

// "yyyy-mm-dd"
QString DataIsoFormatar(const QDate& data);
// "yyyymmdd"
QString DataCompactaFormatar(const QDate& data);

// --- Documents --------------------------------------------------------------
// Both expect the bare digits (callers strip punctuation with NumerosExtrair);
// any other text, including a formatted number, gives false. Only the check
// digits are tested, so eleven or fourteen equal digits may pass.

// True when the 11-digit text has both CPF check digits right.
bool CpfValidar(const QString& cpf);
// True when the 14-digit text has both CNPJ check digits right.
bool CnpjValidar(const QString& cnpj);

// --- Focus ------------------------------------------------------------------

// Gives the control the focus when it exists, can take the focus (visible,
// enabled, accepts focus) and is not already its window's focused control;
// otherwise does nothing.
void FocoDefinir(QWidget* controle);
