// The customer record's credit consultations and follow-up search.
#include "UCadClieConsultas.h"
#include "UCadClie.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "history/UCompromisso.h"
#include "platform/db/DbError.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Text of CBResultado's second item, index 1, which becomes ConsultaDados::resultado 1. Its
// trailing space keeps it from matching the "Restrição" that ConsultasListaSql puts in RESULTADO.
const QString Restricao = QString::fromUtf8("Restrição ");
// Input mask for the date editors. Each 0 takes an optional digit, and ';_' shows unfilled
// positions as underscores. A partly typed date therefore still reaches the strict DataFormato
// parse, which rejects it.
const QString DataMascara = QStringLiteral("00/00/0000;_");
// One format serves both ways: dataTexto uses it to show dates, and QDate::fromString uses it to
// read the editors back. A displayed validity therefore parses unchanged when confirmed.
const QString DataFormato = QStringLiteral("dd/MM/yyyy");

// A null or non-date value becomes an empty cell or editor instead of an invalid-date text.
QString dataTexto(const QVariant& v)
{
    const QDate d = v.toDate();
    return d.isValid() ? d.toString(DataFormato) : QString();
}

}  // namespace

// Rows come newest first by IDCONSULT. RESULTADO gives the label the grid shows: 'N' becomes "Nada
// Consta" and any other letter, including null, becomes the restriction text. The left join keeps
// consultations whose USUCOD matches no user; their USUARIO is null.
QString ConsultasListaSql(int cliente)
{
    return QStringLiteral("Select IDCONSULT,VALIDADE,DATACONS,HISTORICO,TIPO,RESULT,U.USUARIO,USUALT,"
                          "case RESULT when 'N' then 'Nada Consta' else '%1' end RESULTADO "
                          "From CLIENTE_CONSULTA C left join USUARIO U on U.USUCOD=C.USUCOD "
                          "Where CLIECODIGO=%2 Order by IDCONSULT desc")
        .arg(QString::fromUtf8("Restrição"))
        .arg(cliente);
}

// Writes through SP_CLIENTE_CONSULTA with the action letter in INC. COD is in/out, so the value
// read back is the code the procedure left there: for an inclusion that is the new number, for a
// change or deletion normally the code sent.
int ConsultaGravar(const ConsultaDados& d)
{
    StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_CLIENTE_CONSULTA"));
    sp.retorno()
        .entrada(QStringLiteral("CLI"), ParamTipo::Integer)
        .entradaSaida(QStringLiteral("COD"), ParamTipo::Integer)
        .entrada(QStringLiteral("INC"), ParamTipo::VarChar, 1)
        .entrada(QStringLiteral("VAL"), ParamTipo::VarChar, 10)
        .entrada(QStringLiteral("HIS"), ParamTipo::Text)
        .entrada(QStringLiteral("RES"), ParamTipo::VarChar, 1)
        .entrada(QStringLiteral("TIP"), ParamTipo::VarChar, 40)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .entrada(QStringLiteral("ALT"), ParamTipo::Integer);
    // A deletion needs only the key and the user, so VAL, HIS, RES and TIP are filled with "0".
    const bool excluir = d.modo == u"D";
    sp.set(QStringLiteral("CLI"), d.cliente);
    sp.set(QStringLiteral("COD"), d.codigo);
    sp.set(QStringLiteral("INC"), d.modo);
    sp.set(QStringLiteral("VAL"), excluir ? QStringLiteral("0") : DataCompactaFormatar(d.validade));
    sp.set(QStringLiteral("HIS"), excluir ? QStringLiteral("0") : d.historico);
    // RES carries the combo index as a digit: "0" for nothing recorded, "1" for a restriction.
    sp.set(QStringLiteral("RES"), excluir ? QStringLiteral("0") : QString::number(d.resultado));
    sp.set(QStringLiteral("TIP"), excluir ? QStringLiteral("0") : d.tipo);
    sp.set(QStringLiteral("USU"), d.usuario);
    // USU and ALT both receive the session user.
    sp.set(QStringLiteral("ALT"), d.usuario);
    sp.executar();
    return int(sp.get(QStringLiteral("COD")).asInt());
}

// The row a write is checked against. A deletion names only IDCONSULT and CLIECODIGO, with the
// final flag set. Other modes send TIPO, VALIDADE and HISTORICO. RESULT is included only as 'N'
// for resultado 0, because a restriction's letter is not known here.
Db::Linha ConsultaLinha(const ConsultaDados& d)
{
    const QString tabela = QStringLiteral("CLIENTE_CONSULTA");
    if (d.modo == u"D")
        return Db::Linha{tabela, {{QStringLiteral("IDCONSULT"), d.codigo}, {QStringLiteral("CLIECODIGO"), d.cliente}}, {}, {}, {}, true};
    QVariantMap enviado{{QStringLiteral("TIPO"), d.tipo}, {QStringLiteral("VALIDADE"), d.validade}, {QStringLiteral("HISTORICO"), d.historico}};
    if (d.resultado == 0) enviado.insert(QStringLiteral("RESULT"), QStringLiteral("N"));
    return Db::Linha{tabela, {{QStringLiteral("IDCONSULT"), d.codigo}, {QStringLiteral("CLIECODIGO"), d.cliente}}, enviado, {}, {}};
}

Db::Leitura ConsultaLeitura(const ConsultaDados& d)
{
    // A new one has no row yet to read before it; a restriction's letter is the server's.
    if (d.modo == u"I" || (d.modo == u"A" && d.resultado != 0)) return Db::Leitura{};
    // For example, a change with resultado 0 gets lerAntes true. A deletion keeps the key-only
    // check with lerAntes false.
    Db::Leitura l = Db::ConferirLinhaAcima(ConsultaLinha(d));
    // A change confirmed as the editor shows it is judged against the server.
    l.lerAntes = d.modo == u"A";
    return l;
}

// Builds the follow-up query for one customer. The filter always starts with CLICOD and is
// appended after the trailing WHERE. For example, cliente 5 with situation "A" and subject
// "visita" gives " CLICOD=5 and SITUACAO='A'-quoted and ASSUNTO like" plus the quoted subject. A
// bad date ends the build with campoInvalido set and sql empty.
AcompanhamentoConsulta AcompanhamentoSqlMontar(const AcompanhamentoFiltro& f)
{
    AcompanhamentoConsulta r;
    QString filtro = QStringLiteral(" CLICOD=") + QString::number(f.cliente);
    // Only the first letter of the situation is compared, so "Aberto" and "A" filter alike.
    if (!f.situacao.isEmpty()) filtro += QStringLiteral(" and SITUACAO=") + SqlTexto(f.situacao.left(1));
    const std::pair<const char*, const QString*> textos[] = {
        {" and ASSUNTO like ", &f.assunto}, {" and OBSERV like ", &f.mensagem},
        {" and SOLUCIO like ", &f.conclusao}, {" and USUARIO like ", &f.usuario}};
    for (const auto& [coluna, texto] : textos)
        if (!texto->trimmed().isEmpty()) filtro += QLatin1String(coluna) + SqlTexto(*texto);
    const std::tuple<const char*, const char*, const QString*> datas[] = {
        {" and DATLANC>=", "EditLancDe", &f.lancadoDe}, {" and DATLANC<=", "EditLancAte", &f.lancadoAte},
        {" and DATAGEN>=", "EditAgenDe", &f.agendadoDe}, {" and DATAGEN<=", "EditAgenAte", &f.agendadoAte},
        {" and DATSOLU>=", "EditConcDe", &f.concluidoDe}, {" and DATSOLU<=", "EditConcAte", &f.concluidoAte}};
    for (const auto& [coluna, campo, texto] : datas) {
        // A date editor in which NumerosExtrair finds no digits adds no bound, so a masked field
        // left empty is ignored.
        if (NumerosExtrair(*texto).isEmpty()) continue;
        const QDate d = QDate::fromString(texto->trimmed(), DataFormato);
        // The first bad date stops the build. Its editor's object name is returned so the caller
        // can focus it, for instance a day 31 typed in a 30-day month.
        if (!d.isValid()) {
            r.campoInvalido = QLatin1String(campo);
            return r;
        }
        // The bound is compared as a quoted compact date, using the same formatter ConsultaGravar
        // uses for VAL.
        filtro += QLatin1String(coluna) + QLatin1Char('\'') + DataCompactaFormatar(d) + QLatin1Char('\'');
    }
    r.sql = QStringLiteral("Select CODACOM,ASSUNTO,DATLANC,DATAGEN,DATSOLU,USUARIO,TIPNOM,ACANOM,SITUACAO,OBSERV,STANOM From ACOMPANHAMENTO "
                           "LEFT JOIN USUARIO ON ACOMPANHAMENTO.USUCOD=USUARIO.USUCOD LEFT JOIN ACOMPANHAMENTO_TIPO ON TIPACO=TIPCOD "
                           "LEFT JOIN ACOMPANHAMENTO_ACAO ON ACAACO=ACACOD LEFT JOIN ACOMPANHAMENTO_STATUS ON [STATUS]=STACOD "
                           "LEFT JOIN ACOMPANHAMENTO_MOTIVO ON MOTIVO=MOTCOD WHERE") +
            filtro;
    return r;
}

// ---- Consultas de Credito ----

TCadClieConsultas::TCadClieConsultas(TFCadClie* form, QWidget* pagina) : QObject(pagina), form_(form)
{
    setObjectName(QStringLiteral("Consultas"));
    // Every toolbar button is made by CadClieBotao with an object name and a caption on this page.
    auto botao = [pagina](const char* nome, const char* legenda) { return CadClieBotao(pagina, nome, legenda); };
    SBIncCons = botao("SBIncCons", "Incluir nova consulta");
    SBAltCons = botao("SBAltCons", "Alterar consulta");
    SBExcCons = botao("SBExcCons", "Excluir consulta");
    SBAntCons = botao("SBAntCons", "Anterior");
    SBProCons = botao("SBProCons", "Proxima");
    SBSalCons = botao("SBSalCons", "Confirmar");
    SBCanCons = botao("SBCanCons", "Cancelar");
    cxGrid10 = new Grade(pagina);
    cxGrid10->setObjectName(QStringLiteral("cxGrid10"));
    // The seven headers must stay in the order of the seven values abrir adds for each row.
    ADOQConsulta = new TabelaModelo({QStringLiteral("Consulta"), QStringLiteral("Data"), QStringLiteral("Resultado"),
                                     QStringLiteral("Validade"), QString::fromUtf8("Histórico"), QStringLiteral("Usuario"),
                                     QStringLiteral("Alterado por")},
                                    cxGrid10);
    cxGrid10->definirModelo(ADOQConsulta);
    CBTipoConsulta = new QComboBox(pagina);
    CBTipoConsulta->setObjectName(QStringLiteral("CBTipoConsulta"));
    // Only two consultation types exist. A stored TIPO other than SCPC is shown as Serasa by
    // cxGrid10DBTableView1FocusedRecordChanged.
    CBTipoConsulta->addItems({QStringLiteral("SCPC"), QStringLiteral("Serasa")});
    CBResultado = new QComboBox(pagina);
    CBResultado->setObjectName(QStringLiteral("CBResultado"));
    // The item order is the meaning: index 0 is recorded as nothing, index 1 as a restriction.
    // SBSalConsClick stores the index itself.
    CBResultado->addItems({QStringLiteral("Nada consta"), Restricao});
    EditValidade = new QLineEdit(pagina);
    EditValidade->setObjectName(QStringLiteral("EditValidade"));
    EditValidade->setInputMask(DataMascara);
    MemoConsulta = new QPlainTextEdit(pagina);
    MemoConsulta->setObjectName(QStringLiteral("MemoConsulta"));

    auto* raiz = new QVBoxLayout(pagina);
    auto* barra = new QHBoxLayout;
    for (QPushButton* b : {SBIncCons, SBAltCons, SBExcCons, SBAntCons, SBProCons}) barra->addWidget(b);
    barra->addStretch();
    raiz->addLayout(barra);
    raiz->addWidget(cxGrid10, 1);
    auto* editores = new QGridLayout;
    editores->addWidget(new QLabel(QStringLiteral("Tipo de consulta"), pagina), 0, 0);
    editores->addWidget(CBTipoConsulta, 0, 1);
    editores->addWidget(new QLabel(QStringLiteral("Resultado"), pagina), 0, 2);
    editores->addWidget(CBResultado, 0, 3);
    editores->addWidget(new QLabel(QStringLiteral("Validade"), pagina), 0, 4);
    editores->addWidget(EditValidade, 0, 5);
    editores->addWidget(new QLabel(QStringLiteral("Consuta"), pagina), 1, 0);
    editores->addWidget(MemoConsulta, 1, 1, 1, 5);
    editores->addWidget(SBSalCons, 2, 4);
    editores->addWidget(SBCanCons, 2, 5);
    raiz->addLayout(editores);
    // The page starts in browse mode: editors locked, navigation free, modo_ empty.
    editar(false);

    connect(SBIncCons, &QPushButton::clicked, this, ui::guardado([this] { SBIncConsClick(); }));
    connect(SBAltCons, &QPushButton::clicked, this, ui::guardado([this] { SBAltConsClick(); }));
    connect(SBExcCons, &QPushButton::clicked, this, ui::guardado([this] { SBExcConsClick(); }));
    connect(SBAntCons, &QPushButton::clicked, this, ui::guardado([this] { SBAntConsClick(); }));
    connect(SBProCons, &QPushButton::clicked, this, ui::guardado([this] { SBProConsClick(); }));
    connect(SBSalCons, &QPushButton::clicked, this, ui::guardado([this] { SBSalConsClick(); }));
    connect(SBCanCons, &QPushButton::clicked, this, ui::guardado([this] { SBCanConsClick(); }));
    // Moving in the grid fills the editors only outside an edit, so a change in progress is not
    // overwritten.
    connect(cxGrid10, &Grade::linhaMudou, this, ui::guardado([this] {
                if (!editando()) cxGrid10DBTableView1FocusedRecordChanged();
            }));
}

// Switches the page between editing and browsing. While editing, the editors and
// Confirmar/Cancelar are enabled, while the toolbar and grid are disabled so the selected row
// cannot change under the edit. Leaving edit mode clears modo_.
void TCadClieConsultas::editar(bool sim)
{
    for (QWidget* w : std::initializer_list<QWidget*>{CBTipoConsulta, CBResultado, EditValidade, MemoConsulta, SBSalCons, SBCanCons})
        w->setEnabled(sim);
    MemoConsulta->setReadOnly(!sim);
    for (QPushButton* b : {SBIncCons, SBAltCons, SBExcCons, SBAntCons, SBProCons}) b->setEnabled(!sim);
    cxGrid10->setEnabled(!sim);
    if (!sim) modo_.clear();
}

// Reloads the customer's consultations into linhas_ and the grid. The row whose IDCONSULT equals
// posicionar is selected; when none matches (as with -1 or 0), row 0 is selected. Signals are
// blocked while filling, so the editors are refreshed only by the explicit call, and only when
// editores is true.
void TCadClieConsultas::abrir(int posicionar, bool editores)
{
    linhas_ = CadClieConsultar(ConsultasListaSql(CadClie.CadClieCodigo));
    const QSignalBlocker b(cxGrid10);
    ADOQConsulta->limpar();
    int linha = 0;
    for (size_t i = 0; i < linhas_.size(); ++i) {
        const QVariantMap& m = linhas_[i];
        ADOQConsulta->adicionar({m.value(QStringLiteral("TIPO")).toString().trimmed(), dataTexto(m.value(QStringLiteral("DATACONS"))),
                                 m.value(QStringLiteral("RESULTADO")), dataTexto(m.value(QStringLiteral("VALIDADE"))),
                                 m.value(QStringLiteral("HISTORICO")), m.value(QStringLiteral("USUARIO")).toString().trimmed(),
                                 m.value(QStringLiteral("USUALT"))});
        if (m.value(QStringLiteral("IDCONSULT")).toInt() == posicionar) linha = int(i);
    }
    if (!linhas_.empty()) cxGrid10->linhaDefinir(linha);
    // With editores false, as after a failed save, the editors keep what the user typed.
    if (editores) cxGrid10DBTableView1FocusedRecordChanged();
}

int TCadClieConsultas::gravar(const ConsultaDados& d)
{
    // One consultation (a new one of this customer until the server numbers
    // it) is one record; what the write sets tells one write from another.
    const QString registro = QStringLiteral("CLIENTE_CONSULTA %1 %2").arg(d.cliente).arg(d.modo == u"I" ? QStringLiteral("novo") : QString::number(d.codigo));
    const QVariantMap enviado{{QStringLiteral("MODO"), d.modo},
                              {QStringLiteral("TIPO"), d.tipo},
                              {QStringLiteral("VALIDADE"), DataCompactaFormatar(d.validade)},
                              {QStringLiteral("RESULTADO"), d.resultado},
                              {QStringLiteral("HISTORICO"), d.historico}};
    // Wording of the operation by mode, passed to Db::Gravar.
    const QString oQue = d.modo == u"D"   ? QString::fromUtf8("a exclusão da consulta de crédito")
                         : d.modo == u"A" ? QString::fromUtf8("a alteração da consulta de crédito")
                                          : QString::fromUtf8("a consulta de crédito");
    // The code the server numbered (or the one changed) is kept with the write's token.
    Db::Envio envio;
    envio.enviado = enviado;
    envio.valor = QStringLiteral("@COD");
    const Db::Gravacao g = Db::Gravar(CadClieConferencias::registro(registro), oQue, envio,
                                      [&] { return QVariant(ConsultaGravar(d)); }, ConsultaLeitura(d));
    // Nothing sent because the server already held it: the consultation is the one changed.
    return g.nadaMudou ? d.codigo : g.valor.toInt();
}

// Runs when the page is shown. During an edit it does nothing, so the typed data survives a tab
// switch. Otherwise it resets the editors and reloads, selecting the first row.
void TCadClieConsultas::TabSheet13Show()
{
    if (editando()) return;
    CBTipoConsulta->setCurrentText(QStringLiteral("Serasa"));
    CBResultado->setCurrentIndex(0);
    EditValidade->clear();
    MemoConsulta->clear();
    abrir(-1);
}

void TCadClieConsultas::cxGrid10DBTableView1FocusedRecordChanged()
{
    // An out-of-range row, such as -1 on an empty grid, leaves the editors as they are.
    const int l = cxGrid10->linhaAtual();
    if (l < 0 || l >= int(linhas_.size())) return;
    const QVariantMap& m = linhas_[size_t(l)];
    CBTipoConsulta->setCurrentText(m.value(QStringLiteral("TIPO")).toString().trimmed() == u"SCPC" ? QStringLiteral("SCPC")
                                                                                                  : QStringLiteral("Serasa"));
    // Only a stored 'N' selects "Nada consta". Any other letter, or none, selects the restriction.
    CBResultado->setCurrentIndex(m.value(QStringLiteral("RESULT")).toString().trimmed() == u"N" ? 0 : 1);
    EditValidade->setText(dataTexto(m.value(QStringLiteral("VALIDADE"))));
    MemoConsulta->setPlainText(m.value(QStringLiteral("HISTORICO")).toString());
}

// Checks the operation letter against access module 226, where "S" grants it. erro chooses an
// error dialog over an information message; inclusion uses the milder form.
bool TCadClieConsultas::direito(const char* operacao, bool erro)
{
    if (AcessoVerificar(QLatin1String(operacao), 226) == u"S") return true;
    const QString t = QString::fromUtf8("Usuario sem permissão");
    if (erro) ui::Erro(t);
    else ui::Informar(t);
    return false;
}

void TCadClieConsultas::SBIncConsClick()
{
    if (!direito("I", false)) return;
    // Code 0 marks a consultation the server has not numbered yet.
    codigo_ = 0;
    editar(true);
    modo_ = QStringLiteral("I");
    CBTipoConsulta->setCurrentText(QStringLiteral("SCPC"));
    // The default validity is today plus the configured day count, or 90 days when that count is
    // zero or negative. With 30 configured, the field shows the date 30 days from today.
    const int dias = CadClie.CadClieDiasValidadeConsulta > 0 ? CadClie.CadClieDiasValidadeConsulta : 90;
    EditValidade->setText(QDate::currentDate().addDays(dias).toString(DataFormato));
    MemoConsulta->clear();
    CBResultado->setCurrentIndex(0);
    CBTipoConsulta->setFocus();
}

void TCadClieConsultas::SBAltConsClick()
{
    const int l = cxGrid10->linhaAtual();
    // Without a selected row, nothing happens and no permission message is shown.
    if (l < 0 || l >= int(linhas_.size())) return;
    if (!direito("A", true)) return;
    editar(true);
    codigo_ = linhas_[size_t(l)].value(QStringLiteral("IDCONSULT")).toInt();
    modo_ = QStringLiteral("A");
    CBTipoConsulta->setFocus();
}

void TCadClieConsultas::SBSalConsClick()
{
    if (!editando()) return;
    if (CBTipoConsulta->currentText().trimmed().isEmpty()) {
        ui::Erro(QStringLiteral("A Consuta deve ser informada!"));
        CBTipoConsulta->setFocus();
        return;
    }
    if (CBResultado->currentIndex() < 0) {
        ui::Erro(QStringLiteral("O Resultado Consuta deve ser informada!"));
        CBResultado->setFocus();
        return;
    }
    // The text must be a full date in DataFormato. A partly filled mask gives an invalid date and
    // stops the save here.
    const QDate validade = QDate::fromString(EditValidade->text(), DataFormato);
    if (!validade.isValid()) {
        ui::Erro(QStringLiteral("A Validade deve ser informada!"));
        EditValidade->setFocus();
        return;
    }
    // An inclusion first needs LateralClienteGarantir to succeed; if it fails, nothing is written
    // and the edit stays open.
    if (modo_ == u"I" && !form_->LateralClienteGarantir()) return;
    ConsultaDados d;
    d.cliente = CadClie.CadClieCodigo;
    d.codigo = codigo_;
    d.modo = modo_;
    d.validade = validade;
    d.historico = MemoConsulta->toPlainText();
    d.resultado = CBResultado->currentIndex();
    d.tipo = CBTipoConsulta->currentText();
    d.usuario = Sessao.UsuarioCodigo;
    int codigo = 0;
    try {
        codigo = gravar(d);
    } catch (const DbError&) {
        // The editor stays with what was typed; the list under it shows what the server holds.
        try {
            // The list is reloaded positioned on codigo_ without touching the editors. For an
            // inclusion codigo_ is 0, so the first row is selected. A failure of this reload is
            // swallowed so that the original DbError is the one rethrown.
            abrir(codigo_, false);
        } catch (const std::exception&) {
        }
        throw;
    }
    // Only after a successful write: notify the form, leave edit mode, and reload selecting the
    // code gravar returned.
    form_->LateralGravada();
    editar(false);
    abrir(codigo);
}

// Abandons the edit. With rows present, the editors are refilled from the selected row. With none,
// only validity and history are cleared; the combos keep their values.
void TCadClieConsultas::SBCanConsClick()
{
    editar(false);
    if (linhas_.empty()) {
        EditValidade->clear();
        MemoConsulta->clear();
        return;
    }
    cxGrid10DBTableView1FocusedRecordChanged();
}

void TCadClieConsultas::SBExcConsClick()
{
    const int l = cxGrid10->linhaAtual();
    if (l < 0 || l >= int(linhas_.size())) return;
    if (!direito("E", true)) return;
    if (!ui::Confirmar(QStringLiteral("Deseja Excluir esta Consulta?"))) return;
    ConsultaDados d;
    d.cliente = CadClie.CadClieCodigo;
    // l was checked against linhas_, and linhas_ is still the list shown because gravar does not
    // reload it.
    d.codigo = linhas_[size_t(l)].value(QStringLiteral("IDCONSULT")).toInt();
    d.modo = QStringLiteral("D");
    d.usuario = Sessao.UsuarioCodigo;
    try {
        gravar(d);
    } catch (const DbError&) {
        try {
            abrir(d.codigo);
        } catch (const std::exception&) {
        }
        throw;
    }
    // The selection moves to the next row (an older consultation, since the list is newest first)
    // or, at the end, to the previous one. For example, deleting index 2 of 3 rows selects index
    // 1. Deleting the only row gives -1, and the reloaded list is empty.
    const int vizinha = l + 1 < int(linhas_.size()) ? l + 1 : l - 1;
    abrir(vizinha >= 0 ? linhas_[size_t(vizinha)].value(QStringLiteral("IDCONSULT")).toInt() : -1);
}

// Stops at the first row; from -1 it also goes to row 0.
void TCadClieConsultas::SBAntConsClick() { cxGrid10->linhaDefinir(std::max(0, cxGrid10->linhaAtual() - 1)); }

void TCadClieConsultas::SBProConsClick()
{
    cxGrid10->linhaDefinir(std::min(ADOQConsulta->rowCount() - 1, cxGrid10->linhaAtual() + 1));
}

// ---- Contatos Agendados / Realizados ----

TCadClieAgendados::TCadClieAgendados(TFCadClie* form, QWidget* pagina) : QObject(pagina), form_(form)
{
    // Builds the follow-up search page: filter editors, situation radios, a grid of follow-ups and
    // a count. Every filter change funnels into BBPesqAClick.
    setObjectName(QStringLiteral("Agendados"));
    auto campo = [pagina](const char* nome, bool data) {
        auto* e = new QLineEdit(pagina);
        // The object names matter beyond the layout: AcompanhamentoSqlMontar reports a bad date by
        // the names "EditLancDe" to "EditConcAte", and BBPesqAClick finds the editor by that name.
        e->setObjectName(QLatin1String(nome));
        if (data) e->setInputMask(DataMascara);
        return e;
    };
    EditAssunto = campo("EditAssunto", false);
    EditMensagem = campo("EditMensagem", false);
    EditConclusao = campo("EditConclusao", false);
    EditUsuarioA = campo("EditUsuarioA", false);
    EditLancDe = campo("EditLancDe", true);
    EditLancAte = campo("EditLancAte", true);
    EditAgenDe = campo("EditAgenDe", true);
    EditAgenAte = campo("EditAgenAte", true);
    EditConcDe = campo("EditConcDe", true);
    EditConcAte = campo("EditConcAte", true);
    BBPesqA = new QPushButton(QStringLiteral("Pesquisar"), pagina);
    BBPesqA->setObjectName(QStringLiteral("BBPesqA"));
    BBPesqA->setAutoDefault(false);
    BBIncluirA = new QPushButton(QStringLiteral("Incluir"), pagina);
    BBIncluirA->setObjectName(QStringLiteral("BBIncluirA"));
    BBIncluirA->setAutoDefault(false);
    LQuantidade = new QLabel(pagina);
    LQuantidade->setObjectName(QStringLiteral("LQuantidade"));
    RGSituacao = new QButtonGroup(this);
    auto* situacoes = new QHBoxLayout;
    int id = 0;
    for (const char* s : {"Todos", "Aberto", "Andamento", "Concluido"}) {
        auto* r = new QRadioButton(QLatin1String(s), pagina);
        r->setObjectName(QStringLiteral("RBSituacao") + QLatin1String(s));
        // Button ids 0 to 3 index the situation letters in BBPesqAClick, so this order and that
        // table must match.
        RGSituacao->addButton(r, id++);
        situacoes->addWidget(r);
    }
    RGSituacao->button(0)->setChecked(true);
    cxGridHist = new Grade(pagina);
    cxGridHist->setObjectName(QStringLiteral("cxGridHist"));
    ADOQHistContat = new TabelaModelo({QString::fromUtf8("Situação"), QStringLiteral("Agendado"), QStringLiteral("Assunto"),
                                       QStringLiteral("Mensagem"), QStringLiteral("Tipo"), QString::fromUtf8("Ação"),
                                       QString::fromUtf8("Lançado"), QStringLiteral("Concluido"), QStringLiteral("Usuario"),
                                       QStringLiteral("Status")},
                                      cxGridHist);
    const QStyle* s = pagina->style();
    // Column 0 holds the situation letter; A, E and C are drawn as icons with a tooltip word.
    ADOQHistContat->definirImagem(0, QStringLiteral("A"), s->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Aberto"));
    ADOQHistContat->definirImagem(0, QStringLiteral("E"), s->standardIcon(QStyle::SP_FileDialogDetailedView), QString::fromUtf8("Edição"));
    ADOQHistContat->definirImagem(0, QStringLiteral("C"), s->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Concluido"));
    // Column 2 (Assunto) carries a count summary.
    ADOQHistContat->definirResumo(2, TabelaModelo::Resumo::Contagem);
    cxGridHist->definirModelo(ADOQHistContat);

    auto* raiz = new QVBoxLayout(pagina);
    raiz->addLayout(situacoes);
    auto* filtros = new QGridLayout;
    const std::pair<const char*, QLineEdit*> textos[] = {
        {"Assunto:", EditAssunto}, {"Mensagem", EditMensagem}, {"Conclusão:", EditConclusao}, {"Usuario:", EditUsuarioA}};
    int linha = 0;
    for (const auto& [legenda, e] : textos) {
        filtros->addWidget(new QLabel(QString::fromUtf8(legenda), pagina), linha, 0);
        filtros->addWidget(e, linha++, 1);
    }
    const std::tuple<const char*, QLineEdit*, QLineEdit*> periodos[] = {
        {"Lançado de :", EditLancDe, EditLancAte}, {"Agendado de :", EditAgenDe, EditAgenAte}, {"Concluido de :", EditConcDe, EditConcAte}};
    linha = 0;
    for (const auto& [legenda, de, ate] : periodos) {
        filtros->addWidget(new QLabel(QString::fromUtf8(legenda), pagina), linha, 2);
        filtros->addWidget(de, linha, 3);
        filtros->addWidget(new QLabel(QStringLiteral("ate"), pagina), linha, 4);
        filtros->addWidget(ate, linha++, 5);
    }
    // Row 3 sits below the three period rows and beside the fourth text filter.
    filtros->addWidget(BBPesqA, 3, 3);
    filtros->addWidget(BBIncluirA, 3, 5);
    raiz->addLayout(filtros);
    raiz->addWidget(cxGridHist, 1);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(new QLabel(QStringLiteral("Quantidade :"), pagina));
    rodape->addWidget(LQuantidade);
    rodape->addStretch();
    raiz->addLayout(rodape);

    connect(BBPesqA, &QPushButton::clicked, this, ui::guardado([this] { BBPesqAClick(); }));
    connect(BBIncluirA, &QPushButton::clicked, this, ui::guardado([this] { BBIncluirAClick(); }));
    // Choosing a situation or pressing Enter in any filter runs the search at once.
    connect(RGSituacao, &QButtonGroup::idClicked, this, ui::guardado([this] { BBPesqAClick(); }));
    for (QLineEdit* e : {EditAssunto, EditMensagem, EditConclusao, EditUsuarioA, EditLancDe, EditLancAte, EditAgenDe, EditAgenAte,
                         EditConcDe, EditConcAte})
        connect(e, &QLineEdit::returnPressed, this, ui::guardado([this] { BBPesqAClick(); }));
}

void TCadClieAgendados::TabSheet16Show()
{
    // The lookup tables are read only on the page's first show of this object; every show then
    // runs the search.
    if (!tabelasAbertas_) {
        // Kept open for the grid's lookups while the record is shown.
        DM1->Abrir(QStringList{QStringLiteral("Select ACACOD,ACANOM From ACOMPANHAMENTO_ACAO"),
                               QStringLiteral("Select TIPCOD,TIPNOM From ACOMPANHAMENTO_TIPO"),
                               QStringLiteral("Select STACOD,STANOM From ACOMPANHAMENTO_STATUS"),
                               QStringLiteral("Select MOTCOD From ACOMPANHAMENTO_MOTIVO")})
            .close();
        tabelasAbertas_ = true;
    }
    BBPesqAClick();
}

void TCadClieAgendados::BBPesqAClick()
{
    static const char* const situacoes[] = {"", "A", "E", "C"};
    AcompanhamentoFiltro f;
    f.cliente = CadClie.CadClieCodigo;
    // checkedId is -1 when no radio is checked. Clamping maps it to 0, the empty letter, so no
    // situation filter is applied.
    f.situacao = QLatin1String(situacoes[std::clamp(RGSituacao->checkedId(), 0, 3)]);
    f.assunto = EditAssunto->text();
    f.mensagem = EditMensagem->text();
    f.conclusao = EditConclusao->text();
    f.usuario = EditUsuarioA->text();
    f.lancadoDe = EditLancDe->text();
    f.lancadoAte = EditLancAte->text();
    f.agendadoDe = EditAgenDe->text();
    f.agendadoAte = EditAgenAte->text();
    f.concluidoDe = EditConcDe->text();
    f.concluidoAte = EditConcAte->text();
    const AcompanhamentoConsulta c = AcompanhamentoSqlMontar(f);
    if (!c.campoInvalido.isEmpty()) {
        ui::Erro(QStringLiteral("Data invalida!"));
        // The editor is looked up by object name among the form's children and focused; if no
        // child has that name, only the message appears.
        if (auto* w = form_->findChild<QWidget*>(c.campoInvalido)) w->setFocus();
        return;
    }
    SqlQuery& q = DM1->Abrir(c.sql);
    // The rows are taken out of the query before it is closed.
    ResultSet rs = q.takeResult();
    q.close();
    // The list gives, in grid column order, the query column each one shows: SITUACAO (8), DATAGEN
    // (3), ASSUNTO (1), OBSERV (9), TIPNOM (6), ACANOM (7), DATLANC (2), DATSOLU (4), USUARIO (5),
    // STANOM (10). CODACOM (0) is not shown.
    ADOQHistContat->carregar(std::move(rs.linhas), {8, 3, 1, 9, 6, 7, 2, 4, 5, 10});
    ADOQHistContatAfterOpen();
}

void TCadClieAgendados::BBIncluirAClick()
{
    // The page exists only for a stored customer.
    if (CadClie.CadClieCodigo <= 0) return;
    // The shared Compromisso state is reset both before and after the dialog, so this customer's
    // code does not carry over into another use. The list is searched again only when the dialog
    // is accepted.
    CompromissoReiniciar();
    Compromisso.CompromissoCliente = CadClie.CadClieCodigo;
    TFCompromisso f(form_);
    const int r = ui::ModalExecutar(f);
    CompromissoReiniciar();
    if (r == QDialog::Accepted) BBPesqAClick();
}

void TCadClieAgendados::ADOQHistContatAfterOpen()
{
    // The count uses Brazilian grouping, so 1234 rows show as "1.234 ".
    LQuantidade->setText(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(ADOQHistContat->rowCount()) + QLatin1Char(' '));
}
