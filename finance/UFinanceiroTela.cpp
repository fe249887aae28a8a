#include "UFinanceiroTela.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace financeiro {

QPushButton* Botao(QWidget* pai, const char* nome, const QString& legenda)
{
    auto* b = new QPushButton(legenda, pai);
    b->setObjectName(QLatin1String(nome));
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QWidget* Painel(QWidget* pai, const QString& legenda, QWidget* campo)
{
    auto* w = new QWidget(pai);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(legenda, w));
    l->addWidget(campo);
    return w;
}

} // namespace financeiro
