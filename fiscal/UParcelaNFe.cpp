#include "UParcelaNFe.h"

#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "UDMS1.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ParcelaNFeVariaveis ParcelaNFe;
TFParcelaNFe* FParcelaNFe = nullptr;

namespace {

const QString kJaEmitida = QStringLiteral("Esta nota fiscal já foi emitida e não pode ser alterada.");

QString nota()
{
    const ParcelaNFeVariaveis& p = ParcelaNFe;
    return QStringLiteral(" Where EMPCODIGO=") + QString::number(p.ParcelaNFeEmpresa.trimmed().toLongLong()) + QStringLiteral(" and NF=")
        + QString::number(p.ParcelaNFeNumero.trimmed().toLongLong()) + QStringLiteral(" and MODELO=") + SqlTexto(p.ParcelaNFeModelo)
        + QStringLiteral(" and SERIE=") + SqlTexto(p.ParcelaNFeSerie);
}

} // namespace

QStringList ParcelaNFeGravacao()
{
    const ParcelaNFeVariaveis& p = ParcelaNFe;
    const QString empresa = QString::number(p.ParcelaNFeEmpresa.trimmed().toLongLong());
    const QString numero = QString::number(p.ParcelaNFeNumero.trimmed().toLongLong());
    if (p.ParcelaNFeNova)
        return {QStringLiteral("DECLARE @PAR INT"),
                QStringLiteral("SELECT @PAR=ISNULL(MAX(PARCEL),0)+1 From NOTA_FISCAL_PARCEL WITH (UPDLOCK,HOLDLOCK)") + nota(),
                QStringLiteral("INSERT INTO NOTA_FISCAL_PARCEL(EMPCODIGO,NF,MODELO,SERIE,PARCEL,NFVAL,NFVENC,FROMPAG)"),
                QStringLiteral("values(") + empresa + QLatin1Char(',') + numero + QLatin1Char(',') + SqlTexto(p.ParcelaNFeModelo)
                    + QLatin1Char(',') + SqlTexto(p.ParcelaNFeSerie) + QStringLiteral(",@PAR,") + p.ParcelaNFeValor + QLatin1Char(',')
                    + SqlTexto(p.ParcelaNFeVencimento) + QLatin1Char(',') + p.ParcelaNFeFormaPagto + QLatin1Char(')')};
    return {QStringLiteral("UPDATE NOTA_FISCAL_PARCEL SET NFVAL=") + p.ParcelaNFeValor + QStringLiteral(",NFVENC=")
            + SqlTexto(p.ParcelaNFeVencimento) + QStringLiteral(",FROMPAG=") + p.ParcelaNFeFormaPagto + QStringLiteral(" WHERE EMPCODIGO=")
            + empresa + QStringLiteral(" AND MODELO=") + SqlTexto(p.ParcelaNFeModelo) + QStringLiteral(" and NF=") + numero
            + QStringLiteral(" AND SERIE=") + SqlTexto(p.ParcelaNFeSerie) + QStringLiteral(" AND PARCEL=")
            + QString::number(p.Parcela.trimmed().toLongLong())};
}

QStringList ParcelaNFeRateio(const QString& k)
{
    const ParcelaNFeVariaveis& p = ParcelaNFe;
    const QString parcela = QString::number(k.trimmed().toLongLong());
    const bool ultima = p.ParcelaNFeParcela == p.ParcelaNFeQuantidade;
    const QString mantidas = (ultima ? QStringLiteral(" and PARCEL >= ") : QStringLiteral(" and PARCEL <= ")) + parcela;
    const QString rateadas = (ultima ? QStringLiteral(" and PARCEL < ") : QStringLiteral(" and PARCEL > ")) + parcela;
    return {QStringLiteral("DECLARE @VALTOT NUMERIC(12,2),@PARTOT INT,@VALPAG NUMERIC(12,2),@PARPAG INT,@VALPAR NUMERIC(12,2)"),
            QStringLiteral("SELECT @VALTOT=") + p.ParcelaNFeValorTotal.toFixed(2) + QStringLiteral(",@PARTOT=")
                + QString::number(p.ParcelaNFeQuantidade),
            QStringLiteral("SELECT @VALPAG=ISNULL(Sum(NFVAL),0),@PARPAG=ISNULL(Count(PARCEL),0) From NOTA_FISCAL_PARCEL") + nota() + mantidas,
            QStringLiteral("SELECT @VALPAR=(@VALTOT-@VALPAG),@PARTOT=(@PARTOT-@PARPAG)"),
            QStringLiteral("IF @PARTOT <> 0 SELECT @VALPAR=(@VALPAR/@PARTOT)"),
            QStringLiteral("Update NOTA_FISCAL_PARCEL Set NFVAL=@VALPAR") + nota() + rateadas};
}

TFParcelaNFe::TFParcelaNFe(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FParcelaNFe"));
    setWindowTitle(QStringLiteral("Alterar Parcela da NFe"));
    setModal(true);
    // Without the forms of payment no instalment can be confirmed: Confirmar
    // stays off until the next opening reads them.
    ui::Abertura::instalar(this, [this] { FormShow(); }, {QStringLiteral("BBConfirmar")});
    EParcela = new QLineEdit(this);
    EParcela->setObjectName(QStringLiteral("EParcela"));
    EParcela->setReadOnly(true);
    EVencimento = new QDateEdit(this);
    EVencimento->setObjectName(QStringLiteral("EVencimento"));
    EVencimento->setCalendarPopup(true);
    EValor = new QLineEdit(this);
    EValor->setObjectName(QStringLiteral("EValor"));
    CBForma = new QComboBox(this);
    CBForma->setObjectName(QStringLiteral("CBForma"));
    BBConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    BBConfirmar->setObjectName(QStringLiteral("BBConfirmar"));
    BBCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BBCancelar->setObjectName(QStringLiteral("BBCancelar"));
    auto* f = new QFormLayout;
    LParcela = new QLabel(QStringLiteral("Parcela"), this);
    LVencimento = new QLabel(QStringLiteral("Vencimento"), this);
    f->addRow(LParcela, EParcela);
    f->addRow(LVencimento, EVencimento);
    f->addRow(QStringLiteral("Valor"), EValor);
    f->addRow(QStringLiteral("Forma de pagto"), CBForma);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(BBConfirmar);
    b->addWidget(BBCancelar);
    auto* l = new QVBoxLayout(this);
    l->addLayout(f);
    l->addLayout(b);
    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFParcelaNFe::FormShow()
{
    ParcelaNFe.ParcelaNFeGravou = false;
    ParcelaNFe.ParcelaNFeRecusa.clear();
    EParcela->setText(ParcelaNFe.Parcela);
    EVencimento->setDate(ParcelaNFe.Vencimento.isValid() ? ParcelaNFe.Vencimento : QDate::currentDate());
    EValor->setText(ParcelaNFe.Valor.toBr());
    LParcela->setVisible(!ParcelaNFe.ParcelaNFeNova);
    EParcela->setVisible(!ParcelaNFe.ParcelaNFeNova);
    const bool nfe = ParcelaNFe.ParcelaNFeModelo.trimmed() == u"55";
    LVencimento->setVisible(nfe);
    EVencimento->setVisible(nfe);
    CBForma->clear();
    SqlQuery& q = DM1->Abrir(QStringLiteral("select FORMPAGTIPO from FORMA_PAGTO where imp_reg='S'"));
    for (q.first(); !q.eof(); q.next()) CBForma->addItem(q.field(QStringLiteral("FORMPAGTIPO")).asTrimmed());
    q.close();
    CBForma->setCurrentIndex(CBForma->findText(ParcelaNFe.ParcelaNFeFormaPagtoNome.trimmed()));
}

void TFParcelaNFe::BBConfirmarClick()
{
    if (!ui::Abertura::permitir(BBConfirmar)) return;
    ParcelaNFeVariaveis& p = ParcelaNFe;
    if (CBForma->currentIndex() < 0) {
        CBForma->setFocus();
        return;
    }
    // A typing slip is refused here rather than written as an instalment of 0.
    const std::optional<Money> lido = Money::parse(EValor->text());
    if (!lido) {
        ui::Informar(QString::fromUtf8("Valor inválido!"));
        EValor->setFocus();
        return;
    }
    SqlQuery& q = DM1->Abrir(QStringLiteral("select FORMPAG from FORMA_PAGTO where imp_reg='S' and FORMPAGTIPO=") + SqlTexto(CBForma->currentText()));
    p.ParcelaNFeFormaPagto = QString::number(q.isEmpty() ? 0 : q.field(QStringLiteral("FORMPAG")).asInt());
    q.close();
    // NFVAL keeps two places: the amount is rounded once here, and that one
    // value is shown, sent, compared with the one before and read back.
    const Money valor = Db::ValorColuna(*lido, 2);
    EValor->setText(valor.toBr());
    p.ParcelaNFeValor = valor.toFixed(2);
    p.ParcelaNFeVencimento = EVencimento->date().toString(QStringLiteral("yyyyMMdd"));
    p.Parcela = EParcela->text();
    // The instalment and the spreading it asks for land together or not at all.
    const bool ratear = valor != p.ParcelaNFeValorAnterior && ui::Confirmar(QStringLiteral("Deseja corrigir o valor das demais parcelas?"));
    // Every write on the note belongs to the note: any earlier write of the
    // note whose outcome was unknown is settled first (the same instalment
    // found there stands and nothing is sent again).
    NotaFiscalChave chave;
    chave.empresa = int(p.ParcelaNFeEmpresa.trimmed().toLongLong());
    chave.numero = int(p.ParcelaNFeNumero.trimmed().toLongLong());
    chave.modelo = p.ParcelaNFeModelo.trimmed();
    chave.serie = p.ParcelaNFeSerie.trimmed();
    const QVariantMap enviado{{QStringLiteral("TIPO"), QStringLiteral("parcela")},
                              {QStringLiteral("NOVA"), p.ParcelaNFeNova},
                              {QStringLiteral("PARCEL"), p.ParcelaNFeNova ? QString() : p.Parcela.trimmed()},
                              {QStringLiteral("NFVAL"), p.ParcelaNFeValor},
                              {QStringLiteral("FROMPAG"), p.ParcelaNFeFormaPagto},
                              {QStringLiteral("NFVENC"), p.ParcelaNFeVencimento},
                              {QStringLiteral("RATEAR"), ratear}};
    const NotaCondicao condicao = p.ParcelaNFeNota.sql.isEmpty() ? NotaNaoEmitida(chave, kJaEmitida) : p.ParcelaNFeNota;
    // An instalment edited is the row of its number; a new one's number is
    // the batch's, kept with the write's token: no row above a mark is ever
    // taken for it.
    Db::Leitura leitura;
    if (!p.ParcelaNFeNova)
        leitura = Db::ConferirLinhaAcima(
            Db::Linha{QStringLiteral("NOTA_FISCAL_PARCEL"),
                      {{QStringLiteral("EMPCODIGO"), chave.empresa}, {QStringLiteral("NF"), chave.numero}, {QStringLiteral("MODELO"), chave.modelo},
                       {QStringLiteral("SERIE"), chave.serie}, {QStringLiteral("PARCEL"), int(p.Parcela.trimmed().toLongLong())}},
                      {{QStringLiteral("NFVAL"), QVariant::fromValue(valor)}, {QStringLiteral("FROMPAG"), p.ParcelaNFeFormaPagto.toLongLong()},
                       {QStringLiteral("NFVENC"), QDate::fromString(p.ParcelaNFeVencimento, QStringLiteral("yyyyMMdd"))}},
                      {{QStringLiteral("NFVAL"), 2}}});
    if (ratear) leitura.alemDasLinhas = QStringLiteral("o rateio reescreve as demais parcelas da nota");
    Db::Envio envio{enviado, QStringLiteral("nota ") + QString::number(chave.numero), {}};
    if (p.ParcelaNFeNova) envio.valor = QStringLiteral("@PAR");
    try {
        Db::Gravar(
            NotaRegistro(chave), QStringLiteral("a parcela"), envio,
            [&] {
                // The note may have moved since the opener checked it
                // (another workstation, while this dialog was open): the
                // server refuses the batch then, under a lock on the note.
                QStringList lote{QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"), condicao.sql};
                lote << ParcelaNFeGravacao();
                if (ratear) lote << ParcelaNFeRateio(p.Parcela);
                if (!p.ParcelaNFeNova) {
                    lote << QStringLiteral("COMMIT TRAN");
                    DM1->Executar(lote);
                    return QVariant();
                }
                lote << QStringLiteral("COMMIT TRAN") << QStringLiteral("SELECT @PAR PAR");
                SqlQuery& q = DM1->Abrir(lote);
                const QVariant numero = q.isEmpty() ? QVariant() : q.field(QStringLiteral("PAR")).value();
                q.close();
                return numero;
            },
            leitura);
    } catch (const DbError& e) {
        // This same instalment, written from an earlier opening and found only
        // now: nothing went. It is the note's, so the opener is told one was
        // written; the dialog stays, as the message says, for another.
        if (Db::AnteriorIgualDe(e)) {
            p.ParcelaNFeGravou = true;
            throw;
        }
        const QString motivo = condicao.motivo(e);
        if (motivo.isEmpty()) throw;
        // The opener shows the note as it stands and tells the operator why.
        p.ParcelaNFeRecusa = motivo;
        reject();
        return;
    }
    p.ParcelaNFeGravou = true;
    accept();
}
