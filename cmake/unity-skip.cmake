# Sources that define a file-local name another source of the same target defines too (a helper in
# an anonymous namespace, a column enum): the unity build compiles each of them on its own.
set(BALCAO_UNITY_SKIP
  products/UCadProdTintometria.cpp
  products/UTintometriaFormula.cpp
  finance/UCadCheq.cpp
  finance/UParcelasBaixa.cpp
  finance/UTransfCaixa.cpp
  products/UContagemDiariaEstoque.cpp
)
