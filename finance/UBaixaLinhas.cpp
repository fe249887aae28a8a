/*
 * Implements the settlement's payment list and change list on top of Grade and TabelaModelo. The
 * constructor fixes the columns. Rows come in one at a time from a BaixaLinha or all at once from
 * a query, and they are read back out as BaixaLinha by column number. The pagamentos flag decides
 * whether the four payment-only columns exist, and each method checks it before touching them, so
 * a change list never reads past its fourth column. Grid buttons become the excluirPedido and
 * pixPedido signals for the page to act on.
 */
#include "UBaixaLinhas.h"

#include "platform/db/SqlQuery.h"

BaixaLinhasGrade::BaixaLinhasGrade(bool pagamentos, const QString& textoVazio, QWidget* parent)
    : Grade(parent), pagamentos_(pagamentos)
{
    QStringList titulos{QStringLiteral("Valor"), QStringLiteral("Forma de Pagto"), QStringLiteral("Parcela"), QStringLiteral("Tipo Forma")};
    // The extra titles are appended in enum order, so PixStatus to Documento fall on columns 4 to
    // 7.
    if (pagamentos) titulos << QStringLiteral("Status PIX") << QStringLiteral("PIX ID") << QStringLiteral("Forma") << QStringLiteral("Documento");
    auto* m = new TabelaModelo(titulos, this);
    m->definirCasas(Valor, 2);
    m->definirResumo(Valor, TabelaModelo::Resumo::Soma);
    definirModelo(m);
    definirTextoVazio(textoVazio);
    // Parcela and Classe stay in the model for deletion and totals but are hidden from the
    // operator.
    colunaVisivel(Parcela, false);
    colunaVisivel(Classe, false);
    if (pagamentos) {
        // What the batch's totals are rebuilt from; not for the operator.
        colunaVisivel(FormaCodigo, false);
        colunaVisivel(Documento, false);
    }
    definirBotoes(Forma, {QStringLiteral("Excluir")});
    if (pagamentos) definirBotoes(PixId, {QStringLiteral("Ver")});
    // The clicked column says what is asked for: the Excluir button in Forma requests deletion,
    // and the Ver button in PixId requests the PIX view.
    connect(this, &Grade::botaoClicado, this, [this](int linha, int coluna, int) {
        if (coluna == Forma) emit excluirPedido(linha);
        else if (coluna == PixId) emit pixPedido(linha);
    });
}

void BaixaLinhasGrade::incluir(const BaixaLinha& l)
{
    // Values follow the Coluna order. A change list gets only the first four.
    QVariantList v{QVariant::fromValue(l.valor), l.forma, l.parcela, l.classe};
    if (pagamentos_) v << l.pixStatus << l.pixId << l.formaCodigo << l.documento;
    modelo()->adicionar(v);
}

void BaixaLinhasGrade::carregar(const SqlQuery& q)
{
    std::vector<QVariantList> linhas;
    for (int i = 0; i < q.recordCount(); ++i) {
        QVariantList v{QVariant::fromValue(q.fieldAt(i, QStringLiteral("VALPAR")).asMoney()),
                       q.fieldAt(i, QStringLiteral("FORMPAGTIPO")).asTrimmed(), int(q.fieldAt(i, QStringLiteral("PARCEL")).asInt()),
                       q.fieldAt(i, QStringLiteral("TITINT")).asTrimmed()};
        if (pagamentos_)
            v << q.fieldAt(i, QStringLiteral("pix_status")).asTrimmed() << q.fieldAt(i, QStringLiteral("pix_txid")).asTrimmed()
              << q.fieldAt(i, QStringLiteral("FROPAG")).asInt() << q.fieldAt(i, QStringLiteral("NRODOC")).asTrimmed();
        linhas.push_back(std::move(v));
    }
    // All rows are built before loading, so the model is replaced in one call rather than row by
    // row.
    modelo()->carregar(std::move(linhas));
}

BaixaLinha BaixaLinhasGrade::linha(int i) const
{
    BaixaLinha l;
    l.valor = Money::fromVariant(modelo()->valor(i, Valor));
    l.forma = modelo()->valor(i, Forma).toString();
    l.parcela = modelo()->valor(i, Parcela).toInt();
    l.classe = modelo()->valor(i, Classe).toString();
    if (pagamentos_) {
        l.pixStatus = modelo()->valor(i, PixStatus).toString();
        l.pixId = modelo()->valor(i, PixId).toString();
        l.formaCodigo = modelo()->valor(i, FormaCodigo).toLongLong();
        l.documento = modelo()->valor(i, Documento).toString();
    }
    return l;
}

Money BaixaLinhasGrade::total() const
{
    Money t;
    // Sums the value column of the rows present in the model right now.
    for (int i = 0; i < linhas(); ++i) t += Money::fromVariant(modelo()->valor(i, Valor));
    return t;
}

int BaixaLinhasGrade::parcelaMaior() const
{
    int maior = 0;
    // Takes the maximum rather than the count, because rows can be removed from the middle:
    // parcels 1, 2 and 4 give 4.
    for (int i = 0; i < linhas(); ++i) maior = std::max(maior, modelo()->valor(i, Parcela).toInt());
    return maior;
}
