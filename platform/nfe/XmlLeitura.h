#pragma once
// A walk through a fiscal document for the renderers that read it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QXmlStreamAttributes>
#include <functional>

namespace nfe {

// `grupo` gets every element that is not a leaf, with its attributes;
// `folha` every element named in `folhas`, with its parent's name and its
// text. False when the document is not well formed.
bool XmlPercorrer(const QByteArray& xml, const QStringList& folhas,
                  const std::function<void(const QString& nome, const QXmlStreamAttributes& atributos)>& grupo,
                  const std::function<void(const QString& pai, const QString& nome, const QString& valor)>& folha);

} // namespace nfe
