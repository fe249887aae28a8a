#include "UTimers.h"

#include "UDMPE.h"
#include "UVendaEstado.h"
#include "UVendaVida.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"

bool VendaAbertaSinalizar()
{
    if (Sessao.ParamConexaoI && !ServidorConectado()) return false;
    // A sale whose cancel may have gone through is no open sale to signal.
    if (VendaCancelamentoPendente(Sessao.EmpresaCodigo, Sessao.VendaPedido)) return false;
    const qint64 pedido = Sessao.VendaPedido.trimmed().toLongLong();
    StoredProc& sp = DMPE->ADOSPVendAlterar;
    sp.set(QStringLiteral("COD"), pedido);
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    sp.set(QStringLiteral("TIP"), QStringLiteral("R"));
    Db::Envio envio{{{QStringLiteral("COD"), pedido}, {QStringLiteral("USU"), Sessao.UsuarioCodigo}, {QStringLiteral("TIP"), QStringLiteral("R")}},
                    QString(), {}};
    // Sent again every few seconds and refusing nothing: no token row each
    // time, nothing journalled, nothing for the start to tell.
    envio.repetivel = true;
    // A record of its own: the signal never settles the sale's own writes.
    Db::Gravar(Db::Registro(QStringLiteral("venda.sinal"), {Sessao.EmpresaCodigo, pedido}), QStringLiteral("o sinal da venda aberta"),
               envio,
               [&sp] {
                   sp.executar();
                   return QVariant();
               },
               Db::Leitura{});
    return true;
}

bool PromocaoExiste()
{
    SqlQuery& q = DM1->Abrir(
        QStringLiteral("DECLARE @CONF CHAR(1) IF EXISTS(SELECT PROCOD FROM PRODUTO_PROMOCAO,PRODUTO WHERE PRODUTO=PROCOD AND EMPCOD=")
        + QString::number(Sessao.EmpresaCodigo)
        + QStringLiteral(" and CONFSN='S' AND DATINI<=GETDATE() AND DATFIM>=GETDATE()) SET @CONF='S' ELSE ")
        + QStringLiteral("SET @CONF='N' SELECT @CONF AS CONF"));
    Venda.ProcStatus = q.field(QStringLiteral("CONF")).asTrimmed();
    q.close();
    return Venda.ProcStatus == QLatin1String("S");
}

TransferenciaContagem TransferenciaContagemDecidir()
{
    if (Venda.VendaAberta) return TransferenciaContagem::Nenhuma;
    if (Venda.Param.VendaDeposito.trimmed().isEmpty()) Venda.Param.VendaDeposito = QStringLiteral("1");
    return Venda.TransferenciaModo == QLatin1String("E") ? TransferenciaContagem::Enviar : TransferenciaContagem::Receber;
}
