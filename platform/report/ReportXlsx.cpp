#include "Report.h"

#include "platform/money/Money.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <xlsxwriter.h>

namespace report {

namespace {
// The channel hands decimals over as exact texts ("12.5000"); they go into the
// sheet as numbers. Codes with leading zeros stay texts.
bool textoDecimal(const QString& s)
{
    static const QRegularExpression re(QStringLiteral(R"(^-?(0|[1-9]\d*)\.\d+$)"));
    return re.match(s).hasMatch();
}
}

bool Report::writeXlsx(const QString& caminho, QString* erro) const
{
    std::vector<std::pair<QString, QString>> colunas = export_;
    if (colunas.empty())
        for (const QString& c : columns_) colunas.emplace_back(c, c);

    const QByteArray nome = QFile::encodeName(caminho);
    lxw_workbook* wb = workbook_new(nome.constData());
    if (!wb) {
        if (erro) *erro = QStringLiteral("Não foi possível criar o arquivo %1.").arg(caminho);
        return false;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Relatorio");
    lxw_format* cabecalho = workbook_add_format(wb);
    format_set_bold(cabecalho);
    lxw_format* data = workbook_add_format(wb);
    format_set_num_format(data, "dd/mm/yyyy");
    lxw_format* dataHora = workbook_add_format(wb);
    format_set_num_format(dataHora, "dd/mm/yyyy hh:mm");

    std::vector<int> indice;
    for (size_t c = 0; c < colunas.size(); ++c) {
        indice.push_back(int(columns_.indexOf(colunas[c].first)));
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].compare(colunas[c].first, Qt::CaseInsensitive) == 0) indice.back() = i;
        worksheet_write_string(ws, 0, lxw_col_t(c), colunas[c].second.toUtf8().constData(), cabecalho);
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        const QVariantList& linha = rows_[r];
        const auto lr = lxw_row_t(r + 1);
        for (size_t c = 0; c < colunas.size(); ++c) {
            const int i = indice[c];
            if (i < 0 || i >= linha.size()) continue;
            const QVariant& v = linha[i];
            if (v.isNull() || !v.isValid()) continue;
            const auto lc = lxw_col_t(c);
            const int tipo = v.metaType().id();
            if (v.metaType() == QMetaType::fromType<Money>()) {
                worksheet_write_number(ws, lr, lc, v.value<Money>().toDouble(), nullptr);
            } else if (tipo == QMetaType::QDate || tipo == QMetaType::QDateTime) {
                const QDateTime d = tipo == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                lxw_datetime x{d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(),
                               d.time().second() + d.time().msec() / 1000.0};
                const bool soData = tipo == QMetaType::QDate || d.time() == QTime(0, 0);
                worksheet_write_datetime(ws, lr, lc, &x, soData ? data : dataHora);
            } else if (tipo == QMetaType::Int || tipo == QMetaType::LongLong || tipo == QMetaType::Double
                       || tipo == QMetaType::UInt || tipo == QMetaType::ULongLong || tipo == QMetaType::Float) {
                worksheet_write_number(ws, lr, lc, v.toDouble(), nullptr);
            } else {
                const QString s = v.toString();
                if (textoDecimal(s)) worksheet_write_number(ws, lr, lc, Money::fromString(s).toDouble(), nullptr);
                else worksheet_write_string(ws, lr, lc, s.toUtf8().constData(), nullptr);
            }
        }
    }
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        if (erro) *erro = QStringLiteral("Não foi possível gravar o arquivo %1: %2.")
                              .arg(caminho, QString::fromUtf8(lxw_strerror(e)));
        return false;
    }
    return true;
}

} // namespace report
