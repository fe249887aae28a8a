// The product record swept on the real form: a new product typed with its
// price and saved (F10). Each write is lost, dropped or refused in turn, then
// the operator presses F10 again.
#include "VarreduraProdutoMundo.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void ProdutoVarrer(bool novo)
{
    QTemporaryDir pasta;
    Varredura v{novo ? QStringLiteral("produto novo") : QStringLiteral("preço alterado"),
                [novo, &pasta] { return std::make_unique<MundoProduto>(novo, pasta.path()); }};
    v.proximo(QStringLiteral("F10 de novo"), [](Varredura::Execucao& e) { static_cast<MundoProduto&>(e).gravar(); });
    const Varredura::Relatorio r = v.rodar();
    EXPECT_GE(r.escritas, novo ? 5 : 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

TEST(VarreduraProduto, UmProdutoNovoComPrecoTerminaComoAEstradaRetaOuOOperadorSabe) { ProdutoVarrer(true); }

} // namespace
