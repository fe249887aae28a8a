#pragma once
// The maker's services: the support database (error log, workstation
// registry, update offers, scripts and reference tables) and the central
// application database (the bank's PIX notifications). The print data module
// owns their connections; it is built on this library, so it lends them to
// the shared routines here by registering itself when it is created.
#include <QString>

class SqlQuery;

// The statement that marks a transaction's PIX notifications processed and
// reads its received-payment notifications (parameter TxId, up to 50 characters).
inline const QString PixWebhookSql = QStringLiteral(
    "declare @TxId varchar(50)=:TxId\n"
    "update WEBHOOK_BB_PIX set Processado=1,DataProcessado=getdate()\n"
    "  where TxId=@TxId and Processado=0\n"
    "\n"
    "SELECT JsonRetorno\n"
    "FROM WEBHOOK_BB_PIX \n"
    "where TxId=@TxId and TipoEvento='PIX_RECEBIDO'");

class ServicosImpressao {
public:
    virtual ~ServicosImpressao() = default;
    // ADOQExcSuporte: the query on the support database (ADOCSuporte).
    virtual SqlQuery& SuporteConsulta() = 0;
    // ADOQPIX: the PIX notification query on the central database (ADOCPIX).
    virtual SqlQuery& PixConsulta() = 0;
    // Empties the boleto account keys so that the next boleto loads the account again.
    virtual void ContaBoletoChavesLimpar() = 0;
    // Prints the referrer-commission statement of a payout; throws on failure.
    virtual void ExtratoIndicadorImprimir(const QString& documento) = 0;
};

// True when the query's connection is encrypted and the driver checks the
// server's certificate: what is read from the maker's databases is acted on,
// and what is sent there goes, only over such a link.
bool ConexaoFabricanteVerificada(const SqlQuery& q);

// The print data module registers itself (nullptr when it goes away).
void ServicosImpressaoDefinir(ServicosImpressao* s);
// The registered print data module; throws std::runtime_error when there is none.
ServicosImpressao& ServicosImpressaoAtual();
bool ServicosImpressaoDisponiveis();
