#pragma once
// The columns the product form loads, in the order its load reads them.
#include "core/Sessao.h"
#include "core/UCadGeral.h"
#include "platform/paths/Paths.h"
#include "products/UCadProd.h"
#include "products/UCadProdDados.h"
#include "products/UPesqProd.h"

#include <QStringList>

inline const QStringList kProdutoCargaColunas = ProdutoCargaColunas();

// The product form's tests start from a fresh session of company 3, user 7 (MARIA), deposit 4.
inline void CadProdSessaoPreparar(const QString& pasta)
{
    Paths::definirPastaPrograma(pasta);
    SessaoReiniciar();
    PesqProdReiniciar();
    CadProdReiniciar();
    CadGeralReiniciar();
    Sessao.EmpresaCodigo = 3;
    Sessao.UsuarioCodigo = 7;
    Sessao.UsuarioNome = "MARIA";
    Sessao.EmpresaDeposito = "4";
}
