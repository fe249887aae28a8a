/*
 * Builds the customer's standing at the counter from database queries and paints it on the sale
 * screen. ClienteSituacaoVerificar starts a banner from the status letter, adds overdue
 * instalments and, when asked, the newest credit consultation, joining each piece with
 * BannerJuntar and turning `situacao` into "S" when a credit sale needs a release;
 * ClienteBannerMostrar then shows that banner. ClienteSaldoCalcular writes the available credit
 * into the shared ClienteStatus, and ClienteLimiteMostrar reads it from there, so the balance must
 * be calculated for the current customer before the limit is shown. The text, SQL and limit rules
 * are plain functions kept apart from the widget code, so they can be checked without a screen.
 */
#include "UClienteStatus.h"

#include "core/UDM1.h"
#include "platform/ui/Ui.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTimer>
#include <QWidget>

// Shared by the sale: ClienteSaldoCalcular writes ClienteSaldo and ClienteLimiteMostrar reads it;
// ClienteStatusReiniciar puts it back to Money().
ClienteStatusEstado ClienteStatus;

QString BannerSituacaoInicio(const QString& situacao)
{
    // Only "B" and "P" open the banner; any other letter, empty included, starts with nothing, so
    // the first piece joined later has no leading separator.
    if (situacao == QLatin1String("B")) return QStringLiteral("Cliente Bloqueado");
    if (situacao == QLatin1String("P")) return QStringLiteral("Cliente Precadastro");
    return {};
}

QString BannerJuntar(const QString& banner, const QString& parte)
{
    // Example: "Cliente Bloqueado" joined with "Cliente com 1 parcela vencendo hoje" gives
    // "Cliente Bloqueado - Cliente com 1 parcela vencendo hoje"; an empty banner takes the part
    // alone.
    return banner.isEmpty() ? parte : banner + QStringLiteral(" - ") + parte;
}

QString ParcelasVencidasTexto(int quantidade, int dias)
{
    QString vencimento = quantidade == 1 ? QStringLiteral(" vencenda") : QStringLiteral(" vencendas");
    // Days 0 and 1 replace the singular or plural ending outright; only other values append the
    // count, e.g. quantidade 2 and dias 5 give "Cliente com 2 parcelas vencendas há 5 dias".
    if (dias == 0) vencimento = QStringLiteral(" vencendo hoje");
    else if (dias == 1) vencimento = QStringLiteral(" venceu ontem");
    else vencimento += QStringLiteral(" há ") + QString::number(dias) + QStringLiteral(" dias");
    const QString inicio = quantidade == 1 ? QStringLiteral("Cliente com 1 parcela")
                                           : QStringLiteral("Cliente com ") + QString::number(quantidade) + QStringLiteral(" parcelas");
    return inicio + vencimento;
}

QString ConsultaValidadeTexto(int dias, bool& bloqueia)
{
    // `bloqueia` is set before the early empty return, so the caller always gets it; only a
    // positive count (validity already passed) blocks, while day 0 warns without blocking.
    bloqueia = dias > 0;
    QString validade;
    if (dias == 0) validade = QStringLiteral("vence hoje");
    else if (dias == 1) validade = QStringLiteral("venceu ontem");
    else if (dias > 1) validade = QStringLiteral("vencida há ") + QString::number(dias) + QStringLiteral(" dias");
    else validade = QStringLiteral("vencerá em ") + QString::number(-dias) + QStringLiteral(" dias ");
    // A consultation still valid for more than 15 days says nothing.
    if (dias < -15) return {};
    return QStringLiteral("Consulata de credito ") + validade;
}

QString ParcelasVencidasSql(qint64 cliente)
{
    // The expression appears twice, for DIAS and inside LIBERADO, so both count the same way:
    // calendar days since the latest open due date, less two per week boundary crossed, less one
    // when that date is weekday 1 under the server's DATEFIRST setting.
    const QString semanas = QStringLiteral(
        "(2 * (DATEDIFF(week, MAX(PARTITRECVENC), GETDATE()) - DATEDIFF(week, DATEADD(day, 1, MAX(PARTITRECVENC)), GETDATE()))) -");
    // Counts open ('A') instalments due up to today; LIBERADO is 'S' when ABILIT is 'N' or null,
    // and otherwise 'N' only when the counted days exceed LIMITATRASO.
    return QStringList{
        QStringLiteral("Select Count(PARCTITREC) QUANT,"),
        QStringLiteral("ISNULL(DATEDIFF(day, MAX(PARTITRECVENC), GETDATE()) -"),
        semanas,
        QStringLiteral("CASE WHEN DATEPART(weekday, MAX(PARTITRECVENC)) = 1 THEN 1 ELSE 0 END, 0) AS DIAS,"),
        QStringLiteral("case max(ISNULL(ABILIT,'N')) when 'N' then 'S' else case when ISNULL(DATEDIFF(day, MAX(PARTITRECVENC), GETDATE()) -"),
        semanas,
        QStringLiteral("CASE WHEN DATEPART(weekday, MAX(PARTITRECVENC)) = 1 THEN 1 ELSE 0 END, 0 )>max(LIMITATRASO) then 'N' else 'S' end end LIBERADO"),
        QStringLiteral("From PARCEL_TITREC P"),
        QStringLiteral("left join TIT_REC T on T.EMPCODIGO=P.EMPCODIGO and T.TITREC=P.TITREC"),
        QStringLiteral("left join PARAM_SISTEM on CODIGO=62 AND EMP=P.EMPCODIGO"),
        QStringLiteral("left join PARAMPROG C on C.EMPCODIGO=P.EMPCODIGO"),
        QStringLiteral("where "),
        QStringLiteral("CLIECODIGO =") + QString::number(cliente) + QStringLiteral(" and"),
        QStringLiteral("PARTITRECVENC <= convert(date,GETDATE()) and"),
        QStringLiteral("PARTITRECABFEC='A'"),
    }.join(QLatin1Char('\n'));
}

QString ConsultaCreditoSql(qint64 cliente)
{
    // Only the newest consultation is read (top 1 by VALIDADE descending); a missing TIPO reads as
    // 'SERASA', and dias uses the same working-day count, positive once VALIDADE has passed.
    return QStringLiteral(
               "SELECT top 1 RESULT,isnull(TIPO,'SERASA') tipo,ISNULL(DATEDIFF(day, VALIDADE, GETDATE()) -(2 * (DATEDIFF(week, "
               "VALIDADE, GETDATE()) - DATEDIFF(week, DATEADD(day, 1, VALIDADE), GETDATE()))) -CASE WHEN DATEPART(weekday, "
               "VALIDADE) = 1 THEN 1 ELSE 0 END, 0) dias\n")
        + QStringLiteral("FROM CLIENTE_CONSULTA WHERE CLIECODIGO=") + QString::number(cliente)
        + QStringLiteral(" order by VALIDADE desc");
}

QString ClienteSituacaoVerificar(const QString& cliente, QString& situacao, bool consultaCliente)
{
    const qint64 codigo = CodigoNumero(cliente);
    QString banner = BannerSituacaoInicio(situacao);

    SqlQuery& q = DM1->Abrir(ParcelasVencidasSql(codigo));
    // No row reads as zero instalments, which leaves the banner and `situacao` as they came in.
    const int quant = q.eof() ? 0 : int(q.field(QStringLiteral("QUANT")).asInt());
    if (quant > 0) {
        const int dias = int(q.field(QStringLiteral("DIAS")).asInt());
        banner = BannerJuntar(banner, ParcelasVencidasTexto(quant, dias));
        // Overdue instalments always reach the banner, but they hold the credit sale only when
        // LIBERADO is 'N'.
        if (q.field(QStringLiteral("LIBERADO")).asTrimmed() == QLatin1String("N")) situacao = QStringLiteral("S");
    }

    // With consultaCliente false only the status letter and the overdue instalments count.
    if (consultaCliente) {
        SqlQuery& c = DM1->Abrir(ConsultaCreditoSql(codigo));
        // Three cases: no consultation and result 'R' both set "S"; any other result leaves the
        // decision to its validity.
        if (c.eof()) {
            situacao = QStringLiteral("S");
            banner = BannerJuntar(banner, QStringLiteral("(Cliente sem consulta de credito) Favor consultar para vendas a prazo!"));
        } else if (c.field(QStringLiteral("RESULT")).asTrimmed() == QLatin1String("R")) {
            situacao = QStringLiteral("S");
            banner = BannerJuntar(banner, QStringLiteral("Restrição ") + c.field(QStringLiteral("tipo")).asTrimmed());
        } else {
            bool bloqueia = false;
            const QString validade = ConsultaValidadeTexto(int(c.field(QStringLiteral("dias")).asInt()), bloqueia);
            if (bloqueia) situacao = QStringLiteral("S");
            if (!validade.isEmpty()) banner = BannerJuntar(banner, validade);
        }
    }
    return banner;
}

void LegendaAvisoDefinir(QLabel* legenda, const QString& aviso)
{
    if (!legenda) return;
    // A warning of only spaces counts as none.
    const bool ha = !aviso.trimmed().isEmpty();
    legenda->setProperty("icone", ha ? QStringLiteral("aviso") : QString());
    legenda->setToolTip(ha ? aviso.trimmed() : QString());
    // The warning icon is drawn at the caption's left, its text moved past it;
    // clicks go through to the caption.
    auto* icone = legenda->findChild<QLabel*>(QStringLiteral("LegendaAviso"), Qt::FindDirectChildrenOnly);
    // The icon label is created on the first warning and found again by its object name
    // afterwards; with no warning and no icon yet, nothing is created.
    if (!icone && ha) {
        icone = new QLabel(legenda);
        icone->setObjectName(QStringLiteral("LegendaAviso"));
        icone->setAttribute(Qt::WA_TransparentForMouseEvents);
        icone->setPixmap(legenda->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
        icone->setFixedSize(16, 16);
        icone->move(0, 0);
        legenda->setMinimumHeight(16);
    }
    if (icone) icone->setVisible(ha);
    // An indent of 20 moves the text past the 16-pixel icon; -1 gives back the style's own indent.
    legenda->setIndent(ha ? 20 : -1);
}

void ClienteBannerMostrar(const QString& banner, bool bannerVisivel, QPlainTextEdit* memo, QWidget* painel,
                          QLabel* legenda, QTimer* corMensagem)
{
    // Every widget pointer may be null and is skipped; the information box appears only for a
    // non-empty banner, and the panel only when there is a banner and bannerVisivel allows it.
    if (memo) memo->setPlainText(banner);
    if (!banner.isEmpty()) ui::Informar(banner);
    LegendaAvisoDefinir(legenda, banner);
    if (painel) painel->setVisible(!banner.isEmpty() && bannerVisivel);
    if (corMensagem) corMensagem->start();
}

// @PED leaves the current order out of the pending sales, so the sale being made is not counted
// against its own credit.
QString ClienteSaldoSql(qint64 cliente, qint64 pedido)
{
    // Each part is a sum of its own, so two parts of the same amount both count.
    return QStringList{
        QStringLiteral("declare @CLI INT=") + QString::number(cliente) + QStringLiteral(",@PED INT=") + QString::number(pedido),
        QStringLiteral("select isnull((select sum(ISNULL(CLIELIMICRED,0)) from CLIENTE where CLIECODIGO=@CLI),0)"),
        QStringLiteral(" -isnull((select sum(P.PARTITRECSALDPG) from PARCEL_TITREC P left join TIT_REC T on T.EMPCODIGO=P.EMPCODIGO "
                       "and T.TITREC=P.TITREC where P.CLIECODIGO=@CLI and P.PARTITRECABFEC='A' and ISNULL(T.TITOCULT,'N')<>'S'),0)"),
        QStringLiteral(" -isnull((select sum(PS.PARCVAL) from PARCELSAIDA PS join SAIDA S on S.EMPCODIGO=PS.EMPCODIGO and "
                       "S.PEDIDO=PS.PEDIDO join TIPO_SAIDA TS on TS.TIPSAID=S.SAIDTIP join FORMA_PAGTO F on F.FORMPAG=PS.FROMPAG "
                       "where S.CLIECODIGO=@CLI and S.PEDIDO<>@PED and S.VENDSTAT='S' and S.CANCELADO='N' and S.ENVFIN='N' "
                       "and TS.FATURAM='S' and TS.GERVEND='S' and F.TITINT='T'),0)"),
        QStringLiteral(" -isnull((select sum(LANCHEQVALOR) from LANC_CHEQ where CLIECODIGO=@CLI and LANCHEQABFE='A' and "
                       "LANCHEQTIPCHEQ='P' and LANCHEQVENC>GETDATE()),0)"),
        QStringLiteral(" -isnull((select sum((ISNULL(S.SAIDVALPROD,0)+ISNULL(S.VALFRETCOB,0)+ISNULL(S.TOTSERV,0)+ISNULL(S.VALJURO,0))"
                       "-(ISNULL(S.VALDESCADI,0)+ISNULL(S.VALHAVER,0))) from SAIDA S join TIPO_SAIDA TS on TS.TIPSAID=S.SAIDTIP "
                       "where S.CLIECODIGO=@CLI and S.PEDIDO<>@PED and S.CANCELADO='N' and TS.TRANSFOFIC='S' and TS.GERVEND='N'),0) saldo"),
    }.join(QLatin1Char('\n'));
}

Money ClienteSaldoCalcular(const QString& cliente, const QString& pedido)
{
    SqlQuery& q = DM1->Abrir(ClienteSaldoSql(CodigoNumero(cliente), CodigoNumero(pedido)));
    // No row gives Money(); the value is stored in ClienteStatus before it is returned.
    ClienteStatus.ClienteSaldo = q.eof() ? Money() : q.field(QStringLiteral("saldo")).asMoney();
    return ClienteStatus.ClienteSaldo;
}

QString LimiteFormatar(const Money& valor)
{
    // "R$ #,##0.00 ": the sign goes before the currency symbol.
    const bool negativo = valor < Money();
    // Example: -50 gives "-R$ " followed by 50 in toBr's two-decimal form and a trailing space.
    return (negativo ? QStringLiteral("-R$ ") : QStringLiteral("R$ ")) + (negativo ? -valor : valor).toBr(2)
        + QLatin1Char(' ');
}

int LimiteStatusIcone(const Money& saldo, const Money& parcelasAnalise)
{
    // A balance of zero or less is the alarm level before any division, which also keeps the
    // division below off zero.
    if (saldo <= Money()) return 4;
    // Example with saldo 1000: instalments of 850 give 85, level 2; 950 gives level 3; exactly
    // 1000 gives 100, not above 100, so level 3; 1001 gives level 4.
    const Money p = parcelasAnalise * 100 / saldo;
    if (p > Money(100)) return 4;
    if (p > Money(90)) return 3;
    if (p > Money(80)) return 2;
    return 1;
}

LimiteExibicao ClienteLimiteCalcular(const Money& saldo, const Money& totalVenda, const Money& parcelasAnalise)
{
    LimiteExibicao r;
    const Money aposVenda = saldo - totalVenda;
    // Only a strictly positive balance after the sale is navy; exactly zero is red.
    r.positivo = aposVenda > Money();
    r.cor10 = r.positivo ? QColor(0x00, 0x00, 0x80) : QColor(0xFF, 0x00, 0x00);   // navy or red
    r.texto10 = LimiteFormatar(saldo);
    // The updated amount is added only when the sale total is not zero.
    if (!totalVenda.isZero()) r.texto10 += QStringLiteral(" Limite atualizado ") + LimiteFormatar(aposVenda);
    r.status = LimiteStatusIcone(saldo, parcelasAnalise);
    const Money aposParcelas = saldo - parcelasAnalise;
    // The verification text is black only when the balance left after the instalments is above
    // zero.
    r.cor11 = aposParcelas > Money() ? QColor(0, 0, 0) : QColor(0xFF, 0x00, 0x00);
    r.texto11 = LimiteFormatar(saldo);
    if (!parcelasAnalise.isZero()) r.texto11 += QStringLiteral(" atualizado ") + LimiteFormatar(aposParcelas);
    return r;
}

QIcon StatusIcone(int nivel)
{
    static const QColor cores[] = {QColor(0x2E, 0xA0, 0x43), QColor(0xE0, 0xC0, 0x20), QColor(0xF0, 0x80, 0x20),
                                   QColor(0xD0, 0x20, 0x20)};
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // qBound keeps the index inside the four colours: level 0 paints as 1 and level 5 as 4.
    g.setBrush(cores[qBound(1, nivel, 4) - 1]);
    g.setPen(Qt::NoPen);
    g.drawEllipse(1, 1, 14, 14);
    // Painting is ended before the pixmap is handed to the icon.
    g.end();
    return QIcon(p);
}

// The limit item uses the normal (1) and alarm (4) pictures of the status set.
QIcon LimiteIcone(bool positivo) { return StatusIcone(positivo ? 1 : 4); }

namespace {

void iconeDefinir(QLabel* rotulo, const QIcon& icone, const QVariant& marca)
{
    if (!rotulo) return;
    rotulo->setPixmap(icone.pixmap(16, 16));
    // The "icone" property tells which picture is shown: a text for the limit item, the level
    // number for the verification item.
    rotulo->setProperty("icone", marca);
}

void rotuloDefinir(QLabel* rotulo, const QString& texto, const QColor& cor)
{
    if (!rotulo) return;
    rotulo->setText(texto);
    QPalette p = rotulo->palette();
    p.setColor(QPalette::WindowText, cor);
    rotulo->setPalette(p);
}

} // namespace

void ClienteLimiteMostrar(const LimiteTela& tela, const Money& totalVenda, const Money& parcelasAnalise)
{
    // Reads the stored balance; after ClienteStatusReiniciar it is Money(), which
    // LimiteStatusIcone rates as alarm.
    const LimiteExibicao r = ClienteLimiteCalcular(ClienteStatus.ClienteSaldo, totalVenda, parcelasAnalise);
    // The limit item is made visible first; any null label is skipped inside the helpers.
    if (tela.item10) tela.item10->setVisible(true);
    iconeDefinir(tela.icone10, LimiteIcone(r.positivo), r.positivo ? QStringLiteral("positivo") : QStringLiteral("negativo"));
    rotuloDefinir(tela.Label10, r.texto10, r.cor10);
    iconeDefinir(tela.icone11, StatusIcone(r.status), r.status);
    rotuloDefinir(tela.Label11, r.texto11, r.cor11);
}
