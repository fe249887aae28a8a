/*
 * Runs the sale screen's stock-transfer panel: it builds the count, list and state queries for the
 * current mode, keeps the loaded rows and the last count in the global Transferencia, and performs
 * send, receive, separation and printing. TransferenciasMostrar runs a cheap count first and calls
 * TransferenciasCarregar only when the mode, count or latest date changed. The loaded rows feed
 * TransferenciasGradePreencher and TransferenciaMenuPreparar; the menu step stores the focused
 * Numero, Produto and Empresa, which the actions then read. Writes go through Db::Gravar under a
 * record key, so a write whose answer was lost is settled before anything is sent again. Callbacks
 * in TransferenciaContexto let the form redraw and restart its timer.
 */
#include "UTransferencias.h"

#include "UCaixaMenu.h"
#include "UDMPE.h"
#include "UInicio.h"
#include "UTabelaModelo.h"
#include "UVendaEstado.h"
#include "core/Sessao.h"
#include "core/UAltenticarUsu.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Leitura.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"
#include "printing/UDMPrint.h"

// Shared panel state: the loaded rows and their mode, the last count seen, the focused transfer,
// and the keys of operations done since the last successful load.
TransferenciaPainel Transferencia;

namespace {

// A code read from the list goes into SQL as a number only.
qint64 Numero(const QString& texto, const char* nome)
{
    // Blank or non-numeric text throws DbError instead of becoming 0. For example, an empty
    // Empresa stops the action before any SQL is built.
    bool ok = false;
    const qint64 n = texto.trimmed().toLongLong(&ok);
    if (!ok) throw DbError(QStringLiteral("Código inválido (%1): %2").arg(QLatin1String(nome), texto));
    return n;
}

// Only "R" means receive; any other mode, including an empty one, is treated as send.
bool ModoEnviar(const QString& modo) { return modo != QLatin1String("R"); }

// The transfers of the mode: to send leave the company's deposits, to
// receive arrive at them; only those not yet received.
QString TransferenciaFiltro(const QString& modo, int empresa)
{
    // For send, the company test is on DEPRET and the joined DEPOSITO row, whose name fills the
    // grid's deposit column, is DEPENV; for receive the two swap. USUREC=0 keeps only transfers
    // not yet received.
    const bool enviar = ModoEnviar(modo);
    return QStringLiteral("and EXISTS(SELECT DEPOSITO FROM DEPOSITO WHERE DEPOSITO=") + QLatin1String(enviar ? "DEPRET" : "DEPENV")
        + QStringLiteral(" AND DEPOSITO.EMPCODIGO=") + QString::number(empresa) + QStringLiteral(") and CODPRO=PRODUTO and ")
        + QLatin1String(enviar ? "DEPENV=DEPOSITO" : "DEPRET=DEPOSITO") + QStringLiteral(" and USUREC=0");
}

QString Campo(const ResultSet& rs, int linha, const char* nome)
{
    // A missing column or an out-of-range row gives an empty string. Values are trimmed so that
    // comparisons with the trimmed Numero and Empresa texts match.
    const int k = rs.indice(QLatin1String(nome));
    if (k < 0 || linha < 0 || linha >= int(rs.linhas.size())) return {};
    return rs.linhas[size_t(linha)].at(k).toString().trimmed();
}

QString FeitaChave(bool enviar, const QString& empresa, const QString& numero)
{
    // Key used in Feitas; for example, a send of transfer 57 of company 2 is "E|2|57".
    return QLatin1String(enviar ? "E|" : "R|") + empresa + QLatin1Char('|') + numero;
}

// Whether the rows shown hold every product of the transfer as sent.
bool LinhasEnviada(const QString& numero, const QString& empresa)
{
    const ResultSet& rs = Transferencia.Linhas;
    bool alguma = false;
    // A transfer spans one row per product, so any unsent row makes it not sent; a number with no
    // rows shown also gives false.
    for (int i = 0; i < int(rs.linhas.size()); ++i) {
        if (Campo(rs, i, "CODMOV") != numero || Campo(rs, i, "EMPCOD") != empresa) continue;
        if (Campo(rs, i, "USUENV") != QLatin1String("S")) return false;
        alguma = true;
    }
    return alguma;
}

// A load that failed: the rows kept are those of the mode asked for, or none.
void ListaFalhou(const std::exception& e)
{
    Transferencia.Desatualizada = true;
    Transferencia.Erro = QString::fromUtf8(e.what()).trimmed();
    // Rows of the other mode would be shown under the wrong titles, so they are dropped together
    // with the done keys. Rows of the same mode stay, marked as not current.
    if (Transferencia.LinhasModo != Venda.TransferenciaModo) {
        Transferencia.Linhas = ResultSet{};
        Transferencia.LinhasModo = Venda.TransferenciaModo;
        Transferencia.Feitas.clear();
    }
}

QString TransferenciaOQue(bool enviar, const QString& numero)
{
    return (enviar ? QStringLiteral("o envio da transferência ") : QStringLiteral("o recebimento da transferência ")) + numero;
}

// Result columns in grid order; each matches the title at the same position in
// TransferenciaColunas.
const char* const kCampos[] = {"USUENV", "CODMOV", "QUAMOV", "PRODCODBARRA", "PRODNOME", "DEPONOME", "DATMOV", "DATENV"};

} // namespace

QString TransferenciaContagemSql(const QString& modo, int empresa)
{
    // QUANT and DATA form the signature that TransferenciasMostrar compares to decide whether the
    // full list needs reading again.
    return QStringLiteral("select COUNT(CODMOV) QUANT,MAX(DATMOV) DATA from MOV_ESTOQUE_PROD,PRODUTO,DEPOSITO,MOV_ESTOQUE "
                          "where CODMOV=CODMOVEST and MOV_ESTOQUE_PROD.EMPCOD=MOV_ESTOQUE.EMPCODIGO ")
        + TransferenciaFiltro(modo, empresa);
}

QString TransferenciaListaSql(const QString& modo, int empresa)
{
    return QStringLiteral("select CODMOV,CODPRO,QUAMOV,DATMOV,PRODNOME,PRODCODBARRA,DEPONOME,DATENV,USUCON,EMPCOD,"
                          "case when USUENV>0 then 'S' else 'N' end USUENV "
                          "from MOV_ESTOQUE_PROD,PRODUTO,DEPOSITO,MOV_ESTOQUE "
                          "where CODMOV=CODMOVEST and MOV_ESTOQUE_PROD.EMPCOD=MOV_ESTOQUE.EMPCODIGO ")
        + TransferenciaFiltro(modo, empresa) + QStringLiteral(" Order by CODMOV");
}

QString TransferenciaSituacaoSql(qint64 numero, qint64 empresa)
{
    // The LEFT JOIN still returns a row for a transfer with no product lines, so it counts as
    // existing with PRODUTOS 0.
    return QStringLiteral("Select M.USUREC,COUNT(P.CODMOV) PRODUTOS,SUM(CASE WHEN P.USUENV>0 THEN 1 ELSE 0 END) ENVIADOS "
                          "From MOV_ESTOQUE M LEFT JOIN MOV_ESTOQUE_PROD P ON "
                          "P.CODMOV=M.CODMOVEST AND P.EMPCOD=M.EMPCODIGO Where M.CODMOVEST=%1 and M.EMPCODIGO=%2 Group by M.USUREC")
        .arg(numero)
        .arg(empresa);
}

TransferenciaSituacao TransferenciaSituacaoLer(qint64 numero, qint64 empresa)
{
    SqlQuery& q = DM1->Abrir(TransferenciaSituacaoSql(numero, empresa));
    TransferenciaSituacao s;
    // No row means the transfer is gone from the server, so existe stays false.
    if (!q.isEmpty()) {
        s.existe = true;
        s.recebeu = q.field(QStringLiteral("USUREC")).value().toLongLong();
        s.produtos = q.field(QStringLiteral("PRODUTOS")).asInt();
        s.enviados = q.field(QStringLiteral("ENVIADOS")).asInt();
    }
    q.close();
    return s;
}

QString TransferenciaEstoqueRegistro(qint64 empresa, qint64 numero)
{
    // Send and receive of one transfer share this key, so a pending operation of either is found
    // when the other is attempted.
    return Db::Registro(QStringLiteral("estoque.transferencia"), {empresa, numero});
}

QString TransferenciaDepositoTitulo(const QString& modo)
{
    return ModoEnviar(modo) ? QStringLiteral("Enviar para") : QStringLiteral("Receber de");
}

bool TransferenciasMostrar(const QString& modo, const TransferenciaContexto& c)
{
    // Nothing happens until the screen is ready. The mode is stored before the connection check so
    // that a later load uses it.
    if (!Venda.TelaPronta) return false;
    if (Venda.Param.VendaDeposito.trimmed().isEmpty()) Venda.Param.VendaDeposito = QStringLiteral("1");
    Venda.TransferenciaModo = ModoEnviar(modo) ? QStringLiteral("E") : QStringLiteral("R");
    Transferencia.Recarregar = true;
    if (!c.conexao()) return false;
    qint64 quantidade = 0;
    QVariant data;
    try {
        SqlQuery& q = DM1->Abrir(TransferenciaContagemSql(Venda.TransferenciaModo, Sessao.EmpresaCodigo));
        quantidade = q.isEmpty() ? 0 : q.field(QStringLiteral("QUANT")).asInt();
        data = q.isEmpty() ? QVariant() : q.field(QStringLiteral("DATA")).value();
        q.close();
    } catch (const std::exception& e) {
        // As a failed load: the list shown is marked as not current and the
        // counter tries again at its next tick.
        ListaFalhou(e);
        // Clearing UltimoModo forces the next tick to reload even if the count and date come back
        // the same.
        Transferencia.UltimoModo.clear();
        if (c.ListaMostrar) c.ListaMostrar();
        if (c.TimerReiniciar) c.TimerReiniciar();
        return false;
    }
    // Same mode, same count and same latest date count as unchanged; a change in any one of them
    // triggers a full reload.
    if (Transferencia.UltimoModo == Venda.TransferenciaModo && Transferencia.UltimaQuantidade == quantidade
        && Transferencia.UltimaData == data) {
        // Nothing changed: the list stays, and the counters go on ticking.
        Transferencia.Recarregar = false;
        if (c.TimerReiniciar) c.TimerReiniciar();
        return false;
    }
    // The signature is stored only when a reload follows it.
    Transferencia.UltimaQuantidade = quantidade;
    Transferencia.UltimaData = data;
    TransferenciasCarregar(c);
    return true;
}

void TransferenciasCarregar(const TransferenciaContexto& c)
{
    // The mode is recorded before opening so the next count compares against it; a failed open
    // clears it again below.
    Transferencia.UltimoModo = Venda.TransferenciaModo;
    Transferencia.Recarregar = false;
    SqlQuery& q = DMPE->ADOQTransfProduto;
    q.close();
    q.setText(TransferenciaListaSql(Venda.TransferenciaModo, Sessao.EmpresaCodigo));
    // Without a connection the query text is set but not opened, and the rows and callbacks are
    // left untouched.
    if (!c.conexao()) return;
    try {
        q.open();
        Transferencia.Linhas = q.result();
        Transferencia.LinhasModo = Venda.TransferenciaModo;
        Transferencia.Desatualizada = false;
        Transferencia.Erro.clear();
        // The done keys are dropped because the fresh rows now show the server's state of those
        // transfers.
        Transferencia.Feitas.clear();
    } catch (const std::exception& e) {
        // The last rows stay, marked as not current; the counter tries again
        // at its next tick.
        ListaFalhou(e);
        Transferencia.UltimoModo.clear();
    }
    if (c.ListaMostrar) c.ListaMostrar();
    if (c.TimerReiniciar) c.TimerReiniciar();
}

QStringList TransferenciaColunas(const QString& modo)
{
    return {QStringLiteral("Env."),        QStringLiteral("Transf."), QStringLiteral("Quant."),
            QStringLiteral("Cód. Barras"), QStringLiteral("Produto"), TransferenciaDepositoTitulo(modo),
            QStringLiteral("Data"),        QStringLiteral("Data Envio")};
}

void TransferenciasGradePreencher(TabelaModelo& m)
{
    // Each grid column is looked up by name in kCampos; a field missing from the result gives an
    // empty cell.
    m.limpar();
    const ResultSet& rs = Transferencia.Linhas;
    for (const QVariantList& l : rs.linhas) {
        QVariantList linha;
        for (const char* campo : kCampos) {
            const int k = rs.indice(QLatin1String(campo));
            linha << (k >= 0 ? l.at(k) : QVariant());
        }
        m.adicionar(linha);
    }
}

int TransferenciasQuantidade()
{
    return int(Transferencia.Linhas.linhas.size());
}

void TransferenciaMenuPreparar(TransferenciaMenu& m, int linha)
{
    // Cleared first, so an out-of-range row leaves no transfer focused and the menu disabled.
    Transferencia.Numero.clear();
    Transferencia.Produto.clear();
    Transferencia.ProdutoNome.clear();
    Transferencia.Empresa.clear();
    const ResultSet& rs = Transferencia.Linhas;
    if (linha >= 0 && linha < int(rs.linhas.size())) {
        Transferencia.Numero = Campo(rs, linha, "CODMOV");
        Transferencia.Produto = Campo(rs, linha, "CODPRO");
        Transferencia.ProdutoNome = Campo(rs, linha, "PRODNOME");
        Transferencia.Empresa = Campo(rs, linha, "EMPCOD");
    }
    // With no transfer focused there is nothing to act on.
    m.habilitado = !Transferencia.Numero.isEmpty();
    m.enviar = false;
    m.receber = false;
    const QString& n = Transferencia.Numero;
    const QString& e = Transferencia.Empresa;
    const bool recebida = Transferencia.Feitas.contains(FeitaChave(false, e, n));
    const bool enviada = LinhasEnviada(n, e) || Transferencia.Feitas.contains(FeitaChave(true, e, n));
    // A send or receive of it whose outcome is still unknown is settled by
    // choosing it again, so the entry stays on.
    const bool pendente = m.habilitado && Db::HaPendente(TransferenciaEstoqueRegistro(e.toLongLong(), n.toLongLong()));
    // Send is offered when the transfer is pending, or when it is neither received nor sent.
    // Receive is offered when it is pending or not yet received, so an already-sent transfer can
    // still be received.
    m.enviarHabilitado = m.habilitado && (pendente || (!recebida && !enviada));
    m.receberHabilitado = m.habilitado && (pendente || !recebida);
    m.enviarTexto = QStringLiteral("Enviar Transferencia - Nº ") + n;
    m.receberTexto = QStringLiteral("Receber Transferencia - Nº ") + n;
    m.imprimirTexto = QStringLiteral("Imprimir Transf. - Nº ") + n;
    m.listagemTexto = QStringLiteral("Listagem de Transf. - Nº ") + n;
    // System parameter 131 must be "S" for the send, separate, listing or receive entries to
    // appear; otherwise only the texts and enabled flags are set.
    if (ParamSistemLer(Sessao.EmpresaCodigo, 131) != QLatin1String("S")) return;
    const bool enviar = ModoEnviar(Venda.TransferenciaModo);
    m.enviar = enviar;
    m.separar = enviar;
    m.listagem = enviar;
    m.receber = !enviar;
}

void TransferenciaAutorizar(QWidget* dono, const QString& numero, const QString& empresa)
{
    const qint64 emp = Numero(empresa, "empresa");
    // The authentication globals are reset so that an earlier success is not reused for this
    // transfer.
    AutenticarReiniciar();
    {
        TFAltenticarUsu d(dono);
        ui::ModalExecutar(d);
    }
    // A cancelled login, or one without a user, stops the action here through ui::Abortar.
    if (!Autenticar.AutenticarOk || Autenticar.AutenticarUsuario <= 0) ui::Abortar();
    Sessao.UsuarioAutorizador = QString::number(Autenticar.AutenticarUsuario);
    // The authoriser must work for the company the transfer belongs to.
    if (!UsuarioEmpresaAcessa(Autenticar.AutenticarUsuario, int(emp))) {
        ui::Erro(QStringLiteral("O usuario não tem acesso a empresa da transferencia ") + numero + QStringLiteral("!"));
        ui::Abortar();
    }
}

void TransferenciaEnviarReceber(bool enviar, const TransferenciaContexto& c)
{
    const QString numero = Transferencia.Numero;
    const QString empresa = Transferencia.Empresa;
    if (numero.isEmpty()) return;
    const qint64 cod = Numero(numero, "transferência"), emp = Numero(empresa, "empresa");
    const QString registro = TransferenciaEstoqueRegistro(emp, cod);
    // Errors in the reload are caught by ui::Protegido so they do not replace the outcome being
    // reported.
    auto recarregar = [&c] { ui::Protegido([&c] { TransferenciasCarregar(c); }); };
    // An earlier send or receive of this transfer whose answer was lost is
    // settled first (from this list or any other): found written, the
    // operator is told and the list shows it; still unknown, nothing is sent.
    // One the start told is over: the list read since shows it.
    const QString ope = enviar ? QStringLiteral("E") : QStringLiteral("R");
    if (const std::optional<Db::Pendente> p = Db::PendenteLer(registro)) {
        bool gravada = false;
        // A pending entry of the same operation is checked against its own sent values. One of the
        // other operation is settled through AcertarNaoDito instead.
        if (p->enviado.value(QStringLiteral("OPE")).toString() == ope) gravada = Db::JaGravada(registro, p->enviado).has_value();
        else if (const std::optional<Db::Anterior> a = Db::AcertarNaoDito(registro)) gravada = a->gravada;
        if (gravada) {
            recarregar();
            return;
        }
    }
    const QString pergunta = enviar ? QStringLiteral("Deseja mesmo enviar a Transferencia %1?")
                                    : QStringLiteral("Deseja mesmo receber a Transferencias %1?");
    if (!ui::Confirmar(pergunta.arg(numero))) return;
    // Authorisation comes after the confirmation and before any server read; a failure stops the
    // action with nothing read or written.
    TransferenciaAutorizar(c.dono, numero, empresa);
    const qint64 usuario = Sessao.UsuarioAutorizador.toLongLong();

    // The server's state, not the rows shown: another workstation may have
    // sent or received it since the list was read.
    TransferenciaSituacao antes;
    try {
        antes = TransferenciaSituacaoLer(cod, emp);
    } catch (const DbError& e) {
        recarregar();
        // The list is reloaded first, then the error is rethrown, saying that nothing was sent.
        throw DbError(QStringLiteral("A situação da transferência %1 não pôde ser lida: nada foi enviado.\r%2").arg(numero, e.mensagem()));
    }
    QString feita;
    if (!antes.existe) feita = QStringLiteral("A transferência %1 não existe mais no servidor.");
    else if (antes.recebida()) feita = QStringLiteral("A transferência %1 já foi recebida.");
    else if (enviar && antes.enviada()) feita = QStringLiteral("A transferência %1 já foi enviada.");
    if (!feita.isEmpty()) {
        // Both states are remembered so the menu disables the matching entries before the reload
        // shows them.
        if (antes.recebida()) Transferencia.Feitas.insert(FeitaChave(false, empresa, numero));
        if (antes.enviada()) Transferencia.Feitas.insert(FeitaChave(true, empresa, numero));
        ui::Informar(feita.arg(numero) + QStringLiteral(" Nada foi gravado; a lista foi atualizada."));
        recarregar();
        return;
    }

    StoredProc& sp = DMPE->ADOSPTransf;
    sp.set(QStringLiteral("COD"), cod);
    sp.set(QStringLiteral("EMP"), emp);
    // The action is recorded under the user who authorised it.
    sp.set(QStringLiteral("USU"), usuario);
    sp.set(QStringLiteral("TIP"), QStringLiteral("U"));
    sp.set(QStringLiteral("OPE"), enviar ? QStringLiteral("E") : QStringLiteral("R"));
    const QVariantMap enviado{{QStringLiteral("COD"), cod}, {QStringLiteral("EMP"), emp}, {QStringLiteral("USU"), usuario},
                              {QStringLiteral("OPE"), ope}};
    // After a lost answer the token tells it: the lines marked by this user
    // could be another workstation's send under the same login. The
    // procedure refuses with @CHE 'N': a refusal, answered or found by the
    // token, is told in its words; the transfer is not taken as done and no
    // slip is offered.
    Db::Envio envio{enviado, QString(), {}};
    envio.veredito = {QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
    Db::Gravacao g;
    try {
        g = Db::Gravar(
            registro, TransferenciaOQue(enviar, numero), envio,
            [&sp]() -> QVariant {
                sp.executar();
                return {};
            },
            Db::Leitura{});
    } catch (const DbError&) {
        // The list shows what the server holds.
        recarregar();
        // Rethrown after the reload so the caller still reports the failure.
        throw;
    }
    // The procedure's message is shown only when it answered directly this time; after a lost
    // answer, or when the write was found already made, there is no fresh answer to show.
    if (!g.respostaPerdida && !g.jaGravada && !sp.men().trimmed().isEmpty()) ui::Informar(sp.men());
    // Remembered at once, so the menu treats the transfer as done even before the reload.
    Transferencia.Feitas.insert(FeitaChave(enviar, empresa, numero));

    const QString imprimir = enviar ? QStringLiteral("Deseja imprimir este envio da Transferencia %1?")
                                    : QStringLiteral("Deseja imprimir este Recebimento da Transferencia %1?");
    if (ui::Confirmar(imprimir.arg(numero))) TransferenciaImprimir();
    // Reloaded after the print offer, so the slip is printed from the focused Numero that was just
    // acted on.
    TransferenciasCarregar(c);
}

void TransferenciaSeparar(const TransferenciaContexto& c)
{
    if (Transferencia.Numero.isEmpty()) return;
    // The confirmation names a single product because separation marks USUCON only on the one
    // (CODMOV, CODPRO) line.
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo confirmar recebeu o pedido de transferência de %1?").arg(Transferencia.ProdutoNome)))
        return;
    if (!c.conexao()) return;
    const qint64 mov = Numero(Transferencia.Numero, "transferência");
    const qint64 produto = Numero(Transferencia.Produto, "produto");
    // The row as it should read after the write; it is passed to Db::Gravar as the read-back used
    // to check the result.
    const Db::Linha separada{QStringLiteral("MOV_ESTOQUE_PROD"), {{QStringLiteral("CODMOV"), mov}, {QStringLiteral("CODPRO"), produto}},
                       {{QStringLiteral("USUCON"), Sessao.UsuarioCodigo}}};
    Db::Gravar(Db::Registro(QStringLiteral("transferencia.separacao"), {mov, produto}),
               QStringLiteral("a separação da transferência ") + Transferencia.Numero.trimmed(),
               Db::Envio{separada.enviado, QString(), {}},
               [&] {
                   DM1->Executar(QStringLiteral("UPDATE MOV_ESTOQUE_PROD SET USUCON=") + QString::number(Sessao.UsuarioCodigo)
                                 + QStringLiteral(" WHERE CODMOV=") + QString::number(mov) + QStringLiteral(" AND CODPRO=")
                                 + QString::number(produto));
                   return QVariant();
               },
               separada);
    // The panel is refreshed, then the follow-up search runs, only after the write returned.
    if (c.PainelAtualizar) c.PainelAtualizar();
    if (c.PesquisaDepois) c.PesquisaDepois();
}

void TransferenciaImprimir()
{
    if (Transferencia.Numero.isEmpty()) return;
    ImpParam.ImpEmpresa = Transferencia.Empresa;
    ImpParam.ImpTransferencia = Transferencia.Numero;
    // Prints only the focused transfer, in the A4T layout, through the print dialog rather than
    // straight to the printer.
    ImpParam.ImpTransfLayout = QStringLiteral("A4T");
    ImpParam.ImpDireto = false;
    ImpressaoExecutar(ImpressaoMetodo::Transferencia);
}

void TransferenciasImprimirTodas()
{
    if (TransferenciasQuantidade() == 0) return;
    // Prints every transfer of the current mode; nothing is printed when no rows are loaded.
    ImpParam.ImpTransfTipo = ModoEnviar(Venda.TransferenciaModo) ? QStringLiteral("E") : QStringLiteral("R");
    ImpParam.ImpDireto = false;
    ImpressaoExecutar(ImpressaoMetodo::TransfTodas);
}
