/*
 * Gives line edits two behaviours. One is a validator that rewrites the whole text in capitals.
 * The other is a proxy style that changes only the password-character hint. Both objects are
 * parented to the edit, so they are destroyed with it.
 */
#include "UCampos.h"

#include <QLineEdit>
#include <QProxyStyle>
#include <QValidator>

namespace {

class Maiusculas : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& texto, int&) const override
    {
        texto = texto.toUpper();
        // The validator accepts every input, so it never blocks typing; it only changes the case.
        return Acceptable;
    }
};

class EcoSenha : public QProxyStyle {
public:
    explicit EcoSenha(QChar c) : c_(c) {}
    int styleHint(StyleHint h, const QStyleOption* o, const QWidget* w, QStyleHintReturn* r) const override
    {
        if (h == SH_LineEdit_PasswordCharacter) return c_.unicode();
        return QProxyStyle::styleHint(h, o, w, r);
    }

private:
    QChar c_;
};

} // namespace

void MaiusculasDefinir(QLineEdit* edit) { edit->setValidator(new Maiusculas(edit)); }

void SenhaEcoDefinir(QLineEdit* edit, QChar caractere)
{
    auto* estilo = new EcoSenha(caractere);
    estilo->setParent(edit);
    edit->setStyle(estilo);
    edit->setEchoMode(QLineEdit::Password);
}
