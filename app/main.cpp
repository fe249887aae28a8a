/*
 * Runs the program: ProgramaCriar builds the main form and data modules before FPrincipal->Abrir
 * uses them, and ProgramaLiberar frees them once the event loop returns.
 */
#include "Entrada.h"

#include "platform/ui/EstiloIconesTardios.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/TextoSimples.h"
#include "sale/Principal.h"

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    ui::TextoSimplesPadraoInstalar();
    QApplication::setStyle(new EstiloIconesTardios);
    ProgramaCriar(app.arguments());
    FPrincipal->Abrir();
    const int r = app.exec();
    ProgramaLiberar();
    return r;
}
