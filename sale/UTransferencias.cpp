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
#include "platform/db/Resposta.h"
#include "platform/ui/Ui.h"
#include "printing/UDMPrint.h"

TransferenciaPainel Transferencia;

namespace {

// A code read from the list goes into SQL as a number only.
qint64 Numero(const QString& texto, const char* nome)
{
    bool ok = false;
    const qint64 n = texto.trimmed().toLongLong(&ok);
    if (!ok) throw DbError(QStringLiteral("Código inválido (%1): %2").arg(QLatin1String(nome), texto));
    return n;
}

bool ModoEnviar(const QString& modo) { return modo != QLatin1String("R"); }

// The transfers of the mode: to send leave the company's deposits, to
// receive arrive at them; only those not yet received.
QString TransferenciaFiltro(const QString& modo, int empresa)
{
    const bool enviar = ModoEnviar(modo);
    return QStringLiteral("and EXISTS(SELECT DEPOSITO FROM DEPOSITO WHERE DEPOSITO=") + QLatin1String(enviar ? "DEPRET" : "DEPENV")
        + QStringLiteral(" AND DEPOSITO.EMPCODIGO=") + QString::number(empresa) + QStringLiteral(") and CODPRO=PRODUTO and ")
        + QLatin1String(enviar ? "DEPENV=DEPOSITO" : "DEPRET=DEPOSITO") + QStringLiteral(" and USUREC=0");
}

// Whether the server holds the transfer as sent (every product has its
// sending user) or as received (the header has its receiving user).
bool TransferenciaFeita(bool enviar, qint64 numero, qint64 empresa)
{
    SqlQuery& q = DM1->Abrir(
        enviar ? QStringLiteral("Select COUNT(*) N,SUM(CASE WHEN USUENV>0 THEN 0 ELSE 1 END) FALTAM From MOV_ESTOQUE_PROD Where "
                                "CODMOV=%1 and EMPCOD=%2")
                     .arg(numero)
                     .arg(empresa)
               : QStringLiteral("Select COUNT(*) N,SUM(CASE WHEN USUREC<>0 THEN 0 ELSE 1 END) FALTAM From MOV_ESTOQUE Where "
                                "CODMOVEST=%1 and EMPCODIGO=%2")
                     .arg(numero)
                     .arg(empresa));
    const bool feita = !q.isEmpty() && q.field(QStringLiteral("N")).asInt() > 0 && q.field(QStringLiteral("FALTAM")).asInt() == 0;
    q.close();
    return feita;
}

QString TransferenciaOQue(bool enviar, const QString& numero)
{
    return (enviar ? QStringLiteral("o envio da transferência ") : QStringLiteral("o recebimento da transferência ")) + numero;
}

const char* const kCampos[] = {"USUENV", "CODMOV", "QUAMOV", "PRODCODBARRA", "PRODNOME", "DEPONOME", "DATMOV", "DATENV"};

} // namespace

QString TransferenciaContagemSql(const QString& modo, int empresa)
{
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

QString TransferenciaDepositoTitulo(const QString& modo)
{
    return ModoEnviar(modo) ? QStringLiteral("Enviar para") : QStringLiteral("Receber de");
}

bool TransferenciasMostrar(const QString& modo, const TransferenciaContexto& c)
{
    if (!Venda.TelaPronta) return false;
    if (Venda.Param.VendaDeposito.trimmed().isEmpty()) Venda.Param.VendaDeposito = QStringLiteral("1");
    Venda.TransferenciaModo = ModoEnviar(modo) ? QStringLiteral("E") : QStringLiteral("R");
    Transferencia.Recarregar = true;
    if (!c.conexao()) return false;
    SqlQuery& q = DM1->Abrir(TransferenciaContagemSql(Venda.TransferenciaModo, Sessao.EmpresaCodigo));
    const qint64 quantidade = q.isEmpty() ? 0 : q.field(QStringLiteral("QUANT")).asInt();
    const QVariant data = q.isEmpty() ? QVariant() : q.field(QStringLiteral("DATA")).value();
    q.close();
    if (Transferencia.UltimoModo == Venda.TransferenciaModo && Transferencia.UltimaQuantidade == quantidade
        && Transferencia.UltimaData == data) {
        // Nothing changed: the list stays, and the counters go on ticking.
        Transferencia.Recarregar = false;
        if (c.TimerReiniciar) c.TimerReiniciar();
        return false;
    }
    Transferencia.UltimaQuantidade = quantidade;
    Transferencia.UltimaData = data;
    TransferenciasCarregar(c);
    return true;
}

void TransferenciasCarregar(const TransferenciaContexto& c)
{
    Transferencia.UltimoModo = Venda.TransferenciaModo;
    Transferencia.Recarregar = false;
    SqlQuery& q = DMPE->ADOQTransfProduto;
    q.close();
    q.setText(TransferenciaListaSql(Venda.TransferenciaModo, Sessao.EmpresaCodigo));
    if (!c.conexao()) return;
    try {
        q.open();
    } catch (const std::exception&) {
        // The panel is a convenience: a failed reload keeps the counter quiet
        // and is tried again at the next change.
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
    m.limpar();
    const SqlQuery& q = DMPE->ADOQTransfProduto;
    const ResultSet& rs = q.result();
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
    return DMPE->ADOQTransfProduto.recordCount();
}

void TransferenciaMenuPreparar(TransferenciaMenu& m, int linha)
{
    Transferencia.Numero.clear();
    Transferencia.Produto.clear();
    Transferencia.ProdutoNome.clear();
    Transferencia.Empresa.clear();
    const SqlQuery& q = DMPE->ADOQTransfProduto;
    if (linha >= 0 && linha < q.recordCount()) {
        Transferencia.Numero = q.fieldAt(linha, QStringLiteral("CODMOV")).asTrimmed();
        Transferencia.Produto = q.fieldAt(linha, QStringLiteral("CODPRO")).asTrimmed();
        Transferencia.ProdutoNome = q.fieldAt(linha, QStringLiteral("PRODNOME")).asTrimmed();
        Transferencia.Empresa = q.fieldAt(linha, QStringLiteral("EMPCOD")).asTrimmed();
    }
    // With no transfer focused there is nothing to act on.
    m.habilitado = !Transferencia.Numero.isEmpty();
    m.enviar = false;
    m.receber = false;
    const QString& n = Transferencia.Numero;
    m.enviarTexto = QStringLiteral("Enviar Transferencia - Nº ") + n;
    m.receberTexto = QStringLiteral("Receber Transferencia - Nº ") + n;
    m.imprimirTexto = QStringLiteral("Imprimir Transf. - Nº ") + n;
    m.listagemTexto = QStringLiteral("Listagem de Transf. - Nº ") + n;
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
    AutenticarReiniciar();
    {
        TFAltenticarUsu d(dono);
        ui::ModalExecutar(d);
    }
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
    if (numero.isEmpty()) return;
    const QString pergunta = enviar ? QStringLiteral("Deseja mesmo enviar a Transferencia %1?")
                                    : QStringLiteral("Deseja mesmo receber a Transferencias %1?");
    if (!ui::Confirmar(pergunta.arg(numero))) return;
    // The last action on this transfer was lost and not checked: the server
    // says whether it was made before anything is sent again.
    if (!Transferencia.PendenteNumero.isEmpty()) {
        const QString pendente = Transferencia.PendenteNumero;
        const bool pendenteEnviar = Transferencia.PendenteEnviar;
        const bool feita = TransferenciaFeita(pendenteEnviar, Numero(pendente, "transferência"),
                                              Numero(Transferencia.PendenteEmpresa, "empresa"));
        Transferencia.PendenteNumero.clear();
        Transferencia.PendenteEmpresa.clear();
        if (feita) {
            ui::Informar(Db::MensagemGravadaAposQueda(TransferenciaOQue(pendenteEnviar, pendente)));
            if (pendente == numero && pendenteEnviar == enviar) {
                TransferenciasCarregar(c);
                return;
            }
        }
    }
    TransferenciaAutorizar(c.dono, numero, Transferencia.Empresa);

    StoredProc& sp = DMPE->ADOSPTransf;
    sp.set(QStringLiteral("COD"), Numero(numero, "transferência"));
    sp.set(QStringLiteral("EMP"), Numero(Transferencia.Empresa, "empresa"));
    // The action is recorded under the user who authorised it.
    sp.set(QStringLiteral("USU"), Sessao.UsuarioAutorizador.toLongLong());
    sp.set(QStringLiteral("TIP"), QStringLiteral("U"));
    sp.set(QStringLiteral("OPE"), enviar ? QStringLiteral("E") : QStringLiteral("R"));
    const qint64 cod = Numero(numero, "transferência"), emp = Numero(Transferencia.Empresa, "empresa");
    bool perdida = false;
    try {
        Db::EscritaConferida([&sp] { sp.executar(); },
                             [&] {
                                 perdida = true;
                                 return TransferenciaFeita(enviar, cod, emp);
                             },
                             TransferenciaOQue(enviar, numero));
    } catch (const DbError& e) {
        if (e.incerto()) {
            Transferencia.PendenteNumero = numero;
            Transferencia.PendenteEmpresa = Transferencia.Empresa;
            Transferencia.PendenteEnviar = enviar;
        }
        // The list shows what the server holds.
        ui::Protegido([&c] { TransferenciasCarregar(c); });
        throw;
    }
    if (!perdida && !RespostaTratar(sp.che(), sp.men())) return;

    const QString imprimir = enviar ? QStringLiteral("Deseja imprimir este envio da Transferencia %1?")
                                    : QStringLiteral("Deseja imprimir este Recebimento da Transferencia %1?");
    if (ui::Confirmar(imprimir.arg(numero))) TransferenciaImprimir();
    TransferenciasCarregar(c);
}

void TransferenciaSeparar(const TransferenciaContexto& c)
{
    if (Transferencia.Numero.isEmpty()) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo confirmar recebeu o pedido de transferência de %1?").arg(Transferencia.ProdutoNome)))
        return;
    if (!c.conexao()) return;
    DM1->Executar(QStringLiteral("UPDATE MOV_ESTOQUE_PROD SET USUCON=") + QString::number(Sessao.UsuarioCodigo)
                  + QStringLiteral(" WHERE CODMOV=") + QString::number(Numero(Transferencia.Numero, "transferência"))
                  + QStringLiteral(" AND CODPRO=") + QString::number(Numero(Transferencia.Produto, "produto")));
    if (c.PainelAtualizar) c.PainelAtualizar();
    if (c.PesquisaDepois) c.PesquisaDepois();
}

void TransferenciaImprimir()
{
    if (Transferencia.Numero.isEmpty()) return;
    ImpParam.ImpEmpresa = Transferencia.Empresa;
    ImpParam.ImpTransferencia = Transferencia.Numero;
    ImpParam.ImpTransfLayout = QStringLiteral("A4T");
    ImpParam.ImpDireto = false;
    ImpressaoExecutar(ImpressaoMetodo::Transferencia);
}

void TransferenciasImprimirTodas()
{
    if (TransferenciasQuantidade() == 0) return;
    ImpParam.ImpTransfTipo = ModoEnviar(Venda.TransferenciaModo) ? QStringLiteral("E") : QStringLiteral("R");
    ImpParam.ImpDireto = false;
    ImpressaoExecutar(ImpressaoMetodo::TransfTodas);
}
