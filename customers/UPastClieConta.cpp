#include "UPastClieConta.h"

#include "core/UFunctions.h"

#include <QStringList>

QString ClienteContaCorrenteJson(qint64 cliente, int empresa)
{
    return QStringLiteral("{\r\n\"clicod\": %1,\r\n\"empcod\": %2\r\n}").arg(cliente).arg(empresa);
}

QString ClienteContaCorrenteSql(qint64 cliente, int empresa)
{
    return QStringLiteral("exec sp_cliente_conta_corrente_josn ") + SqlTexto(ClienteContaCorrenteJson(cliente, empresa));
}

QString ClienteBaixaFiltroJson(const QDate& de, const QDate& ate, QChar baixa)
{
    QStringList membros;
    if (de.isValid()) membros << QStringLiteral("\"data1\": \"%1\"").arg(DataCompactaFormatar(de));
    if (ate.isValid()) membros << QStringLiteral("\"data2\": \"%1\"").arg(DataCompactaFormatar(ate));
    if (baixa == QLatin1Char('S') || baixa == QLatin1Char('N'))
        membros << QStringLiteral("\"baixa\": \"%1\"").arg(baixa);
    QString json = QStringLiteral("{");
    for (int i = 0; i < membros.size(); ++i) json += (i ? QStringLiteral(",\r") : QStringLiteral("\r")) + membros[i];
    return json + QStringLiteral("\r}");
}

void ContaResumo::somar(const Money& debito, const Money& credito, int tipCod)
{
    debitos += debito;
    creditos += credito;
    if (tipCod == 3) pixCreditado += credito;
    if (tipCod == 2) pixAguardando += debito;
}

QString ContaResumo::saldoLegenda() const
{
    return aReceber() ? QStringLiteral("Saldo a receber do Cliente") : QStringLiteral("Saldo a pagar ao Cliente");
}

QColor ContaResumo::saldoCor() const { return aReceber() ? QColor(Qt::red) : QColor(Qt::blue); }

QString PontualidadeTexto(qint64 p)
{
    if (p == -1) return QString::fromUtf8("Paga antecipado em média 1 dias");
    if (p < -1) return QString::fromUtf8("Paga antecipado em média %1 dias").arg(-p);
    if (p == 0) return QStringLiteral("Paga em dia");
    if (p == 1) return QString::fromUtf8("Atrasa em média 1 dia");
    return QString::fromUtf8("Atrasa em média %1 dias").arg(p);
}

QString PastClieCarregarSql(int empresa, int usuario, qint64 cliente, const QString& grupo)
{
    bool ok = false;
    const qint64 g = CodigoNumero(grupo, &ok);
    const QString gr = QString::number(ok ? g : 0);
    return QStringList{
        QStringLiteral("declare @EMP INT =%1,@USU INT=%2,@CLI INT=%3").arg(empresa).arg(usuario).arg(cliente),
        QStringLiteral("select isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=217),'N') INDCADCLI,"),
        QStringLiteral("isnull((SELECT AVG(ATRASO) FROM TIT_REC_BAIXA B LEFT JOIN TIT_REC T ON T.EMPCODIGO=B.EMPCODIGO AND "
                       "T.TITREC=B.TITREC LEFT JOIN EMPRESA E ON E.EMPCODIGO=B.EMPCODIGO LEFT JOIN TIPO_BAIXA ON "
                       "cod_tpl=TIPLIQUIDAC WHERE SITUACAO='A' AND BAIXSN='S' AND ISNULL(GRUPO_COD,0)=")
            + gr + QStringLiteral(" AND CLIECODIGO=@CLI),0) PONTUALIDA,"),
        QStringLiteral("isnull((SELECT COUNT(CODCOB) FROM TIT_REC_COBRANCA TC LEFT JOIN TIT_REC T ON T.EMPCODIGO=TC.EMPCODIGO "
                       "AND T.TITREC=TC.TITREC LEFT JOIN PARCEL_TITREC P ON P.EMPCODIGO=TC.EMPCODIGO AND P.TITREC=TC.TITREC "
                       "AND P.PARCTITREC=TC.PARCTITREC LEFT JOIN COBRANCA C ON TIPOC=TIPCOB LEFT JOIN EMPRESA E ON "
                       "E.EMPCODIGO=TC.EMPCODIGO WHERE T.CLIECODIGO=")
            + QString::number(cliente)
            + QStringLiteral(" and SITUA='A' and PARTITRECABFEC='A' and RETERNO='S' AND ISNULL(GRUPO_COD,0)=") + gr
            + QStringLiteral("),0) COB"),
    }.join(QLatin1Char('\n'));
}

QString PastClieConsultaSql(qint64 cliente)
{
    return QStringLiteral("Select TOP 1 VALIDADE,DATACONS,TIPO,RESULT,case RESULT when 'N' then 'Nada Consta' else "
                          "'Restrição' end RESTRI\nFrom CLIENTE_CONSULTA Where CLIECODIGO=")
           + QString::number(cliente) + QStringLiteral(" Order by IDCONSULT desc");
}

QString PastClieConsultaTexto(const QString& tipo, const QString& restri, const QString& data)
{
    return tipo + QLatin1Char(' ') + restri + QStringLiteral(" - ") + data;
}

QString PastClieCreditoDebitoSql(qint64 cliente, const CreditoDebitoFiltro& f)
{
    QString filtro;
    if (f.inicial.isValid()) filtro += QStringLiteral(" and DATLAC>='") + DataCompactaFormatar(f.inicial) + QLatin1Char('\'');
    if (f.final.isValid()) filtro += QStringLiteral(" and DATLAC<='") + DataCompactaFormatar(f.final) + QLatin1Char('\'');
    if (!f.documento.isEmpty())
        filtro += QStringLiteral(" and NRODOC like ") + SqlTexto(QLatin1Char('%') + f.documento + QLatin1Char('%'));
    if (!f.empresa.isEmpty())
        filtro += QStringLiteral(" and CLIENTE_CRED_DEB.EMPCODIGO like ")
                  + SqlTexto(QLatin1Char('%') + f.empresa + QLatin1Char('%'));
    if (!f.usuario.isEmpty())
        filtro += QStringLiteral(" and USUARIO like ") + SqlTexto(QLatin1Char('%') + f.usuario + QLatin1Char('%'));
    return QStringLiteral("Select CODCRED,VALCRE,VALDEB,DATLAC,NRODOC,CODTIP,USUARIO,EMPFANTASIA,CLIENTE_CRED_DEB.EMPCODIGO "
                          "From CLIENTE_CRED_DEB left join USUARIO on CLIENTE_CRED_DEB.USUCOD=USUARIO.USUCOD left join "
                          "EMPRESA on CLIENTE_CRED_DEB.EMPCODIGO=EMPRESA.EMPCODIGO where CLIECODIGO=")
           + QString::number(cliente) + QStringLiteral(" and CLIENTE_CRED_DEB.USUCOD=USUARIO.USUCOD") + filtro;
}

QString ExtratoSaldoTexto(const Money& saldo)
{
    if (saldo > Money()) return QStringLiteral("Valor Total a Pagar ao fornecedor R$ ") + saldo.toBr(2);
    return QStringLiteral("Valor Total a receber do cliente R$ ") + (-saldo).toBr(2);
}

QString TitulosOcultos::sql(qint64 cliente) const
{
    return QStringLiteral("Select T.TITREC,T.EMPCODIGO,TITRECNUMDOC,TITRECSERI,EMPFANTASIA From TIT_REC T left join EMPRESA E "
                          "on E.EMPCODIGO=T.EMPCODIGO Where T.CLIECODIGO=")
           + QString::number(cliente) + QStringLiteral(" and TITOCULT='S'");
}

namespace {
QString chave(const QVariant& a, const QVariant& b, const QVariant& c = {})
{
    return a.toString().trimmed() + QLatin1Char('|') + b.toString().trimmed() + QLatin1Char('|') + c.toString().trimmed();
}
} // namespace

void TitulosOcultos::carregar(const ResultSet& rs)
{
    codigos.clear();
    documentos.clear();
    const int t = rs.indice(QStringLiteral("TITREC")), e = rs.indice(QStringLiteral("EMPCODIGO"));
    const int d = rs.indice(QStringLiteral("TITRECNUMDOC")), s = rs.indice(QStringLiteral("TITRECSERI"));
    const int l = rs.indice(QStringLiteral("EMPFANTASIA"));
    for (const QVariantList& r : rs.linhas) {
        codigos.insert(chave(r.value(t), r.value(e), r.value(d)));
        documentos.insert(chave(r.value(d), r.value(s), r.value(l)));
    }
}

ResultSet TitulosOcultos::filtrar(ResultSet rs) const
{
    if (!ativo || (codigos.isEmpty() && documentos.isEmpty())) return rs;
    const int t = rs.indice(QStringLiteral("CODIGO")), e = rs.indice(QStringLiteral("EMPRESA"));
    const int d = rs.indice(QStringLiteral("DOCUMENTO")), s = rs.indice(QStringLiteral("SERIE"));
    const int l = rs.indice(QStringLiteral("LOJA"));
    std::vector<QVariantList> ficam;
    ficam.reserve(rs.linhas.size());
    for (QVariantList& r : rs.linhas) {
        const bool oculto = (t >= 0 && e >= 0) ? codigos.contains(chave(r.value(t), r.value(e), r.value(d)))
                                               : documentos.contains(chave(r.value(d), s >= 0 ? r.value(s) : QVariant(),
                                                                           r.value(l)));
        if (!oculto) ficam.push_back(std::move(r));
    }
    rs.linhas = std::move(ficam);
    return rs;
}
