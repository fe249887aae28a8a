#include "UPromocao.h"

PromocaoDados Promocao;

TFPromocao::TFPromocao(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPromocao"));
    setWindowTitle(QStringLiteral("Produtos em Promoção"));
    Promocao.PromocaoSelecionou = false;
    Promocao.PromocaoProduto.clear();
}
