#pragma once
// The application's style with its standard icons read when first drawn: the
// style's own icons decode every size of their images when created, which was
// the largest part of building the sale screen at start-up.
#include <QProxyStyle>

class EstiloIconesTardios : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icone, const QStyleOption* opcao = nullptr,
                       const QWidget* widget = nullptr) const override;
};
