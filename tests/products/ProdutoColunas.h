#pragma once
// The columns the product form loads, in the order its load reads them.
#include "core/Sessao.h"
#include "core/UCadGeral.h"
#include "platform/paths/Paths.h"
#include "products/UCadProd.h"
#include "products/UPesqProd.h"

#include <QStringList>

inline const QStringList kProdutoCargaColunas = {
    "TIPOCAD", "PRODCODBARRA", "CODINTERNO", "CODFINAME", "PRODNOME", "PRODDESRED", "ATLICAC", "COMISSINDI", "PRODVOLUME",
    "PRODPESOL", "PRODPESOB", "PERCENT_PERCA", "PRODCUSTMEDIO", "PRODULTPCCOMP", "VALCOMPATUAL", "PRODMARG", "PRODLUCRO",
    "PRODPRECVEND", "VLRAVISTA", "VALTAB2", "QTDATACADO", "PRODVALVEND2", "DESCONTMAX", "DESCONTAPP", "GARANTIAMES",
    "CLASSFFISC", "CEST", "CFOPD", "CFOPF", "PRODFOTO", "GRUPO", "GRUPNOME", "SUBGRUPO", "SUBGNOME", "FABRICANTE",
    "FABRNOME", "CODCOLECAO", "NOMCOL", "COMISS", "DESCOM", "PERCOM", "COR", "CORDES", "PRODMOEDA", "MOEDA", "CBV", "CBC",
    "PRODUNDVEND", "UNIVEN", "PRODUNDCOMP", "UNICOM", "EMP", "EMPFANTASIA", "CODMONTAG", "DESTAB", "VALTAB", "FORALINHA",
    "ATUALTABELFORN", "DESCRVARISN", "TRAVDEVOL", "WEBPAG", "INFOQTDV", "TINTOMETRIA", "MEDIDA", "BASE", "PRODTNOME",
    "CORANTE", "EUC_TIP", "EUC_EMBA", "EUC_BASE", "EUC_PROD", "EUC_CORANT", "EMBALAGE", "INCLUIO", "PRODDATCAD", "ALTEROU",
    "DATALTER"};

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
