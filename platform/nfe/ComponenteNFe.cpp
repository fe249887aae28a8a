/*
 * Keeps the company's certificate, loaded from the PFX setting on first use, until it is dropped.
 * Also maps the fiscal settings' Windows paths, first refusing any whose ".." parts climb above
 * their starting point.
 */
#include "ComponenteNFe.h"

#include "NFeErro.h"
#include "platform/paths/Paths.h"

namespace nfe {

ComponenteDocumentos::ComponenteDocumentos() = default;
ComponenteDocumentos::~ComponenteDocumentos() = default;

void ComponenteDocumentos::descarregarCertificado() { cert_.reset(); }

const Certificado& ComponenteDocumentos::certificadoCarregado()
{
    // A load that throws leaves cert_ empty, so the next call reads the file again.
    if (cert_) return *cert_;
    if (certificado.arquivoPFX.trimmed().isEmpty()) {
        // Certificates held in the Windows store (by serial number) or on a
        // token have no counterpart here.
        if (!certificado.numeroSerie.trimmed().isEmpty())
            throw NFeErro(QStringLiteral("Certificado pelo número de série (repositório do Windows ou token A3) não é suportado: "
                                         "informe o arquivo PFX do certificado A1."));
        throw NFeErro(QStringLiteral("Certificado não informado."));
    }
    cert_ = std::make_unique<Certificado>(Certificado::carregarPfx(CaminhoFiscal(certificado.arquivoPFX), certificado.senha.revelar()));
    return *cert_;
}

QString CaminhoFiscal(const QString& caminhoWindows)
{
    QString c = caminhoWindows.trimmed();
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The drive letter is dropped so that "C:" is not counted as a folder.
    if (c.size() >= 2 && c[1] == QLatin1Char(':')) c = c.mid(2);
    // Depth is counted part by part: "a\..\b" never goes below zero, while "a\..\..\x" reaches -1
    // and is refused.
    int profundidade = 0;
    for (const QString& p : c.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("..")) {
            if (--profundidade < 0)
                throw NFeErro(QStringLiteral("Caminho fora da pasta do programa recusado: %1").arg(caminhoWindows));
        } else if (p != QLatin1String(".")) {
            ++profundidade;
        }
    }
    return Paths::caminhoWindows(caminhoWindows.trimmed());
}

} // namespace nfe
