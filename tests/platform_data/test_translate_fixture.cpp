/*
 * Builds the database and translator that the translation tests share, and turns Oracle text into
 * results they can compare. Text passes through the translator first; `rows`, `columns` and
 * `execute` then prepare the SQLite text on the same connection from which the catalog reads.
 * `rows` and `execute` bind their parameters through one helper, which reports a name the
 * statement lacks as a test failure. `check` and `errorOf` stop at the translation and run
 * nothing.
 */
#include "test_translate_fixture.h"

#include "hostdb.h"
#include "lot_fixture.h"
#include "sql_text.h"

#include <algorithm>
#include <string>

namespace tavro::test {

namespace {

// Binds by name in any letter case, as the module's parameters are named; every name must be used.
void bindAll(data::Statement& statement, const std::vector<std::pair<std::string, data::SqlValue>>& params) {
    for (const auto& [name, value] : params) {
        // Callers give names without the colon, so "id" is bound as ":ID".
        std::string upper = ":" + name;
        for (char& c : upper)
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        EXPECT_TRUE(statement.bind(upper, value)) << "no parameter " << upper;
    }
}

} // namespace

TranslateFixture::TranslateFixture() {
    // The plant is loaded through the admin connection before OPERADOR connects. The catalog needs
    // the open handle and the translator needs the catalog, so this order must hold.
    insertLotFixture(host.admin());
    db = host.connect("OPERADOR");
    hostdb::setServerClockFixed(db.handle(), "2026-12-15 10:00:00");
    catalog = std::make_unique<data::SqliteCatalog>(db.handle());
    translator = std::make_unique<data::Translator>(*catalog);
}

void TranslateFixture::check(const std::vector<TranslationCase>& cases) {
    for (const TranslationCase& c : cases) {
        try {
            EXPECT_EQ(sqlOf(c.oracle), c.sqlite) << c.oracle;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.oracle << ": " << e.what();
        }
    }
}

std::string TranslateFixture::sqlOf(std::string_view oracle) {
    auto translation = translator->translate(oracle);
    // EXPECT_EQ lets the function go on after a failure, so the next line must still guard front()
    // against an empty list.
    EXPECT_EQ(translation->statements.size(), 1u) << oracle;
    return translation->statements.empty() ? std::string() : translation->statements.front().sql;
}

std::string TranslateFixture::errorOf(std::string_view oracle) {
    try {
        // Only TranslationError becomes text; another exception type passes through to the test.
        translator->translateUncached(oracle);
    } catch (const data::TranslationError& e) {
        return e.what();
    }
    return {};
}

std::vector<std::string>
TranslateFixture::rows(std::string_view oracle,
                       const std::vector<std::pair<std::string, data::SqlValue>>& params) {
    data::Statement statement(db.handle(), sqlOf(oracle));
    bindAll(statement, params);
    std::vector<std::string> result;
    while (statement.step()) {
        std::string row;
        // The separator precedes each column but the first: 1, NULL and 7 give "1|~|7".
        for (int i = 0; i < statement.columnCount(); ++i)
            row += (i ? "|" : "") + show(statement.column(i));
        result.push_back(row);
    }
    return result;
}

std::vector<std::string> TranslateFixture::columns(std::string_view oracle) {
    // The names come from the prepared statement, which is never stepped.
    data::Statement statement(db.handle(), sqlOf(oracle));
    std::vector<std::string> names;
    for (int i = 0; i < statement.columnCount(); ++i)
        names.push_back(statement.columnName(i));
    return names;
}

void TranslateFixture::execute(std::string_view oracle,
                               const std::vector<std::pair<std::string, data::SqlValue>>& params) {
    auto translation = translator->translate(oracle);
    // Each statement is prepared after the earlier ones have run to their end, so it sees their
    // effects.
    for (const auto& s : translation->statements) {
        data::Statement statement(db.handle(), s.sql);
        std::vector<std::pair<std::string, data::SqlValue>> used;
        for (const auto& param : params) {
            std::string upper = param.first;
            for (char& c : upper)
                c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
            // The statements of a block share one parameter list, but bindAll fails on a name a
            // statement lacks. Each therefore gets just the names it lists, compared in upper case
            // and without the colon.
            if (std::find(s.parameters.begin(), s.parameters.end(), upper) != s.parameters.end())
                used.push_back(param);
        }
        bindAll(statement, used);
        while (statement.step()) {
        }
    }
}

} // namespace tavro::test
