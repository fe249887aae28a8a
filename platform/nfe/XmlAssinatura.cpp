/*
 * Front functions that delegate signing and checking to the fiscal library obtained through
 * BibliotecaFiscal. Signing turns the library's empty result into an NFeErro carrying its error
 * text.
 */
#include "XmlAssinatura.h"

#include "BibliotecaFiscal.h"
#include "NFeErro.h"

namespace nfe {

QByteArray XmlAssinar(const QByteArray& xml, const QString& elemento, const Certificado& certificado)
{
    if (!certificado.carregado()) throw NFeErro(QStringLiteral("Certificado não carregado."));
    QString erro;
    QByteArray r = BibliotecaFiscalObter().xmlAssinar(xml, elemento, *certificado.dados(), erro);
    if (r.isEmpty()) throw NFeErro(erro);
    return r;
}

bool XmlAssinaturaPreparar(const Certificado& certificado)
{
    try {
        // The throwaway document gives infNFe an Id so the signer finds a target; any NFeErro, an
        // unloaded certificate included, yields false.
        return !XmlAssinar(QByteArrayLiteral("<NFe><infNFe Id=\"NFe0\"/></NFe>"), QStringLiteral("infNFe"), certificado).isEmpty();
    } catch (const NFeErro&) {
        return false;
    }
}

VerificacaoAssinatura XmlVerificarAssinatura(const QByteArray& xml)
{
    VerificacaoAssinatura v;
    // If the library cannot be loaded, the result is the default invalid verification with erro
    // filled by BibliotecaFiscalCarregar.
    BibliotecaFiscal* b = BibliotecaFiscalCarregar(&v.erro);
    return b ? b->xmlVerificarAssinatura(xml) : v;
}

} // namespace nfe
