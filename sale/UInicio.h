#pragma once
// The sale screen's start-up logic: the terminal number, the workstation
// options, the session from the start parameter, the sale configuration and
// the user's rights on the customer module. The form calls these in order.
#include "UVendaEstado.h"

#include <QString>

// The terminal number: the integer value of the name "C:\ConfTerminal" in the
// name=value file; 1 when the file does not exist. A value that is not an
// integer throws, as a broken terminal file must be mended, not guessed.
int TerminalNumeroLer(const QString& arquivo);

// The workstation options of the program's ini.
OpcoesEstacao OpcoesIniLer(const QString& ini);

// Whether this workstation accepts the start parameter as a session
// ([Inicio] ParametroInicial, off by default).
bool ParametroInicialHabilitado(const QString& ini);

// The start parameter: user code in characters 1-10, company in 11-20, user
// name in 21-70. valido is false when a code is not an integer.
struct ParametroInicial {
    bool presente = false;
    bool valido = false;
    int usuario = 0;
    int empresa = 0;
    QString nome;
};
ParametroInicial ParametroInicialDecodificar(const QString& parametro);

// Opens the session from a decoded parameter when the USUARIO row of that
// code carries that name: sets the user, the company and LoginEfetuado.
// False (and the session untouched) when no such user exists.
bool SessaoPorParametro(const ParametroInicial& p);

// The lowest company code, the working company before a login chooses one.
int EmpresaMinimaLer();

// VENDA_CONFIGURACÃO without inputs; its @N04 ('S': a customer must be chosen
// before items are added).
QString VendaConfiguracaoLer();

// ALTERAR and CONSULT of the session user's rights on module 1.
void AcessoClienteLer();

// Whether the user may work for the company (a USUARIO_EMPRESA row); the
// answer 'S' or 'N' goes to Venda.ProcStatus as well.
bool UsuarioEmpresaAcessa(int usuario, int empresa);
