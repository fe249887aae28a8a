#include "UImpressaoTexto.h"

#include "platform/textprint/TextPrint.h"

#include "core/UErroSql.h"
#include "core/UFunctions.h"

namespace {
std::function<QDateTime()> relogio;
}

QDateTime ImpressaoAgora() { return relogio ? relogio() : QDateTime::currentDateTime(); }
void ImpressaoRelogioDefinir(std::function<QDateTime()> r) { relogio = std::move(r); }

QString ImpValor(const Money& valor) { return valor.toBr(2); }

QString ImpQuantidade(const Money& quantidade)
{
    QString t = quantidade.toFixed(4);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    if (t == u"-0") t = QStringLiteral("0");
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString ImpDataTexto(const QVariant& valor)
{
    const QDateTime d = valor.toDateTime();
    if (!d.isValid()) return QString();
    if (d.time() == QTime(0, 0)) return d.toString(QStringLiteral("dd/MM/yyyy"));
    return d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

QString ImpVencimento(const QVariant& valor)
{
    const QDate d = valor.toDate();
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString ColunasNumericas::numero(const QString& texto, int largura)
{
    if (texto.size() > largura) {
        excedeu_ = true;
        return texto;
    }
    return EspacosEsquerda(QStringLiteral("N"), texto, largura);
}

void ColunasNumericas::linhaFechada(const QString& linha)
{
    if (!excedeu_) return;
    excedidas_ << linha;
    excedeu_ = false;
}

void ColunasNumericas::excedidasRegistrar(const QString& documento) const
{
    for (const QString& l : excedidas_)
        ErroSqlRegistrar(l, QStringLiteral("ERP"), documento, QStringLiteral("Valor maior que a coluna"));
}

void TextoLinhas::linha(const QString& texto)
{
    linhas_ << texto;
    linhaFechada(texto);
}

void TextoLinhas::linha(const QString& texto, const QByteArray& codigos)
{
    codigos_.insert(int(linhas_.size()), codigos);
    linha(texto);
}

QByteArray TextoLinhas::bytes() const
{
    QByteArray r;
    for (int i = 0; i < linhas_.size(); ++i) r += textprint::textLine(linhas_[i]) + codigos_.value(i) + "\r\n";
    return r;
}

void TextoLinhas::vazias(int n)
{
    for (int i = 0; i < n; ++i) linha();
}

void FormularioMatricial::imprimir(int coluna, const QString& texto, bool fimLinha)
{
    w.print(coluna, texto, fimLinha);
    if (fimLinha) linhaFechada(w.lastLine());
}

void FormularioMatricial::centro(const QString& texto)
{
    w.printCentered(texto, true);
    linhaFechada(w.lastLine());
}

void FormularioMatricial::vazias(int n) { w.newLine(n); }

void FormularioMatricial::tracos()
{
    fonte(Fonte::Default);
    imprimir(0, QString(80, QLatin1Char('-')), true);
}
