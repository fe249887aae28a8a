#pragma once
// Text from outside (a customer's or product's name, a server's message) is
// shown as typed: every label that does not ask for rich text itself is plain
// text, so tags in it are neither links nor pictures.
namespace ui {
// The program and the tests call it once, right after the application object is made.
void TextoSimplesPadraoInstalar();
}
