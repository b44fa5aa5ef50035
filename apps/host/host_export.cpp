/*
 * Turns the options of a screenless export into a request, checks it against what the session's
 * user may see, and has the module write the lot list or the pending samples of one lot.
 * checkExportOptions and runExport both go through readRequest, so a bad option can be refused
 * before there is a connection, and the same rules hold when the export runs. runExport then loads
 * the module, hands it the connection, calls checkAccess, which queries through it, and writes the
 * file by way of writeExport.
 */
#include "host_export.h"

#include "U_SeparacaoLotesRelatorio.h"
#include "U_TAVRO.h"
#include "module_entry.h"
#include "safe_file.h"
#include "ui_application.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <iostream>
#include <optional>

namespace tavro::hosting {

namespace {

const QString kExportLots = QStringLiteral("export-lots");
const QString kExportPending = QStringLiteral("export-pending");
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kOrder = QStringLiteral("order");
const QString kProduct = QStringLiteral("product");
const QString kSituations = QStringLiteral("situations");

// Only the filter of the export asked for is filled: lotFilter when lots is true, otherwise
// pendingFilter, with lot holding the checked lot number.
struct ExportRequest {
    bool lots = false;
    double lot = 0;
    QString file;
    lots::FormatoExportacao format = lots::FormatoExportacao::PDF;
    lots::FiltroLotes lotFilter;
    lots::FiltroPendencias pendingFilter;
};

// The pattern insists on two-digit days and months, so 1/2/2024 is refused. QDate then refuses
// days the calendar lacks: 31/02/2024 passes the pattern and still gives nothing.
std::optional<QDate> readDate(const QString& text) {
    if (!QRegularExpression(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$")).match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Accepts digits only, so a sign, a decimal point or an empty text gives nothing. The limit is
// fifteen digits because a double holds whole numbers exactly up to 2^53, which is
// 9007199254740992; 999999999999999 lies below that.
std::optional<double> readWholeNumber(const QString& text) {
    if (!QRegularExpression(QStringLiteral("^\\d{1,15}$")).match(text).hasMatch())
        return std::nullopt;
    return text.toDouble();
}

// Reads and checks the options; the fault of the first bad one goes to `fault`.
std::optional<ExportRequest> readRequest(const QCommandLineParser& parser, QString& fault) {
    ExportRequest r;
    const bool lots = parser.isSet(kExportLots);
    const bool pending = parser.isSet(kExportPending);
    if (lots && pending) {
        fault = QStringLiteral("give either --export-lots or --export-pending, not both");
        return std::nullopt;
    }
    r.lots = lots;
    const QStringList positional = parser.positionalArguments();
    if (lots) {
        r.file = parser.value(kExportLots);
        if (!positional.isEmpty()) {
            fault = QStringLiteral("unexpected argument '%1'").arg(positional.first());
            return std::nullopt;
        }
    } else {
        // Reached whenever --export-lots is absent, so the caller must have seen an export option
        // first. The option takes one value, the lot; the file arrives as the single positional
        // argument.
        const QString lot = parser.value(kExportPending);
        const auto key = readWholeNumber(lot);
        if (!key || *key == 0) {
            fault = QStringLiteral("the lot must be a lot number (ID_LOTE_SEPARACAO), not '%1'").arg(lot);
            return std::nullopt;
        }
        r.lot = *key;
        if (positional.size() != 1) {
            fault = QStringLiteral("--export-pending takes the lot and the file: --export-pending LOT FILE");
            return std::nullopt;
        }
        r.file = positional.first();
        // These options have no counterpart in the pending filter. They are refused rather than
        // ignored, so the report is not mistaken for one narrowed by date or situation.
        for (const QString& option : {kFrom, kTo, kSituations})
            if (parser.isSet(option)) {
                fault = QStringLiteral("--%1 belongs to --export-lots").arg(option);
                return std::nullopt;
            }
    }
    // Only the text after the last dot counts, in either case: lots.2024.PDF gives pdf.
    const QString suffix = QFileInfo(r.file).suffix().toLower();
    if (suffix == QLatin1String("pdf")) {
        r.format = lots::FormatoExportacao::PDF;
    } else if (suffix == QLatin1String("csv")) {
        r.format = lots::FormatoExportacao::CSV;
    } else {
        fault = QStringLiteral("the file must end in .pdf or .csv: '%1'").arg(r.file);
        return std::nullopt;
    }

    double order = 0;
    if (parser.isSet(kOrder)) {
        const auto value = readWholeNumber(parser.value(kOrder));
        if (!value) {
            fault = QStringLiteral("the production order must be a whole number, not '%1'")
                        .arg(parser.value(kOrder));
            return std::nullopt;
        }
        order = *value;
    }
    // 0 stands for every product, and a blank --product falls back to it.
    QString product = QStringLiteral("0");
    if (parser.isSet(kProduct))
        product = parser.value(kProduct).trimmed().isEmpty() ? QStringLiteral("0")
                                                             : parser.value(kProduct).trimmed();

    if (!lots) {
        r.pendingFilter = {r.lot, product, order};
        return r;
    }
    r.lotFilter.ID_TABELA_PCP = order;
    r.lotFilter.CODIGO_PRODUTO = product;
    // Each pair holds the address of a field inside r.lotFilter, so the assignment below fills the
    // request itself. A date not given leaves its field as FiltroLotes initialises it.
    for (const auto& [option, bound] :
         {std::pair{kFrom, &r.lotFilter.DATA_INICIAL}, std::pair{kTo, &r.lotFilter.DATA_FINAL}}) {
        if (!parser.isSet(option))
            continue;
        *bound = readDate(parser.value(option));
        if (!*bound) {
            fault =
                QStringLiteral("--%1 takes a date as DD/MM/YYYY, not '%2'").arg(option, parser.value(option));
            return std::nullopt;
        }
    }
    if (parser.isSet(kSituations)) {
        const QString letters = parser.value(kSituations).toUpper();
        if (letters.trimmed().isEmpty()) {
            fault = QStringLiteral("--situations takes at least one of A, F, I (open, closed, inconsistent)");
            return std::nullopt;
        }
        // Order and repeats are kept as typed: ai becomes AI and passes, while A,F is refused at
        // the comma.
        for (const QChar c : letters)
            if (c != u'A' && c != u'F' && c != u'I') {
                fault =
                    QStringLiteral("unknown situation '%1': the situations are A (open), F (closed) and I "
                                   "(inconsistent)")
                        .arg(c);
                return std::nullopt;
            }
        r.lotFilter.SITUACOES = letters;
    }
    return r;
}

// The company the session works for must be one the user may see; the lot must exist and belong to
// such a company.
QString checkAccess(const ExportRequest& r) {
    const double company = session::EmpresaAtual().toDouble();
    const auto permitted = [](double code) {
        return !session::BuscaValor(QStringLiteral("TAVRO.EMPRESAS_PERMITIDAS"),
                                    QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("CODIGO_EMPRESA"),
                                    QString(), data::Variant(code))
                    .isNull();
    };
    if (!permitted(company))
        return QStringLiteral("the user %1 may not see company %2")
            .arg(session::UsuarioBanco(), QString::number(company, 'f', 0));
    if (r.lots)
        return {};
    // The lot's own company is tested too, since it can differ from the session's.
    const data::Variant lotCompany =
        session::BuscaValor(QStringLiteral("TAVRO_PCP.LOTE_SEPARACAO"), QStringLiteral("CODIGO_EMPRESA"),
                            QStringLiteral("ID_LOTE_SEPARACAO"), QString(), data::Variant(r.lot));
    // Numbers held as doubles are written with 'f' and no decimals, because the default format
    // keeps six significant digits and would show lot 1234567 as 1.23457e+06.
    if (lotCompany.isNull())
        return QStringLiteral("lot %1 does not exist").arg(QString::number(r.lot, 'f', 0));
    if (!permitted(lotCompany.toDouble()))
        return QStringLiteral("lot %1 belongs to company %2, which the user %3 may not see")
            .arg(QString::number(r.lot, 'f', 0), QString::number(lotCompany.toDouble(), 'f', 0),
                 session::UsuarioBanco());
    return {};
}

// Writes the export through a temporary file beside `target`, renamed over it once complete on
// disk. A writer that only says that it failed gets the cause the file's helper found.
void writeExport(const QString& target, const std::function<void(const QString&)>& write) {
    // Drops a fault left over from an earlier write, so that the one read in the handler belongs
    // to this export.
    data::takeLastWriteFault();
    try {
        data::writeFileAtomicallyByPath(target, write);
    } catch (const lots::ErroExportacao&) {
        const QString cause = data::takeLastWriteFault();
        // With no recorded cause the writer's own exception goes on unchanged; otherwise the new
        // error joins the cause to target, the path the user gave.
        if (cause.isEmpty())
            throw;
        throw data::FileWriteError(target, cause);
    }
}

} // namespace

// Works on the raw arguments, matching --export-lots, --export-lots=list.pdf and -export-lots
// alike. The equals sign is part of the prefix test, so a longer option name that begins the same
// way does not match.
bool exportRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        for (const QString& option : {kExportLots, kExportPending})
            if (arg == QStringLiteral("--") + option ||
                arg.startsWith(QStringLiteral("--") + option + u'=') || arg == QStringLiteral("-") + option)
                return true;
    }
    return false;
}

bool exportRequested(const QCommandLineParser& parser) {
    return parser.isSet(kExportLots) || parser.isSet(kExportPending);
}

void addExportOptions(QCommandLineParser& parser) {
    parser.addOption({kExportLots,
                      QStringLiteral("Write the lot list (.pdf listing or .csv rows) without the screen."),
                      QStringLiteral("file")});
    parser.addOption(
        {kExportPending,
         QStringLiteral("Write the pending samples of the lot to the file that follows (.pdf report "
                        "or .csv rows) without the screen."),
         QStringLiteral("lot")});
    parser.addOption({kFrom,
                      QStringLiteral("Export: first lot date, DD/MM/YYYY (default: the server's date)."),
                      QStringLiteral("date")});
    parser.addOption({kTo, QStringLiteral("Export: last lot date, DD/MM/YYYY (default: the server's date)."),
                      QStringLiteral("date")});
    parser.addOption(
        {kOrder, QStringLiteral("Export: production order (default 0, every order)."), QStringLiteral("n")});
    parser.addOption({kProduct, QStringLiteral("Export: product code (default 0, every product)."),
                      QStringLiteral("code")});
    parser.addOption({kSituations,
                      QStringLiteral("Export: situations listed, letters of A (open), F (closed), I "
                                     "(inconsistent) (default AI)."),
                      QStringLiteral("letters")});
}

// The request built here is thrown away; only the fault text matters, and it stays empty when
// readRequest succeeds.
QString checkExportOptions(const QCommandLineParser& parser) {
    QString fault;
    readRequest(parser, fault);
    return fault;
}

int runExport(const QCommandLineParser& parser, HostHandle connection) {
    QString fault;
    const auto request = readRequest(parser, fault);
    if (!request) {
        std::cerr << "tavro-host: " << fault.toStdString() << "\n";
        return 2;
    }
    int code = 0;
    host::ModuleLoad();
    try {
        // get_if gives null when the variant holds the other kind of handle, which selects the
        // PostgreSQL entry point.
        if (auto* sqlite = std::get_if<sqlite3*>(&connection))
            host::DBSync(*sqlite);
        else
            host::DBSyncPostgres(std::get<pg_conn*>(connection));
        // Must follow the sync, and comes before the file is touched. A refusal is thrown so that
        // it shares the error output, exit code 1 and the LibExit call below with other failures.
        const QString refused = checkAccess(*request);
        if (!refused.isEmpty())
            throw lots::ErroExportacao(refused.toStdString());
        // The lambda must write to the path it receives, the temporary one, and not to
        // request->file.
        writeExport(request->file, [&](const QString& file) {
            if (request->lots)
                lots::ExportaLotes(request->lotFilter, file, request->format);
            else
                lots::ExportaPendencias(request->pendingFilter, file, request->format);
        });
        std::cout << "written " << request->file.toStdString() << std::endl;
    } catch (const ui::EAbort&) {
        std::cerr << "tavro-host: the export was cancelled\n";
        code = 1;
    } catch (const std::exception& e) {
        std::cerr << "tavro-host: " << e.what() << "\n";
        code = 1;
    }
    // Stands outside the try block, so it pairs with ModuleLoad after success as well as after a
    // handled failure.
    host::LibExit();
    return code;
}

} // namespace tavro::hosting
