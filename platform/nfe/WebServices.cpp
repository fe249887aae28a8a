/*
 * Loads the web-service tables from CSV files into three hashes keyed by joined, upper-cased
 * fields, and answers address lookups from them. carregar must fill a table before any lookup.
 * endereco tries the state's own row, then the row of the authoriser that authorisers.csv names,
 * and exigir turns a miss into NFeErro. nfce-consulta.csv is optional; without it urlConsultaChave
 * returns an empty string.
 */
#include "WebServices.h"

#include "NFeErro.h"
#include "platform/paths/Paths.h"

#include <QFile>
#include <QStringList>
#include <functional>

namespace nfe {

namespace {

// Both the loaded rows and the queries pass through here, so matching ignores case: "55|sp|2|x"
// and "55|SP|2|X" are the same key.
QString chave(const QStringList& partes) { return partes.join(QLatin1Char('|')).toUpper(); }

// Blank lines, lines starting with '#' and the first remaining line (the header) are skipped. Each
// data line must split into exactly `colunas` fields, else NFeErro; n counts every physical line,
// skipped ones included.
void lerCsv(const QString& arquivo, int colunas, const std::function<void(const QStringList&)>& linha)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw NFeErro(QStringLiteral("Tabela de web services não encontrada: %1").arg(arquivo));
    bool cabecalho = true;
    int n = 0;
    while (!f.atEnd()) {
        ++n;
        const QString l = QString::fromUtf8(f.readLine()).trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char('#'))) continue;
        if (cabecalho) { cabecalho = false; continue; }
        // The addresses hold no commas: a plain split is the file's format.
        QStringList c = l.split(QLatin1Char(','));
        if (c.size() != colunas) throw NFeErro(QStringLiteral("Tabela %1, linha %2 inválida.").arg(arquivo, QString::number(n)));
        for (QString& s : c) s = s.trimmed();
        linha(c);
    }
}

} // namespace

TabelaWebServices TabelaWebServices::carregar(const QString& pasta)
{
    TabelaWebServices t;
    lerCsv(pasta + QStringLiteral("/webservices.csv"), 8, [&](const QStringList& c) {
        // Columns 0–3 are model, state, environment and service; the entry takes url from column
        // 7, operation, method and version from 4–6, origem from column 1 and the model as a
        // number. A repeated key replaces the earlier row.
        t.enderecos_.insert(chave({c[0], c[1], c[2], c[3]}), {c[7], c[4], c[5], c[6], c[1], c[0].toInt()});
    });
    lerCsv(pasta + QStringLiteral("/authorisers.csv"), 3, [&](const QStringList& c) { t.autorizadores_.insert(chave({c[0], c[1]}), c[2]); });
    if (QFile::exists(pasta + QStringLiteral("/nfce-consulta.csv")))
        lerCsv(pasta + QStringLiteral("/nfce-consulta.csv"), 3, [&](const QStringList& c) { t.consulta_.insert(chave({c[0], c[1]}), c[2]); });
    return t;
}

std::optional<WebServiceEndereco> TabelaWebServices::endereco(int modelo, const QString& uf, int tpAmb, const QString& servico) const
{
    const QString m = QString::number(modelo), a = QString::number(tpAmb);
    auto it = enderecos_.constFind(chave({m, uf, a, servico}));
    if (it != enderecos_.constEnd()) return *it;
    // The fallback finds the authoriser by model and state, then looks up that authoriser's row
    // with the same model, environment and service.
    const QString aut = autorizadores_.value(chave({m, uf}));
    if (aut.isEmpty()) return std::nullopt;
    it = enderecos_.constFind(chave({m, aut, a, servico}));
    if (it != enderecos_.constEnd()) return *it;
    return std::nullopt;
}

WebServiceEndereco TabelaWebServices::exigir(int modelo, const QString& uf, int tpAmb, const QString& servico) const
{
    if (auto e = endereco(modelo, uf, tpAmb, servico)) return *e;
    // tpAmb 1 is named production in the message; any other value is named homologation.
    throw NFeErro(QStringLiteral("Web service %1 do modelo %2 não configurado para a UF %3 no ambiente de %4: verifique a tabela de web services.")
                      .arg(servico, QString::number(modelo), uf, tpAmb == 1 ? QStringLiteral("produção") : QStringLiteral("homologação")));
}

QString TabelaWebServices::urlConsultaChave(int tpAmb, const QString& uf) const
{
    return consulta_.value(chave({QString::number(tpAmb), uf}));
}

QString WebServicesPasta() { return Paths::arquivoPrograma(QStringLiteral("WebServices")); }

} // namespace nfe
