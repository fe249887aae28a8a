#pragma once
// The central database of the bank's PIX notifications, as the print data
// module lends it to core.
#include "core/UServicosFabricante.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "tests/support/ConexaoVerificada.h"

#include <QStringList>

struct CentralPix : ServicosImpressao {
    SqlConnection ADOCPIX{QStringLiteral("ADOCPIX"), ConexaoVerificadaTeste()};
    SqlQuery pix{&ADOCPIX};
    SqlQuery suporte;
    SqlQuery& SuporteConsulta() override { return suporte; }
    SqlQuery& PixConsulta() override { return pix; }
    void ContaBoletoChavesLimpar() override {}
    void ExtratoIndicadorImprimir(const QString& documento) override { extratos << documento; }
    QStringList extratos;
};
