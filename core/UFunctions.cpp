/*
 * Stateless text helpers for T-SQL literals, LIKE patterns, JSON strings, fixed-width fields and
 * dates, plus CPF and CNPJ check digits, photo lookup and widget focus. SqlTexto builds on
 * AspasDuplicar, and PesquisaLikeMontar quotes its finished pattern through SqlTexto.
 * ProdutoFotosPasta reads its folder through ArquivoValorLer, and FotoArquivoConfinado then
 * confines a file name to that folder. The character filters share the filtrar template. The only
 * shared data are two function-local static accent tables, paired by position.
 */
#include "UFunctions.h"

#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

QString AspasDuplicar(const QString& texto)
{
    QString r = texto;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return r;
}

QString SqlTexto(const QString& texto)
{
    return QLatin1Char('\'') + AspasDuplicar(texto) + QLatin1Char('\'');
}

QString ValorSqlFormatar(const Money& valor) { return valor.toSql(); }

QString JsonEscapar(const QString& texto)
{
    QString r;
    r.reserve(texto.size() + 8);
    r += QLatin1Char('"');
    for (int i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        switch (c.unicode()) {
        case '\\': r += QStringLiteral("\\\\"); break;
        case '"': r += QStringLiteral("\\\""); break;
        case '\r':
            // A CR LF pair becomes a single \n, and a lone CR becomes \n as well: "a\r\nb" gives
            // "a\nb" inside the quotes.
            if (i + 1 < texto.size() && texto[i + 1] == QLatin1Char('\n')) ++i;
            r += QStringLiteral("\\n");
            break;
        case '\n': r += QStringLiteral("\\n"); break;
        case '\t': r += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20) r += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else r += c;
        }
    }
    r += QLatin1Char('"');
    return r;
}

void PesquisaLikeMontar(const QString& texto, const QString& modo, QString& saida)
{
    QString padrao = texto;
    // Each blank becomes a wildcard before the mode adds its own: "joao silva" with mode "C" gives
    // '%joao%silva%'. Quoting comes last, so apostrophes are doubled exactly once.
    padrao.replace(QLatin1Char(' '), QLatin1Char('%'));
    if (modo == QLatin1String("C")) padrao = QLatin1Char('%') + padrao + QLatin1Char('%');
    else if (modo == QLatin1String("I")) padrao += QLatin1Char('%');
    else if (modo == QLatin1String("T")) padrao.prepend(QLatin1Char('%'));
    else return;
    saida = SqlTexto(padrao);
}

QString ArquivoValorLer(const QString& arquivo, const QString& nome)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString texto = IniFile::decode(f.readAll());
    for (QString linha : texto.split(QLatin1Char('\n'))) {
        // The chop lets files with CR LF line ends match names and give values without a trailing
        // CR.
        if (linha.endsWith(QLatin1Char('\r'))) linha.chop(1);
        const int igual = linha.indexOf(QLatin1Char('='));
        // The name is the text before the first '=', and the value is everything after it, blanks
        // included. Because the loop returns on the first match, later duplicates are ignored.
        if (igual >= 0 && linha.left(igual).compare(nome, Qt::CaseInsensitive) == 0) return linha.mid(igual + 1);
    }
    return {};
}

QString ProdutoFotosPasta()
{
    const QString pasta = ArquivoValorLer(Paths::arquivoPrograma(QStringLiteral("configQX.sys")), QStringLiteral("C:\\configQX")).trimmed();
    if (pasta.isEmpty()) return {};
    // Only a letter followed by ':' counts as a drive path and goes through Paths::caminhoWindows.
    // Any other value is used unchanged, and both get a closing '/'.
    const bool unidade = pasta.size() >= 2 && pasta[1] == QLatin1Char(':') && pasta[0].isLetter();
    return (unidade ? Paths::caminhoWindows(pasta) : pasta) + QLatin1Char('/');
}

QString FotoArquivoConfinado(const QString& pasta, const QString& nome)
{
    QString n = nome.trimmed();
    if (pasta.trimmed().isEmpty() || n.isEmpty()) return {};
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // canonicalFilePath is empty for a path that does not exist, so a missing photo folder yields
    // an empty result.
    const QString raiz = QFileInfo(pasta).canonicalFilePath();
    if (raiz.isEmpty()) return {};
    const QString arquivo = QFileInfo(QDir(raiz).filePath(n)).canonicalFilePath();
    // The check adds '/' to the root so that a sibling such as "/fotos2" does not pass for
    // "/fotos". The folder itself fails this test too, and isFile rejects directories.
    if (arquivo.isEmpty() || !arquivo.startsWith(raiz + QLatin1Char('/')) || !QFileInfo(arquivo).isFile()) return {};
    return arquivo;
}

QString PesquisaLikeEscapar(const QString& texto)
{
    QString r;
    r.reserve(texto.size() + 6);
    for (const QChar c : texto) {
        // Each wildcard is bracketed so it matches literally: "50%_off" gives "50[%][_]off".
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            r += QLatin1Char('[') + c + QLatin1Char(']');
        else
            r += c;
    }
    return r;
}

namespace {

bool ehDigito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Keeps only the characters the predicate accepts, in order.
template <typename Pred>
QString filtrar(const QString& texto, Pred manter)
{
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto)
        if (manter(c)) r += c;
    return r;
}

// Trims the characters up to the blank at both ends, as the original Trim did.
QString aparar(const QString& texto)
{
    int ini = 0, fim = texto.size();
    while (ini < fim && texto[ini].unicode() <= ' ') ++ini;
    while (fim > ini && texto[fim - 1].unicode() <= ' ') --fim;
    return texto.mid(ini, fim - ini);
}

const QString& acentosDe()
{
    // The two tables must stay the same length, because AcentosRemover swaps a character with the
    // one at the same index. The trailing apostrophe pairs with a blank.
    static const QString s = QStringLiteral("àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ'");
    return s;
}
const QString& acentosPara()
{
    static const QString s = QStringLiteral("aaeouaoaeioucuAAEOUAOAEIOUCU ");
    return s;
}

// Digit check of modulus 11: 0 when the remainder is below 2, else 11 minus it.
int digitoModulo11(int soma)
{
    const int resto = soma % 11;
    // A sum of 100 leaves remainder 1 and gives 0; a sum of 105 leaves remainder 6 and gives 5.
    return resto < 2 ? 0 : 11 - resto;
}

bool soDigitos(const QString& texto, int tamanho)
{
    if (texto.size() != tamanho) return false;
    for (const QChar c : texto)
        if (!ehDigito(c)) return false;
    return true;
}

// The caller must have checked that position i holds a digit; soDigitos does this for both
// validators.
int digito(const QString& texto, int i) { return texto[i].unicode() - '0'; }

} // namespace

QString PrimeiroNome(const QString& texto)
{
    const QString t = aparar(texto);
    const int espaco = t.indexOf(QLatin1Char(' '));
    return espaco < 0 ? t : t.left(espaco);
}

QString PalavrasCapitalizar(const QString& texto)
{
    QString r = texto;
    bool inicio = true;
    for (QChar& c : r) {
        // Only ASCII capitals are lowered. The word start stays open until an a-z letter appears,
        // and only a blank reopens it.
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
        if (inicio && c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - ('a' - 'A'));
            inicio = false;
        } else if (c == QLatin1Char(' ')) {
            inicio = true;
        }
    }
    return r;
}

QString CaracteresControleRemover(const QString& texto)
{
    return filtrar(texto, [](QChar c) { return c.unicode() >= 32; });
}

QString VirgulaPonto(const QString& texto)
{
    QString r = texto;
    r.replace(QLatin1Char(','), QLatin1Char('.'));
    return r;
}

QString AcentosRemover(const QString& texto)
{
    const QString& de = acentosDe();
    const QString& para = acentosPara();
    QString r = texto;
    for (QChar& c : r) {
        const int i = de.indexOf(c);
        if (i >= 0) c = para[i];
    }
    return r;
}

int TextoTamanho(const QString& texto) { return int(texto.size()); }

QString EspacosParentesesRemover(const QString& texto)
{
    return filtrar(texto, [](QChar c) {
        return c != QLatin1Char(' ') && c != QLatin1Char('(') && c != QLatin1Char(')');
    });
}

QString AspasRemover(const QString& texto)
{
    return filtrar(texto, [](QChar c) { return c != QLatin1Char('\''); });
}

QString NumerosExtrair(const QString& texto) { return filtrar(texto, ehDigito); }

QString NumerosSinaisExtrair(const QString& texto)
{
    return filtrar(texto, [](QChar c) {
        return ehDigito(c) || c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char('-');
    });
}

QString EspacosDireita(const QString& acentos, const QString& texto, int largura)
{
    if (largura <= 0) return {};
    const QString t = acentos == QLatin1String("S") ? AcentosRemover(texto) : texto;
    // Truncation is on, so "abcdef" at width 4 gives "abcd", while "ab" gives "ab  ".
    return t.leftJustified(largura, QLatin1Char(' '), true);
}

QString EspacosEsquerda(const QString& acentos, const QString& texto, int largura)
{
    if (largura <= 0) return {};
    const QString t = acentos == QLatin1String("S") ? AcentosRemover(texto) : texto;
    // A text longer than the width keeps its beginning: "abcdef" at width 4 gives "abcd", not
    // "cdef".
    return t.rightJustified(largura, QLatin1Char(' '), true);
}

QString ZerosEsquerda(const QString& texto, int largura)
{
    if (largura <= 0) return {};
    return texto.rightJustified(largura, QLatin1Char('0'), true);
}

QString NumeroDigitoSeparar(const QString& texto, const QString& parte)
{
    const int traco = texto.indexOf(QLatin1Char('-'));
    // For "4821-7", part "N" gives "4821" and part "D" gives "7". For "4821" with no dash, part
    // "D" gives "0".
    if (parte == QLatin1String("N")) return NumerosExtrair(traco < 0 ? texto : texto.left(traco));
    const QString d = traco < 0 ? QString() : NumerosExtrair(texto.mid(traco + 1));
    return d.isEmpty() ? QStringLiteral("0") : d;
}

QString DataIsoFormatar(const QDate& data)
{
    if (!data.isValid()) return {};
    // Each field is zero-padded, so 5 March of year 7 gives "0007-03-05".
    return QStringLiteral("%1-%2-%3")
        .arg(data.year(), 4, 10, QLatin1Char('0'))
        .arg(data.month(), 2, 10, QLatin1Char('0'))
        .arg(data.day(), 2, 10, QLatin1Char('0'));
}

QString DataCompactaFormatar(const QDate& data)
{
    QString r = DataIsoFormatar(data);
    r.remove(QLatin1Char('-'));
    return r;
}

bool CpfValidar(const QString& cpf)
{
    if (!soDigitos(cpf, 11)) return false;
    int s = 0, t = 0;
    for (int i = 0; i < 9; ++i) {
        // The first check digit weighs positions 0-8 from 10 down to 2. The second sum weighs them
        // from 11 down to 3, and the first check digit is added with weight 2.
        s += (10 - i) * digito(cpf, i);
        t += (11 - i) * digito(cpf, i);
    }
    const int x = digitoModulo11(s);
    const int y = digitoModulo11(t + 2 * x);
    return digito(cpf, 9) == x && digito(cpf, 10) == y;
}

bool CnpjValidar(const QString& cnpj)
{
    if (!soDigitos(cnpj, 14)) return false;
    static const int pesos1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int pesos2[12] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3};
    int s = 0, t = 0;
    for (int i = 0; i < 12; ++i) {
        s += pesos1[i] * digito(cnpj, i);
        t += pesos2[i] * digito(cnpj, i);
    }
    const int x = digitoModulo11(s);
    // As with CPF, the first check digit joins the second sum with weight 2, after the twelve base
    // digits.
    const int y = digitoModulo11(t + 2 * x);
    return digito(cnpj, 12) == x && digito(cnpj, 13) == y;
}

void FocoDefinir(QWidget* controle)
{
    if (!controle) return;
    if (!controle->isVisible() || !controle->isEnabled() || controle->focusPolicy() == Qt::NoFocus) return;
    // A control that already holds its window's focus is left untouched, so no focus change is
    // triggered.
    if (controle->window()->focusWidget() == controle) return;
    controle->setFocus(Qt::OtherFocusReason);
}

qint64 CodigoNumero(const QString& texto, bool* ok)
{
    bool valido = false;
    // Blanks around the number are trimmed, so " 42 " gives 42. An empty text, "4,2" or a value
    // beyond qint64 gives 0 with ok false.
    const qint64 n = texto.trimmed().toLongLong(&valido);
    if (ok) *ok = valido;
    return valido ? n : 0;
}
