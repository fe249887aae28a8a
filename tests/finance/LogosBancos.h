/*
 * Builds a temporary program folder with a dark-blue 380×80 image under Logos/Colorido for each
 * file name given, and points Paths at it. The destructor resets the program folder to an empty
 * path.
 */
#pragma once
// A program folder of the test's own with banks' logos in Logos/Colorido.
#include "platform/paths/Paths.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <initializer_list>

struct LogosBancos {
    QTemporaryDir pasta;
    explicit LogosBancos(std::initializer_list<const char*> arquivos)
    {
        QDir d(pasta.path());
        d.mkpath(QStringLiteral("Logos/Colorido"));
        d.cd(QStringLiteral("Logos/Colorido"));
        QImage i(380, 80, QImage::Format_RGB32);
        i.fill(Qt::darkBlue);
        for (const char* a : arquivos) i.save(d.filePath(QLatin1String(a)));
        Paths::definirPastaPrograma(pasta.path());
    }
    ~LogosBancos() { Paths::definirPastaPrograma(QString()); }
};
