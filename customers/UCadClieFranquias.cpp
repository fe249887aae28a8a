/*
 * Builds the read-only franchise page: the constructor sets up a grid over a seven-column table
 * model, and PaginaMostrar fills it for the customer in CadClie.CadClieCodigo, so it must run
 * after the constructor.
 */
#include "UCadClieFranquias.h"

#include "UCadClie.h"
#include "UCadClieGravar.h"
#include "platform/widgets/Grade.h"

#include <QVBoxLayout>

QString FranquiasListaSql()
{
    return QStringLiteral(
        "Select F.GODGER,F.CODFRA,C.CLIENOME,"
        "(Select COUNT(*) From CLIENTE_FRANQUIA_IND X Where X.CODCLI=F.CODFRA and X.GODGER=1) CADASTRADO,"
        "(Select COUNT(*) From CLIENTE_FRANQUIA_IND X Where X.CODCLI=F.CODFRA) QUANT,"
        "(Select TOP 1 case when G.CODCLI=F.CODCLI then 'PROPRIO' else N.CLIENOME end From CLIENTE_FRANQUIA_IND G "
        "left join CLIENTE N on N.CLIECODIGO=G.CODCLI Where G.CODFRA=F.CODFRA and G.GODGER=1) FRANQUIA,"
        "F.ATIVSN "
        "From CLIENTE_FRANQUIA_IND F left join CLIENTE C on C.CLIECODIGO=F.CODFRA "
        "Where F.CODCLI=:COD Order by F.CODFRA");
}

TCadClieFranquias::TCadClieFranquias(QWidget* pagina) : QObject(pagina)
{
    setObjectName(QStringLiteral("Franquias"));
    GradeFranquias = new Grade(pagina);
    GradeFranquias->setObjectName(QStringLiteral("GradeFranquias"));
    ADOQFranquia = new TabelaModelo({QStringLiteral("Ger."), QStringLiteral("Franquia"), QStringLiteral("Nome"),
                                     QStringLiteral("Cadastrado"), QStringLiteral("Quant."), QStringLiteral("Franqueado"),
                                     QStringLiteral("Ativo")},
                                    GradeFranquias);
    // Index 6 is "Ativo", the last of the seven headers, fed by ATIVSN.
    ADOQFranquia->definirMarca(6);
    GradeFranquias->definirModelo(ADOQFranquia);
    (new QVBoxLayout(pagina))->addWidget(GradeFranquias);
}

void TCadClieFranquias::PaginaMostrar()
{
    const auto r = CadClieConsultar(FranquiasListaSql(), {{QStringLiteral("COD"), CadClie.CadClieCodigo}});
    // Cleared first, so that showing the page again does not add the rows after those of an
    // earlier load or another customer.
    ADOQFranquia->limpar();
    for (const QVariantMap& m : r) {
        QVariantList l;
        // These aliases follow the header order; renaming one in the query means renaming it here
        // too, or its column shows blank, since a missing key gives an empty string.
        for (const char* c : {"GODGER", "CODFRA", "CLIENOME", "CADASTRADO", "QUANT", "FRANQUIA", "ATIVSN"})
            l << m.value(QLatin1String(c)).toString().trimmed();
        ADOQFranquia->adicionar(l);
    }
}
