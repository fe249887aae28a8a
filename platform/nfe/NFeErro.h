#pragma once
#include <QString>
#include <stdexcept>

namespace nfe {

// A failure of the fiscal layer (certificate, signature, schema, web service),
// with a text the operator can read. It never carries a password or token.
class NFeErro : public std::runtime_error {
public:
    explicit NFeErro(const QString& mensagem) : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem) {}
    const QString& mensagem() const { return mensagem_; }

private:
    QString mensagem_;
};

} // namespace nfe
