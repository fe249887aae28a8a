#include "Report.h"

#include "platform/money/Money.h"
#include "platform/paths/BibliotecaTardia.h"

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

// libxlsxwriter (with minizip) is loaded at the first spreadsheet.
struct XlsxApi {
    decltype(&::workbook_new) workbook_new;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet;
    decltype(&::workbook_add_format) workbook_add_format;
    decltype(&::workbook_close) workbook_close;
    decltype(&::format_set_bold) format_set_bold;
    decltype(&::format_set_num_format) format_set_num_format;
    decltype(&::worksheet_write_string) worksheet_write_string;
    decltype(&::worksheet_write_number) worksheet_write_number;
    decltype(&::worksheet_write_datetime) worksheet_write_datetime;
    decltype(&::lxw_strerror) lxw_strerror;
};

const XlsxApi* xlsxApi()
{
    static const XlsxApi* api = []() -> const XlsxApi* {
        static BibliotecaTardia lib{"libxlsxwriter.so.4", "libxlsxwriter.so"};
        static XlsxApi a{};
        const bool ok = lib.carregar()
                        && lib.resolver(std::pair{&a.workbook_new, "workbook_new"},
                                        std::pair{&a.workbook_add_worksheet, "workbook_add_worksheet"},
                                        std::pair{&a.workbook_add_format, "workbook_add_format"},
                                        std::pair{&a.workbook_close, "workbook_close"},
                                        std::pair{&a.format_set_bold, "format_set_bold"},
                                        std::pair{&a.format_set_num_format, "format_set_num_format"},
                                        std::pair{&a.worksheet_write_string, "worksheet_write_string"},
                                        std::pair{&a.worksheet_write_number, "worksheet_write_number"},
                                        std::pair{&a.worksheet_write_datetime, "worksheet_write_datetime"},
                                        std::pair{&a.lxw_strerror, "lxw_strerror"});
        return ok ? &a : nullptr;
    }();
    return api;
}
}

bool Report::writeXlsx(const QString& caminho, QString* erro) const
{
    std::vector<std::pair<QString, QString>> colunas = export_;
    if (colunas.empty())
        for (const QString& c : columns_) colunas.emplace_back(c, c);

    const XlsxApi* api = xlsxApi();
    if (!api) {
        if (erro) *erro = QStringLiteral("Não foi possível criar o arquivo %1: a biblioteca libxlsxwriter não foi encontrada.").arg(caminho);
        return false;
    }
    const XlsxApi& xl = *api;
    const QByteArray nome = QFile::encodeName(caminho);
    lxw_workbook* wb = xl.workbook_new(nome.constData());
    if (!wb) {
        if (erro) *erro = QStringLiteral("Não foi possível criar o arquivo %1.").arg(caminho);
        return false;
    }
    lxw_worksheet* ws = xl.workbook_add_worksheet(wb, "Relatorio");
    lxw_format* cabecalho = xl.workbook_add_format(wb);
    xl.format_set_bold(cabecalho);
    lxw_format* data = xl.workbook_add_format(wb);
    xl.format_set_num_format(data, "dd/mm/yyyy");
    lxw_format* dataHora = xl.workbook_add_format(wb);
    xl.format_set_num_format(dataHora, "dd/mm/yyyy hh:mm");

    std::vector<int> indice;
    for (size_t c = 0; c < colunas.size(); ++c) {
        indice.push_back(int(columns_.indexOf(colunas[c].first)));
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].compare(colunas[c].first, Qt::CaseInsensitive) == 0) indice.back() = i;
        xl.worksheet_write_string(ws, 0, lxw_col_t(c), colunas[c].second.toUtf8().constData(), cabecalho);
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
                xl.worksheet_write_number(ws, lr, lc, v.value<Money>().toDouble(), nullptr);
            } else if (tipo == QMetaType::QDate || tipo == QMetaType::QDateTime) {
                const QDateTime d = tipo == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                lxw_datetime x{d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(),
                               d.time().second() + d.time().msec() / 1000.0};
                const bool soData = tipo == QMetaType::QDate || d.time() == QTime(0, 0);
                xl.worksheet_write_datetime(ws, lr, lc, &x, soData ? data : dataHora);
            } else if (tipo == QMetaType::Int || tipo == QMetaType::LongLong || tipo == QMetaType::Double
                       || tipo == QMetaType::UInt || tipo == QMetaType::ULongLong || tipo == QMetaType::Float) {
                xl.worksheet_write_number(ws, lr, lc, v.toDouble(), nullptr);
            } else {
                const QString s = v.toString();
                if (textoDecimal(s)) xl.worksheet_write_number(ws, lr, lc, Money::fromString(s).toDouble(), nullptr);
                else xl.worksheet_write_string(ws, lr, lc, s.toUtf8().constData(), nullptr);
            }
        }
    }
    const lxw_error e = xl.workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        if (erro) *erro = QStringLiteral("Não foi possível gravar o arquivo %1: %2.")
                              .arg(caminho, QString::fromUtf8(xl.lxw_strerror(e)));
        return false;
    }
    return true;
}

} // namespace report
