#include "UCaixaLancamento.h"

#include "core/UFunctions.h"

namespace {

QString numeroLanc(const QString& codigo) { return QString::number(CodigoNumero(codigo)); }

const QString kAguardando = QString::fromUtf8("Este lançamento necessita de liberação, aguardando liberação!");

} // namespace

Money CaixaPagamentosTotal(const std::vector<CaixaPagamentoLinha>& l)
{
    Money t;
    for (const auto& p : l) t += p.valor;
    return t;
}

Money CentrosCustoTotal(const std::vector<CentroCustoLinha>& l)
{
    Money t;
    for (const auto& c : l) t += c.valor;
    return t;
}

QString CaixaLancamentoMontar(const CaixaLancamentoDados& d)
{
    const QChar cr(13);
    QString s;
    auto linha = [&](const QString& t) {
        s += t;
        s += cr;
    };
    auto par = [&](const QString& chave, const QString& valor) { linha(u'"' + chave + QStringLiteral("\": ") + valor + u','); };
    auto aspas = [](const QString& t) { return u'"' + t + u'"'; };

    linha(QStringLiteral("{"));
    par(QStringLiteral("empcod"), numeroLanc(d.empresa));
    par(QStringLiteral("usucx"), numeroLanc(d.usuario));
    par(QStringLiteral("caixa"), numeroLanc(d.caixa));
    par(QStringLiteral("doc"), numeroLanc(d.documento));
    par(QStringLiteral("codop"), numeroLanc(d.codop));
    par(QStringLiteral("operacao"), JsonEscapar(d.operacao));
    par(QStringLiteral("historico"), JsonEscapar(d.historico));
    par(QStringLiteral("tipo"), aspas(d.tipo == u"C" ? QStringLiteral("C") : QStringLiteral("D")));
    par(QStringLiteral("centcust"), aspas(d.centros.empty() ? QStringLiteral("N") : QStringLiteral("S")));
    linha(QStringLiteral("\"valor\": ") + ValorSqlFormatar(CaixaPagamentosTotal(d.pagamentos)) + QStringLiteral(", "));
    if (d.usutraMostrar) par(QStringLiteral("usutra"), numeroLanc(d.usutra));
    if (d.forcodMostrar) par(QStringLiteral("forcod"), numeroLanc(d.forcod));

    linha(QStringLiteral("\"pagamento\": ["));
    for (size_t i = 0; i < d.pagamentos.size(); ++i) {
        if (i) linha(QStringLiteral(","));
        linha(QStringLiteral("{"));
        linha(QStringLiteral(" \"formapato\": ") + JsonEscapar(d.pagamentos[i].forma) + u',');
        linha(QStringLiteral(" \"valor\": ") + ValorSqlFormatar(d.pagamentos[i].valor));
        linha(QStringLiteral("}"));
    }
    if (d.centros.empty()) {
        linha(QStringLiteral("    ]"));
    } else {
        linha(QString());
        linha(QStringLiteral("    ],"));
        linha(QStringLiteral("\"centro_custo\": ["));
        for (size_t i = 0; i < d.centros.size(); ++i) {
            if (i) linha(QStringLiteral(","));
            linha(QStringLiteral("{"));
            linha(QStringLiteral(" \"conta\": ") + JsonEscapar(d.centros[i].conta) + u',');
            linha(QStringLiteral(" \"descricao\": ") + JsonEscapar(d.centros[i].descricao) + u',');
            linha(QStringLiteral(" \"valor\": ") + ValorSqlFormatar(d.centros[i].valor));
            linha(QStringLiteral("}"));
        }
        linha(QStringLiteral("    ]"));
    }
    s += u'}';
    return s;
}

QString CaixaLancamentoGravarSql(const QString& documento)
{
    // The procedure answers the movement's code only as a row: captured in
    // the batch, it is a variable the write's token can keep (@codigo) and
    // the batch's answer. A procedure answering more columns than "codigo"
    // is refused by the server here, with nothing written.
    return QStringList{
        QStringLiteral("DECLARE @codigo INT;"),
        QStringLiteral("DECLARE @lancamento TABLE(codigo INT);"),
        QStringLiteral("INSERT INTO @lancamento(codigo) exec sp_caixa_lancamento_json ") + SqlTexto(documento) + QLatin1Char(';'),
        QStringLiteral("SELECT @codigo=MAX(codigo) FROM @lancamento;"),
        QStringLiteral("SELECT @codigo codigo;"),
    }
        .join(QLatin1Char('\n'));
}

QStringList LiberacaoLoteMontar(const LiberacaoLoteDados& d)
{
    const QString sessao = QString::number(d.usuarioSessao);
    QStringList l;
    // The request number is taken and written in one transaction under an
    // update lock, so two stations never get the same CODLIB.
    l << QStringLiteral("SET XACT_ABORT ON");
    l << QStringLiteral("declare @EMP INT=") + numeroLanc(d.empresa) + QStringLiteral(",@LIB INT=") + numeroLanc(d.codlib)
             + QStringLiteral(",@USU INT=") + numeroLanc(d.usuario) + QStringLiteral(",@json NVARCHAR(max)=") + SqlTexto(d.documento)
             + QStringLiteral(",@CLI INT,@CHE CHAR(1)='S',@RES VARCHAR(5000)=")
             + SqlTexto(QString::fromUtf8("Lançamento no caixa de \"") + d.transferirPara + u'"')
             + QStringLiteral(" ,@VERIF CHAR(1)='S'");
    if (numeroLanc(d.fornecedor) != u"0") l << QStringLiteral("SET @CLI=") + numeroLanc(d.fornecedor);
    l << QStringLiteral("SELECT @CHE='S',@VERIF='S'");
    l << QStringLiteral("IF EXISTS(SELECT MOTIVO FROM LIBERACAO_PROCESSOS WHERE CODLIB=@LIB AND EMPCOD=@EMP AND LIBESN='S') SET @VERIF='N'");
    l << QStringLiteral("IF EXISTS(SELECT INCLUIR FROM ACESSO WHERE USUCOD=@USU AND MODULO=208 AND INCLUIR='S') SET @VERIF='N'");
    l << QStringLiteral("BEGIN TRANSACTION");
    l << QStringLiteral("IF @VERIF='S'") << QStringLiteral("BEGIN");
    if (numeroLanc(d.codlib) != u"0") {
        l << QStringLiteral(" UPDATE LIBERACAO_PROCESSOS SET doc_json=@json WHERE CODLIB=@LIB AND EMPCOD=@EMP");
        l << QStringLiteral(" SELECT @CHE=LIBESN FROM LIBERACAO_PROCESSOS WHERE CODLIB=@LIB AND EMPCOD=@EMP");
        l << QStringLiteral(" IF @CHE='A' SELECT @RES=") + SqlTexto(kAguardando);
        l << QStringLiteral(" ELSE IF @CHE='N' SELECT @RES=") + SqlTexto(QString::fromUtf8("lançamento não autorizado!"));
        l << QStringLiteral(" ELSE IF @CHE='C' SELECT @RES=") + SqlTexto(QString::fromUtf8("lançamento não cancelado!"));
        l << QStringLiteral(" ELSE IF @CHE='S' SELECT @RES=''");
    } else {
        l << QStringLiteral(" SELECT @LIB=ISNULL(MAX(CODLIB),0)+1 FROM LIBERACAO_PROCESSOS WITH (UPDLOCK,HOLDLOCK) WHERE EMPCOD=@EMP");
        l << QStringLiteral(" INSERT INTO LIBERACAO_PROCESSOS(EMPCOD,CODLIB,CODMOV,TIPMOV,USUCOD,DESLIB,CADCLI,jsonsn,doc_json)");
        l << QStringLiteral(" VALUES(@EMP,@LIB,0,5,@USU,@RES,@CLI,'S',@json)");
        l << QStringLiteral(" SELECT @CHE = 'A',@RES=") + SqlTexto(kAguardando);
        l << QStringLiteral(" IF EXISTS(SELECT INCLUIR FROM ACESSO WHERE USUCOD=") + sessao
                 + QStringLiteral(" AND MODULO=208 AND INCLUIR='S')");
        l << QStringLiteral(" BEGIN");
        l << QStringLiteral("  UPDATE LIBERACAO_PROCESSOS Set LIBESN='S',ABERSN='N',CHECSN='S',DATLIB=getdate(),USULIB=") + sessao
                 + QStringLiteral(",MOTIVO=") + SqlTexto(QStringLiteral("Eu mesmo fiz o Lançamento no caixa"))
                 + QStringLiteral(" where EMPCOD=@EMP AND CODLIB=@LIB");
        l << QStringLiteral("  SELECT @CHE='S',@RES=''");
        l << QStringLiteral(" END");
    }
    l << QStringLiteral("END");
    l << QStringLiteral("COMMIT TRANSACTION");
    l << QStringLiteral("SELECT @CHE CHE,@LIB LIB,@RES MEN");
    return l;
}

QString TiposMovimentoSql() { return QStringLiteral("SELECT DESMOV FROM TIPO_MOV_CAIXA Where CAIVISISN='S' ORDER BY DESMOV"); }

QString FormasPagamentoCaixaSql()
{
    return QStringLiteral("SELECT FORMPAGTIPO FROM FORMA_PAGTO Where VISCAIX='S' ORDER BY FORMPAGTIPO");
}

QStringList GrausCaixaSql(const QString& empresa, const QString& usuario)
{
    return {QStringLiteral("SELECT"),
            QStringLiteral("ISNULL((SELECT QGRAU FROM PARAMPROG WHERE EMPCODIGO=") + numeroLanc(empresa) + QStringLiteral("),1) QGRAU,"),
            QStringLiteral("ISNULL((SELECT CAIXA from CAIXA_FRENTE_EMPRESA_USUCOD WHERE EMPCOD=") + numeroLanc(empresa)
                + QStringLiteral(" AND ATIVO='S' AND USUCOD=") + numeroLanc(usuario) + QStringLiteral("),1) CAIXA")};
}

QString TipoMovimentoSql(const QString& descricao)
{
    return QStringLiteral("SELECT CODMOV,CREDEB,FORNECSN,CONTA,LIBERASN FROM TIPO_MOV_CAIXA Where CAIVISISN='S' AND DESMOV=")
        + SqlTexto(descricao);
}

QStringList FormasPagamentoTipoSql(const QString& codmov)
{
    return {QStringLiteral("DECLARE @TIP INT=") + numeroLanc(codmov),
            QStringLiteral("if EXISTS(Select CODMOV From TIPO_MOV_CAIXA_FORPAG Where CODMOV=@TIP)"),
            QStringLiteral("BEGIN"),
            QStringLiteral(" Select FORMPAGTIPO From FORMA_PAGTO where EXISTS(Select CODMOV From TIPO_MOV_CAIXA_FORPAG"),
            QStringLiteral(" Where CODMOV=@TIP AND FORMPAG=FORPAG) Order by FORMPAGTIPO"),
            QStringLiteral("END"),
            QStringLiteral("ELSE"),
            QStringLiteral("BEGIN"),
            QStringLiteral(" Select FORMPAGTIPO From FORMA_PAGTO where VISCAIX='S' Order by FORMPAGTIPO"),
            QStringLiteral("END")};
}

QString UsuariosTransferenciaSql(const QString& usuario)
{
    return QStringLiteral("Select USUARIO From USUARIO where ATIVO='S' and USUCOD<>") + numeroLanc(usuario)
        + QStringLiteral(" Order by USUARIO");
}

QString FornecedoresSql()
{
    return QStringLiteral("Select CLIENOME from CLIENTE WHERE CLIESITUACAO<>'E' AND TIPCAD=2 Order by CLIENOME");
}

QString UsuarioCodigoSql(const QString& nome)
{
    return QStringLiteral("SELECT USUCOD from USUARIO WHERE ATIVO='S' AND USUARIO=") + SqlTexto(nome);
}

QString FornecedorCodigoSql(const QString& nome)
{
    // The same records the list offered: an excluded record or a customer of
    // the same name is never taken for the supplier.
    return QStringLiteral("SELECT CLIECODIGO from CLIENTE WHERE CLIESITUACAO<>'E' AND TIPCAD=2 AND CLIENOME=") + SqlTexto(nome);
}

QString LiberacaoAguardandoSql(const QString& empresa, const QString& usuario, const QString& documento)
{
    return QStringLiteral("SELECT TOP 1 CODLIB LIB FROM LIBERACAO_PROCESSOS WHERE EMPCOD=") + QString::number(CodigoNumero(empresa))
        + QStringLiteral(" AND TIPMOV=5 AND USUCOD=") + QString::number(CodigoNumero(usuario))
        + QStringLiteral(" AND LIBESN='A' AND CAST(doc_json AS NVARCHAR(MAX))=") + SqlTexto(documento) + QStringLiteral(" ORDER BY CODLIB DESC");
}

