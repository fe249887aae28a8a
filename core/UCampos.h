#pragma once
// Small behaviours the session's dialogs share: capital letters as typed,
// a password echo character, dragging a borderless window from anywhere.
class QLineEdit;
class QChar;

// Turns typed letters into capitals.
void MaiusculasDefinir(QLineEdit* edit);
// Shows the password as this character instead of the platform's bullet.
void SenhaEcoDefinir(QLineEdit* edit, QChar caractere);
