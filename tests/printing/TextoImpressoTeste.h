#pragma once
// Text and dot-matrix documents: the byte streams a printer gets, compared with
// golden files of tests/printing/golden (BALCAO_GOLDEN_GRAVAR=1 writes them
// again from what the program sends; read them before committing), a fixed
// clock, and a dot-matrix sale of company 2 as the print form reads it.
#include "VendaDocumentoTeste.h"

#include "printing/UContImpVendas.h"
#include "printing/UImpPedido.h"
#include "printing/UImpressaoTexto.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTest>

inline QByteArray Dourado(const QString& nome, const QByteArray& atual)
{
    const QString caminho = QStringLiteral(BALCAO_TESTES_DIR "/golden/") + nome;
    QFile f(caminho);
    if (qEnvironmentVariableIsSet("BALCAO_GOLDEN_GRAVAR") && f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(atual);
        f.close();
    }
    QFile l(caminho);
    return l.open(QIODevice::ReadOnly) ? l.readAll() : QByteArray("(sem arquivo " + caminho.toUtf8() + ")");
}

// The bytes as readable text: control bytes as <XX>, line ends kept.
inline std::string Legivel(const QByteArray& b)
{
    std::string r;
    for (const char c : b) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') r += "\n";
        else if (u < 32 || u > 126) r += "<" + QByteArray(1, c).toHex().toUpper().toStdString() + ">";
        else r += c;
    }
    return r;
}

#define EXPECT_DOURADO(nome, bytes) EXPECT_EQ(Legivel(Dourado(nome, bytes)), Legivel(bytes))

class MatricialTeste : public VendaDocumentoTeste {
protected:
    void SetUp() override
    {
        VendaDocumentoTeste::SetUp();
        ImpPedidoReiniciar();
        ImpressaoRelogioDefinir([] { return QDateTime(QDate(2026, 12, 12), QTime(10, 30, 45)); });
        Sessao.EmpFantasia = QString::fromUtf8("LOJA CENTRO ÁGUA");
        Sessao.EmpFone = "(19) 3232-1000";
        Sessao.EmpEndereco = "RUA DAS FLORES, 120";
        Sessao.UsuarioCodigo = 7;
        cabecalho40({});
        db.on("SUBGRUPO SG").rows(
            {"PRODUTO", "SAIDPRODQUANT", "SAIDPRODUNID", "SAIDPRODVALUN", "SAIDPRODVALDESC", "PRODCODBARRA", "LOCALIZ", "CORDES", "FABRNOME",
             "SUBGNOME", "PROMOCAO", "DESCRICAO", "VLRTOTAL", "VLRUNIT"},
            {{501, "2.000", "LT", "199.90", "20.00", "7891000100103", "A1", "BRANCO NEVE", "SUVINIL", QString::fromUtf8("ACRÍLICAS"), "N",
              QString::fromUtf8("TINTA ACRÍLICA BRANCA 18L"), "379.80", "189.90"}});
        devolucoes({});
        parcelas({{1, "189.90", QDate(2027, 1, 12), "BOLETO", "T"}, {2, "189.90", QDate(2027, 2, 12), "BOLETO", "T"}});
        db.on("SELECT MESGPROMO,CLIENT").row({"MESGPROMO", "CLIENT"}, {QString::fromUtf8("OBRIGADO PELA PREFERÊNCIA"), 1});
        db.on("FROM USUARIO WHERE USUCOD").row({"NOMEIMP", "QUANTVIA"}, {"", 0});
        db.on("FROM PARAM_SISTEM WHERE CODIGO").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"ABILIT"};
            const auto i = chaves.find(c.binds.value(0).toInt());
            if (i != chaves.end()) a.rows = {{i->second}};
            return a;
        });
    }
    void TearDown() override
    {
        ImpressaoRelogioDefinir({});
        VendaDocumentoTeste::TearDown();
    }
    // The header row, with the values a case changes.
    void cabecalho40(const std::map<QString, QVariant>& mudar)
    {
        std::vector<std::pair<QString, QVariant>> c{
            {"PEDIDO", 1500}, {"SAIDATA", QDateTime(QDate(2026, 12, 12), QTime(10, 15))}, {"TIPSAIDNOME", "VENDA"}, {"GERVEND", "S"},
            {"CLIECODIGO", 88}, {"CLIENOME", QString::fromUtf8("MARIA D'ÁVILA")}, {"DESCCLIE", ""}, {"CLIEFISIJUR", "F"},
            {"CLIECPF", "123.456.789-09"}, {"CLIECNPJ", ""}, {"CLIERG", "12.345.678-9"}, {"CLIEIE", ""},
            {"CLIEENDERECO", QString::fromUtf8("RUA DO CAMPO, 45")}, {"CLIECIDADE", QString::fromUtf8("SÃO PAULO")}, {"CLIEUF", "SP"},
            {"CLIEFONE1", "(19) 98888-7777"}, {"VENDENOME", "JOSE VENDEDOR"}, {"ENDENTREG", ""}, {"RETIRADPOR", ""}, {"PAGAMENT", "S"},
            {"QVIAS", 1}, {"VALDESCADI", "0"}, {"VALHAVER", "0"}, {"VALJURO", "0"}, {"SAIDVALDESC", "0"}, {"IMP_INFOR", ""},
            {"IDICADOR", ""}, {"VLRTOTAL", "379.80"}};
        QStringList colunas;
        QVariantList valores;
        for (auto& [k, v] : c) {
            colunas << k;
            valores << (mudar.count(k) ? mudar.at(k) : v);
        }
        db.on("INNER JOIN VENDEDOR V").row(colunas, valores);
    }
    void devolucoes(const std::vector<QVariantList>& linhas)
    {
        db.on("SE.ACRESCI)-SE.SAIDPRODVALDESC")
            .rows({"PRODCODBARRA", "SAIDPRODUNID", "SAIDPRODQUANT", "FABRNOME", "LOCALIZ", "DESCRICAO", "VLRTOTAL", "VLRUNIT"}, linhas);
    }
    void parcelas(const std::vector<QVariantList>& linhas)
    {
        db.on("INNER JOIN FORMA_PAGTO").rows({"PARCEL", "PARCVAL", "PARCVENC", "FORMPAGTIPO", "TITINT"}, linhas);
        std::vector<QVariantList> titulos;
        for (const QVariantList& l : linhas)
            if (l.value(4).toString() == "T") titulos.push_back(l.mid(0, 4));
        db.on("TITINT='T'").rows({"PARCEL", "PARCVAL", "PARCVENC", "FORMPAGTIPO"}, titulos);
        db.on("COUNT(PARCEL)").row({"QUANT"}, {int(linhas.size())});
    }
    void ini(const QString& texto)
    {
        QFile f(Paths::iniPrograma());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toUtf8());
    }
    // Model 6 as the print dialog asks for it; the failure it gave its caller (empty: none).
    QString imprimir()
    {
        ImpParam.ImpPedido = "1500";
        ImpParam.ImpEmpresa = "2";
        ImpParam.ImpDireto = true;
        TDMPrint dm;
        try {
            dm.ImpressaoMFMatricial();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    // The failure a print form left its creator (empty: none).
    static QString FalhaTexto(const TFImpPedido& f)
    {
        if (!f.Falha) return {};
        try {
            std::rethrow_exception(f.Falha);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }
    // The print dialog's answers for a sale of company 2 whose default model is
    // `modelo`; `cupomTroca` offers the exchange coupon, `chave373` closes the
    // dialog after a print.
    void dialogoRegras(int modelo, const QString& entrada, const QString& cupomTroca = "N", const QString& chave373 = "N")
    {
        ContImpVendasReiniciar();
        ContImpVendas.ContImpPedido = 1500;
        ContImpVendas.ContImpCliente = "88";
        ContImpVendas.ContImpTipoSaida = 1;
        db.on("MODULO_IMP FROM").rows({"MODULO_IMP", "MODULO_VIS", "Tipo", "VISUALIZA", "VISQTDVIA", "CupomTroca", "QTDVIA"},
                                      {{modelo, modelo, "Venda", "N", "N", cupomTroca, 0}});
        db.on("nome FROM EMPRESA_MENU_IMPRESSAO").rows({"CODIMP", "nome"}, {{9, "009 - Venda LOGO"}, {modelo, entrada}});
        db.on("FN_SNumeros").rows({"fone"}, {});
        db.on("CODIGO=373").rows({"ABILIT", "VALOR"}, {{chave373, ""}});
    }
    // Model 6 chosen in the real print dialog, F10, printed through the print
    // data module; whether the dialog stayed open. `cupom` offers and ticks the
    // exchange coupon; `chave373` closes the dialog after a print.
    bool imprimirPeloDialogo(bool cupom = false, const QString& chave373 = "N")
    {
        TDMPrint dm;
        DMPrint = &dm;
        dialogoRegras(6, "006 - Venda MATRICIAL", cupom ? "S" : "N", chave373);
        TFContImpVendas f;
        f.show();
        f.cxCheckGroup1->setChecked(cupom);
        QTest::keyClick(f.cxComboBox1, Qt::Key_F10);
        DMPrint = nullptr;
        return f.isVisible();
    }
    std::map<int, QString> chaves;
};
