// The customer record's personal references.
#include "UCadClieReferencias.h"
#include "platform/db/Pendencia.h"
#include "UCadClie.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A missing key gives an empty string, so Mostrar given an empty map clears every field.
QString t(const QVariantMap& m, const char* c) { return m.value(QLatin1String(c)).toString().trimmed(); }
// CONFSN is stored as "S" or "N"; Mostrar checks the box only for "S".
QString marca(bool s) { return s ? QStringLiteral("S") : QStringLiteral("N"); }
}  // namespace

QString ReferenciaIncluirSql(int cliente, const ReferenciaDados& r)
{
    // r.codigo must already hold the new code, which Confirmar's callback sets just before
    // building this. Code and customer go in as integers; the five texts go through SqlTexto in
    // column order and are joined with commas.
    return QStringLiteral("Insert Into CLIENTE_REF(CODIGO,CLIECODIGO,NOME,FONE1,FONE2,OBSREF,CONFSN)Values(%1,%2,").arg(r.codigo).arg(cliente) +
           QStringList{SqlTexto(r.nome), SqlTexto(r.fone1), SqlTexto(r.fone2), SqlTexto(r.observacao), SqlTexto(marca(r.confirmada))}
               .join(QLatin1Char(',')) +
           QLatin1Char(')');
}

QString ReferenciaAlterarSql(int cliente, const ReferenciaDados& r)
{
    // Matches on both CODIGO and CLIECODIGO, so a code belonging to another customer changes no
    // row.
    return QStringLiteral("Update CLIENTE_REF set NOME=") + SqlTexto(r.nome) + QStringLiteral(",FONE1=") + SqlTexto(r.fone1) +
           QStringLiteral(",FONE2=") + SqlTexto(r.fone2) + QStringLiteral(",OBSREF=") + SqlTexto(r.observacao) + QStringLiteral(",CONFSN=") +
           SqlTexto(marca(r.confirmada)) + QStringLiteral(" Where CODIGO=%1 and CLIECODIGO=%2").arg(r.codigo).arg(cliente);
}

// Both cases send the same five values. A new row is keyed by CLIECODIGO alone, with CODIGO named
// as the column to be assigned; an edit is keyed by both CLIECODIGO and the existing CODIGO.
Db::Linha ReferenciaLinha(int cliente, const ReferenciaDados& r, bool novo)
{
    const QVariantMap enviado{{QStringLiteral("NOME"), r.nome},
                              {QStringLiteral("FONE1"), r.fone1},
                              {QStringLiteral("FONE2"), r.fone2},
                              {QStringLiteral("OBSREF"), r.observacao},
                              {QStringLiteral("CONFSN"), marca(r.confirmada)}};
    if (novo) return Db::Linha{QStringLiteral("CLIENTE_REF"), {{QStringLiteral("CLIECODIGO"), cliente}}, enviado, {}, QStringLiteral("CODIGO")};
    return Db::Linha{QStringLiteral("CLIENTE_REF"), {{QStringLiteral("CLIECODIGO"), cliente}, {QStringLiteral("CODIGO"), r.codigo}}, enviado, {}, {}};
}

TCadClieReferencias::TCadClieReferencias(TFCadClie* form, QWidget* pagina) : QObject(pagina), form_(form)
{
    setObjectName(QStringLiteral("Referencias"));
    auto botao = [pagina](const char* nome, const char* legenda) { return CadClieBotao(pagina, nome, legenda); };
    auto campo = [pagina](const char* nome, int tamanho) { return CadClieCampo(pagina, nome, tamanho); };
    SBIncRef = botao("SBIncRef", "Incluir Nova Referencia do Cliente");
    SBAltRef = botao("SBAltRef", "Alterar Dados da Referencia do Cliente");
    SBExcRef = botao("SBExcRef", "Excluir Referencia do Cliente");
    SBPriRef = botao("SBPriRef", "|<");
    SBAntRef = botao("SBAntRef", "<");
    SBProRef = botao("SBProRef", ">");
    SBUltRef = botao("SBUltRef", ">|");
    BRefConfirmar = botao("BRefConfirmar", "Confirmar");
    BRefCancelar = botao("BRefCancelar", "Cancelar");
    EditRefNome = campo("EditRefNome", 50);
    EditRefFone1 = campo("EditRefFone1", 20);
    EditRefFone2 = campo("EditRefFone2", 20);
    MemoRefObs = new QPlainTextEdit(pagina);
    MemoRefObs->setObjectName(QStringLiteral("MemoRefObs"));
    CKRefConcluido = new QCheckBox(QStringLiteral("Concluido"), pagina);
    CKRefConcluido->setObjectName(QStringLiteral("CKRefConcluido"));
    GradeReferencias = new Grade(pagina);
    GradeReferencias->setObjectName(QStringLiteral("GradeReferencias"));
    ADOQReferencia = new TabelaModelo({QStringLiteral("Conf."), QString::fromUtf8("Código"), QStringLiteral("Referencia"), QStringLiteral("Fone 1"),
                                       QStringLiteral("Fone 2"), QString::fromUtf8("Observação")},
                                      GradeReferencias);
    // Column 0 is "Conf.", which Abrir fills with CONFSN's S or N.
    ADOQReferencia->definirMarca(0);
    GradeReferencias->definirModelo(ADOQReferencia);

    auto* raiz = new QVBoxLayout(pagina);
    auto* barra = new QHBoxLayout;
    for (QPushButton* b : {SBIncRef, SBAltRef, SBExcRef, SBPriRef, SBAntRef, SBProRef, SBUltRef}) barra->addWidget(b);
    barra->addStretch();
    raiz->addLayout(barra);
    raiz->addWidget(GradeReferencias, 1);
    auto* campos = new QGridLayout;
    campos->addWidget(new QLabel(QStringLiteral("Referencia"), pagina), 0, 0);
    campos->addWidget(EditRefNome, 0, 1);
    campos->addWidget(new QLabel(QStringLiteral("Fone 1"), pagina), 0, 2);
    campos->addWidget(EditRefFone1, 0, 3);
    campos->addWidget(new QLabel(QStringLiteral("Fone 2"), pagina), 0, 4);
    campos->addWidget(EditRefFone2, 0, 5);
    campos->addWidget(new QLabel(QString::fromUtf8("Observação"), pagina), 1, 0);
    campos->addWidget(MemoRefObs, 1, 1, 1, 5);
    campos->addWidget(CKRefConcluido, 2, 1);
    campos->addWidget(BRefConfirmar, 2, 4);
    campos->addWidget(BRefCancelar, 2, 5);
    raiz->addLayout(campos);
    // Called before the connects, so the page starts in browse mode and the shared
    // CadClieReferenciaPendente flag is cleared by construction.
    reiniciar();

    connect(SBIncRef, &QPushButton::clicked, this, ui::guardado([this] { Incluir(); }));
    connect(SBAltRef, &QPushButton::clicked, this, ui::guardado([this] { Alterar(); }));
    connect(SBExcRef, &QPushButton::clicked, this, ui::guardado([this] { Excluir(); }));
    connect(BRefConfirmar, &QPushButton::clicked, this, ui::guardado([this] { Confirmar(); }));
    connect(BRefCancelar, &QPushButton::clicked, this, ui::guardado([this] { Cancelar(); }));
    connect(SBPriRef, &QPushButton::clicked, this, [this] { GradeReferencias->linhaDefinir(0); });
    // With no current row, atual() is -1 and max(0, -2) picks row 0.
    connect(SBAntRef, &QPushButton::clicked, this, [this] { GradeReferencias->linhaDefinir(std::max(0, atual() - 1)); });
    // On the last of 5 rows, min(4, 5) stays at 4. With an empty model both this and the "last"
    // button pass -1.
    connect(SBProRef, &QPushButton::clicked, this,
            [this] { GradeReferencias->linhaDefinir(std::min(ADOQReferencia->rowCount() - 1, atual() + 1)); });
    connect(SBUltRef, &QPushButton::clicked, this, [this] { GradeReferencias->linhaDefinir(ADOQReferencia->rowCount() - 1); });
    connect(GradeReferencias, &Grade::linhaMudou, this, [this] {
        // While an edit is pending, moving the grid does not overwrite the fields being typed.
        if (!CadClie.CadClieReferenciaPendente) Mostrar();
    });
    connect(MemoRefObs, &QPlainTextEdit::textChanged, this, [this] {
        // Same cutting as the observation memo, at 700 characters.
        if (MemoRefObs->toPlainText().size() > 700) MemoRefObs->setPlainText(MemoRefObs->toPlainText().left(700));
    });
}

// Gives -1 whenever the grid's row falls outside linhas_, for example with an empty list. Every
// caller takes -1 to mean no reference.
int TCadClieReferencias::atual() const
{
    const int l = GradeReferencias->linhaAtual();
    return l >= 0 && l < int(linhas_.size()) ? l : -1;
}

void TCadClieReferencias::reiniciar()
{
    incluir_ = false;
    CadClie.CadClieReferenciaPendente = false;
    navegar(true);
}

void TCadClieReferencias::navegar(bool sim)
{
    // Browse mode turns on the toolbar and grid and turns off the edit fields; editing is the
    // reverse. During an edit, only Confirmar and Cancelar are reachable.
    for (QPushButton* b : {SBIncRef, SBAltRef, SBExcRef, SBPriRef, SBAntRef, SBProRef, SBUltRef}) b->setEnabled(sim);
    GradeReferencias->setEnabled(sim);
    for (QWidget* w : std::initializer_list<QWidget*>{EditRefNome, EditRefFone1, EditRefFone2, MemoRefObs, CKRefConcluido, BRefConfirmar,
                                                       BRefCancelar})
        w->setEnabled(!sim);
}

void TCadClieReferencias::PaginaMostrar()
{
    // A pending edit is not re-read, so coming back to the page keeps the unsaved fields.
    if (!CadClie.CadClieReferenciaPendente) Abrir(-1);
}

void TCadClieReferencias::Abrir(int posicionar)
{
    linhas_ = CadClieConsultar(QStringLiteral("Select CODIGO,NOME,FONE1,FONE2,OBSREF,CONFSN From CLIENTE_REF Where CLIECODIGO=:CLIECODIGO"),
                               {{QStringLiteral("CLIECODIGO"), CadClie.CadClieCodigo}});
    // Blocks linhaMudou while the model is rebuilt and the row set, so Mostrar runs once at the
    // end and not for each intermediate row.
    const QSignalBlocker b(GradeReferencias);
    ADOQReferencia->limpar();
    int linha = 0;
    for (size_t i = 0; i < linhas_.size(); ++i) {
        const QVariantMap& m = linhas_[i];
        ADOQReferencia->adicionar({t(m, "CONFSN"), t(m, "CODIGO"), t(m, "NOME"), t(m, "FONE1"), t(m, "FONE2"), t(m, "OBSREF")});
        // The row whose CODIGO equals posicionar is selected. If posicionar is -1 or not found,
        // row 0 stays selected.
        if (m.value(QStringLiteral("CODIGO")).toInt() == posicionar) linha = int(i);
    }
    if (!linhas_.empty()) GradeReferencias->linhaDefinir(linha);
    Mostrar();
}

void TCadClieReferencias::Mostrar()
{
    const int l = atual();
    // With no current row, the empty map clears every field.
    const QVariantMap m = l >= 0 ? linhas_[size_t(l)] : QVariantMap();
    EditRefNome->setText(t(m, "NOME"));
    EditRefFone1->setText(t(m, "FONE1"));
    EditRefFone2->setText(t(m, "FONE2"));
    // The memo takes OBSREF untrimmed, while the other fields are trimmed.
    MemoRefObs->setPlainText(m.value(QStringLiteral("OBSREF")).toString());
    CKRefConcluido->setChecked(t(m, "CONFSN") == u"S");
}

void TCadClieReferencias::editar(bool incluir)
{
    const int l = atual();
    // lembrado_ keeps the code of the row current when editing began, or 0 with none. Cancelar
    // reopens on it, and Confirmar passes it on.
    lembrado_ = l >= 0 ? linhas_[size_t(l)].value(QStringLiteral("CODIGO")).toInt() : 0;
    incluir_ = incluir;
    // desconhecida_ is reset for each edit and handed by reference to CadClieLateralConfirmar.
    desconhecida_ = false;
    CadClie.CadClieReferenciaPendente = true;
    navegar(false);
    // On include, the three line edits start blank.
    if (incluir)
        for (QLineEdit* e : {EditRefNome, EditRefFone1, EditRefFone2}) e->clear();
    EditRefNome->setFocus();
}

void TCadClieReferencias::Incluir() { editar(true); }

void TCadClieReferencias::Alterar()
{
    if (atual() < 0) {
        ui::Informar(QString::fromUtf8("Não existe registro para ser alterado!"));
        return;
    }
    editar(false);
}

void TCadClieReferencias::Confirmar()
{
    // A click after reiniciar, with no edit pending, does nothing.
    if (!CadClie.CadClieReferenciaPendente) return;
    if (EditRefNome->text().trimmed().isEmpty()) {
        ui::Erro(QStringLiteral("A Referencia deve ser informado!"));
        EditRefNome->setFocus();
        return;
    }
    // If the customer cannot be secured, edit mode stays on with the fields intact.
    if (!form_->LateralClienteGarantir()) return;
    ReferenciaDados r;
    r.nome = EditRefNome->text();
    r.fone1 = EditRefFone1->text();
    r.fone2 = EditRefFone2->text();
    r.observacao = MemoRefObs->toPlainText();
    r.confirmada = CKRefConcluido->isChecked();
    const int cliente = CadClie.CadClieCodigo;
    // The returned code becomes r.codigo. The row builder copies r with the code it is given, so
    // ReferenciaLinha describes that row. The last lambda sets r.codigo itself and then runs the
    // insert or the update, chosen by novo.
    r.codigo = CadClieLateralConfirmar(
        CadClieLateral{Db::Registro(QStringLiteral("cliente.referencia"), {cliente}), QString::fromUtf8("a referência"),
                       QString::fromUtf8("a alteração da referência"), QString::fromUtf8("referência"),
                       [&](int codigo, bool novo) {
                           ReferenciaDados d = r;
                           d.codigo = codigo;
                           return ReferenciaLinha(cliente, d, novo);
                       }},
        incluir_, lembrado_, desconhecida_, [&](int codigo, bool novo) {
            r.codigo = codigo;
            DM1->Executar(novo ? ReferenciaIncluirSql(cliente, r) : ReferenciaAlterarSql(cliente, r));
        });
    form_->LateralGravada();
    // Browse mode is restored first; Abrir then selects the saved row by its code.
    reiniciar();
    Abrir(r.codigo);
}

void TCadClieReferencias::Cancelar()
{
    reiniciar();
    // Returns to the row that was current before the edit. After an include from an empty list,
    // lembrado_ is 0, which falls back to row 0.
    Abrir(lembrado_);
}

void TCadClieReferencias::Excluir()
{
    const int l = atual();
    // Nothing is deleted without a current row or while an edit is pending.
    if (l < 0 || CadClie.CadClieReferenciaPendente) return;
    if (!ui::Confirmar(QStringLiteral("Deseja Excluir este Registo?"))) return;
    const int codigo = linhas_[size_t(l)].value(QStringLiteral("CODIGO")).toInt();
    const int cliente = CadClie.CadClieCodigo;
    // The delete runs on both keys; the lambda handed over reopens the list on the same code.
    CadClieExcluirRelendo(Db::Registro(QStringLiteral("cliente.referencia"), {cliente}), QString::fromUtf8("a exclusão da referência"),
                          Db::Linha{QStringLiteral("CLIENTE_REF"), {{QStringLiteral("CLIECODIGO"), cliente}, {QStringLiteral("CODIGO"), codigo}}},
                          QStringLiteral("Delete CLIENTE_REF Where CLIECODIGO = %1 and CODIGO = %2").arg(cliente).arg(codigo),
                          [this, codigo] { Abrir(codigo); });
    // The neighbour is taken from linhas_ as it stands here: the next row if there is one,
    // otherwise the previous. Deleting the last of 3 rows picks row 1; deleting the only row gives
    // -1, and Abrir(-1) selects row 0 of whatever remains.
    const int vizinha = l + 1 < int(linhas_.size()) ? l + 1 : l - 1;
    Abrir(vizinha >= 0 ? linhas_[size_t(vizinha)].value(QStringLiteral("CODIGO")).toInt() : -1);
}
