#include "sale/uCondicaoPagamento.h"

#include <QStringList>
#include <Qt>

#include <algorithm>
#include <optional>

namespace {

bool Digito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Trimmed, every run of blanks reduced to one.
QString Reduzido(const QString& texto)
{
    QString r = texto.trimmed();
    while (r.contains(QLatin1String("  "))) r.replace(QLatin1String("  "), QLatin1String(" "));
    return r;
}

QString Maiusculo(const QString& texto) { return Reduzido(texto).toUpper(); }

// Upper form with a blank at each end, so that a word is found as " W ".
QString Cercado(const QString& texto) { return QLatin1Char(' ') + Maiusculo(texto) + QLatin1Char(' '); }

bool PalavraTem(const QString& cercado, const char* palavra)
{
    return cercado.contains(QLatin1Char(' ') + QLatin1String(palavra) + QLatin1Char(' '));
}

bool FormatoData(const QString& t)
{
    return t.size() == 10 && t.at(2) == QLatin1Char('/') && t.at(5) == QLatin1Char('/');
}

// Day/month/year separated by "/"; parts may have one digit. A year written with one or two
// digits is placed in the hundred years from fifty before the reference year.
std::optional<QDate> DataLer(const QString& texto, int anoReferencia)
{
    const QStringList partes = texto.split(QLatin1Char('/'));
    if (partes.size() != 3) return std::nullopt;
    int valores[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const QString p = partes.at(i).trimmed();
        if (p.isEmpty() || p.size() > 4 || !std::all_of(p.begin(), p.end(), Digito)) return std::nullopt;
        valores[i] = p.toInt();
    }
    int ano = valores[2];
    if (partes.at(2).trimmed().size() <= 2) {
        const int base = anoReferencia - 50;
        ano += base / 100 * 100;
        if (ano < base) ano += 100;
    }
    const QDate data(ano, valores[1], valores[0]);
    if (!data.isValid()) return std::nullopt;
    return data;
}

std::optional<QDate> DataFormatoLer(const QString& texto, int anoReferencia)
{
    if (!FormatoData(texto)) return std::nullopt;
    return DataLer(texto, anoReferencia);
}

bool EntradaIdentificar(const QString& texto)
{
    const QString c = Cercado(texto);
    return PalavraTem(c, "ENTRADA") || PalavraTem(c, "E") || c.contains(QLatin1String(" 0/"));
}

// The first number after ENTRADA (else after E). A number followed by X is an instalment
// count, blanks between them included, so "E 3 X" has no amount just as "E 3X" has none.
Money ValorEntradaLer(const QString& texto)
{
    const QString c = Cercado(texto);
    qsizetype i = c.indexOf(QLatin1String(" ENTRADA "));
    if (i >= 0) i += 9;
    else {
        i = c.indexOf(QLatin1String(" E "));
        if (i < 0) return Money();
        i += 3;
    }
    while (i < c.size() && c.at(i) == QLatin1Char(' ')) ++i;
    const qsizetype inicio = i;
    while (i < c.size() && (Digito(c.at(i)) || c.at(i) == QLatin1Char(',') || c.at(i) == QLatin1Char('.'))) ++i;
    if (i == inicio) return Money();
    QString numero = c.mid(inicio, i - inicio);
    while (i < c.size() && c.at(i) == QLatin1Char(' ')) ++i;
    if (i < c.size() && c.at(i) == QLatin1Char('X')) return Money();
    // The point groups thousands; the comma, if any, is the decimal separator.
    numero.remove(QLatin1Char('.'));
    if (!std::any_of(numero.begin(), numero.end(), Digito)) return Money();
    const auto valor = Money::parse(numero);
    if (!valor || *valor <= Money()) return Money();
    return *valor;
}

TPeriodicidade PeriodicidadeIdentificar(const QString& texto)
{
    const QString c = Cercado(texto);
    if (PalavraTem(c, "SEMANAL") || PalavraTem(c, "S")) return tpSemanal;
    if (PalavraTem(c, "QUINZENAL") || PalavraTem(c, "Q")) return tpQuinzenal;
    return tpMensal;
}

bool AVistaVerificar(const QString& texto)
{
    const QString u = Maiusculo(texto);
    return u == QLatin1String("A VISTA") || u == QLatin1String("AVISTA") || u == QLatin1String("A-VISTA")
        || u == QLatin1String("0");
}

struct ParcelasX {
    qint32 quantidade = 0;    // 0: none found
    qsizetype inicio = -1;    // first digit of the count
    qsizetype posicaoX = -1;
};

// The count n of "nX": the first X, blanks allowed between it and the digits.
ParcelasX ParcelasXLocalizar(const QString& texto)
{
    const QString u = texto.toUpper();
    const qsizetype x = u.indexOf(QLatin1Char('X'));
    if (x < 1) return {};
    qsizetype i = x - 1;
    while (i >= 0 && u.at(i) == QLatin1Char(' ')) --i;
    if (i < 0 || !Digito(u.at(i))) return {};
    const qsizetype fim = i;
    while (i >= 0 && Digito(u.at(i))) --i;
    bool ok = false;
    const int n = u.mid(i + 1, fim - i).toInt(&ok);
    if (!ok || n <= 0) return {};
    return {n, i + 1, x};
}

qint32 ParcelasXQuantidade(const QString& texto) { return ParcelasXLocalizar(texto).quantidade; }

struct DiaFixo {
    int dia = 0;     // 0: none
    QDate data;      // valid: a date was written after DIA
};

// "DIA 10" or "DIA 15/03/2024"; "28 DIA" is a count of days, not a fixed day.
DiaFixo DiaFixoIdentificar(const QString& texto, int anoReferencia)
{
    const QString c = Cercado(texto);
    const qsizetype p = c.indexOf(QLatin1String(" DIA "));
    if (p < 0) return {};
    qsizetype i = p;
    while (i >= 0 && c.at(i) == QLatin1Char(' ')) --i;
    if (i >= 0 && Digito(c.at(i))) return {};
    const QString valor = c.mid(p + 5).trimmed().section(QLatin1Char(' '), 0, 0);
    if (const auto data = DataFormatoLer(valor, anoReferencia)) return {data->day(), *data};
    bool ok = false;
    const int dia = valor.toInt(&ok);
    if (ok && dia >= 1 && dia <= 31) return {dia, QDate()};
    return {};
}

std::optional<QDate> DataLocalizar(const QString& texto, int anoReferencia)
{
    for (const QString& parte : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (const auto data = DataFormatoLer(parte.trimmed(), anoReferencia)) return data;
    }
    return std::nullopt;
}

// "30 DIAS", "28 DIA": one offset.
int DiasCorridosLer(const QString& texto)
{
    const QString c = Cercado(texto);
    qsizetype p = c.indexOf(QLatin1String(" DIA "));
    if (p < 0) p = c.indexOf(QLatin1String(" DIAS "));
    if (p < 0) return 0;
    qsizetype i = p;
    while (i >= 0 && c.at(i) == QLatin1Char(' ')) --i;
    const qsizetype fim = i;
    while (i >= 0 && Digito(c.at(i))) --i;
    if (i == fim) return 0;
    bool ok = false;
    const int n = c.mid(i + 1, fim - i).toInt(&ok);
    return ok ? n : 0;
}

struct DiasParcelas {
    bool ok = false;
    TArrayInteger dias;
    bool comecaZero = false;
};

DiasParcelas DiasParcelasLer(const QString& texto, int anoReferencia)
{
    DiasParcelas r;
    QString u = Maiusculo(texto);
    u.replace(QLatin1Char(','), QLatin1Char('/'));
    if (AVistaVerificar(u)) {
        r.ok = true;
        r.dias = {0};
        return r;
    }
    if (const int n = DiasCorridosLer(u); n > 0) {
        r.ok = true;
        r.dias = {n};
        return r;
    }
    QString resto = QLatin1Char(' ') + u + QLatin1Char(' ');
    for (const char* palavra : {" ENTRADA ", " E ", " SEMANAL ", " QUINZENAL ", " MENSAL ", " S ", " Q ", " M ",
                                " DIAS ", " DIA "})
        resto.replace(QLatin1String(palavra), QLatin1String(" "));
    resto = Reduzido(resto);
    if (resto.contains(QLatin1Char('X')) || DataFormatoLer(resto, anoReferencia)
        || !resto.contains(QLatin1Char('/')))
        return r;
    QStringList separados;
    for (const QString& item : resto.split(QLatin1Char('/'), Qt::SkipEmptyParts)) separados += item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (separados.isEmpty()) return r;
    // 5/10/15 is a date, not three offsets
    if (separados.size() == 3 && DataLer(resto, anoReferencia)) return r;
    for (qsizetype i = 0; i < separados.size(); ++i) {
        bool ok = false;
        const int dias = separados.at(i).trimmed().toInt(&ok);
        if (!ok || dias < 0) return r;
        if (dias == 0) {
            if (i != 0) return r;
            r.comecaZero = true;
        } else {
            r.dias.append(dias);
        }
    }
    r.ok = !r.dias.isEmpty() || r.comecaZero;
    return r;
}

// The next fixed day after the base date (the same day goes to the next month), clamped to
// the end of a shorter month.
QDate DiaFixoProximaData(int dia, const QDate& base)
{
    QDate mes(base.year(), base.month(), 1);
    if (base.day() >= dia) mes = mes.addMonths(1);
    return QDate(mes.year(), mes.month(), std::min(dia, mes.daysInMonth()));
}

// A day list of k instalments 30 days apart; a down payment is its leading 0.
QString ListaGerar(qint64 k, bool entrada)
{
    k = std::max<qint64>(k, 1);
    QStringList valores;
    if (entrada) valores += QStringLiteral("0");
    for (qint64 i = 1; i <= k; ++i) valores += QString::number(30 * i);
    return valores.join(QLatin1Char('/'));
}

// A longer list would only freeze the field (a typed "999999999X" and F3).
constexpr qint64 ListaMaximo = 999;

} // namespace

bool CondicaoPagamentoInterpretar(const QString& Texto, TCondicaoPagamento& Condicao, QString& Mensagem,
                                  const QDate& DataBase)
{
    Condicao = TCondicaoPagamento();
    Mensagem.clear();
    Condicao.TextoOriginal = Reduzido(Texto);
    if (Condicao.TextoOriginal.isEmpty()) {
        Mensagem = CondicaoPagamentoMensagem::Vazia;
        return false;
    }
    const int ano = DataBase.isValid() ? DataBase.year() : QDate::currentDate().year();

    Condicao.TemEntrada = EntradaIdentificar(Texto);
    Condicao.ValorEntrada = ValorEntradaLer(Texto);
    Condicao.Periodicidade = PeriodicidadeIdentificar(Texto);

    if (AVistaVerificar(Texto)) {
        Condicao.CondicaoPagtoDias = true;
        Condicao.EhCondicaoPagamento = true;
        Condicao.DiasParcelas = {0};
        Condicao.QuantidadeParcelas = 1;
        Condicao.CondicaoPagtoDiasTexto = QStringLiteral("0");
        Condicao.PrimeiraParcela = DataBase;
        return true;
    }

    const DiaFixo diaFixo = DiaFixoIdentificar(Texto, ano);
    std::optional<QDate> data;
    if (diaFixo.data.isValid()) data = diaFixo.data;
    else data = DataLocalizar(Texto, ano);
    if (data) {
        Condicao.PrimeiraParcela = *data;
        Condicao.DataInformada = true;
        Condicao.DiaFixo = data->day();
        Condicao.QuantidadeParcelas = std::max(ParcelasXQuantidade(Texto), 1);
        return true;
    }

    const DiasParcelas lista = DiasParcelasLer(Texto, ano);
    if (lista.ok) {
        Condicao.CondicaoPagtoDias = true;
        Condicao.EhCondicaoPagamento = true;
        Condicao.DiasParcelas = lista.dias;
        Condicao.QuantidadeParcelas = qint32(lista.dias.size());
        Condicao.CondicaoPagtoDiasTexto = DiasParcelasTexto(lista.dias);
        Condicao.TemEntradaPorZero = lista.comecaZero;
        if (lista.comecaZero) Condicao.TemEntrada = true;
        // Every number of a day list is a day: "E 30/60/90" is a down payment
        // and instalments at 30, 60 and 90 days, not a down payment of 30.
        Condicao.ValorEntrada = Money();
        Condicao.PrimeiraParcela = lista.dias.isEmpty() ? DataBase : DataBase.addDays(lista.dias.first());
        return true;
    }

    Condicao.QuantidadeParcelas = ParcelasXQuantidade(Texto);
    if (diaFixo.dia > 0) {
        Condicao.DiaFixo = diaFixo.dia;
        Condicao.PrimeiraParcela = DiaFixoProximaData(diaFixo.dia, DataBase);
        if (Condicao.QuantidadeParcelas < 1) Condicao.QuantidadeParcelas = 1;
        return true;
    }
    if (Condicao.QuantidadeParcelas >= 1) {
        // weekly and fortnightly counts also start one month ahead
        Condicao.PrimeiraParcela = DataBase.addMonths(1);
        return true;
    }
    Mensagem = CondicaoPagamentoMensagem::NaoIdentificada;
    return false;
}

QString CondicaoTextoPadronizar(const QString& Texto)
{
    QString r = Texto.trimmed().toUpper();
    r.replace(QLatin1String("ENTRADA"), QLatin1String("E"));
    r.replace(QLatin1Char(','), QLatin1Char('/'));
    while (r.contains(QLatin1String("  "))) r.replace(QLatin1String("  "), QLatin1String(" "));
    if (r == QLatin1String("E")) return r;
    if (r.size() > 1 && r.at(0) == QLatin1Char('E') && r.at(1) != QLatin1Char(' ')) r.insert(1, QLatin1Char(' '));
    return r.trimmed();
}

bool CondicaoTeclaTratar(QString& Texto, int& Key)
{
    if (Key != Qt::Key_Up && Key != Qt::Key_Down && Key != Qt::Key_F1 && Key != Qt::Key_F2 && Key != Qt::Key_F3)
        return false;

    const QString t = CondicaoTextoPadronizar(Texto).toUpper();
    const QString u = Maiusculo(t);
    const bool entradaE = u == QLatin1String("E") || u.startsWith(QLatin1String("E "));

    const ParcelasX x = ParcelasXLocalizar(t);
    const bool lista = t.contains(QLatin1Char('/')) || t.contains(QLatin1Char(','));
    // A list steps its instalments and keeps its down payment, written "E "
    // in front or as the leading 0: "E 30/60" and "0/30/60" are both a down
    // payment and two instalments, so up gives 0/30/60/90 for either.
    QString itensTexto = entradaE ? u.mid(2) : u;
    itensTexto.replace(QLatin1Char(','), QLatin1Char('/'));
    QStringList itensLista = itensTexto.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool zeroInicial = lista && !itensLista.isEmpty() && itensLista.first().trimmed() == QLatin1String("0");
    if (zeroInicial) itensLista.removeFirst();
    const qint64 itens = itensTexto.contains(QLatin1Char('/')) ? itensLista.size() : 1;
    const bool entrada = entradaE;
    const bool listaEntrada = entradaE || zeroInicial;
    const bool diaTexto = u.startsWith(QLatin1String("DIA "));
    bool diaOk = false;
    qint64 dia = u.mid(3).trimmed().toInt(&diaOk);
    if (!diaOk) dia = 10;

    auto trocarX = [&](qint64 n) {
        QString r = t;
        r.replace(x.inicio, x.posicaoX - x.inicio + 1, QString::number(n) + QLatin1Char('X'));
        return r;
    };

    QString novo = t;
    switch (Key) {
    case Qt::Key_Up:
        if (x.quantidade > 0) novo = trocarX(qint64(x.quantidade) + 1);
        else if (lista) novo = ListaGerar(itens + 1, listaEntrada);
        else if (diaTexto) novo = QStringLiteral("DIA ") + QString::number(std::min<qint64>(dia + 1, 31));
        else if (t.isEmpty()) novo = QStringLiteral("1X");
        break;
    case Qt::Key_Down:
        if (x.quantidade > 0) novo = trocarX(std::max<qint64>(qint64(x.quantidade) - 1, 1));
        else if (lista) novo = ListaGerar(itens > 1 ? itens - 1 : itens, listaEntrada);
        else if (diaTexto && dia > 1) novo = QStringLiteral("DIA ") + QString::number(dia - 1);
        break;
    case Qt::Key_F1:
        if (!entrada) novo = t.isEmpty() ? QStringLiteral("E 1X") : QStringLiteral("E ") + t;
        break;
    case Qt::Key_F2:
        if (entrada) novo = u == QLatin1String("E") ? QString() : t.mid(2).trimmed();
        break;
    case Qt::Key_F3:
        if (x.quantidade > 0) {
            if (x.quantidade <= ListaMaximo) novo = ListaGerar(x.quantidade, entrada);
        } else if (lista) {
            novo = QStringLiteral("DIA 10");
        } else {
            novo = QStringLiteral("1X");
        }
        break;
    }
    Texto = novo;
    Key = 0;
    return true;
}

QString PeriodicidadeTexto(TPeriodicidade Periodicidade)
{
    switch (Periodicidade) {
    case tpQuinzenal: return QStringLiteral("QUINZENAL");
    case tpSemanal: return QStringLiteral("SEMANAL");
    case tpMensal: break;
    }
    return QStringLiteral("MENSAL");
}

QString DiasParcelasTexto(const TArrayInteger& Dias)
{
    QStringList partes;
    for (const qint32 d : Dias) partes += QString::number(d);
    return partes.join(QLatin1Char('/'));
}
