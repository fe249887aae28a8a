#include "UCaixaMenu.h"

#include "UDMPE.h"
#include "core/PassosDevidos.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "core/UFunctionsPreco.h"
#include "finance/UFechamentoCaixa.h"
#include "finance/URetiradaCaix.h"
#include "finance/UTransfCaixa.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "platform/report/Report.h"
#include "platform/ui/Ui.h"
#include "printing/UDMPrint.h"

#include <stdexcept>

namespace {

void ImpressaoPadrao(ImpressaoMetodo m)
{
    if (!DMPrint) throw std::runtime_error("O módulo de impressão não está disponível.");
    switch (m) {
    case ImpressaoMetodo::Transferencia: DMPrint->ImprimirTransferencia(); return;
    case ImpressaoMetodo::TransfTodas: DMPrint->ImprimirTransfTodas(); return;
    case ImpressaoMetodo::Caixa: DMPrint->ImprimirCaixa(); return;
    case ImpressaoMetodo::FechamentoCaixa: DMPrint->ImprimirFechamentoCaixa(); return;
    case ImpressaoMetodo::CaixaFechamento: DMPrint->ImprimirCaixaFechamento(); return;
    }
}

// A register number goes into the batch as a number, never as text.
QString CaixaNumeroSql(const QString& numero)
{
    bool ok = false;
    const qint64 n = numero.trimmed().toLongLong(&ok);
    if (!ok || n < 0) throw DbError(QStringLiteral("Número de caixa inválido: ") + numero);
    return QString::number(n);
}

// The register's thermal and A4 reports share these parameters.
void CaixaRelatorioParametros(const QString& caixaNumero)
{
    ImpParam.ImpCaixaUsuario = QString::number(CaixaUsuarioDefinir());
    ImpParam.ImpEmpresa = QString::number(Sessao.EmpresaCodigo);
    ImpParam.ImpCaixaSituacao = QStringLiteral("A");
    ImpParam.ImpDataInicial.clear();
    ImpParam.ImpDataFinal.clear();
    ImpParam.ImpCaixaNumero = caixaNumero;
    ImpParam.ImpDireto = false;
}

// Whether the till has no open entry of the closing's filter and the company
// no open occurrence. A missing answer is no proof of an empty till.
bool CaixaVazio(int empresa, int usuario, const QString& caixaNumero)
{
    const QString caixa = CaixaNumeroSql(caixaNumero);
    const QString filtro = caixa != QLatin1String("0") ? QStringLiteral("CAIXA=") + caixa : QStringLiteral("USUCOD=%1").arg(usuario);
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select CASE WHEN EXISTS(Select 1 From CAIXA_FRENTE Where SITUA='A' and EMPCODIGO=%1 and %2)"
                                            " or EXISTS(Select 1 From CAIXA_FRENTE_OCORECIA Where SITUA='A' and EMPCODIGO=%1)"
                                            " THEN 'N' ELSE 'S' END VAZIO")
                                 .arg(empresa)
                                 .arg(filtro));
    const bool vazio = !q.isEmpty() && q.field(QStringLiteral("VAZIO")).asTrimmed() == u"S";
    q.close();
    return vazio;
}

// Which closing a "Fechar Caixa" is: the till's highest movement and the
// server's day when it was answered. Asked again for a closing whose outcome
// is unknown, it names the same closing (that closing adds no movement);
// once the till moved, or on another day, it is another closing, sent as such.
QVariantMap CaixaFechamentoIdentidade(int empresa, int usuario, const QString& caixaNumero)
{
    const QString caixa = CaixaNumeroSql(caixaNumero);
    const QString filtro = caixa != QLatin1String("0") ? QStringLiteral("CAIXA=") + caixa : QStringLiteral("USUCOD=%1").arg(usuario);
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT ISNULL(MAX(CAICOD),0) CAIMAX,CONVERT(char(8),GETDATE(),112) DIA FROM CAIXA_FRENTE "
                                            "WHERE EMPCODIGO=%1 AND %2")
                                 .arg(empresa)
                                 .arg(filtro));
    if (q.isEmpty()) {
        q.close();
        throw DbError(QStringLiteral("O caixa não pôde ser lido: nada foi fechado."));
    }
    const QVariantMap id{{QStringLiteral("caixa"), caixaNumero},
                         {QStringLiteral("usuario"), usuario},
                         {QStringLiteral("CAIMAX"), q.field(QStringLiteral("CAIMAX")).asInt()},
                         {QStringLiteral("DIA"), q.field(QStringLiteral("DIA")).asTrimmed()}};
    q.close();
    return id;
}

} // namespace


std::function<void(ImpressaoMetodo)> ImpressaoExecutar = ImpressaoPadrao;

void ImpressaoExecutarReiniciar()
{
    ImpressaoExecutar = ImpressaoPadrao;
}

int CaixaUsuarioDefinir()
{
    Sessao.CaixaUsuario = ParamSistemLer(Sessao.EmpresaCodigo, 55) == QLatin1String("N") ? 0 : Sessao.UsuarioCodigo;
    return Sessao.CaixaUsuario;
}

void CaixaLancamentoAbrir(const CaixaMenuContexto& c)
{
    // A voucher a stopped program (or a dialog closed on an unknown outcome) never offered comes first.
    LancamentosDevidosOferecer();
    TFRetiradaCaix d(c.dono);
    RetiradaCaix.RetiradaUsuario = QString::number(Sessao.UsuarioCodigo);
    RetiradaCaix.RetiradaEmpresa = QString::number(Sessao.EmpresaCodigo);
    ui::ModalExecutar(d);
}

void CaixaTransferenciaAbrir(const CaixaMenuContexto& c)
{
    CaixaUsuarioDefinir();
    if (!c.conexao()) return;
    TFTransfCaixa d(c.dono);
    TransfCaixa.TransfCaixaUsuario = Sessao.CaixaUsuario;
    ui::ModalExecutar(d);
}

void CaixaTermicaImprimir()
{
    CaixaRelatorioParametros(Sessao.CaixaNumero);
    ImpressaoExecutar(ImpressaoMetodo::FechamentoCaixa);
}

void CaixaA4Imprimir()
{
    CaixaRelatorioParametros(QStringLiteral("0"));
    // Switch 250 'S' sends the register report to the thermal printer.
    const bool termica = ParamSistemLer(Sessao.EmpresaCodigo, 250) == QLatin1String("S");
    ImpressaoExecutar(termica ? ImpressaoMetodo::FechamentoCaixa : ImpressaoMetodo::Caixa);
}

QStringList CaixaFechamentoLote(int empresa, int usuario, const QString& caixaNumero, const QString& usuarioNome)
{
    const QString caixa = CaixaNumeroSql(caixaNumero);
    const QString filtro = caixa != QLatin1String("0") ? QStringLiteral("AND CAIXA=@CODCX") : QStringLiteral("AND USUCOD=@USU");
    // The amount is what the entries being closed moved, form of payment by form.
    const QString filtroSoma = caixa != QLatin1String("0") ? QStringLiteral("AND C.CAIXA=@CODCX") : QStringLiteral("AND C.USUCOD=@USU");
    // XACT_ABORT rolls the whole closing back on any error; the locks keep
    // entries recorded meanwhile out of both the amount and the closing.
    return {
        QStringLiteral("SET XACT_ABORT ON"),
        QStringLiteral("DECLARE @COD INT,@EMP INT=%1,@USU INT=%2,@CODCX INT=%3,@VALOR NUMERIC(14,2)")
            .arg(empresa)
            .arg(usuario)
            .arg(caixa),
        QStringLiteral("BEGIN TRANSACTION"),
        QStringLiteral("SELECT @VALOR=ISNULL(SUM(ISNULL(CF.VALCRED,0)-ISNULL(CF.VALDEBI,0)),0)"),
        QStringLiteral("FROM CAIXA_FRENTE C WITH (UPDLOCK,HOLDLOCK)"),
        QStringLiteral("INNER JOIN CAIXA_FRENTE_FORPAG CF ON CF.EMPCODIGO=C.EMPCODIGO AND CF.CAICOD=C.CAICOD"),
        QStringLiteral("WHERE C.SITUA='A' AND C.EMPCODIGO=@EMP"),
        filtroSoma,
        QStringLiteral("INSERT INTO CAIXA_FECHAMENTO(EMPCODIGO,TERMIN,USUCOD,CAIDAT,USUCAIX,VALOR)"),
        QStringLiteral("VALUES(@EMP,1,@USU,GetDate(),@USU,@VALOR)"),
        QStringLiteral("SELECT @COD=SCOPE_IDENTITY()"),
        QStringLiteral("UPDATE CAIXA_FRENTE SET SITUA='F',CODFECH=@COD WHERE SITUA='A' AND EMPCODIGO=@EMP"),
        filtro,
        QStringLiteral("UPDATE CAIXA_FRENTE_OCORECIA SET SITUA='F',CODFECH=@COD WHERE EMPCODIGO=@EMP AND SITUA='A'"),
        QStringLiteral("INSERT INTO CAIXA_FRENTE_OCORECIA(EMPCODIGO,USUCOD,TIPOCO,CAIDOC,VALTOT,HISTORICO)"),
        QStringLiteral("VALUES(@EMP,@USU,21,@COD,@VALOR,") + SqlTexto(QStringLiteral("FECHAMENTO DE CAIXA - ") + usuarioNome)
            + QStringLiteral(")"),
        QStringLiteral("COMMIT TRANSACTION"),
        QStringLiteral("SELECT @COD COD"),
    };
}

namespace {

const QString kFechamentoOQue = QStringLiteral("o fechamento do caixa");

// The report of the till's closing numbered `codigo`; `texto` heads it.
void FechamentoRelatorioImprimir(const QString& codigo, const QString& texto, const QString& caixaNumero)
{
    FechamentoRelatorioParametros(codigo, texto, caixaNumero);
    ImpressaoExecutar(ImpressaoMetodo::CaixaFechamento);
}

} // namespace

void FechamentosDevidosImprimir(bool inicio, const QString& dito)
{
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoFechamentoRelatorio)) {
        const QVariantMap& d = p.dados;
        // The report names the till's user and company of the session.
        if (d.value(QStringLiteral("EMPCODIGO")).toLongLong() != Sessao.EmpresaCodigo
            || d.value(QStringLiteral("USUCOD")).toLongLong() != Sessao.UsuarioCodigo)
            continue;
        const QString token = d.value(kFechamentoDevidoToken).toString();
        const QString reg = FechamentoRegistro(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo);
        // Still the record's in the journal: an outcome not known yet is
        // settled by the closing's next move, which prints the report itself;
        // one the start settled (and told) is taken at the closing's next choice.
        const std::optional<Db::Pendente> pendente = Db::PendenteLer(reg);
        const bool doDiario = pendente && pendente->token == token;
        if (doDiario && (inicio || !pendente->achada)) continue;
        const PassosDevidos::Desfecho fim = PassosDevidos::DesfechoLer(p, kFechamentoDevidoToken, reg, QStringLiteral("O fechamento do caixa"));
        if (fim.estado == PassosDevidos::Desfecho::Desconhecida) {
            // It stays owed for the next start or choice.
            ui::Erro(fim.texto(QString::fromUtf8("O relatório do fechamento do caixa será impresso quando o servidor puder dizer se "
                                                 "ele foi gravado.")));
            continue;
        }
        if (fim.estado == PassosDevidos::Desfecho::Velha)
            ui::Erro(fim.texto(QString::fromUtf8("O relatório dele não é impresso: confira os fechamentos do caixa.")));
        const bool gravada = fim.estado == PassosDevidos::Desfecho::Gravada;
        const QString codigo = fim.valor.toString().trimmed();
        if (!gravada || codigo.isEmpty() || codigo == u"0") {
            // Not recorded: nothing is owed. Recorded without its code: nothing to print it by.
            if (gravada) {
                FechamentoContagemConcluida(token);
                ui::Erro(QString::fromUtf8("O fechamento do caixa foi gravado, mas o código dele não chegou do servidor: o "
                                           "relatório do fechamento não foi impresso."));
            }
            FechamentoRelatorioDevidoRemover(token);
            continue;
        }
        // Told already by the start, by the journal's settling or by the choice's own.
        const bool dizer = !doDiario && !fim.dito && token != dito;
        if (dizer) ui::Informar(Db::MensagemAnterior(kFechamentoOQue, {}, true));
        const QString texto = QString::fromUtf8("Fechamento anterior nº ") + codigo;
        const QString caixa = d.value(QStringLiteral("CAIXA")).toString();
        if (d.value(QStringLiteral("CONTAGEM")).toBool()) FechamentoRelatoriosImprimir(codigo, texto, caixa);
        else FechamentoRelatorioImprimir(codigo, texto, caixa);
        // Only once printed; the count kept for that closing owes nothing now.
        FechamentoContagemConcluida(token);
        FechamentoRelatorioDevidoRemover(token);
    }
    // ...and the transfers' close its blind count's closings owe, once the
    // report loop has told their outcome.
    FechamentoTransferenciasDevidasFechar(inicio);
}

QString CaixaFechar(const CaixaMenuContexto& c)
{
    // Each choice of "Fechar Caixa" is a move of its own, as a dialog's
    // opening is: an earlier closing whose outcome stayed unknown is told, and
    // never taken for this one, however equal what they send (a till that
    // did not move since sends the same).
    const quint64 escolha = Db::AberturaNova();
    const QString empresa = QString::number(Sessao.EmpresaCodigo);
    const QString usuario = QString::number(Sessao.UsuarioCodigo);
    CaixaUsuarioDefinir();
    if (ParamSistemLer(Sessao.EmpresaCodigo, 142) == QLatin1String("S")) CaixaTransferenciaAbrir(c);
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo Fechar este caixa?"))) return QStringLiteral("0");
    if (!c.conexao()) return QStringLiteral("0");
    const bool fecharTransferencias = ParamSistemLer(Sessao.EmpresaCodigo, 357) == QLatin1String("S");

    if (Sessao.ParamNumerario) {
        // The counting dialog records and prints the closing itself. Each
        // opening of it is a move of its own (its ui::Abertura): what it hands
        // back is this choice's closing only, and the transfers' close goes
        // for that one alone. An earlier closing it finds is told and printed
        // there as the earlier one.
        FechamentoCaixa.FechamentoConferido = false;
        FechamentoCaixa.FechamentoCodigo = QStringLiteral("0");
        // With switch 357 each closing the dialog sends owes its transfers'
        // close from before it goes: a stop before the close below leaves it
        // to the next start or choice, for that closing's own code.
        FechamentoCaixa.FechamentoFecharTransferencias = fecharTransferencias;
        // The report of an earlier closing a stopped program owes comes first.
        FechamentosDevidosImprimir(false);
        {
            TFFechamentoCaixa d(c.dono);
            ui::ModalExecutar(d);
        }
        if (FechamentoCaixa.FechamentoConferido && fecharTransferencias)
            FechamentoTransferenciasFechar(FechamentoCaixa.FechamentoToken, FechamentoCaixa.FechamentoCodigo, escolha);
        return FechamentoCaixa.FechamentoConferido ? FechamentoCaixa.FechamentoCodigo : QStringLiteral("0");
    }

    const QString& oQue = kFechamentoOQue;
    const int emp = Sessao.EmpresaCodigo, usu = Sessao.UsuarioCodigo;
    const QString registro = Db::Registro(QStringLiteral("caixa.fechamento"), {emp, usu});
    if (Sessao.CaixaNumero.trimmed().isEmpty()) Sessao.CaixaNumero = QStringLiteral("1");
    const QVariantMap enviado = CaixaFechamentoIdentidade(emp, usu, Sessao.CaixaNumero);
    // A closing whose answer was lost and could not be checked then is read
    // back and told before anything of this one goes (from this menu or any
    // other window). Another choice's, it never stands for this one: found
    // written only now, of the same values, nothing goes and the operator
    // reads it; the next choice closes what the till holds then. That
    // closing's report was never printed: it is, once, under its own code and
    // headed as the earlier closing's.
    const std::optional<Db::Pendente> pendente = Db::PendenteLer(registro);
    const QString tokenAntes = pendente ? pendente->token : QString();
    try {
        Db::JaGravada(registro, enviado, escolha);
    } catch (const DbError& e) {
        const Db::Anterior* a = Db::AnteriorIgualDe(e);
        if (!a) throw;
        ui::ExcecaoMostrar(e);
        const QString anterior = a->valor.toString().trimmed();
        if (!anterior.isEmpty() && anterior != QLatin1String("0"))
            FechamentoRelatorioImprimir(anterior, QString::fromUtf8("Fechamento anterior nº ") + anterior, Sessao.CaixaNumero);
        FechamentoRelatorioDevidoRemover(tokenAntes);
        return QStringLiteral("0");
    }
    // An earlier closing settled just now (told there) or before, whose
    // report a stopped program never printed, is printed before this one goes.
    FechamentosDevidosImprimir(false, tokenAntes);
    // The pending transfers are closed first, as they always were. An earlier
    // choice's close of them, found written only now with the till as it was
    // then, closed these same transfers: told, not sent again, and this
    // choice's closing, which that choice never reached, goes on.
    if (fecharTransferencias) {
        try {
            CaixaTransferenciaFechar(empresa, usuario, enviado, escolha);
        } catch (const DbError& e) {
            if (!Db::AnteriorIgualDe(e)) throw;
            ui::ExcecaoMostrar(e);
        }
    }
    // A till with nothing open has nothing to close: no empty closing is written.
    if (CaixaVazio(emp, usu, Sessao.CaixaNumero)) {
        ui::Informar(QStringLiteral("Não há lançamentos abertos neste caixa: nada foi fechado."));
        return QStringLiteral("0");
    }
    const QStringList lote = CaixaFechamentoLote(emp, usu, Sessao.CaixaNumero, Sessao.UsuarioNome);
    // The closing's code is kept with the write's token: a lost answer
    // still names this closing, never another one of the till.
    Db::Envio envio{enviado, QString(), {}};
    envio.valor = QStringLiteral("@COD");
    envio.abertura = escolha;
    // The closing's report is owed from before it goes: a program stopped once
    // it committed prints it at the next start or choice. Not kept, nothing goes.
    QString token;
    envio.aoEnviar = [&token](const QString& t) {
        FechamentoRelatorioDevidoGuardar(t, Sessao.CaixaNumero, false);
        token = t;
    };
    Db::Gravacao g;
    try {
        g = Db::Gravar(
            registro, oQue, envio,
            [&lote]() -> QVariant {
                SqlQuery& q = DM1->Abrir(lote);
                const QString cod = q.isEmpty() ? QString() : q.field(QStringLiteral("COD")).asTrimmed();
                q.close();
                return cod;
            },
            Db::Leitura{});
    } catch (const DbError& e) {
        // Refused: nothing recorded, no report owed. Unknown: it stays owed with its token.
        if (!e.incerto()) FechamentoRelatorioDevidoRemover(token);
        throw;
    }
    // This same closing sent before and found now: its report is the one owed.
    if (g.jaGravada) token = tokenAntes;
    const QString codigo = g.valor.toString();
    if (codigo.isEmpty() || codigo == QLatin1String("0")) {
        // Written (its batch committed), but its code did not come: nothing to print it by.
        FechamentoRelatorioDevidoRemover(token);
        ui::Avisar(QString::fromUtf8("O fechamento do caixa foi gravado, mas o código dele não chegou do servidor: o relatório "
                                     "do fechamento não foi impresso."));
        return QStringLiteral("0");
    }
    FechamentoCaixa.FechamentoCodigo = codigo;
    FechamentoRelatorioImprimir(codigo, FechamentoCaixa.FechamentoTexto, Sessao.CaixaNumero);
    FechamentoRelatorioDevidoRemover(token);
    return codigo;
}

QString TotalVendasSql(int empresa, int usuario, const QDate& dia)
{
    const QString emp = QString::number(empresa);
    return QStringLiteral("DECLARE @COD INTEGER SELECT @COD=CLIENT FROM PARAMPROG WHERE EMPCODIGO=") + emp
        + QStringLiteral(" Select CASE SAIDA.CLIECODIGO WHEN @COD THEN DESCCLIE ELSE CLIENOME END CLIENTE,PEDIDO,SAIDATA,"
                         "SAIDVALPROD,VENDENOME,TIPSAIDNOME,"
                         "((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER)) VALTOTAL,"
                         "((ACRESCI+VALJURO)-(SAIDVALDESC+VALDESCADI)) DESCONTO "
                         "From SAIDA LEFT JOIN CLIENTE ON SAIDA.CLIECODIGO=CLIENTE.CLIECODIGO "
                         "LEFT JOIN VENDEDOR ON SAIDA.VENDEDOR=VENDEDOR.VENDEDOR "
                         "LEFT JOIN TIPO_SAIDA ON SAIDA.SAIDTIP=TIPO_SAIDA.TIPSAID "
                         "LEFT JOIN USUARIO ON USUCODSAID=USUARIO.USUCOD "
                         "LEFT JOIN USUARIO_CONTVEND ON USUARIO_CONTVEND.TIPSAID=TIPO_SAIDA.TIPSAID AND USUARIO_CONTVEND.USUCOD=")
        + QString::number(usuario) + QStringLiteral(" Where SAIDA.EMPCODIGO=") + emp
        + QStringLiteral(" and CANCELADO='N' and USUACESSA='S' and GERVEND='S' and SAIDATA='") + DataCompactaFormatar(dia)
        + QStringLiteral("' Order by PEDIDO");
}

QString TotalFormasPagamentoSql(int empresa, const QDate& dia)
{
    return QStringLiteral("SELECT FORMPAGTIPO,SUM(PARCVAL) VALOR FROM PARCELSAIDA P WITH (NOLOCK),SAIDA S WITH (NOLOCK),"
                          "FORMA_PAGTO F WITH (NOLOCK),TIPO_SAIDA T WITH (NOLOCK) "
                          "WHERE F.FORMPAG=P.FROMPAG AND S.EMPCODIGO=P.EMPCODIGO AND S.PEDIDO=P.PEDIDO AND T.TIPSAID=S.SAIDTIP "
                          "AND S.SAIDATA='")
        + DataCompactaFormatar(dia) + QStringLiteral("' AND S.CANCELADO='N' AND P.EMPCODIGO=") + QString::number(empresa)
        + QStringLiteral(" AND VENDSTAT='S' AND GERVEND='S' GROUP BY FORMPAGTIPO");
}

void TotalVendasRelatorioMontar(report::Report& r, const QString& loja, const ResultSet& vendas, const ResultSet& formas)
{
    using report::Style;
    r.setDocumentName(QStringLiteral("Relatório de Vendas do Dia"));
    r.page(report::PageSetup::A4());
    r.title()
        .height(16)
        .text(0, 0, 190, 7, loja, Style().size(12).bold().center())
        .text(0, 8, 190, 6, QStringLiteral("Relatório de Vendas do Dia"), Style().size(11).bold().center());
    struct Coluna {
        const char* titulo;
        const char* campo;
        double x, w;
        Style estilo;
    };
    const Coluna colunas[] = {
        {"Código", "PEDIDO", 0, 16, Style().integer()},
        {"Data", "SAIDATA", 16, 18, Style().date()},
        {"Tipo", "TIPSAIDNOME", 34, 24, Style()},
        {"Cliente", "CLIENTE", 58, 46, Style()},
        {"Vlr. Produto", "SAIDVALPROD", 104, 20, Style().money()},
        {"Desc.", "DESCONTO", 124, 16, Style().money()},
        {"Vlr. Total", "VALTOTAL", 140, 20, Style().money()},
        {"Vendedor", "VENDENOME", 162, 28, Style()},
    };
    auto& cabecalho = r.pageHeader().height(6);
    auto& detalhe = r.detail().height(5);
    for (const Coluna& c : colunas) {
        Style t = c.estilo;
        t.format(report::Format::Text).bold();
        cabecalho.text(c.x, 0, c.w, 5, QString::fromUtf8(c.titulo), t);
        detalhe.field(c.x, 0, c.w, 5, QString::fromUtf8(c.campo), c.estilo);
    }
    cabecalho.line(0, 5.5, 190, 5.5);

    // The totals by payment form are a second result: their lines are written
    // into the summary as they are.
    auto& resumo = r.summary();
    resumo.line(0, 1, 190, 1)
        .text(104, 2, 36, 5, QStringLiteral("Total"), Style().bold())
        .sum(140, 2, 20, 5, QStringLiteral("VALTOTAL"), Style().money().bold())
        .text(0, 9, 100, 5, QStringLiteral("Totais por forma de pagamento"), Style().bold());
    const int iForma = formas.indice(QStringLiteral("FORMPAGTIPO"));
    const int iValor = formas.indice(QStringLiteral("VALOR"));
    double y = 15;
    for (const QVariantList& l : formas.linhas) {
        const QString nome = iForma >= 0 ? l.at(iForma).toString().trimmed() : QString();
        const QVariant valor = iValor >= 0 ? l.at(iValor) : QVariant();
        // Braces would read as column marks.
        resumo.text(0, y, 80, 5, QString(nome).replace(QLatin1Char('{'), QLatin1Char('(')).replace(QLatin1Char('}'), QLatin1Char(')')))
            .text(80, y, 30, 5, report::Report::formatValue(valor, report::Format::Money), Style().right());
        y += 5;
    }
    resumo.height(y + 1);
    r.setData(vendas.colunas, vendas.linhas);
}

void TotalVendasImprimir(const CaixaMenuContexto& c)
{
    const QDate hoje = QDate::currentDate();
    SqlQuery& vendas = DMPE->ADOQTotalVenda;
    SqlQuery& formas = DMPE->ADOQTotalFormaP;
    vendas.close();
    vendas.setText(TotalVendasSql(Sessao.EmpresaCodigo, Sessao.UsuarioCodigo, hoje));
    if (!c.conexao()) return;
    vendas.open();
    formas.close();
    formas.setText(TotalFormasPagamentoSql(Sessao.EmpresaCodigo, hoje));
    if (!c.conexao()) {
        vendas.close();
        return;
    }
    formas.open();
    report::Report ppRTotalVenda;
    TotalVendasRelatorioMontar(ppRTotalVenda, Sessao.EmpFantasia, vendas.result(), formas.result());
    vendas.close();
    formas.close();
    ppRTotalVenda.preview(c.dono);
}
