#pragma once
// A system library loaded when first used rather than at start: every library
// the program links is loaded, with all of its own, before the first screen.
#include <QLibrary>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

class BibliotecaTardia {
public:
    // File names to try in order (the soname of the packaged version first).
    BibliotecaTardia(std::initializer_list<const char*> arquivos)
    {
        for (const char* a : arquivos) arquivos_ << QString::fromLatin1(a);
    }
    bool carregar()
    {
        if (lib_.isLoaded()) return true;
        for (const QString& a : std::as_const(arquivos_)) {
            lib_.setFileName(a);
            if (lib_.load()) return true;
        }
        return false;
    }
    // Every symbol found, each into its function pointer.
    template <class... F> bool resolver(std::pair<F*, const char*>... f)
    {
        return ((*f.first = reinterpret_cast<F>(lib_.resolve(f.second))) && ...);
    }
    QString erro() const { return lib_.errorString(); }

private:
    QStringList arquivos_;
    QLibrary lib_;
};
