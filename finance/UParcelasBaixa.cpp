/*
 * Lists, read-only, the instalments of the settlement batch BaixaSelect.BaixaCodigo for the
 * session's company. FormShow runs ParcelasBaixaSql, turns each record into a BaixaSimulada, adds
 * it to Somas and builds one grid row per record in the order of the Col enum. At the end the sum
 * it computed replaces BaixaSelect.BaixaValorTotal, so each opening of this list also refreshes
 * that total from the server's rows.
 */
#include "UParcelasBaixa.h"

#include "UBaixaSelectSql.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QLabel>
#include <QVBoxLayout>

TFParcelasBaixa* FParcelasBaixa = nullptr;

namespace {
// Column indexes in the order of the titles given to the model: Baixa is the column titled "Vlr.
// Baixa", and Tipo is the one titled "Baixa".
enum Col { Cobranca, Documento, Parcela, Vencimento, Pontual, Valor, Saldo, Multa, Juros, Desconto, Receber, Baixa, Forma, Empresa, Tipo };
}

TFParcelasBaixa::TFParcelasBaixa(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FParcelasBaixa"));
    setWindowTitle(QStringLiteral("Parcelas da Baixa"));
    setModal(true);
    ui::Abertura::instalar(this, [this] { FormShow(); });
    cxGrid1 = new Grade(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    ADOQBaixaSel = new TabelaModelo({QString::fromUtf8("Cobrança"), QStringLiteral("Documento"), QStringLiteral("Parcela"),
                                     QStringLiteral("Vencimento"), QStringLiteral("Pontual"), QStringLiteral("Vlr. Parcela"),
                                     QStringLiteral("Saldo"), QStringLiteral("Vlr. Multa"), QStringLiteral("Vlr. Juros"),
                                     QStringLiteral("Desconto"), QStringLiteral("Vlr. Receber"), QStringLiteral("Vlr. Baixa"),
                                     QStringLiteral("Forma Pagto"), QStringLiteral("Empresa"), QStringLiteral("Baixa")},
                                    cxGrid1);
    // The instalment column's footer counts rows rather than summing them.
    ADOQBaixaSel->definirResumo(Parcela, TabelaModelo::Resumo::Contagem);
    // Days late, whole: the average is shown as a whole number too.
    ADOQBaixaSel->definirCasas(Pontual, 0);
    ADOQBaixaSel->definirResumo(Pontual, TabelaModelo::Resumo::Media);
    // The seven money columns are shown with two decimals and each is summed in the footer.
    for (int c : {Valor, Saldo, Multa, Juros, Desconto, Receber, Baixa}) {
        ADOQBaixaSel->definirCasas(c, 2);
        ADOQBaixaSel->definirResumo(c, TabelaModelo::Resumo::Soma);
    }
    cxGrid1->definirModelo(ADOQBaixaSel);
    cxGrid1->definirTextoVazio(QStringLiteral("Nenhuma parcela na baixa"));
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(new QLabel(QStringLiteral("Listagem das Parcelas a ser baixadas"), this));
    raiz->addWidget(cxGrid1);
    resize(1000, 480);
}

void TFParcelasBaixa::FormShow()
{
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(ParcelasBaixaSql);
    // The batch code is kept as text in BaixaSelect; CodigoNumero turns it into the number the
    // query binds.
    q.setParam(QStringLiteral("COD"), CodigoNumero(BaixaSelect.BaixaCodigo));
    q.setParam(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    q.open();
    // Somas starts from zero so that reopening the list never adds the same batch twice.
    Somas = {};
    std::vector<QVariantList> linhas;
    // Records are read by index with fieldAt, which walks them without moving through the query's
    // rows.
    for (int i = 0; i < q.recordCount(); ++i) {
        const BaixaSimulada b = BaixaSimulada::Ler(q, i);
        Somas.somar(b);
        // Days late goes into the "Pontual" column as a whole number, matching the zero decimals
        // set for it.
        const qint64 atraso = q.fieldAt(i, QStringLiteral("ATRASO")).asInt();
        linhas.push_back({q.fieldAt(i, QStringLiteral("nom_tip")).asTrimmed(), q.fieldAt(i, QStringLiteral("TITRECNUMDOC")).asTrimmed(),
                          q.fieldAt(i, QStringLiteral("PARCTITREC")).asTrimmed(),
                          q.fieldAt(i, QStringLiteral("PARTITRECVENC")).asDate().toString(QStringLiteral("dd/MM/yyyy")), atraso,
                          QVariant::fromValue(b.valor), QVariant::fromValue(b.saldo), QVariant::fromValue(b.multa),
                          QVariant::fromValue(b.juros), QVariant::fromValue(b.desconto), QVariant::fromValue(b.receber),
                          QVariant::fromValue(b.baixa), q.fieldAt(i, QStringLiteral("FORMPAGTIPO")).asTrimmed(),
                          q.fieldAt(i, QStringLiteral("EMPNOME")).asTrimmed(), q.fieldAt(i, QStringLiteral("TIPO")).asTrimmed()});
    }
    q.close();
    // The rows are handed to the model in one call after the query is closed, replacing whatever
    // the previous opening showed.
    ADOQBaixaSel->carregar(std::move(linhas));
    // The batch total the settlement keeps becomes the sum just read, one value per instalment as
    // BaixaSimulada computed it.
    BaixaSelect.BaixaValorTotal = Somas.total;
}
