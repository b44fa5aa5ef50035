/*
 * Exports the recorded changes of the lots' weight limits, from options to finished file.
 * readRequest turns the options into days and keys in which wide dates and zeros mean no
 * restriction, so one fixed SQL statement serves each combination. Once the module has the
 * connection, checkLot refuses a lot that cannot be shown, and write runs the query into a grid
 * from which both the PDF listing and the CSV rows are made. runLimitHistoryExport keeps these
 * steps in order and turns failures into an exit code.
 */
#include "host_export_history.h"

#include "DBTables.h"
#include "U_Listagem5.h"
#include "U_SeparacaoLotesRelatorio.h"
#include "U_TAVRO.h"
#include "grid_table_view.h"
#include "module_entry.h"
#include "safe_file.h"
#include "ui_application.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <iostream>
#include <optional>

namespace tavro::hosting {

namespace {

const QString kExportLimitHistory = QStringLiteral("export-limit-history");
const QString kLot = QStringLiteral("lot");
// addExportOptions registers from and to, and main registers company. The texts must stay equal to
// theirs, because the parser reports an unregistered name as not set.
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
// main gives --company a default of 1, which isSet does not count as given. Left out, the session
// works for company 1 while the history still covers every permitted company.
const QString kCompany = QStringLiteral("company");

struct HistoryRequest {
    QString file;
    bool pdf = false;
    QDate from{1900, 1, 1};
    // Oracle dates end at 31/12/9999 and the query adds one day to this bound, so the default
    // stops a day short of that end.
    QDate to{9999, 12, 30};
    double company = 0; // 0: every company the user may see
    double lot = 0;     // 0: every lot
};

// The history of the companies the user may see, oldest change first. The bounds are days, each
// inclusive.
const char* const kHistorySql = R"SQL(select h.data_alteracao, l.codigo_empresa, h.id_lote_separacao,
       h.peso_limite_anterior, h.peso_limite_novo, h.peso_produzido, h.usuario, h.estacao, h.motivo
  from tavro_pcp.lote_separacao_historico h, tavro_pcp.lote_separacao l
 where l.id_lote_separacao = h.id_lote_separacao
   and l.codigo_empresa in (select e.codigo_empresa from tavro.empresas_permitidas e)
   and (:codigo_empresa = 0 or l.codigo_empresa = :codigo_empresa)
   and (:id_lote_separacao = 0 or h.id_lote_separacao = :id_lote_separacao)
   and h.data_alteracao >= to_date(:data_inicial, 'DD/MM/YYYY')
   and h.data_alteracao < to_date(:data_final, 'DD/MM/YYYY') + 1
 order by h.data_alteracao, h.id_historico)SQL";

struct Column {
    const char* field;
    const char* caption;
    int width;
};
// The grid columns are created in this order. Each field must name a column in the select list of
// kHistorySql; the captions are UTF-8 and are decoded as such.
const Column kColumns[] = {
    {"DATA_ALTERACAO", "Data", 120},
    {"CODIGO_EMPRESA", "Empresa", 55},
    {"ID_LOTE_SEPARACAO", "Lote", 60},
    {"PESO_LIMITE_ANTERIOR", "Peso Limite Anterior", 95},
    {"PESO_LIMITE_NOVO", "Peso Limite Novo", 95},
    {"PESO_PRODUZIDO", "Peso Produzido", 95},
    {"USUARIO", "Usuário", 90},
    {"ESTACAO", "Estação", 90},
    {"MOTIVO", "Motivo", 200},
};

// Checks the shape, then the calendar: 29/02/2024 gives a date, while 29/02/2023 passes the
// pattern but gives nothing.
std::optional<QDate> readDate(const QString& text) {
    if (!QRegularExpression(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$")).match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// The fifteen-digit limit keeps the number exact in a double. Zero is let through, so the caller
// must test for it.
std::optional<double> readWholeNumber(const QString& text) {
    if (!QRegularExpression(QStringLiteral("^\\d{1,15}$")).match(text).hasMatch())
        return std::nullopt;
    return text.toDouble();
}

std::optional<HistoryRequest> readRequest(const QCommandLineParser& parser, QString& fault) {
    HistoryRequest r;
    // The options of the other exports sit in the same parser and main gives the history
    // precedence, so without this test they would be dropped silently.
    for (const QString& other :
         {QStringLiteral("export-lots"), QStringLiteral("export-pending"), QStringLiteral("order"),
          QStringLiteral("product"), QStringLiteral("situations")})
        if (parser.isSet(other)) {
            fault = QStringLiteral("--%1 does not go with --export-limit-history").arg(other);
            return std::nullopt;
        }
    if (!parser.positionalArguments().isEmpty()) {
        fault = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    r.file = parser.value(kExportLimitHistory);
    const QString suffix = QFileInfo(r.file).suffix().toLower();
    if (suffix != QLatin1String("pdf") && suffix != QLatin1String("csv")) {
        fault = QStringLiteral("the file must end in .pdf or .csv: '%1'").arg(r.file);
        return std::nullopt;
    }
    r.pdf = suffix == QLatin1String("pdf");
    for (const auto& [option, bound] : {std::pair{kFrom, &r.from}, std::pair{kTo, &r.to}}) {
        if (!parser.isSet(option))
            continue;
        const auto date = readDate(parser.value(option));
        if (!date) {
            fault =
                QStringLiteral("--%1 takes a date as DD/MM/YYYY, not '%2'").arg(option, parser.value(option));
            return std::nullopt;
        }
        *bound = *date;
    }
    // Compared after the defaults are in place, so --to 31/12/1899 alone is refused against
    // 01/01/1900. Equal dates pass and select a single day.
    if (r.to < r.from) {
        fault = QStringLiteral("--to (%1) is before --from (%2)")
                    .arg(r.to.toString(QStringLiteral("dd/MM/yyyy")),
                         r.from.toString(QStringLiteral("dd/MM/yyyy")));
        return std::nullopt;
    }
    if (parser.isSet(kLot)) {
        const auto lot = readWholeNumber(parser.value(kLot));
        // Zero is refused because in HistoryRequest it means every lot: --lot 0 would widen the
        // export instead of narrowing it.
        if (!lot || *lot == 0) {
            fault = QStringLiteral("--lot takes a lot number (ID_LOTE_SEPARACAO), not '%1'")
                        .arg(parser.value(kLot));
            return std::nullopt;
        }
        r.lot = *lot;
    }
    // The host checks --company itself (a whole number from 1); given, it narrows the history.
    if (parser.isSet(kCompany))
        r.company = parser.value(kCompany).toDouble();
    return r;
}

// A lot asked for must exist and belong to a company the user may see.
QString checkLot(const HistoryRequest& r) {
    if (r.lot == 0)
        return {};
    const data::Variant company =
        session::BuscaValor(QStringLiteral("TAVRO_PCP.LOTE_SEPARACAO"), QStringLiteral("CODIGO_EMPRESA"),
                            QStringLiteral("ID_LOTE_SEPARACAO"), QString(), data::Variant(r.lot));
    const bool permitted =
        !company.isNull() &&
        !session::BuscaValor(QStringLiteral("TAVRO.EMPRESAS_PERMITIDAS"), QStringLiteral("CODIGO_EMPRESA"),
                             QStringLiteral("CODIGO_EMPRESA"), QString(), company)
             .isNull();
    // A lot of a company the user may not see is told as one that does not exist.
    if (!permitted)
        return QStringLiteral("lot %1 does not exist").arg(QString::number(r.lot, 'f', 0));
    return {};
}

// The file here is the temporary path. Declaring query, source and grid in that order means they
// are destroyed in reverse, so neither the grid nor the source outlives what it points to.
void write(const HistoryRequest& r, const QString& file) {
    data::TQuery query;
    query.DatabaseName = QStringLiteral("Data_Base");
    query.SQL.SetText(QString::fromUtf8(kHistorySql));
    // Parameters are set before Open. A zero makes the first half of its OR condition true, so
    // that condition lets each row through.
    query.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(r.company);
    query.ParamByName(QStringLiteral("ID_LOTE_SEPARACAO")).SetAsFloat(r.lot);
    // The text form matches the DD/MM/YYYY mask of to_date. With 31/03/2024 as the last day the
    // query keeps times below 01/04/2024 00:00, so a change at 23:59:59 on the 31st is included.
    query.ParamByName(QStringLiteral("DATA_INICIAL"))
        .SetAsString(r.from.toString(QStringLiteral("dd/MM/yyyy")));
    query.ParamByName(QStringLiteral("DATA_FINAL")).SetAsString(r.to.toString(QStringLiteral("dd/MM/yyyy")));
    query.Open();
    // With this format 1234.5 shows a thousands separator and three decimals, and a value below 1
    // keeps its leading zero.
    for (const char* weight : {"PESO_LIMITE_ANTERIOR", "PESO_LIMITE_NOVO", "PESO_PRODUZIDO"})
        if (data::TField* field = query.FindField(QString::fromLatin1(weight)))
            field->DisplayFormat = QStringLiteral("##,###,##0.000");
    // In this notation nn is the minutes, since mm is the month.
    if (data::TField* field = query.FindField(QStringLiteral("DATA_ALTERACAO")))
        field->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    data::TDataSource source;
    source.SetDataSet(&query);
    ui::TGridTableView grid;
    grid.BeginUpdate();
    for (const Column& c : kColumns) {
        ui::TGridColumn& column = grid.CreateColumn(QString::fromLatin1(c.field));
        column.DataBinding.FieldName = QString::fromLatin1(c.field);
        column.Caption = QString::fromUtf8(c.caption);
        column.Width = c.width;
    }
    grid.SetDataSource(&source);
    grid.EndUpdate();
    if (r.pdf) {
        framework::TF_Listagem5 listing;
        listing.CriaRelatorio(&grid);
        listing.QRLabel1().text = QStringLiteral("Histórico do Peso Limite dos Lotes");
        // A false result must become an exception: a plain return would count as a finished file.
        if (!listing.ExportaPDF(file))
            throw lots::ErroExportacao(QStringLiteral("cannot write %1").arg(file).toStdString());
        return;
    }
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw lots::ErroExportacao(
            QStringLiteral("cannot write %1: %2").arg(file, out.errorString()).toStdString());
    lots::ExportaGradeCSV(grid, out);
    // Buffered rows may reach the disk only here, so a full disk can show up at flush or at close.
    // The comma expression closes the file and then tests its error; a failed flush skips both.
    if (!out.flush() || (out.close(), out.error() != QFileDevice::NoError))
        throw lots::ErroExportacao(
            QStringLiteral("cannot write %1: %2").arg(file, out.errorString()).toStdString());
}

} // namespace

bool limitHistoryRequested(const QCommandLineParser& parser) {
    return parser.isSet(kExportLimitHistory);
}

void addLimitHistoryOptions(QCommandLineParser& parser) {
    parser.addOption({kExportLimitHistory,
                      QStringLiteral("Write the weight-limit history (.pdf listing or .csv rows) without the "
                                     "screen; --from/--to bound the day of the change, --company and --lot "
                                     "narrow it."),
                      QStringLiteral("file")});
    parser.addOption(
        {kLot, QStringLiteral("Weight-limit history: one lot (ID_LOTE_SEPARACAO)."), QStringLiteral("n")});
}

QString checkLimitHistoryOptions(const QCommandLineParser& parser) {
    QString fault;
    readRequest(parser, fault);
    return fault;
}

int runLimitHistoryExport(const QCommandLineParser& parser, HostHandle connection) {
    QString fault;
    const auto request = readRequest(parser, fault);
    if (!request) {
        std::cerr << "tavro-host: " << fault.toStdString() << "\n";
        return 2;
    }
    int code = 0;
    host::ModuleLoad();
    try {
        if (auto* sqlite = std::get_if<sqlite3*>(&connection))
            host::DBSync(*sqlite);
        else
            host::DBSyncPostgres(std::get<pg_conn*>(connection));
        // Only the lot is checked: main has tested the company before this call, and the query
        // limits its rows to permitted companies.
        const QString refused = checkLot(*request);
        if (!refused.isEmpty())
            throw lots::ErroExportacao(refused.toStdString());
        data::takeLastWriteFault();
        try {
            data::writeFileAtomicallyByPath(request->file,
                                            [&](const QString& file) { write(*request, file); });
        } catch (const lots::ErroExportacao&) {
            // A recorded cause replaces the general message and is reported with the requested
            // path; without one the original exception continues.
            const QString cause = data::takeLastWriteFault();
            if (cause.isEmpty())
                throw;
            throw data::FileWriteError(request->file, cause);
        }
        std::cout << "written " << request->file.toStdString() << std::endl;
    } catch (const ui::EAbort&) {
        std::cerr << "tavro-host: the export was cancelled\n";
        code = 1;
    } catch (const std::exception& e) {
        std::cerr << "tavro-host: " << e.what() << "\n";
        code = 1;
    }
    // Reached after success and after a handled failure, to pair with ModuleLoad; the return for
    // bad options comes before the module is loaded.
    host::LibExit();
    return code;
}

} // namespace tavro::hosting
