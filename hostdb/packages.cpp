/*
 * Implements the stored routines and trigger helpers of the host database as C++ functions
 * callable from SQL, and also words raw errors for the user and lays out lot labels.
 * registerPackages binds the functions to one Session, which they read and change, so that session
 * has to live as long as the functions stay registered. A rejection travels as a thrown
 * DatabaseError, which the guarded wrapper makes the statement's error and userMessageForError can
 * later turn into a sentence. The accounting rejection takes two steps: ctbOnlineLote queues an
 * entry in the session and fails, then gravaInconsistencia writes the queue to its table or
 * zeraInconsistencia drops it.
 */
#include "packages.h"

#include "oracle_functions.h"

#include <array>
#include <cmath>
#include <optional>

namespace tavro::hostdb {

namespace {

using namespace sqlfn;

// Keep the "ORA-20nnn: " start and the text on one line: applicationErrorText recognises that form
// and shows the user what follows it, here from "CTB_ONLINE:" on.
constexpr std::string_view kCtbOnlineError =
    "ORA-20901: CTB_ONLINE: operação rejeitada pela contabilização online; "
    "há inconsistências contábeis pendentes.";
// The code ORA-01031 is what links this error to its Portuguese sentence in kErrorPatterns; the
// English words are not matched.
constexpr std::string_view kInsufficientPrivileges = "ORA-01031: insufficient privileges";
constexpr std::string_view kCompanyNotPermitted =
    "ORA-20103: Atenção! Usuário sem permissão para alterar registros desta empresa!";

// The connection that is running the calling statement. Queries made on it see that statement's
// transaction, including rows not yet committed.
sqlite3* databaseOf(sqlite3_context* context) {
    return sqlite3_context_db_handle(context);
}

// ---- TAVRO.PKG_TAVRO ------------------------------------------------------------------------

void getEmpresa(sqlite3_context* context, int, sqlite3_value**) {
    resultNumber(context, sessionOf(context).currentCompany);
}

void setEmpresa(sqlite3_context* context, int, sqlite3_value** argv) {
    Session& session = sessionOf(context);
    // The argument is converted before the assignment, so a text that is no number throws and
    // leaves the previous company in place. NULL clears the company.
    session.currentCompany = number(argv[0], session);
    sqlite3_result_null(context);
}

// The user's denial of a right: 1 denied, 0 allowed, nothing for a user without a row.
std::optional<bool> rightDenied(sqlite3* db, const std::string& user, std::string_view column) {
    // A column name cannot be a bound parameter, so it is joined into the SQL. Pass only fixed
    // names, as the callers here do with NO_INSERT, NO_UPDATE and NO_DELETE; the user name is
    // bound.
    const std::string sql = "SELECT " + std::string(column) + " FROM \"TAVRO.USUARIO\" WHERE USUARIO = ?";
    data::Statement statement(db, sql);
    statement.bind(1, user);
    if (!statement.step())
        return std::nullopt;
    // SQLite types values, not columns, so the flag may come back as an integer or a real. Exactly
    // 1 or 1.0 denies; NULL, a text or another number counts as allowed.
    const data::SqlValue value = statement.column(0);
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i == 1;
    if (const auto* d = std::get_if<double>(&value))
        return *d == 1.0;
    return false;
}

// Keeps the three outcomes of rightDenied apart for SQL: 1, 0, or NULL for a user without a row.
// requireRight instead folds the missing row into "allowed".
void resultDenied(sqlite3_context* context, std::string_view column) {
    const auto denied = rightDenied(databaseOf(context), sessionOf(context).user, column);
    if (denied)
        sqlite3_result_int(context, *denied ? 1 : 0);
    else
        sqlite3_result_null(context);
}

void getNoInsert(sqlite3_context* context, int, sqlite3_value**) {
    resultDenied(context, "NO_INSERT");
}
void getNoUpdate(sqlite3_context* context, int, sqlite3_value**) {
    resultDenied(context, "NO_UPDATE");
}
void getNoDelete(sqlite3_context* context, int, sqlite3_value**) {
    resultDenied(context, "NO_DELETE");
}

// Raises ORA-01031 when the user is denied the kind of change named by the argument, and gives 0
// otherwise. The kind must match exactly in upper case; NULL equals none of the three and ends in
// the error for an unknown kind.
void requireRight(sqlite3_context* context, int, sqlite3_value** argv) {
    const Session& session = sessionOf(context);
    const auto kind = text(argv[0], session);
    std::string_view column;
    if (kind == "INSERT")
        column = "NO_INSERT";
    else if (kind == "UPDATE")
        column = "NO_UPDATE";
    else if (kind == "DELETE")
        column = "NO_DELETE";
    else
        throw data::DatabaseError("tavro_require_right: the kind of right is INSERT, UPDATE or DELETE");
    // SYS is let through before the table is read. For others a missing row becomes false, so only
    // an explicit 1 in the column stops the change.
    if (session.user != "SYS" && rightDenied(databaseOf(context), session.user, column).value_or(false))
        throw data::DatabaseError(std::string(kInsufficientPrivileges));
    sqlite3_result_int(context, 0);
}

// ---- the lot rules the business triggers apply ----------------------------------------------

// Whether the session is a user of the module (the rules and stamps apply) rather than the
// administrator, who writes as the database's owner.
bool isModuleUser(const Session& session) {
    // An empty user name is treated like the administrator: lotRulesApply gives 0 and
    // requireCompany checks nothing.
    return !session.user.empty() && session.user != "SYS";
}

void lotRulesApply(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_int(context, isModuleUser(sessionOf(context)) ? 1 : 0);
}

// tavro_require_company(company): ORA-20103 when the session's user may not work for the company.
// A user without a row in TAVRO.USUARIO holds every right, as for tavro_require_right.
void requireCompany(sqlite3_context* context, int, sqlite3_value** argv) {
    const Session& session = sessionOf(context);
    // A row without a company has nothing to check, so NULL passes without a query.
    if (!isModuleUser(session) || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    // Two EXISTS without a FROM always give exactly one row of two integers, each 0 or 1. That is
    // why the result of step() is not tested and std::get can ask for int64 directly. ?1 stands in
    // both subqueries but is bound once.
    data::Statement permitted(
        databaseOf(context),
        "SELECT EXISTS (SELECT 1 FROM \"TAVRO.USUARIO_EMPRESA\" WHERE USUARIO = ?1 AND "
        "CODIGO_EMPRESA = ?2), EXISTS (SELECT 1 FROM \"TAVRO.USUARIO\" WHERE USUARIO = ?1)");
    permitted.bind(1, session.user);
    permitted.bind(2, sqlite3_value_double(argv[0]));
    permitted.step();
    const data::SqlValue allowed = permitted.column(0);
    const data::SqlValue known = permitted.column(1);
    // Rejects only a user who has a row in TAVRO.USUARIO but none for this company: allowed 0 and
    // known 1 throws, while 0 and 0 passes.
    if (std::get<std::int64_t>(allowed) == 0 && std::get<std::int64_t>(known) != 0)
        throw data::DatabaseError(std::string(kCompanyNotPermitted));
    sqlite3_result_int(context, 0);
}

void estacao(sqlite3_context* context, int, sqlite3_value**) {
    const Session& session = sessionOf(context);
    if (session.workstation.empty())
        sqlite3_result_null(context);
    else
        resultText(context, session.workstation);
}

// ---- TAVRO.SET_NLS_PARAMETERS ---------------------------------------------------------------

void setNlsParameters(sqlite3_context* context, int, sqlite3_value**) {
    // Changes how later calls on this session read and print values, since text, number and date
    // take their formats from it. The first of the two numeric characters is the decimal one, so
    // 1.5 prints as "1,5" afterwards.
    Session& session = sessionOf(context);
    session.dateFormat = "DD/MM/YYYY";
    session.numericCharacters = ",.";
    session.language = "BRAZILIAN PORTUGUESE";
    sqlite3_result_null(context);
}

// ---- TAVRO.PKG_ERRO -------------------------------------------------------------------------

void mensagemErro(sqlite3_context* context, int, sqlite3_value** argv) {
    // NULL and '' both come back as nullopt and give NULL, so userMessageForError is not asked to
    // word an empty message.
    const auto raw = text(argv[0], sessionOf(context));
    if (!raw) {
        sqlite3_result_null(context);
        return;
    }
    resultText(context, userMessageForError(*raw));
}

// ---- TAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL and the accounting integration --------------------

void gravaInconsistencia(sqlite3_context* context, int, sqlite3_value**) {
    // Writes the queued inconsistencies in the order they were added, reusing one prepared INSERT.
    // An empty queue writes nothing.
    Session& session = sessionOf(context);
    data::Statement insert(
        databaseOf(context),
        "INSERT INTO \"TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO\" "
        "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES (?, ?, ?, ?, ?, ?)");
    // Each recorded inconsistency leaves the pending list at once, so a failure keeps only the
    // ones not yet recorded.
    auto& pending = session.pendingInconsistencies;
    while (!pending.empty()) {
        // A reference into the queue, valid only until the erase at the end of the loop; do not
        // use it after that.
        const PendingInconsistency& item = pending.front();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so from
        // the second item on the reset has to come before the binds.
        insert.reset();
        if (const auto* i = std::get_if<std::int64_t>(&item.codigoEmpresa))
            insert.bind(1, *i);
        else
            insert.bind(1, std::get<double>(item.codigoEmpresa));
        insert.bind(2, item.data);
        insert.bind(3, item.chave);
        insert.bind(4, item.especie);
        insert.bind(5, item.documento);
        insert.bind(6, item.descricaoErro);
        insert.step();
        // Runs only after step() has succeeded. If step() throws, the item stays at the front and
        // a later call starts again with it.
        pending.erase(pending.begin());
    }
    sqlite3_result_null(context);
}

// Discards the queued entries without recording them; rows already written by gravaInconsistencia
// stay.
void zeraInconsistencia(sqlite3_context* context, int, sqlite3_value**) {
    sessionOf(context).pendingInconsistencies.clear();
    sqlite3_result_null(context);
}

// Called by the business schema when the weight limit of a closed lot of a company with online
// accounting changes: the production was already posted, so the change is rejected and the reason
// waits in the session for the error translator to record and list it.
void ctbOnlineLote(sqlite3_context* context, int, sqlite3_value** argv) {
    // Takes the lot, the company, the old limit and the new limit, and never returns normally.
    // Each rejected attempt adds its own entry, even when it repeats an earlier one.
    Session& session = sessionOf(context);
    const std::string lot = text(argv[0], session).value_or("");
    const auto company = number(argv[1], session);
    // A NULL limit is worded "vazio": lot 7 going from NULL to 500 reads "O peso limite do lote 7
    // não pode ser alterado de vazio para 500 kg".
    const std::string oldLimit = text(argv[2], session).value_or("vazio");
    const std::string newLimit = text(argv[3], session).value_or("vazio");

    PendingInconsistency item;
    // A missing company is stored as the integer 0, because the entry always holds a number and
    // gravaInconsistencia binds it as one.
    item.codigoEmpresa = company.value_or(Number{std::int64_t{0}});
    item.data = toIso(session.now());
    item.chave = lot;
    item.especie = "LOTE PRODUÇÃO";
    item.documento = lot;
    item.descricaoErro =
        "O peso limite do lote " + lot + " não pode ser alterado de " + oldLimit + " para " + newLimit +
        " kg: o lote está fechado e sua produção já foi contabilizada pela contabilização online.";
    // Queue first, then throw. The session lives in memory outside the SQLite transaction, so the
    // entry survives the rollback that the error causes; a row inserted here would be undone with
    // the failed statement.
    session.pendingInconsistencies.push_back(std::move(item));
    throw data::DatabaseError(std::string(kCtbOnlineError));
}

// ---- TAVRO_PCP.PKG_LOTE_SEPARACAO -----------------------------------------------------------

void etiquetaLote(sqlite3_context* context, int, sqlite3_value** argv) {
    // Gives NULL without a date or a product. A missing sequence counts as 0 and a missing format
    // as 1.
    const Session& session = sessionOf(context);
    const auto lotDate = date(argv[0], session);
    const auto product = text(argv[1], session);
    if (!lotDate || !product) {
        sqlite3_result_null(context);
        return;
    }
    const auto sequence = number(argv[2], session);
    const auto format = number(argv[3], session);
    // A lot sequence has at most 9 digits and a format is a small code: anything beyond is an overflow.
    const double sequenceNumber = sequence ? std::trunc(toDouble(*sequence)) : 0.0;
    // Fractions are cut toward zero, not rounded: 2.9 selects format 2.
    const double formatNumber = format ? std::trunc(toDouble(*format)) : 1.0;
    // Must come before the casts, since converting a double that does not fit the integer type is
    // undefined in C++. 999999999 passes and 1000000000 raises the error; the limit also fits an
    // int.
    if (std::fabs(sequenceNumber) >= 1e9 || std::fabs(formatNumber) >= 1e9)
        throw data::DatabaseError("ORA-01426: numeric overflow");
    const auto sequenceValue = static_cast<std::int64_t>(sequenceNumber);
    const int formatValue = static_cast<int>(formatNumber);
    resultText(context, lotLabel(*lotDate, *product, sequenceValue, formatValue));
}

// The width counts digits without the sign and is a minimum: with width 4, 7 gives "0007", -7
// gives "-0007" and 12345 stays whole. The value must be above the smallest int64, which cannot be
// negated.
std::string zeroPadded(std::int64_t value, std::size_t width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return (value < 0 ? "-" : "") + digits;
}

// ---- catalog --------------------------------------------------------------------------------

struct Routine {
    // Holds the Oracle-side names of the routine and, as sqlName, the name under which SQLite
    // knows it.
    CatalogRoutine catalog;
    // SQLite rejects calls with another number of arguments, so the functions index argv without
    // looking at argc. Keep this equal to what the function reads.
    int argumentCount;
    // Always a guarded<> instance, because a C++ exception must not pass through SQLite's C code.
    Function function;
};

// Feeds both the registration and the published catalog, so the two cannot drift apart. Adjust the
// array size with the list: too small does not compile, too large leaves blank entries that
// registerPackages would still try to define.
const std::array<Routine, 10> kRoutines = {{
    {{"TAVRO", "PKG_TAVRO", "GET_EMPRESA", "FUNCTION", "tavro_pkg_tavro_get_empresa"},
     0,
     guarded<getEmpresa>},
    {{"TAVRO", "PKG_TAVRO", "SET_EMPRESA", "PROCEDURE", "tavro_pkg_tavro_set_empresa"},
     1,
     guarded<setEmpresa>},
    {{"TAVRO", "PKG_TAVRO", "GET_NO_INSERT", "FUNCTION", "tavro_pkg_tavro_get_no_insert"},
     0,
     guarded<getNoInsert>},
    {{"TAVRO", "PKG_TAVRO", "GET_NO_UPDATE", "FUNCTION", "tavro_pkg_tavro_get_no_update"},
     0,
     guarded<getNoUpdate>},
    {{"TAVRO", "PKG_TAVRO", "GET_NO_DELETE", "FUNCTION", "tavro_pkg_tavro_get_no_delete"},
     0,
     guarded<getNoDelete>},
    {{"TAVRO", "", "SET_NLS_PARAMETERS", "PROCEDURE", "tavro_set_nls_parameters"},
     0,
     guarded<setNlsParameters>},
    {{"TAVRO", "PKG_ERRO", "MENSAGEM_ERRO", "FUNCTION", "tavro_pkg_erro_mensagem_erro"},
     1,
     guarded<mensagemErro>},
    {{"TAVRO_FIS", "PKG_INCONSISTENCIA_CONTABIL", "GRAVA_INCONSISTENCIA", "PROCEDURE",
      "tavro_fis_pkg_inconsistencia_contabil_grava_inconsistencia"},
     0,
     guarded<gravaInconsistencia>},
    {{"TAVRO_FIS", "PKG_INCONSISTENCIA_CONTABIL", "ZERA_INCONSISTENCIA", "PROCEDURE",
      "tavro_fis_pkg_inconsistencia_contabil_zera_inconsistencia"},
     0,
     guarded<zeraInconsistencia>},
    {{"TAVRO_PCP", "PKG_LOTE_SEPARACAO", "ETIQUETA_LOTE", "FUNCTION",
      "tavro_pcp_pkg_lote_separacao_etiqueta_lote"},
     4,
     guarded<etiquetaLote>},
}};

// Copies just the catalog part, so that routineCatalog can hand out a contiguous span without
// exposing the function pointers.
const std::array<CatalogRoutine, kRoutines.size()> kCatalog = [] {
    std::array<CatalogRoutine, kRoutines.size()> catalog{};
    for (std::size_t i = 0; i < kRoutines.size(); ++i)
        catalog[i] = kRoutines[i].catalog;
    return catalog;
}();

// ---- error wording --------------------------------------------------------------------------

// One kind of error: any of its texts found in the raw message gives the sentence.
struct ErrorPattern {
    // Unused places stay empty and must be skipped when matching, because an empty text is found
    // in every message.
    std::array<std::string_view, 3> texts;
    // When namesColumn is set, leave out the final period: userMessageForError adds either "." or
    // ": COLUMN.".
    std::string_view sentence;
    bool namesColumn = false; // the sentence ends with the column the message names
};

// The first entry that matches wins, so put a narrower text before a broader one. Matching is by
// case-sensitive substring. Of the CHECK failures only constraints whose names begin with TAM_ get
// a sentence here; others keep their raw text unless another entry matches.
const std::array<ErrorPattern, 11> kErrorPatterns = {{
    {{"ORA-00001", "UNIQUE constraint failed"},
     "Registro já cadastrado. Verifique os dados informados: já existe um registro com a mesma "
     "identificação."},
    {{"ORA-02292"},
     "Registro em uso: existem outros registros que dependem dele, por isso não pode ser excluído nem "
     "alterado."},
    {{"ORA-02291"}, "Referência não encontrada: o registro informado não está cadastrado."},
    {{"FOREIGN KEY constraint failed"},
     "Registro em uso ou referência não encontrada: o registro está vinculado a outros registros ou faz "
     "referência a um registro que não está cadastrado."},
    {{"ORA-01400", "ORA-01407", "NOT NULL constraint failed"}, "Campo obrigatório não informado", true},
    {{"database is locked", "database table is locked", "ORA-00054"},
     "Registro bloqueado por outro usuário. Aguarde alguns instantes e tente novamente."},
    {{"ORA-12899"}, "Texto maior que o permitido para o campo. Informe um texto menor", true},
    {{"CHECK constraint failed: TAM_", "ORA-01438"},
     "Valor maior que o permitido para o campo. Informe um valor menor."},
    {{"ORA-01476"}, "Divisão por zero: o cálculo tem um divisor igual a zero."},
    {{"ORA-01031", "ORA-01979"}, "Usuário sem permissão para executar esta operação."},
    {{"ORA-01017"}, "Acesso negado: usuário ou senha inválidos."},
}};

// The column named by a NOT NULL failure or a text too large: the last name in 'T.C', in
// ("S"."T"."C") or in "S"."T"."C" (actual: ...).
std::string missingColumn(std::string_view raw) {
    // The match begins at the quote that closes the column name, and the search backwards finds
    // the one that opens it: "S"."T"."NOME" (actual: 12, maximum: 10) gives NOME.
    if (const std::size_t at = raw.find("\" (actual:"); at != std::string_view::npos) {
        const std::size_t open = raw.rfind('"', at - 1);
        if (open != std::string_view::npos)
            return std::string(raw.substr(open + 1, at - open - 1));
    }
    std::size_t at = raw.find("NOT NULL constraint failed: ");
    if (at != std::string_view::npos) {
        // 28 is the length of the searched text. What follows is cut at the first blank, line end
        // or comma, so a second column in a list is ignored.
        std::string_view rest = raw.substr(at + 28);
        rest = rest.substr(0, rest.find_first_of(" \n,"));
        // Takes the last dot because table names here contain one themselves: TAVRO.USUARIO.NOME
        // gives NOME.
        const std::size_t dot = rest.rfind('.');
        return std::string(dot == std::string_view::npos ? rest : rest.substr(dot + 1));
    }
    // Oracle's NULL errors name the column in parentheses: ("S"."T"."C") ends in the quote and
    // parenthesis sought here, and C lies between the last two quotes.
    const std::size_t close = raw.rfind("\")");
    if (close != std::string_view::npos) {
        const std::size_t open = raw.rfind('"', close - 1);
        if (open != std::string_view::npos)
            return std::string(raw.substr(open + 1, close - open - 1));
    }
    return {};
}

} // namespace

// The text of an application error raised by the database's own rules ("ORA-20nnn: text"), up to
// the end of its line; nothing when the message holds none.
static std::optional<std::string> applicationErrorText(std::string_view raw) {
    // Offsets from the match: "ORA-20" fills 0 to 5, three digits 6 to 8, the colon 9, the blank
    // 10, and the text starts at 11. The size test comes first so that no index leaves the
    // message. A hit of another shape is passed over and the search goes on behind it.
    for (std::size_t at = raw.find("ORA-20"); at != std::string_view::npos; at = raw.find("ORA-20", at + 1)) {
        if (raw.size() < at + 11 || raw[at + 9] != ':' || raw[at + 10] != ' ')
            continue;
        bool digits = true;
        for (std::size_t i = at + 6; i < at + 9; ++i)
            digits = digits && raw[i] >= '0' && raw[i] <= '9';
        if (!digits)
            continue;
        std::string_view text = raw.substr(at + 11);
        // Drops the following lines, such as the call stack Oracle appends. Without a line end,
        // find gives npos and the whole rest is kept.
        text = text.substr(0, text.find('\n'));
        return std::string(text);
    }
    return std::nullopt;
}

// The database's own ORA-20nnn texts go first, as they are already written for the user; then the
// patterns are tried in order. A message that nothing recognises is returned unchanged.
std::string userMessageForError(std::string_view raw) {
    if (auto text = applicationErrorText(raw))
        return *text;
    for (const ErrorPattern& pattern : kErrorPatterns) {
        for (std::string_view t : pattern.texts) {
            if (t.empty() || raw.find(t) == std::string_view::npos)
                continue;
            std::string sentence(pattern.sentence);
            if (pattern.namesColumn) {
                const std::string column = missingColumn(raw);
                // "NOT NULL constraint failed: LOTE.PESO" becomes "Campo obrigatório não
                // informado: PESO."; without a recognisable column the sentence just ends in a
                // period.
                sentence += column.empty() ? "." : ": " + column + ".";
            }
            return sentence;
        }
    }
    return std::string(raw);
}

// Lot-number formats (the lot's destination chooses one):
//   1, and any other or no format:  "L" + YYMMDD + "-" + product + "-" + sequence (4 digits at least)
//                                    e.g. 15/12/2026, product 1234, sequence 7 -> "L261215-1234-0007"
//   2:                              YYYY + day of the year (3 digits) + product + sequence (3 digits
//                                    at least)                       -> "20263491234007"
//   3:                              product + "/" + DDMMYY + "/" + sequence -> "1234/151226/7"
// Sequences are never cut, so two lots of one day and product never share a number.
std::string lotLabel(const DateTime& lotDate, std::string_view productCode, std::int64_t sequence,
                     int format) {
    const std::string product(productCode);
    switch (format) {
    case 2:
        // The year and day of the year always take seven characters, 2026349 for 15/12/2026.
        // Sequence 7 is added as 007 and 1234 in full.
        return formatWithMask(lotDate, "YYYYDDD") + product + zeroPadded(sequence, 3);
    case 3:
        return product + "/" + formatWithMask(lotDate, "DDMMYY") + "/" + std::to_string(sequence);
    default:
        return "L" + formatWithMask(lotDate, "YYMMDD") + "-" + product + "-" + zeroPadded(sequence, 4);
    }
}

// The span views a constant array with static lifetime, so callers may keep it and own nothing.
std::span<const CatalogRoutine> routineCatalog() {
    return kCatalog;
}

// Everything is defined as not deterministic: results depend on the session and on tables, and
// some calls change them. SQLite may evaluate a deterministic function once and reuse the value,
// which would skip checks or return an old company.
void registerPackages(sqlite3* db, Session& session) {
    for (const Routine& routine : kRoutines)
        define(db, routine.catalog.sqlName, routine.argumentCount, false, session, routine.function);
    // These five helpers are not in kRoutines, so they can be called from SQL but do not appear in
    // routineCatalog.
    define(db, "tavro_require_right", 1, false, session, guarded<requireRight>);
    define(db, "tavro_fis_ctb_online_lote", 4, false, session, guarded<ctbOnlineLote>);
    define(db, "tavro_lot_rules_apply", 0, false, session, guarded<lotRulesApply>);
    define(db, "tavro_require_company", 1, false, session, guarded<requireCompany>);
    define(db, "tavro_estacao", 0, false, session, guarded<estacao>);
}

} // namespace tavro::hostdb
