#include "Condicao.h"

namespace Db {

namespace {
thread_local const LoteCondicao* atual = nullptr;
}

LoteCondicao::LoteCondicao(QString antes, QString depois) : antes_(std::move(antes)), depois_(std::move(depois)), anterior_(atual)
{
    atual = this;
}

LoteCondicao::~LoteCondicao() { atual = anterior_; }

QString LoteCondicionarPartes(const QString& texto, QString* resposta, bool* temResposta)
{
    const qsizetype marca = texto.indexOf(LoteResposta);
    *temResposta = marca >= 0;
    *resposta = marca < 0 ? QString() : texto.mid(marca + LoteResposta.size());
    const QString dentro = marca < 0 ? texto : texto.left(marca);
    if (!atual) return dentro;
    return atual->antes_ + QLatin1Char('\n') + dentro + QLatin1Char('\n') + atual->depois_;
}

QString LoteCondicionar(const QString& texto)
{
    // Outside a condition the mark is only a line break: the batch as it always went.
    QString resposta;
    bool temResposta = false;
    const QString dentro = LoteCondicionarPartes(texto, &resposta, &temResposta);
    return temResposta ? dentro + QLatin1Char('\n') + resposta : dentro;
}

} // namespace Db
