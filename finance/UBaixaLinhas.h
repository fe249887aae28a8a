#pragma once
// The payment list and the change list of the settlement's payment page: they
// mirror the batch's RECEB_TIT_PAGAMENTO and RECEB_TIT_TROCO rows. Each row
// carries its parcel number (the key by which it is deleted) and its payment
// class; the footer sums the values. A delete button sits in "Forma de Pagto";
// the payment list adds "Status PIX" and "PIX ID" with a view button.
#include "platform/money/Money.h"
#include "platform/widgets/Grade.h"

class SqlQuery;

struct BaixaLinha {
    Money valor;
    QString forma;        // FORMPAGTIPO
    int parcela = 0;      // PARCEL
    QString classe;       // TITINT
    QString pixStatus;
    QString pixId;
    qint64 formaCodigo = 0;   // FROPAG (payments read from the server)
    QString documento;        // NRODOC (payments read from the server)
};

class BaixaLinhasGrade : public Grade {
    Q_OBJECT
public:
    // Column numbers of the model.
    enum Coluna { Valor, Forma, Parcela, Classe, PixStatus, PixId, FormaCodigo, Documento };

    BaixaLinhasGrade(bool pagamentos, const QString& textoVazio, QWidget* parent = nullptr);

    int linhas() const { return modelo()->rowCount(); }
    void limpar() { modelo()->limpar(); }
    void incluir(const BaixaLinha& l);
    // Replaces the rows with the query's (PARCEL, VALPAR, FORMPAGTIPO, TITINT
    // and, for payments, pix_status, pix_txid, FROPAG and NRODOC).
    void carregar(const SqlQuery& q);
    BaixaLinha linha(int i) const;
    void remover(int i) { modelo()->remover(i); }
    Money total() const;
    // The highest parcel of the list, 0 when empty.
    int parcelaMaior() const;

signals:
    void excluirPedido(int linha);
    void pixPedido(int linha);

private:
    bool pagamentos_;
};
