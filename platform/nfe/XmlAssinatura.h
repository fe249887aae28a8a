#pragma once
// The enveloped XML signature of the NF-e standard: one Signature beside the
// signed element (infNFe, infEvento, infInut...), referencing its Id, with the
// enveloped-signature and C14N 1.0 transforms, RSA-SHA1 and a SHA-1 digest, and
// the company's certificate alone in KeyInfo.
#include <QByteArray>
#include <QString>

namespace nfe {

class Certificado;

// Signs every element named `elemento` that carries an Id and has no signature
// beside it yet. Throws NFeErro when the XML cannot be read, the element is
// missing or the signing fails. The output keeps the input's XML declaration
// (or its absence) and adds no line breaks.
QByteArray XmlAssinar(const QByteArray& xml, const QString& elemento, const Certificado& certificado);

// Signs a small document with the certificate and throws it away: the signing
// library starts and its algorithms are set up now (as a dialog opens), not in
// the first document's issue. False when it cannot sign.
bool XmlAssinaturaPreparar(const Certificado& certificado);

struct VerificacaoAssinatura {
    bool valida = false;
    QString erro;                 // why not, for the log and the authority's answer
    QByteArray certificadoDer;    // the signer's certificate as found in KeyInfo
    int assinaturas = 0;
};

// Checks every Signature of the document against the certificate it carries:
// digest, signature value, and that each reference points at the Id of the
// element beside it (no signature moved onto another element).
VerificacaoAssinatura XmlVerificarAssinatura(const QByteArray& xml);

} // namespace nfe
