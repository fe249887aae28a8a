#pragma once
// A password or token of the fiscal settings. It has no conversion to text, so
// it cannot slip into a message, a log line or a saved exchange by accident;
// the one place that needs it calls revelar().
#include <QString>

namespace nfe {

class Segredo {
public:
    Segredo() = default;
    explicit Segredo(const QString& v) : v_(v) {}
    bool vazio() const { return v_.isEmpty(); }
    const QString& revelar() const { return v_; }
    void limpar() { v_.fill(QLatin1Char('\0')); v_.clear(); }
    bool operator==(const Segredo& o) const { return v_ == o.v_; }

private:
    QString v_;
};

} // namespace nfe
