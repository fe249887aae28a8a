#include "Entrada.h"

#include "core/PassosDevidos.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/ULogin.h"
#include "customers/UPesqClie.h"
#include "finance/UCadCheq.h"
#include "fiscal/UDMACBr.h"
#include "fiscal/UDMS1.h"
#include "printing/UDMPrint.h"
#include "sale/Principal.h"
#include "sale/UDMPE.h"
#include "platform/db/Pendencia.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Ui.h"

#include <QApplication>

void ProgramaCriar(const QStringList& argumentos)
{
    QApplication::setApplicationName(QStringLiteral("Balcão"));
    QApplication::setApplicationDisplayName(QStringLiteral("Balcão"));
    Sessao.UsuarioNome = argumentos.size() > 1 ? argumentos.at(1) : QString();
    // The writes whose outcome was still unknown when the program last ended.
    Db::DiarioAbrir(Paths::arquivoPrograma(QStringLiteral("Pendencias.json")));
    // ...and the steps owed by the copies whose journals it took over.
    PassosDevidos::Acolher();
    FPrincipal = new TFPrincipal;
    DM1 = new TDM1;
    DMS1 = new TDMS1;
    DMPE = new TDMPE;
    DMPrint = new TDMPrint;
    DMACBr = new TDMACBr;
    FPrincipal->AtualizacaoLigar();
    // The cheque register picks its customer in the registry's search, a
    // library that builds on finance.
    CadCheqClientePesquisar = [](QWidget* pai) -> std::optional<int> {
        TFPesqClie f(pai);
        const PesqClieResposta r = PesqClieAbrir(f, false);
        if (!r.selecionou) return std::nullopt;
        return r.codigo;
    };
}

void ProgramaLiberar()
{
    delete DMACBr; DMACBr = nullptr;
    delete DMPrint; DMPrint = nullptr;
    delete DMPE; DMPE = nullptr;
    delete DMS1; DMS1 = nullptr;
    delete FLogin; FLogin = nullptr;
    delete DM1; DM1 = nullptr;
    delete FPrincipal; FPrincipal = nullptr;
}
