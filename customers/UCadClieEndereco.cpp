// The customer record's addresses, phones and postal-code lookup.
#include "UCadClie.h"
#include "platform/db/Pendencia.h"

#include <QLabel>
#include "core/Sessao.h"
#include "core/UCepConsulta.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/Escrita.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {
// Keeps the customer form's address and phone panels in step with the server. EnderecosAbrir and
// FonesAbrir load rows into enderecos_ and fones_ and fill the grids, EnderecoMostrar and
// FoneEditar copy a chosen row into the edit fields, and the Confirmar and Excluir methods write
// through Db::Gravar or helpers built on it. An address is edited under a lock: EnderecoNovo or
// EnderecoAlterar set it through enderecoBloquear, and only a successful EnderecoConfirmar or
// EnderecoCancelar clear it. The country and foreign city go in a second update, checked against
// what paisLido_ holds per customer and sequence. BrasilEndereco is the country used when PAIS is
// empty, and the only country that requires CEP, state and city.
constexpr int BrasilEndereco = 1058;

// Runs a query whose only parameter, :CLI, is bound to the customer code, and returns each row as
// a map of column names to values.
std::vector<QVariantMap> consultarCli(const QString& sql, int cliente) { return CadClieConsultar(sql, {{QStringLiteral("CLI"), cliente}}); }
// A missing or null column gives an empty string, so callers test isEmpty() instead of testing for
// null.
QString tEndereco(const QVariantMap& m, const char* c) { return m.value(QLatin1String(c)).toString().trimmed(); }
Money moeda(const QString& texto) { return CadClieMoedaLer(texto); }
}  // namespace

// Reloads every address of the current customer in sequence order and selects the row whose SEGEND
// equals posicionar. If no row matches, row 0 is selected; for example, posicionar -1 with three
// addresses selects the first one.
void TFCadClie::EnderecosAbrir(int posicionar)
{
    // For PAIS null or BrasilEndereco, MUNICIPIO is the municipality's name; for any other country
    // it is the typed city CID. This gives the grid one city column for both kinds of address.
    enderecos_ = consultarCli(
        QStringLiteral("SELECT E.CLIECODIGO,SEGEND,ENDTIP,ENDERE,BAIRRO,CEP,COMPLE,REFERE,CIDADE,E.OBS,ENDUF,ENDDES,"
                       "CASE WHEN ISNULL(PAIS,1058)=1058 THEN MUNICIPIO ELSE CID END MUNICIPIO,NUMERO,VALFRET,PAIS,DESPAIS,CID "
                       "FROM CLIENTE_ENDERECO E LEFT JOIN TIPO_ENDERECO ON ENDTIP=TIPEND LEFT JOIN MUNICIPIOS ON CIDADE=CODIGO "
                       "LEFT JOIN CADASTRO_PAIS ON CODPAIS=PAIS WHERE E.CLIECODIGO=:CLI ORDER BY SEGEND"),
        CadClie.CadClieCodigo);
    // Stops the grid from emitting signals while its rows are removed and re-added.
    // EnderecoMostrar is then called once, at the end, for the row chosen.
    const QSignalBlocker b(GradeEnderecos);
    ADOQEndereco->limpar();
    int linha = 0;
    for (size_t i = 0; i < enderecos_.size(); ++i) {
        const QVariantMap& m = enderecos_[i];
        ADOQEndereco->adicionar({tEndereco(m, "ENDDES"), tEndereco(m, "ENDERE"), tEndereco(m, "NUMERO"), tEndereco(m, "MUNICIPIO"), tEndereco(m, "ENDUF"), tEndereco(m, "CEP"),
                                 tEndereco(m, "COMPLE"), tEndereco(m, "OBS"), tEndereco(m, "REFERE")});
        if (m.value(QStringLiteral("SEGEND")).toInt() == posicionar) linha = int(i);
    }
    // A row is only selected when the list has rows; with no rows, EnderecoMostrar clears the
    // fields instead.
    if (!enderecos_.empty()) GradeEnderecos->linhaDefinir(linha);
    EnderecoMostrar();
}

// Resets the panel to a blank Brazilian address. Setting CadClieEnderecoSeq to 0 makes the next
// EnderecoConfirmar treat the entry as a new address.
void TFCadClie::EnderecoLimpar()
{
    for (QLineEdit* e : {EditCep, EditEndereco, EditNumero, EditComplemento, EditBairro, EditReferencia, EditObsEndereco, EditFrete,
                         EditCidadeExterior})
        e->clear();
    CBTipoEndereco->setCurrentIndex(-1);
    CBUF->setCurrentIndex(-1);
    CBCidade->clear();
    // Country codes are kept as strings in the combo's item data, so the code is looked up in its
    // string form.
    CBPais->setCurrentIndex(CBPais->findData(QString::number(BrasilEndereco)));
    CadClie.CadClieEnderecoSeq = 0;
}

// Refills the city combo with the state's municipalities, sorted by name. Each item shows the name
// and keeps the trimmed CODIGO as its data.
void TFCadClie::municipiosAbrir(const QString& uf)
{
    // Reopening the list keeps the chosen city when the state still has it.
    const QVariant cidade = CBCidade->currentData();
    CBCidade->clear();
    // A blank state leaves the list empty and drops the earlier choice.
    if (uf.trimmed().isEmpty()) return;
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(QStringLiteral("SELECT CODIGO,MUNICIPIO FROM MUNICIPIOS WHERE UF=:UF ORDER BY MUNICIPIO"));
    q.setParam(QStringLiteral("UF"), uf.trimmed());
    q.open();
    for (const QVariantList& l : q.result().linhas) CBCidade->addItem(l.value(1).toString().trimmed(), l.value(0).toString().trimmed());
    q.close();
    CBCidade->setCurrentIndex(cidade.isValid() ? CBCidade->findData(cidade) : -1);
}

// Copies the grid's current row into the entry fields. It does nothing while an entry is pending,
// so moving in the grid cannot overwrite typed values. The row index is clamped: linhaAtual() -1
// with three rows gives row 0.
void TFCadClie::EnderecoMostrar()
{
    if (enderecos_.empty()) {
        EnderecoLimpar();
        return;
    }
    if (CadClie.CadClieEnderecoPendente) return;
    const int l = std::clamp(GradeEnderecos->linhaAtual(), 0, int(enderecos_.size()) - 1);
    const QVariantMap& m = enderecos_[size_t(l)];
    CadClie.CadClieEnderecoSeq = m.value(QStringLiteral("SEGEND")).toInt();
    // Marks the loaded CEP as already looked up, so leaving the CEP field unchanged does not query
    // the postal service again.
    CadClie.CadClieCepConsultado = tEndereco(m, "CEP");
    EditCep->setText(tEndereco(m, "CEP"));
    EditEndereco->setText(tEndereco(m, "ENDERE"));
    EditNumero->setText(tEndereco(m, "NUMERO"));
    EditComplemento->setText(tEndereco(m, "COMPLE"));
    EditBairro->setText(tEndereco(m, "BAIRRO"));
    EditReferencia->setText(tEndereco(m, "REFERE"));
    EditObsEndereco->setText(tEndereco(m, "OBS"));
    EditCidadeExterior->setText(tEndereco(m, "CID"));
    EditFrete->setText(Money::fromVariant(m.value(QStringLiteral("VALFRET"))).toBr());
    CBTipoEndereco->setCurrentIndex(CBTipoEndereco->findData(tEndereco(m, "ENDTIP")));
    CBUF->setCurrentIndex(CBUF->findText(tEndereco(m, "ENDUF")));
    // The state must be set and its municipalities loaded before the city code can be found in the
    // combo.
    municipiosAbrir(tEndereco(m, "ENDUF"));
    CBCidade->setCurrentIndex(CBCidade->findData(tEndereco(m, "CIDADE")));
    const QString pais = tEndereco(m, "PAIS");
    // An empty PAIS is shown as Brazil, the same rule the query's ISNULL applies.
    CBPais->setCurrentIndex(CBPais->findData(pais.isEmpty() ? QString::number(BrasilEndereco) : pais));
}

// EnderecoMostrar reads this flag, so the lock also stops grid moves from replacing the fields.
void TFCadClie::enderecoBloquear(bool pendente)
{
    CadClie.CadClieEnderecoPendente = pendente;
    for (QPushButton* b : {BEndNovo, BEndAlterar, BEndExcluir, BEndAnterior, BEndProximo}) b->setEnabled(!pendente);
    GradeEnderecos->setEnabled(!pendente);
}

// Clearing the consulted CEP lets any CEP typed next be looked up. EnderecoLimpar sets the
// sequence to 0, so the confirm inserts a new address.
void TFCadClie::EnderecoNovo()
{
    enderecoBloquear(true);
    CadClie.CadClieCepConsultado.clear();
    EnderecoLimpar();
    CBTipoEndereco->setFocus();
}

// The fields and CadClieEnderecoSeq are left as EnderecoMostrar set them, so the confirm updates
// that same sequence.
void TFCadClie::EnderecoAlterar() { enderecoBloquear(true); }

// The lock must be cleared first: EnderecoMostrar returns early while it is set, and the row's
// stored values would then not be restored.
void TFCadClie::EnderecoCancelar()
{
    enderecoBloquear(false);
    EnderecoMostrar();
}

// Brazil, or no country chosen, shows the state and city combos; any other country shows the
// free-text city. Each caption is found by the widget's object name with 'L' in front, and a
// widget with no such label is skipped.
void TFCadClie::PaisSair()
{
    const bool brasil = CBPais->currentData().toInt() == BrasilEndereco || CBPais->currentIndex() < 0;
    // Each field with its caption.
    const std::pair<QWidget*, bool> campos[] = {{CBUF, brasil}, {CBCidade, brasil}, {EditCidadeExterior, !brasil}};
    for (const auto& [campo, visivel] : campos) {
        campo->setVisible(visivel);
        if (auto* rotulo = findChild<QLabel*>(QLatin1Char('L') + campo->objectName())) rotulo->setVisible(visivel);
    }
    if (!brasil) EditCidadeExterior->setMinimumWidth(333);
}

void TFCadClie::UFSair() { municipiosAbrir(CBUF->currentText()); }

// Checks the entry, writes the address through SP_CLIENTE_ENDERECO, then writes its country in a
// separate update. Only when both succeed is the lock cleared and the list reloaded. Any failure
// leaves the panel locked with the typed values.
void TFCadClie::EnderecoConfirmar()
{
    auto erro = [](const char* m, QWidget* w) {
        ui::Erro(QString::fromUtf8(m));
        w->setFocus();
    };
    // The lambda returns void, so `return erro(...)` shows the message, moves focus to the field
    // and ends the method.
    if (CBTipoEndereco->currentIndex() < 0) return erro("O Tipo de endereço deve ser informado!", CBTipoEndereco);
    if (EditEndereco->text().trimmed().isEmpty()) return erro("O endereço deve ser informado!", EditEndereco);
    if (EditNumero->text().trimmed().isEmpty()) return erro("O número deve ser informado!", EditNumero);
    // No country chosen counts as Brazil. Foreign addresses skip the CEP, state and city checks
    // and are sent with city 0 and an empty UF.
    const int pais = CBPais->currentIndex() < 0 ? BrasilEndereco : CBPais->currentData().toInt();
    if (pais == BrasilEndereco) {
        if (NumerosExtrair(EditCep->text()).isEmpty()) return erro("O CEP deve ser informado!", EditCep);
        if (CBUF->currentText().trimmed().isEmpty()) return erro("A U.F. deve ser informada!", CBUF);
        if (CBCidade->currentIndex() < 0) return erro("A Cidade deve ser informada!", CBCidade);
    }
    const int tipo = CBTipoEndereco->currentData().toInt();
    // For type 1, the query built by EnderecoPrincipalSql is run for this customer and sequence.
    // If its first column reads 'N', the save is refused as a second "Principal" address.
    if (tipo == 1) {
        SqlQuery& q = DM1->Abrir(EnderecoPrincipalSql(CadClie.CadClieCodigo, CadClie.CadClieEnderecoSeq));
        const bool outro = !q.isEmpty() && q.field(q.result().colunas.value(0)).asTrimmed() == u"N";
        q.close();
        if (outro) {
            ui::Informar(QString::fromUtf8("É permitido apenas um endereço como \"Principal\"!"));
            CBTipoEndereco->setFocus();
            return;
        }
    }
    // A false result stops the save before anything is sent.
    if (!LateralClienteGarantir()) return;
    // CLI and SEG are input and output parameters. SEG goes in as the current sequence (0 for a
    // new address) and, after a direct answer, is read back as the sequence the server kept.
    StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_CLIENTE_ENDERECO;1"));
    sp.retorno()
        .entradaSaida(QStringLiteral("CLI"), ParamTipo::Integer)
        .entrada(QStringLiteral("EMP"), ParamTipo::Integer)
        .entrada(QStringLiteral("USU"), ParamTipo::Integer)
        .entradaSaida(QStringLiteral("SEG"), ParamTipo::Integer)
        .entrada(QStringLiteral("TIP"), ParamTipo::Decimal, 4)
        .entrada(QStringLiteral("END"), ParamTipo::VarChar, 100)
        .entrada(QStringLiteral("BAI"), ParamTipo::VarChar, 50)
        .entrada(QStringLiteral("CID"), ParamTipo::Integer)
        .entrada(QStringLiteral("CEP"), ParamTipo::VarChar, 9)
        .entrada(QStringLiteral("COM"), ParamTipo::VarChar, 50)
        .entrada(QStringLiteral("REF"), ParamTipo::VarChar, 50)
        .entrada(QStringLiteral("OBS"), ParamTipo::VarChar, 50)
        .entrada(QStringLiteral("UF"), ParamTipo::VarChar, 2)
        .entrada(QStringLiteral("NUM"), ParamTipo::VarChar, 10)
        .entrada(QStringLiteral("VAL"), ParamTipo::Decimal, 8, 2)
        .resposta(1000);
    sp.set(QStringLiteral("CLI"), CadClie.CadClieCodigo);
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    sp.set(QStringLiteral("USU"), Sessao.UsuarioCodigo);
    sp.set(QStringLiteral("SEG"), CadClie.CadClieEnderecoSeq);
    sp.set(QStringLiteral("TIP"), tipo);
    sp.set(QStringLiteral("END"), EditEndereco->text());
    sp.set(QStringLiteral("BAI"), EditBairro->text());
    sp.set(QStringLiteral("CID"), pais == BrasilEndereco ? CBCidade->currentData().toInt() : 0);
    sp.set(QStringLiteral("CEP"), EditCep->text());
    sp.set(QStringLiteral("COM"), EditComplemento->text());
    sp.set(QStringLiteral("REF"), EditReferencia->text());
    sp.set(QStringLiteral("OBS"), EditObsEndereco->text());
    sp.set(QStringLiteral("UF"), pais == BrasilEndereco ? CBUF->currentText() : QString());
    sp.set(QStringLiteral("NUM"), EditNumero->text());
    sp.set(QStringLiteral("VAL"), QVariant::fromValue(moeda(EditFrete->text())));
    // The address the write leaves: a changed one is its row holding these
    // values, every column compared as the server stores it; a new one is the
    // sequence the procedure answers.
    const int cliente = CadClie.CadClieCodigo, alterado = CadClie.CadClieEnderecoSeq;
    // CIDADE and ENDUF follow the same Brazil rule as the procedure arguments, so the stored row
    // can match these values.
    const QVariantMap enviado{{QStringLiteral("ENDTIP"), tipo},
                              {QStringLiteral("ENDERE"), EditEndereco->text()},
                              {QStringLiteral("BAIRRO"), EditBairro->text()},
                              {QStringLiteral("CIDADE"), pais == BrasilEndereco ? CBCidade->currentData().toInt() : 0},
                              {QStringLiteral("CEP"), EditCep->text()},
                              {QStringLiteral("COMPLE"), EditComplemento->text()},
                              {QStringLiteral("REFERE"), EditReferencia->text()},
                              {QStringLiteral("OBS"), EditObsEndereco->text()},
                              {QStringLiteral("ENDUF"), pais == BrasilEndereco ? CBUF->currentText() : QString()},
                              {QStringLiteral("NUMERO"), EditNumero->text()},
                              {QStringLiteral("VALFRET"), moeda(EditFrete->text()).toSql()}};
    Db::Linha linha{QStringLiteral("CLIENTE_ENDERECO"), {{QStringLiteral("CLIECODIGO"), cliente}}, enviado, {{QStringLiteral("VALFRET"), 2}}};
    linha.enviado.insert(QStringLiteral("VALFRET"), QVariant::fromValue(moeda(EditFrete->text())));
    // For a new address the key holds SEGEND 0.
    linha.chave.insert(QStringLiteral("SEGEND"), alterado);
    // A change confirmed as the panel shows it is judged against the server;
    // a new address has no row to read before it.
    Db::Leitura leitura;
    if (alterado) {
        leitura = Db::ConferirLinhaAcima(linha);
        leitura.lerAntes = true;
    }
    // A new address of this customer, or the one changed.
    const QString registro = Db::Registro(QStringLiteral("cliente.endereco"), {cliente, alterado});
    int sequencia = 0;
    bool respondeu = false;
    try {
        // This record's earlier country of the address still unknown is settled
        // first: what it left is the country as read.
        if (alterado) paisLinha(cliente, alterado).acertar();
        {
            // The sequence the procedure gave is kept with the write's token: a
            // lost answer still gives it, never an address read above a mark.
            Db::Envio envio{enviado, EditEndereco->text() + QLatin1Char(' ') + EditNumero->text(), {}};
            // Names the procedure output whose value Db::Gravar returns in g.valor; a new address
            // takes its sequence from it.
            envio.valor = QStringLiteral("@SEG");
            // The procedure refuses with 'N' in @CHE, its words in @MEN: a
            // refusal is told as one, its answer come or lost.
            envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
            const Db::Gravacao g = Db::Gravar(
                registro, QString::fromUtf8("o endereço"), envio,
                [&] {
                    // respondeu is set only after executar() returns. It tells a direct answer,
                    // whose outputs can be read from sp, apart from a result Db::Gravar recovered
                    // after a lost answer.
                    sp.executar();
                    respondeu = true;
                    return QVariant();
                },
                leitura);
            // A change keeps its sequence; a new address is the one the server numbered.
            sequencia = alterado ? alterado : g.valor.toInt();
        }
    } catch (const DbError& e) {
        // The list as the server has it, when it can be read.
        ui::Protegido([this] { EnderecosAbrir(CadClie.CadClieEnderecoSeq); });
        // Only a refusal is handled here; any other database error goes to the caller with the
        // panel still locked.
        if (!e.recusada()) throw;
        // Refused: the server's words, and the entry stays open as typed.
        ui::Informar(e.mensagem());
        return;
    }
    // After a direct answer, any message from the procedure is shown and its SEG replaces the
    // sequence. After a lost answer, the sequence comes only from g.valor.
    if (respondeu) {
        if (!sp.men().trimmed().isEmpty()) ui::Informar(sp.men());
        sequencia = int(sp.get(QStringLiteral("SEG")).asInt());
    }
    // Set as soon as the address row is stored, even if the country write below fails.
    lateraisGravadas_ = true;
    CadClie.CadClieEnderecoSeq = sequencia;
    CadClie.CadClieCidadeExterior = pais == BrasilEndereco ? QString() : EditCidadeExterior->text();
    // The country goes in a second write: one that fails leaves the address
    // open, and Confirmar again sends both as a change of the same address.
    // It goes over the country as this record knows it: another
    // workstation's since is told and shown, and Confirmar again writes over it.
    const int seq = CadClie.CadClieEnderecoSeq;
    const QString cidade = CadClie.CadClieCidadeExterior;
    // Taken before the try so that the catch can reload the reading it compares against.
    ComoLidoLinha& lido = paisLinha(cliente, seq);
    try {
        const QVariantMap colunas{{QStringLiteral("PAIS"), pais}, {QStringLiteral("CID"), cidade}};
        const Db::Linha linha{QStringLiteral("CLIENTE_ENDERECO"), {{QStringLiteral("CLIECODIGO"), cliente}, {QStringLiteral("SEGEND"), seq}}, colunas};
        // What the batch compared is part of what it sent: the same values over another reading are another write.
        QVariantMap enviado = colunas;
        // Adds the reading the write was judged against. For example, a reading of PAIS
        // BrasilEndereco and an empty CID adds that code as integer text plus an empty string.
        enviado.insert(QStringLiteral("LIDO"), QStringList{QString::number(Money::fromVariant(lido.valor(QStringLiteral("PAIS"))).inteiro()),
                                                           lido.valor(QStringLiteral("CID")).toString()});
        ComoLidoGravar(lido, Db::Registro(QStringLiteral("cliente.endereco"), {cliente, seq}), QString::fromUtf8("o país do endereço"),
                       Db::Envio{enviado, {}, {}}, colunas,
                       [&] {
                           // The statement is built as text: the numbers through QString::number
                           // and the city quoted through SqlTexto.
                           DM1->Executar(QStringLiteral("Update CLIENTE_ENDERECO set PAIS=") + QString::number(pais) + QStringLiteral(",CID=") +
                                         SqlTexto(cidade) + QStringLiteral(" where CLIECODIGO=") + QString::number(cliente) +
                                         QStringLiteral(" and SEGEND=") + QString::number(seq));
                           return QVariant();
                       },
                       Db::ConferirLinhaAcima(linha));
    } catch (const DbError& e) {
        // Another workstation changed the country after it was read here. The row is read again
        // into lido, so the next confirm writes over the server's current values. The message
        // shows the stored country's name when the combo has it (else its code) and the city after
        // a comma when there is one. The panel stays locked.
        if (ComoLidoAlterado(e)) {
            QString texto = QString::fromUtf8("O país do endereço foi alterado em outra estação depois de lido aqui: nada foi gravado.");
            ui::Protegido([&] {
                const std::vector<QVariantMap> r = CadClieConsultar(
                    QStringLiteral("SELECT PAIS,CID FROM CLIENTE_ENDERECO WHERE CLIECODIGO=:CLI AND SEGEND=:SEG"),
                    {{QStringLiteral("CLI"), cliente}, {QStringLiteral("SEG"), seq}});
                if (r.empty()) return;
                // An empty PAIS is read as Brazil, the same rule paisLinha uses.
                lido.ler({{QStringLiteral("PAIS"), tEndereco(r.front(), "PAIS").isEmpty() ? BrasilEndereco : tEndereco(r.front(), "PAIS").toInt()},
                          {QStringLiteral("CID"), tEndereco(r.front(), "CID")}});
                // This string shadows the outer lido reference, which the line above has already
                // updated.
                const QString lido = tEndereco(r.front(), "PAIS");
                const int i = CBPais->findData(lido.isEmpty() ? QString::number(BrasilEndereco) : lido);
                texto += QString::fromUtf8("\nGravado lá: país %1%2.")
                             .arg(i >= 0 ? CBPais->itemText(i) : lido, tEndereco(r.front(), "CID").isEmpty() ? QString() : QStringLiteral(", ") + tEndereco(r.front(), "CID"));
            });
            ui::Informar(texto + QString::fromUtf8("\nConfirme o endereço de novo para gravar o seu."));
            return;
        }
        // incerto() only picks the wording. In both cases the panel stays locked and the sequence
        // is kept, so confirming again sends a change to the same address.
        ui::Erro((e.incerto() ? QString::fromUtf8("Não se sabe se o país do endereço foi gravado: %1")
                              : QString::fromUtf8("O país do endereço não foi gravado: %1"))
                     .arg(e.mensagem()) +
                 QString::fromUtf8("\nConfirme o endereço de novo."));
        return;
    }
    // Reached only after both writes succeed.
    enderecoBloquear(false);
    EnderecosAbrir(CadClie.CadClieEnderecoSeq);
}

// Returns the cached reading of one address's PAIS and CID, creating it on first use. The entry is
// returned by reference, so ler() calls on it change what later writes are compared against.
ComoLidoLinha& TFCadClie::paisLinha(int cliente, int sequencia)
{
    // This record's own writes, or what it read again, once it wrote it; else
    // the list's row; else an address the procedure just made, which sets no country.
    const auto i = paisLido_.find({cliente, sequencia});
    if (i != paisLido_.end()) return i->second;
    // An address missing from the list, such as one just created, starts as Brazil with no city.
    QVariantMap lido{{QStringLiteral("PAIS"), BrasilEndereco}, {QStringLiteral("CID"), QString()}};
    // A row must match both customer and sequence. Its map holds every list column, but only PAIS
    // and CID are read from it.
    for (const QVariantMap& m : enderecos_)
        if (m.value(QStringLiteral("SEGEND")).toInt() == sequencia && m.value(QStringLiteral("CLIECODIGO")).toInt() == cliente)
            lido = m;
    // None is Brasil, as the list reads it.
    ComoLidoLinha l(QStringLiteral("CLIENTE_ENDERECO"), {{QStringLiteral("CLIECODIGO"), cliente}, {QStringLiteral("SEGEND"), sequencia}},
                    {{QStringLiteral("PAIS"), ComoLidoColuna::Numero, -1, 0, BrasilEndereco}, {QStringLiteral("CID"), ComoLidoColuna::Texto}});
    l.ler({{QStringLiteral("PAIS"), tEndereco(lido, "PAIS").isEmpty() ? BrasilEndereco : tEndereco(lido, "PAIS").toInt()},
           {QStringLiteral("CID"), tEndereco(lido, "CID")}});
    // Reached only when no entry exists, so emplace always inserts here.
    return paisLido_.emplace(std::make_pair(cliente, sequencia), std::move(l)).first->second;
}

// Deletes the selected address, then selects the next row, or the previous one when it was the
// last. For example, deleting row 2 of three selects row 1. With a single row, posicionar is -1
// and the reload selects row 0 of whatever remains.
void TFCadClie::EnderecoExcluir()
{
    const int l = GradeEnderecos->linhaAtual();
    if (l < 0 || l >= int(enderecos_.size())) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo excluir este Registro?"))) return;
    // Copied, so the values used for the delete and the audit text do not depend on enderecos_,
    // which EnderecosAbrir replaces.
    const QVariantMap m = enderecos_[size_t(l)];
    const int cliente = CadClie.CadClieCodigo, sequencia = m.value(QStringLiteral("SEGEND")).toInt();
    const QString cli = QString::number(cliente);
    const int destino = l + 1 < int(enderecos_.size()) ? l + 1 : l - 1;
    const int posicionar = destino >= 0 ? enderecos_[size_t(destino)].value(QStringLiteral("SEGEND")).toInt() : -1;
    // The delete and its audit row go together; a delete whose answer was
    // lost is read back (is the row gone?) before it is sent again, so the
    // audit is never written twice.
    try {
        Db::Gravar(
            Db::Registro(QStringLiteral("cliente.endereco"), {cliente, sequencia}), QString::fromUtf8("a exclusão do endereço"),
            Db::Envio{{{QStringLiteral("EXCLUIR"), true}}, tEndereco(m, "ENDERE"), {}},
            [&] {
                // With SET XACT_ABORT ON, an error in either statement rolls back the whole
                // transaction, so the delete and the audit row commit together or not at all.
                DM1->Executar(QStringList{
                    QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("BEGIN TRAN"),
                    QStringLiteral("Delete from CLIENTE_ENDERECO where CLIECODIGO = ") + cli + QStringLiteral(" and SEGEND = ") +
                        QString::number(sequencia),
                    QStringLiteral("exec sp_log_sistema_valor ") + QString::number(Sessao.EmpresaCodigo) + QStringLiteral(",1,") +
                        QString::number(Sessao.UsuarioCodigo) + QStringLiteral(",4,") + cli + QStringLiteral(",0,") +
                        SqlTexto(QString::fromUtf8("Exclusão de Endereço ") + tEndereco(m, "ENDDES") + QStringLiteral(" do Cliente na ") +
                                 tEndereco(m, "ENDERE")) +
                        QStringLiteral(",0"),
                    QStringLiteral("COMMIT TRAN")});
                return QVariant();
            },
            // The audit goes in the same transaction: the row gone shows both.
            Db::ConferirLinhaAcima(Db::Linha{QStringLiteral("CLIENTE_ENDERECO"),
                                             {{QStringLiteral("CLIECODIGO"), cliente}, {QStringLiteral("SEGEND"), sequencia}}, {}, {}, {}, true}));
    } catch (const std::exception&) {
        // The list as the server has it, when it can be read.
        ui::Protegido([this, sequencia] { EnderecosAbrir(sequencia); });
        throw;
    }
    EnderecosAbrir(posicionar);
}

// Eight digits are reformatted through CepFormatar. A lookup is made only when there are digits
// and the text differs from the last looked-up or loaded CEP.
void TFCadClie::CepSair()
{
    const QString digitos = NumerosExtrair(EditCep->text());
    if (digitos.size() == 8) EditCep->setText(CepFormatar(digitos));
    if (!digitos.isEmpty() && EditCep->text() != CadClie.CadClieCepConsultado) CepConsultar();
}

void TFCadClie::CepConsultar()
{
    // Recorded before the lookup, so a failed lookup is not repeated each time the unchanged field
    // is left.
    CadClie.CadClieCepConsultado = EditCep->text();
    CepEndereco e;
    // A failed lookup leaves the address as it was; only a whole CEP goes to the service.
    if (NumerosExtrair(EditCep->text()).size() != 8 || !CepConsultarServico(EditCep->text().trimmed(), e) || e.ibge.toInt() <= 0) {
        ui::Informar(QString::fromUtf8("Sistema de consulta dos Correios Off-line ou CEP não localizado!"));
        return;
    }
    EditEndereco->setText(e.logradouro);
    EditBairro->setText(e.bairro);
    CBUF->setCurrentIndex(CBUF->findText(e.uf));
    municipiosAbrir(e.uf);
    // toInt() and back drops any spaces or leading zeros, so the code matches the combo's trimmed
    // code data.
    CBCidade->setCurrentIndex(CBCidade->findData(QString::number(e.ibge.toInt())));
    EditNumero->setFocus();
}

// Reloads the phone types and the customer's phones. Text typed in the type combo survives the
// refill. The phone whose CODFONE equals posicionar is selected; if none matches, no row is set.
void TFCadClie::FonesAbrir(int posicionar)
{
    tiposFone_.clear();
    {
        SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT TIPFON,FONDES,TIPO FROM TIPO_FONE ORDER BY FONDES"));
        for (const QVariantList& l : q.result().linhas)
            tiposFone_.emplace_back(l.value(0).toInt(), l.value(1).toString().trimmed(), l.value(2).toString().trimmed());
        q.close();
    }
    const QString digitado = CBTipoFone->currentText();
    CBTipoFone->clear();
    // The combo holds only descriptions; tipoFone maps a description back to its code.
    for (const auto& [c, d, tp] : tiposFone_) CBTipoFone->addItem(d);
    CBTipoFone->setEditText(digitado);
    fones_ = consultarCli(QStringLiteral("SELECT CODFONE,FONE,FONTIP,OBS FROM CLIENTE_FONE WHERE CLIECODIGO=:CLI ORDER BY FONE"),
                          CadClie.CadClieCodigo);
    ADOQTelefone->limpar();
    int linha = -1;
    for (size_t i = 0; i < fones_.size(); ++i) {
        const QVariantMap& m = fones_[i];
        QString desc;
        for (const auto& [c, d, tp] : tiposFone_)
            if (c == m.value(QStringLiteral("FONTIP")).toInt()) desc = d;
        ADOQTelefone->adicionar({tEndereco(m, "FONE"), desc, tEndereco(m, "OBS")});
        if (m.value(QStringLiteral("CODFONE")).toInt() == posicionar) linha = int(i);
    }
    if (linha >= 0) GradeFones->linhaDefinir(linha);
}

// Matches the description trimmed and case-insensitively. Returns the first matching code and,
// when asked, its TIPO letter; returns -1 when nothing matches.
int TFCadClie::tipoFone(const QString& descricao, QString* tipo) const
{
    for (const auto& [c, d, tp] : tiposFone_)
        if (d.compare(descricao.trimmed(), Qt::CaseInsensitive) == 0) {
            if (tipo) *tipo = tp;
            return c;
        }
    return -1;
}

namespace {
// Formats the number through SP_FONE_MASK for the session's company, so each call goes to the
// server.
QString foneFormatar(const QString& numero)
{
    StoredProc mascara(&DM1->ADOCExecut, QStringLiteral("SP_FONE_MASK;1"));
    mascara.retorno().entrada(QStringLiteral("EMP"), ParamTipo::Integer).entradaSaida(QStringLiteral("FONE"), ParamTipo::VarChar, 20);
    mascara.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    mascara.set(QStringLiteral("FONE"), numero);
    mascara.executar();
    return mascara.get(QStringLiteral("FONE")).asTrimmed();
}
}

// Runs only when a number was typed. It requires a type that is registered, and only type letter
// "T" gets its number formatted.
void TFCadClie::FoneSair()
{
    if (EditFone->text().trimmed().isEmpty()) return;
    if (CBTipoFone->currentText().trimmed().isEmpty()) {
        ui::Informar(QString::fromUtf8("O \"Tipo\" deve ser informado!"));
        CBTipoFone->setFocus();
        return;
    }
    QString tipo;
    if (tipoFone(CBTipoFone->currentText(), &tipo) < 0) {
        ui::Informar(QString::fromUtf8("O \"Tipo\" não cadastrado!"));
        CBTipoFone->setFocus();
        return;
    }
    if (tipo == u"T") EditFone->setText(foneFormatar(EditFone->text()));
}

// A new phone is keyed with 0 in its record and keeps CODFONE as the column the batch numbers. A
// changed phone is keyed by its CODFONE, and that numbering column is cleared.
void TFCadClie::FoneConfirmar()
{
    if (CBTipoFone->currentText().trimmed().isEmpty()) {
        ui::Erro(QStringLiteral("O Tipo de Fone deve ser informado!"));
        CBTipoFone->setFocus();
        return;
    }
    QString tipo;
    const int codigoTipo = tipoFone(CBTipoFone->currentText(), &tipo);
    if (codigoTipo < 0) {
        ui::Erro(QStringLiteral("O Tipo de Fone não esta casdrado!"));
        CBTipoFone->setFocus();
        return;
    }
    if (EditFone->text().trimmed().isEmpty()) {
        ui::Erro(QStringLiteral("O Contato deve ser informado!"));
        EditFone->setFocus();
        return;
    }
    int codigo = 0;
    QString numero = EditFone->text();
    const bool novo = CadClie.CadClieFoneNovo;
    const QString obs = EditFoneObs->text();
    try {
        if (tipo == u"T") {
            // Type "T" numbers need digits. They are formatted before the write, so the comparison
            // row holds the same text that is stored.
            if (NumerosExtrair(numero).isEmpty()) {
                ui::Erro(QStringLiteral("O Fone deve ser informado!"));
                return;
            }
            numero = foneFormatar(numero);
        }
        if (!LateralClienteGarantir()) return;
        // The phone the write leaves: a new one is a row with these values,
        // numbered by the batch (@COD, kept with the write's token); a changed
        // one is its row holding them.
        const int cliente = CadClie.CadClieCodigo, alterado = CadClie.CadClieFoneCodigo;
        const QString registro = Db::Registro(QStringLiteral("cliente.fone"), {cliente, novo ? 0 : alterado});
        Db::Linha linha{QStringLiteral("CLIENTE_FONE"), {{QStringLiteral("CLIECODIGO"), cliente}},
                        {{QStringLiteral("FONE"), numero}, {QStringLiteral("FONTIP"), codigoTipo}, {QStringLiteral("OBS"), obs}}, {},
                        QStringLiteral("CODFONE")};
        if (!novo) {
            linha.chave.insert(QStringLiteral("CODFONE"), alterado);
            linha.numero.clear();
        }
        const Db::Gravacao g = CadClieLinhaGravar(
            registro, QStringLiteral("o telefone"), linha,
            [&] {
                // Takes the CODIGO column of the batch's result; an empty result gives 0.
                SqlQuery& q = DM1->Abrir(FoneGravarSql(cliente, novo, alterado, numero, codigoTipo, obs));
                const int c = q.isEmpty() ? 0 : int(q.field(QStringLiteral("CODIGO")).asInt());
                q.close();
                return QVariant(c);
            },
            numero, false, novo ? QStringLiteral("@COD") : QString());
        // A changed phone found after a lost answer is the same row.
        codigo = !novo && (g.respostaPerdida || g.jaGravada) ? alterado : g.valor.toInt();
    } catch (const DbError& x) {
        // A lost answer read back (the provisional row's) says what it found.
        ui::Erro(x.sql().isEmpty() && !x.mensagem().isEmpty() ? x.mensagem()
                                                              : QStringLiteral("O erro ao inserir os dados o servidor pode estar offline!"));
        // The list as the server has it, when it can be read.
        if (x.sql().isEmpty()) ui::Protegido([this] { FonesAbrir(CadClie.CadClieFoneCodigo); });
        return;
    } catch (const std::exception&) {
        ui::Erro(QStringLiteral("O erro ao inserir os dados o servidor pode estar offline!"));
        return;
    }
    // On success the code is kept, the list is reloaded with that phone selected, and the entry
    // returns to new-phone mode.
    lateraisGravadas_ = true;
    CadClie.CadClieFoneCodigo = codigo;
    FonesAbrir(codigo);
    EditFone->clear();
    EditFoneObs->clear();
    CBTipoFone->setEditText(QString());
    CBTipoFone->setFocus();
    CadClie.CadClieFoneNovo = true;
}

// Only the panel is reset; nothing is sent to the server.
void TFCadClie::FoneCancelar()
{
    EditFone->clear();
    EditFoneObs->clear();
    CBTipoFone->setEditText(QString());
    CadClie.CadClieFoneNovo = true;
}

// Switches the entry to change mode for the clicked row. Clearing the input mask shows the stored
// text exactly as saved.
void TFCadClie::FoneEditar(int linha)
{
    if (linha < 0 || linha >= int(fones_.size())) return;
    const QVariantMap& m = fones_[size_t(linha)];
    CadClie.CadClieFoneNovo = false;
    EditFone->setInputMask(QString());
    EditFone->setText(tEndereco(m, "FONE"));
    EditFoneObs->setText(tEndereco(m, "OBS"));
    for (const auto& [c, d, tp] : tiposFone_)
        if (c == m.value(QStringLiteral("FONTIP")).toInt()) CBTipoFone->setEditText(d);
    CadClie.CadClieFoneCodigo = m.value(QStringLiteral("CODFONE")).toInt();
}

// CadClieExcluirRelendo receives the delete statement and a reload callback; the list is reloaded
// again once it returns.
void TFCadClie::FoneExcluir()
{
    const int l = GradeFones->linhaAtual();
    if (l < 0 || l >= int(fones_.size())) return;
    if (!ui::Confirmar(QStringLiteral("Deseja mesmo excluir este Registro?"))) return;
    const int cliente = CadClie.CadClieCodigo, fone = fones_[size_t(l)].value(QStringLiteral("CODFONE")).toInt();
    CadClieExcluirRelendo(Db::Registro(QStringLiteral("cliente.fone"), {cliente, fone}), QString::fromUtf8("a exclusão do telefone"),
                          Db::Linha{QStringLiteral("CLIENTE_FONE"), {{QStringLiteral("CLIECODIGO"), cliente}, {QStringLiteral("CODFONE"), fone}}},
                          QStringLiteral("DELETE FROM CLIENTE_FONE WHERE CLIECODIGO=") + QString::number(cliente) +
                              QStringLiteral(" AND CODFONE=") + QString::number(fone),
                          [this] { FonesAbrir(); });
    FonesAbrir();
}
