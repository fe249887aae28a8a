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

QString LoteCondicionar(const QString& texto)
{
    const qsizetype marca = texto.indexOf(LoteResposta);
    // Outside a condition the mark is only a line break: the batch as it always went.
    if (!atual) return marca < 0 ? texto : texto.left(marca) + QLatin1Char('\n') + texto.mid(marca + LoteResposta.size());
    if (marca < 0) return atual->antes_ + QLatin1Char('\n') + texto + QLatin1Char('\n') + atual->depois_;
    return atual->antes_ + QLatin1Char('\n') + texto.left(marca) + QLatin1Char('\n') + atual->depois_ + QLatin1Char('\n')
           + texto.mid(marca + LoteResposta.size());
}

} // namespace Db
