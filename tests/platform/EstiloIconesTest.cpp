// The style's standard icons read at their first use.
#include "platform/ui/EstiloIconesTardios.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyleFactory>
#include <gtest/gtest.h>

TEST(EstiloIconesTardios, IconsDrawAsTheStylesOwnAtEverySize)
{
    EstiloIconesTardios estilo(QStyleFactory::create("Fusion"));
    const QStyle* base = estilo.baseStyle();
    for (auto icone : {QStyle::SP_DirOpenIcon, QStyle::SP_DialogCloseButton, QStyle::SP_BrowserReload,
                       QStyle::SP_MessageBoxWarning, QStyle::SP_ArrowDown}) {
        const QIcon tardio = estilo.standardIcon(icone);
        const QIcon proprio = base->standardIcon(icone);
        EXPECT_FALSE(tardio.isNull());
        for (int lado : {16, 24, 48}) {
            EXPECT_EQ(tardio.actualSize(QSize(lado, lado)), proprio.actualSize(QSize(lado, lado))) << icone << " " << lado;
            EXPECT_EQ(tardio.pixmap(lado).toImage(), proprio.pixmap(lado).toImage()) << icone << " " << lado;
        }
        // A copy made before the first use still draws.
        const QIcon copia = estilo.standardIcon(icone);
        const QIcon segunda = copia;
        EXPECT_EQ(segunda.pixmap(16).toImage(), proprio.pixmap(16).toImage());
    }
}
