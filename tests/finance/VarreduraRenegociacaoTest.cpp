// The settlement's renegotiation swept: the batch's 95.00 renegotiated with
// F6 into a new title (made as the dialog opens), its three instalments
// generated, confirmed, the settlement's renegotiation row, and the finish;
// each write lost, dropped or refused in turn, then the operator's next move.
#include "VarreduraBaixaParada.h"

#include "finance/URenegociacao.h"
#include "tests/support/RespostaPerdida.h"

#include <QPushButton>

namespace {

// The batch's titles of series 'RN' (TIT_REC, numbered by the server), their
// instalments (PARCEL_TITREC, not open in the model: the customer's list is
// not what this road reads) and their cost-centre split (TIT_REC_CENTCUST).
struct MundoRenegociacao : MundoBaixa {
    // After "Gerar Parcela" the operator cancels the dialog instead of confirming it.
    bool desiste = false;
    QString depoisFalhou;   // what the next day's renegotiation failed to leave on the server

    static qint64 Numero(const QString& sql, const char* padrao)
    {
        return QRegularExpression(QString::fromLatin1(padrao)).match(sql).captured(1).toLongLong();
    }
    static bool DoTitulo(const QVariantMap& l, qint64 empresa, qint64 titulo)
    {
        return l.value("EMPCODIGO").toLongLong() == empresa && l.value("TITREC").toLongLong() == titulo;
    }

    // The payment forms of class 'R', in the table's order.
    explicit MundoRenegociacao(std::vector<qint64> formasR = {11}) : MundoBaixa(true)
    {
        RenegociacaoReiniciar();
        Sessao.TerminalNumero = 2;
        Sessao.UsuarioNome = "MARIA";
        // Title 799, another batch's, is the highest before this one's.
        modelo.tabela("TIT_REC",
                      {"EMPCODIGO", "TITREC", "RECEBTIT", "TITRECSERI", "CLIECODIGO", "TITRECVALOR", "FORMPAG", "TIPCOBRANCA", "TITRECNUMDOC", "TITRECDATA"},
                      "TITREC",
                      {{{"EMPCODIGO", 3}, {"TITREC", 799}, {"RECEBTIT", 54}, {"TITRECSERI", "RN"}, {"CLIECODIGO", 11}, {"TITRECVALOR", "10.00"},
                        {"FORMPAG", 6}, {"TIPCOBRANCA", 5}, {"TITRECNUMDOC", "799"}, {"TITRECDATA", QDate(2026, 12, 1)}}});
        modelo.tabela("TIT_REC_CENTCUST", {"EMPCODIGO", "TITREC", "CONTFINANC", "VALOR", "PERCE"});
        baixa_servidor::RenegociacaoLinhaModelar(modelo, std::move(formasR));

        // The title made as the dialog opens: this batch's, of the customer and amount.
        baixa_servidor::RenegociacaoTituloModelar(modelo);
        // Its instalments, once generated, are the customer's open ones (each
        // with its selection mark), listed to settle or renegotiate later.
        modelo.escrita(QStringLiteral("EXEC AC_TIT_REC_CENTRO_CUSTO_RENEG"), [](ServidorModelo::Tabelas& t, const FakeCall&) {
            for (QVariantMap& p : t["PARCEL_TITREC"].linhas) {
                if (p.contains("PARTITRECABFEC")) continue;
                p["SALDO"] = p.value("PARTITRECVAL");
                p["PARTITRECABFEC"] = "A";
                t["CHEC"].inserir({{"EMPCODIGO", p.value("EMPCODIGO")}, {"TITREC", p.value("TITREC")}, {"PARCTITREC", p.value("PARCTITREC")}, {"CHEC", 0}});
            }
        });
        // The call is already held when it is answered: the new title is the highest one.
        banco.on("CAST(SCOPE_IDENTITY() AS INT)").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"TITREC"};
            a.rows = {{modelo.estado().at("TIT_REC").proxima - 1}};
            return a;
        });
        // The dialog's reads of what the server holds.
        modelo.linhas("Left Join USUARIO U On U.USUCOD=T.USUCOD", "TIT_REC", {"TITREC", "TITRECVALOR", "FORMPAG", "TIPCOBRANCA", "TITRECNUMDOC", "USUARIO", "CLIECODIGO", "TITRECSALDO"},
                      [](const QVariantMap& l, const FakeCall& c) {
                          return l.value("EMPCODIGO").toLongLong() == Numero(c.sql, R"(T.EMPCODIGO=(\d+))")
                                 && l.value("RECEBTIT").toLongLong() == Numero(c.sql, R"(T.RECEBTIT=(\d+))");
                      });
        modelo.linhas("Select PARCTITREC,PARTITRECVENC,PARTITRECVAL From PARCEL_TITREC", "PARCEL_TITREC", {"PARCTITREC", "PARTITRECVENC", "PARTITRECVAL"},
                      [](const QVariantMap& l, const FakeCall& c) {
                          return DoTitulo(l, Numero(c.sql, R"(EMPCODIGO=(\d+))"), Numero(c.sql, R"(TITREC=(\d+))"));
                      });
        modelo.linhas("Select CONTFINANC,DESCCONTA,VALOR,PERCE From TIT_REC_CENTCUST", "TIT_REC_CENTCUST", {"CONTFINANC", "DESCCONTA", "VALOR", "PERCE"},
                      [](const QVariantMap& l, const FakeCall& c) {
                          return DoTitulo(l, Numero(c.sql, R"(EMPCODIGO=(\d+))"), Numero(c.sql, R"(TITREC=(\d+))"));
                      });
        modelo.contagem("SELECT COUNT(*) N FROM TIT_REC WHERE EMPCODIGO=", "TIT_REC", "N", [](const QVariantMap& l, const FakeCall& c) {
            return DoTitulo(l, Numero(c.sql, R"(EMPCODIGO=(\d+))"), Numero(c.sql, R"(TITREC=(\d+))"));
        });
        banco.on("SOMA,(Select COUNT(*)").reply([this](const FakeCall& c) {
            const ServidorModelo::Tabelas t = modelo.estado();
            const qint64 emp = Numero(c.sql, R"(T.EMPCODIGO=(\d+))"), tit = Numero(c.sql, R"(T.TITREC=(\d+))");
            FakeAnswer a;
            a.columns = QStringList{"TITRECVALOR", "SOMA", "N"};
            for (const QVariantMap& l : t.at("TIT_REC").linhas) {
                if (!DoTitulo(l, emp, tit)) continue;
                Money soma;
                int n = 0;
                for (const QVariantMap& p : t.at("PARCEL_TITREC").linhas)
                    if (DoTitulo(p, emp, tit)) {
                        soma += Money::fromString(p.value("PARTITRECVAL").toString());
                        ++n;
                    }
                a.rows.push_back({l.value("TITRECVALOR"), QVariant::fromValue(soma), n});
            }
            return a;
        });
        banco.on("From FORMA_PAGTO Order by FORMPAGTIPO").rows({"FORMPAG", "FORMPAGTIPO"}, {{4, "BOLETO"}, {6, "CARNE"}});
        banco.on("From TIPO_COB Order by nom_tip").rows({"cod_tip", "nom_tip"}, {{2, "CARTEIRA"}, {5, "SIMPLES"}});
        banco.on("From ACESSO Where USUCOD=7 and MODULO=172").rows({"ALTERAR"}, {{"N"}});
        banco.on("SELECT QGRAU,FORMPAG FROM PARAMPROG").row({"QGRAU", "FORMPAG"}, {0, 4});
        banco.on("Select CLIECODIGO,CLIENOME from CLIENTE").rows({"CLIECODIGO", "CLIENOME"}, {{11, "JOSE SILVA"}});

        // The dialog as the operator fills it: the form and the charge, three
        // monthly instalments from the 10th, "Gerar Parcela", then "Confirmar"
        // (or "Cancelar"); left open by a failure, "Cancelar".
        op.onModal("TFRenegociacao", [this](QDialog& d) {
            auto& r = static_cast<TFRenegociacao&>(d);
            d.show();
            if (d.isVisible() && r.BBGerarParcela->isEnabled()) {
                preencher(r);
                QTest::mouseClick(r.BBGerarParcela, Qt::LeftButton);
                QTest::mouseClick(desiste ? r.BBCancelar : r.BBConfirmar, Qt::LeftButton);
            }
            if (d.isVisible()) QTest::mouseClick(r.BBCancelar, Qt::LeftButton);
            return d.result();
        });
    }
    // The form and the charge, three monthly instalments from the 10th.
    static void preencher(TFRenegociacao& r)
    {
        r.cbFormaPagto->setCurrentIndex(r.cbFormaPagto->findText("CARNE"));
        r.cbTipoCobranca->setCurrentIndex(r.cbTipoCobranca->findText("SIMPLES"));
        r.edDiaPagamento->setText("10/01");
        r.edParcelas->setText("3");
    }
    // Another workstation changes title 800 now.
    void tituloMudar(const QString& coluna, const QVariant& valor)
    {
        int escritas = 0;
        for (const auto& [c, mantida] : banco.callsHeld()) escritas += modelo.escreve(c);
        modelo.outraEstacao(escritas, [coluna, valor](ServidorModelo::Tabelas& t, const FakeCall&) {
            t["TIT_REC"].alterar([](const QVariantMap& l) { return DoTitulo(l, 3, 800); }, {{coluna, valor}});
        });
    }
    void pagar() override
    {
        tecla(Qt::Key_F6);
        tecla(Qt::Key_F10);
    }
    // Later, the settlement opened anew and the first two open instalments of
    // the customer's renegotiation title renegotiated again the same way.
    void renegociarDeNovo()
    {
        f.reset();
        modulosReiniciar();
        abrir();
        if (marcarEBaixar(linhasDe([](qint64 titulo) { return titulo > 799; }))) pagar();
    }
    void modulosReiniciar() override
    {
        MundoBaixa::modulosReiniciar();
        RenegociacaoReiniciar();
    }
};

Varredura VarreduraRenegociacaoMontar(const QString& caminho, bool desiste)
{
    Varredura v{caminho, [desiste] {
                    auto m = std::make_unique<MundoRenegociacao>();
                    m->desiste = desiste;
                    return m;
                }};
    VarreduraBaixaPassos(v, false, false, false, {});
    // A title made again after its first one went is given the next number:
    // its instalments, split and renegotiation row hold it.
    v.numeroDeOutra("PARCEL_TITREC", "TITREC");
    v.numeroDeOutra("TIT_REC_CENTCUST", "TITREC");
    v.numeroDeOutra("RECEB_TIT_PAGAMENTO", "NRODOC");
    v.numeroDeOutra("TIT_REC", "TITRECNUMDOC");   // the document is the title's number unless typed
    // F6 again, as the list invites it while it shows no renegotiation, then F10.
    VarreduraBaixaFormaDeNovo(v, QString::fromUtf8("Renegociar (F6) de novo e F10"), [](MundoBaixa& m) { m.tecla(Qt::Key_F6); });
    return v;
}

// The batch's 95 renegotiated into title 800 of three instalments, and the finish.
TEST(VarreduraRenegociacao, ARenegociacaoConfirmadaEABaixaFinalizadaTerminamComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v = VarreduraRenegociacaoMontar(QString::fromUtf8("baixa renegociada"), false);
    const Varredura::Relatorio r = v.rodar();
    // The marks, the batch, the title, its instalments, the confirmation, the settlement's row, the finish.
    EXPECT_EQ(r.escritas, 7) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.escritasVistas.value(2).contains("@BLOCO=MAX(BLOCO)")) << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.last(), "SP_TITULO_REC_BLOCO_FIM") << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// The dialog cancelled after its instalments were generated: the title goes
// with them, nothing is renegotiated, and the batch is left unpaid.
TEST(VarreduraRenegociacao, ARenegociacaoCanceladaNaoDeixaTituloOuOOperadorSabe)
{
    const Varredura::Relatorio r = VarreduraRenegociacaoMontar(QString::fromUtf8("renegociação cancelada"), true).rodar();
    // The marks, the batch, the title, its instalments, its deletion, the settlement's renegotiation row's.
    EXPECT_EQ(r.escritas, 6) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.escritasVistas.value(4).startsWith("SET XACT_ABORT ON BEGIN TRAN Delete From PARCEL_TITREC")) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// The program stopped between any two writes of the renegotiation, confirmed
// or cancelled; the settlement opened fresh takes up what the stopped form
// left (the batch undone and said so, with the title its payment never held),
// and the operator renegotiates again unless the stopped form showed it ended;
// later a confirmed one's instalments are renegotiated again, a cancelled
// one's instalments renegotiated and confirmed the next day. No title is
// left behind that no payment holds, none is renegotiated twice.
TEST(VarreduraRenegociacao, ARenegociacaoParadaEntreDuasEscritasTerminaNaAberturaSeguinte)
{
    for (const bool desiste : {false, true}) {
        SCOPED_TRACE(desiste ? "cancelada" : "confirmada");
        Varredura v = VarreduraRenegociacaoMontar(desiste ? QString::fromUtf8("renegociação cancelada, programa parado")
                                                          : QString::fromUtf8("baixa renegociada, programa parado"),
                                                  desiste);
        v.avisoAceito(QStringLiteral("e foi desfeita"));
        VarreduraParada p{v, PassosDevidos::Acolher};
        VarreduraBaixaParadaMontar(p, QString::fromUtf8("a renegociação feita de novo na tela aberta"));
        if (!desiste)
            p.depois(QString::fromUtf8("outra renegociação do mesmo cliente depois"),
                     [](Varredura::Execucao& e) { static_cast<MundoRenegociacao&>(e).renegociarDeNovo(); });
        else
            // The next day the customer comes back: the same instalments
            // renegotiated again, confirmed this time; a renegotiation of its
            // own, never the cancelled one taken for it.
            p.depois(QString::fromUtf8("as mesmas parcelas renegociadas e confirmadas no dia seguinte"), [](Varredura::Execucao& e) {
                const DiaSeguinte dia;
                auto& m = static_cast<MundoRenegociacao&>(e);
                m.desiste = false;
                m.f.reset();
                m.modulosReiniciar();
                m.abrir();
                if (m.marcar()) m.pagar();
                // Whatever the start told of the cancelled one, these instalments end settled (a rule of the run).
                const ServidorModelo::Tabelas t = m.servidor().estado();
                for (const QVariantMap& l : t.at("PARCEL_TITREC").linhas)
                    if (l.value("TITREC").toLongLong() == 500 && VarrCaixaCampo(l, "PARTITRECABFEC") == "A")
                        m.depoisFalhou = QString::fromUtf8("a parcela %1 do título 500 ficou aberta depois da renegociação do dia seguinte")
                                             .arg(l.value("PARCTITREC").toString());
            });
        v.condicao([](Varredura::Execucao& e) { return static_cast<MundoRenegociacao&>(e).depoisFalhou; });
        const Varredura::Relatorio r = p.rodar();
        EXPECT_EQ(r.escritas, desiste ? 6 : 7) << r.escritasVistas.join('\n').toStdString();
        EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    }
}

// Another workstation changes the renegotiation's title while the dialog is
// open, before "Gerar Parcela" or before "Confirmar": nothing of that step is
// written, the operator reads what the other holds, the dialog stays, and the
// same button again writes over it (the operator's choice is what the title
// keeps); the batch then finishes.
TEST(VarreduraRenegociacao, OTituloMudadoEmOutraEstacaoEDitoENadaEGravadoPorCimaSemAviso)
{
    struct Caso {
        const char* nome;
        bool naGeracao;   // before "Gerar Parcela", else before "Confirmar"
        const char* coluna;
        QVariant valor;
        const char* dito;   // what the operator reads of the other's value
    };
    const Caso casos[] = {
        {"form of payment, before generating", true, "FORMPAG", 4, "forma de pagamento BOLETO"},
        {"customer, before generating", true, "CLIECODIGO", 12, "cliente 12"},
        {"collection type, before confirming", false, "TIPCOBRANCA", 2, "tipo de cobrança CARTEIRA"},
        {"document, before confirming", false, "TITRECNUMDOC", "NF 77", "documento NF 77"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MundoRenegociacao m;
        QStringList ditos;
        m.op.onModal("TFRenegociacao", [&](QDialog& d) {
            auto& r = static_cast<TFRenegociacao&>(d);
            d.show();
            MundoRenegociacao::preencher(r);
            QPushButton* botao = c.naGeracao ? r.BBGerarParcela : r.BBConfirmar;
            if (!c.naGeracao) QTest::mouseClick(r.BBGerarParcela, Qt::LeftButton);
            m.tituloMudar(QString::fromLatin1(c.coluna), c.valor);
            m.op.clear();
            QTest::mouseClick(botao, Qt::LeftButton);
            ditos = m.op.texts();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(m.banco.committed(c.naGeracao ? "SP_TITULO_REC_PARCEL_INCLUIR" : "TITRECNUMDOC=?,TIPCOBRANCA="), 0);
            QTest::mouseClick(botao, Qt::LeftButton);
            if (c.naGeracao) QTest::mouseClick(r.BBConfirmar, Qt::LeftButton);
            if (d.isVisible()) QTest::mouseClick(r.BBCancelar, Qt::LeftButton);
            return d.result();
        });
        m.percorrer();
        ASSERT_EQ(ditos.size(), 1) << ditos.join('|').toStdString();
        EXPECT_EQ(ditos.front().toStdString(), QString::fromUtf8("O título de renegociação 800 foi alterado em outra estação enquanto esta janela estava "
                                                   "aberta: nada foi gravado.\nGravado lá: %1\n%2")
                                     .arg(QString::fromUtf8(c.dito),
                                          c.naGeracao ? QStringLiteral("Gere as parcelas de novo para gravar as suas.")
                                                      : QStringLiteral("Confirme de novo para gravar o seu."))
                                     .toStdString());
        EXPECT_TRUE(m.concluida()) << m.op.texts().join('|').toStdString();
        EXPECT_EQ(m.banco.committed("SP_TITULO_REC_PARCEL_INCLUIR"), 1);
        EXPECT_EQ(m.banco.committed("TITRECNUMDOC=?,TIPCOBRANCA="), 1);
        // The title holds the operator's choice.
        const ServidorModelo::Tabelas t = m.modelo.estado();
        for (const QVariantMap& l : t.at("TIT_REC").linhas) {
            if (!MundoRenegociacao::DoTitulo(l, 3, 800)) continue;
            EXPECT_EQ(l.value("FORMPAG").toLongLong(), 6);
            EXPECT_EQ(l.value("CLIECODIGO").toLongLong(), 11);
            EXPECT_EQ(l.value("TIPCOBRANCA").toLongLong(), 5);
            EXPECT_EQ(l.value("TITRECNUMDOC").toString(), "800") << "the document shown, the title's number";
        }
    }
}

// The title's creation written but its answer lost and its read-back failing
// (once, or again at the finish's F10, which then removes nothing, says the
// outcome is still unknown and is pressed again): the finish removes the
// title as loose (no payment holds it) and the operator is told it was
// written and then removed, never that it was not written; F6 again makes the
// next title and the finish ends with that one alone.
TEST(VarreduraRenegociacao, OTituloDeCriacaoIncertaExcluidoPelaFinalizacaoEDitoComoFoi)
{
    for (const int falhas : {1, 2}) {
        SCOPED_TRACE(falhas);
        MundoRenegociacao m;
        int escrita = -1, falhou = 0;
        bool perdida = false;
        m.banco.intercept([&](const FakeCall& c, FakeAnswer& a) {
            if (m.modelo.escreve(c)) {
                // The marks, the batch, then the title.
                if (++escrita != 2) return;
                EXPECT_TRUE(c.sql.contains("Insert Into TIT_REC(EMPCODIGO,TERMI")) << c.sql.toStdString();
                perdida = true;
                a = FakeAnswer{};
                a.linkState = QStringLiteral("08S01");
                a.lostAfterCommit = true;
                return;
            }
            // The title's outcome check.
            if (perdida && falhou < falhas && c.contains(kChecagemToken)) {
                ++falhou;
                a = FakeAnswer{};
                a.linkState = QStringLiteral("HYT00");
            }
        });
        const auto titulos = [&] {
            QStringList t;
            const ServidorModelo::Tabelas agora = m.modelo.estado();
            for (const QVariantMap& l : agora.at("TIT_REC").linhas)
                if (l.value("TITREC").toLongLong() != 799)
                    t << l.value("TITREC").toString() + " " + Money::fromString(l.value("TITRECVALOR").toString()).toBr(2);
            return t.join(" / ").toStdString();
        };
        m.percorrer();
        ASSERT_EQ(falhou, falhas);
        QStringList vistos = m.op.texts();
        if (falhas == 2) {
            EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("ainda não é conhecido (o título de renegociação)"))) << m.op.last().toStdString();
            EXPECT_EQ(titulos(), "800 95,00");
            m.tecla(Qt::Key_F10);
            vistos = m.op.texts();
        }
        m.banco.intercept({});
        const auto posicao = [&](const QString& trecho) {
            for (int i = 0; i < vistos.size(); ++i)
                if (vistos[i].contains(trecho)) return i;
            return -1;
        };
        const int desconhecido = posicao(QString::fromUtf8("não foi possível saber se o título de renegociação foi gravado"));
        const int gravado = posicao(QString::fromUtf8("O título de renegociação anterior foi gravado(a)."));
        const int excluido = posicao(QString::fromUtf8("O título de renegociação 800, que nenhum pagamento desta baixa contém, foi excluído."));
        EXPECT_GE(desconhecido, 0) << vistos.join('\n').toStdString();
        EXPECT_GT(gravado, desconhecido) << vistos.join('\n').toStdString();
        EXPECT_GT(excluido, gravado) << vistos.join('\n').toStdString();
        EXPECT_EQ(titulos(), "");
        EXPECT_FALSE(m.concluida());

        m.op.clear();
        m.tecla(Qt::Key_F6);
        m.tecla(Qt::Key_F10);
        if (m.f->Timer2->isActive()) TimerDisparar(m.f->Timer2);
        for (const QString& t : m.op.texts())
            EXPECT_FALSE(t.contains(QString::fromUtf8("não foi gravad"))) << t.toStdString();
        EXPECT_TRUE(m.concluida()) << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(titulos(), "801 95,00");
    }
}

// Two payment forms of class 'R' (12 listed before 11): the renegotiation's
// row and the finish's check of titles no row holds name the same form, so the
// title the row holds is kept and the batch finishes with it.
TEST(VarreduraRenegociacao, DuasFormasDeRenegociacaoOTituloDaLinhaFica)
{
    MundoRenegociacao m({12, 11});
    m.percorrer();
    EXPECT_TRUE(m.concluida()) << m.op.texts().join('\n').toStdString();
    for (const QString& t : m.op.texts()) EXPECT_FALSE(t.contains(QString::fromUtf8("foi excluído"))) << t.toStdString();
    EXPECT_EQ(baixa_servidor::Titulo800(m.modelo), "1 3 1");
    ASSERT_EQ(m.linhas("RECEB_TIT_PAGAMENTO", 55, 3).size(), 1u);
    EXPECT_EQ(m.linhas("RECEB_TIT_PAGAMENTO", 55, 3).front().value("FROPAG").toLongLong(), 11);
}

} // namespace
