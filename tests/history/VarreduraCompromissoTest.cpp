// An agenda procedure swept on the appointment form: follow-up 12 opened, a
// new procedure typed and saved, then changed and saved again, with each
// write lost, dropped or refused in turn, then "Gravar" again while the entry
// stays open, or the form closed and opened again and the step done anew.
#include "core/PassosDevidos.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "history/UCompromisso.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/DataHoraEdit.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>
#include <iostream>

namespace {

struct MundoCompromisso : Varredura::Mundo {
    TDM1 dm;
    std::unique_ptr<TFCompromisso> f;
    int feitos = 0;   // the road's steps done
    int feitosNaParada = 0;   // the steps the form showed done when the program stopped

    MundoCompromisso()
    {
        Db::PendentesLimpar();
        DM1 = &dm;
        SessaoReiniciar();
        CompromissoReiniciar();
        Sessao.UsuarioCodigo = 7;
        banco.on("From ACOMPANHAMENTO_ACAO Where ACOATI='S'").rows({"ACACOD", "ACANOM"}, {{1, "LIGAR"}, {2, "VISITAR"}});
        banco.on("From ACOMPANHAMENTO_TIPO").rows({"TIPCOD", "TIPNOM"}, {{4, "COBRANCA"}});
        banco.on("From ACOMPANHAMENTO_STATUS").rows({"STACOD", "STANOM"}, {{5, "PENDENTE"}});
        banco.on("From ACOMPANHAMENTO_MOTIVO").rows({"MOTCOD", "MOTNOM"}, {{6, "ATRASO"}});
        banco.on("From USUARIO Where ATIVO='A'").rows({"USUCOD", "USUARIO"}, {{7, "ANA"}});
        modelo.tabela("ACOMPANHAMENTO", {"CODACOM", "ASSUNTO", "DATAGEN", "ACAACO", "TIPACO", "STATUS", "USUCOD"}, "CODACOM",
                      {{{"CODACOM", 12}, {"ASSUNTO", "Visita"}, {"DATAGEN", QDateTime(QDate(2024, 5, 10), QTime(9, 30))},
                        {"ACAACO", 2}, {"TIPACO", 4}, {"STATUS", 5}, {"USUCOD", 7}}});
        modelo.linhas("From ACOMPANHAMENTO Where CODACOM=", "ACOMPANHAMENTO", {"ASSUNTO", "DATAGEN", "ACAACO", "TIPACO", "STATUS", "USUCOD"},
                      [](const QVariantMap& l, const FakeCall& c) { return l["CODACOM"] == c.binds.value(0); });
        // The follow-up's change: its row holds what was sent (:ASS,:DAT,:USU,:TIP,:ACA,:STA, then :COD).
        modelo.escrita("Update ACOMPANHAMENTO Set", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QVariantList& b = c.binds;
            t["ACOMPANHAMENTO"].alterar([&](const QVariantMap& l) { return l["CODACOM"] == b.value(6); },
                                        {{"ASSUNTO", b.value(0)}, {"DATAGEN", b.value(1)}, {"USUCOD", b.value(2)},
                                         {"TIPACO", b.value(3)}, {"ACAACO", b.value(4)}, {"STATUS", b.value(5)}});
        });
        modelo.tabela("ACOMPANHAMENTO_PROCED", {"CODPRO", "CODACO", "OBSERV", "DATLAN", "USUCOD", "ACAPRO"}, "CODPRO",
                      {{{"CODPRO", 301}, {"CODACO", 12}, {"OBSERV", "Cliente pediu retorno"}, {"DATLAN", "2024-05-09 10:00:00"},
                        {"USUCOD", 7}, {"ACAPRO", 1}}});
        modelo.escrita("Insert Into ACOMPANHAMENTO_PROCED", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["ACOMPANHAMENTO_PROCED"].inserir({{"CODACO", c.binds.value(0)}, {"OBSERV", c.binds.value(1)}, {"DATLAN", "2024-05-11 08:00:00"},
                                               {"USUCOD", c.binds.value(2)}, {"ACAPRO", c.binds.value(3)}});
        });
        modelo.escrita("Update ACOMPANHAMENTO_PROCED", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["ACOMPANHAMENTO_PROCED"].alterar(
                [&](const QVariantMap& l) { return l["CODPRO"] == c.binds.value(2) && l["CODACO"] == c.binds.value(3); },
                {{"OBSERV", c.binds.value(0)}, {"ACAPRO", c.binds.value(1)}});
        });
        banco.on("From ACOMPANHAMENTO_PROCED P").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"CODPRO", "OBSERV", "DATLAN", "USUARIO", "ACANOM"};
            const ServidorModelo::Tabelas agora = modelo.estado();
            for (const QVariantMap& l : agora.at("ACOMPANHAMENTO_PROCED").linhas)
                if (l["CODACO"] == c.binds.value(0))
                    a.rows.push_back({l["CODPRO"], l["OBSERV"], l["DATLAN"], "ANA", l["ACAPRO"].toInt() == 1 ? "LIGAR" : "VISITAR"});
            return a;
        });
    }
    ~MundoCompromisso() override
    {
        f.reset();
        DM1 = nullptr;
    }

    template <class T>
    T* w(const char* nome)
    {
        return f->findChild<T*>(QLatin1String(nome));
    }
    void abrir()
    {
        if (f) f->close();
        Compromisso.CompromissoCodigo = 12;
        f = std::make_unique<TFCompromisso>();
        f->show();
    }
    // The action and the text typed in the open entry, and "Gravar".
    void gravar(const QString& acao, const QString& texto)
    {
        QComboBox* c = w<QComboBox>("cbProcAcao");
        c->lineEdit()->clear();
        QTest::keyClicks(c->lineEdit(), acao);
        QPlainTextEdit* t = w<QPlainTextEdit>("edProcDetalhes");
        t->clear();
        QTest::keyClicks(t, texto);
        QTest::mouseClick(w<QPushButton>("BBProcGravar"), Qt::LeftButton);
    }
    bool entradaAberta() { return w<QPushButton>("BBProcGravar")->isEnabled(); }
    // Step 0: "Novo", LIGAR, a text, "Gravar". Step 1: the new (last) row, "Alterar", VISITAR, another text, "Gravar".
    void passo(int i)
    {
        if (i == 0) {
            QTest::mouseClick(w<QPushButton>("BBProcNovo"), Qt::LeftButton);
            gravar("LIGAR", "Retornar a D'Avila");
        } else {
            Grade* g = w<Grade>("GradeProcedimentos");
            g->linhaDefinir(g->modelo()->rowCount() - 1);
            QTest::mouseClick(w<QPushButton>("BBProcAlterar"), Qt::LeftButton);
            gravar("VISITAR", "Remarcada para sexta");
        }
    }
    // Runs the steps left while each one ends with its entry closed.
    void seguir()
    {
        while (feitos < 2 && !entradaAberta()) {
            passo(feitos);
            if (entradaAberta()) return;
            ++feitos;
        }
    }
    void percorrer() override
    {
        abrir();
        seguir();
    }
    // Later, on the form opened again: the follow-up moved to `quando`, typed
    // in its date and time fields, and "Confirmar".
    void remarcar(const QDateTime& quando)
    {
        abrir();
        auto* data = w<DataHoraEdit>("edData");
        data->selectAll();
        QTest::keyClicks(data, quando.date().toString(QStringLiteral("ddMMyyyy")));
        auto* hora = w<QTimeEdit>("edHora");
        // The time field takes keys only with the focus, its window active.
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        hora->setFocus();
        QTest::keyClicks(hora, quando.time().toString(QStringLiteral("HHmmss")));
        QTest::mouseClick(w<QPushButton>("BBConfirmar"), Qt::LeftButton);
    }
    // Later, on the form opened again: a new procedure with the action and
    // text of the road's first, a call of its own.
    void ligarDeNovo()
    {
        abrir();
        passo(0);
    }
};

TEST(VarreduraCompromisso, UmProcedimentoNovoEAlteradoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QStringLiteral("procedimento da agenda"), [] { return std::make_unique<MundoCompromisso>(); }};
    v.proximo(QStringLiteral("Gravar de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoCompromisso&>(e);
        if (m.feitos >= 2 || !m.entradaAberta()) return;
        QTest::mouseClick(m.w<QPushButton>("BBProcGravar"), Qt::LeftButton);
        if (m.entradaAberta()) return;
        ++m.feitos;
        m.seguir();
    });
    // The program stopped with the form open: it goes without its close
    // handlers, the start settles the journal, and the form is opened again.
    v.reinicio(QStringLiteral("formulário destruído e aberto de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoCompromisso&>(e);
        if (m.feitos >= 2) return;
        m.f.reset();
        CompromissoReiniciar();
        Db::DiarioAcertar();
        m.percorrer();
    });
    const Varredura::Relatorio r = v.rodar();
    EXPECT_EQ(r.escritas, 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "procedimento da agenda: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

// The program stopped between the new procedure and its change, the form
// opened fresh: the operator does again the step the stopped form did not show
// done, unless the start told it written. Neither is written twice nor lost.
TEST(VarreduraCompromisso, UmProcedimentoParadoEntreAsEscritasNaoSeDobraNemSePerde)
{
    Varredura v{QStringLiteral("procedimento da agenda, programa parado"), [] { return std::make_unique<MundoCompromisso>(); }};
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.vistoNaParada([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoCompromisso&>(e);
        m.feitosNaParada = m.feitos;
    });
    p.reabertura([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoCompromisso&>(e);
        m.f.reset();
        CompromissoReiniciar();
        m.abrir();
    });
    p.proximo(QStringLiteral("o passo que faltava de novo e o resto"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoCompromisso&>(e);
        m.feitos = m.feitosNaParada;
        if (m.feitos < 2 && VarreduraParada::ditoGravado(m.op, QStringLiteral("O procedimento"))) ++m.feitos;
        m.seguir();
    });
    // The next day the same call is made again (the same action and text) and
    // the follow-up is moved again: writes of their own, never taken for the
    // earlier ones nor refused as another workstation's.
    p.depois(QStringLiteral("a mesma ligação lançada de novo no dia seguinte"), [](Varredura::Execucao& e) {
        const DiaSeguinte dia;
        static_cast<MundoCompromisso&>(e).ligarDeNovo();
    });
    p.depois(QStringLiteral("o compromisso remarcado no dia seguinte"), [](Varredura::Execucao& e) {
        const DiaSeguinte dia;
        static_cast<MundoCompromisso&>(e).remarcar(QDateTime(QDate(2024, 5, 17), QTime(14, 0)));
    });
    const Varredura::Relatorio r = p.rodar();
    EXPECT_EQ(r.escritas, 2) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

} // namespace
