// The translation under statements nobody writes on purpose: nesting beyond SQLite's own depth is
// refused before any rewrite, and generated statements of every shape translate (for SQLite and for
// PostgreSQL) or fail with a database error, never crash or hang; what translates for SQLite also
// prepares or fails cleanly.

#include "test_translate_fixture.h"

#include <random>

namespace {

using tavro::test::TranslateFixture;

// TEST_F takes the suite name from the fixture class, so this empty subclass gives the tests a
// suite of their own. Each test still builds a fresh fixture, with its own connection and
// translator.
class TranslateLimits : public TranslateFixture {};

// A depth of 2 gives "select ((1)) x from dual".
std::string nested(std::size_t depth) {
    return "select " + std::string(depth, '(') + "1" + std::string(depth, ')') + " x from dual";
}

// The limit is pinned from both sides: 100 levels translate and 101 are refused. Only the 90-level
// statement is also run in SQLite; errorOf stops at the translation. Comparing rfind(text, 0) with
// 0 tests that the message starts with that text. At a depth of 40000, a rewrite that recursed
// once per level could exhaust the stack, so the refusal has to come first.
TEST_F(TranslateLimits, NestingBeyondSqlitesDepthIsRefusedBeforeAnyRewrite) {
    EXPECT_EQ(rows(nested(90)), std::vector<std::string>{"1"});
    EXPECT_EQ(errorOf(nested(100)), "");
    for (std::size_t depth : {101u, 40000u})
        EXPECT_EQ(errorOf(nested(depth))
                      .rfind("expression nested too deeply: more than 100 levels of parentheses", 0),
                  0u)
            << depth;
    // Unbalanced, too: the depth is checked as the parentheses are counted.
    EXPECT_EQ(
        errorOf("select " + std::string(50000, '(') + "1 from dual").rfind("expression nested too deeply", 0),
        0u);
}

// Joins `terms` ones with the operator: 3 and "+" give "select 1+1+1 x from dual". A sum therefore
// equals `terms`, and a subtraction gives 2 - terms, which is -18 for 20 terms. With zero terms
// the result is the same as with one.
std::string chain(std::size_t terms, const char* op) {
    std::string sql = "select 1";
    for (std::size_t i = 1; i < terms; ++i)
        sql += std::string(op) + "1";
    return sql + " x from dual";
}

// A depth of 2 gives "case when 1 = 1 then case when 1 = 1 then 1 end end". Every condition holds,
// so the result is 1 at whatever depth is accepted.
std::string nestedCase(std::size_t depth) {
    std::string sql = "select ";
    for (std::size_t i = 0; i < depth; ++i)
        sql += "case when 1 = 1 then ";
    sql += "1";
    for (std::size_t i = 0; i < depth; ++i)
        sql += " end";
    return sql + " x from dual";
}

// Long generated chains and deep CASE nesting: a correct result, or the clear error before any
// rewrite walks them, never a crash. (Their cost is measured in bench_translate.)
TEST_F(TranslateLimits, LongChainsAndDeepCaseTranslateOrAreRefusedClearly) {
    struct Case {
        std::string sql;
        std::string result; // empty: refused
    };
    // The last case combines two kinds of depth. substr(7, 119) drops "select " and keeps the 60
    // ones and 59 plus signs of the sum, which then stands inside 60 parentheses. Those
    // parentheses alone are fewer than the 100 accepted above, yet together with the sum they must
    // be refused.
    const Case cases[] = {
        {chain(20, "+"), "20"},
        {chain(20, "-"), "-18"},
        {chain(500, "*"), "1"},
        {nestedCase(10), "1"},
        {chain(24000, "+"), ""},
        {chain(100000, "-"), ""},
        {nestedCase(101), ""},
        {nestedCase(24000), ""},
        {"select " + std::string(60, '(') + chain(60, "+").substr(7, 119) + std::string(60, ')') +
             " x from dual",
         ""},
    };
    for (const Case& c : cases) {
        // The label keeps the first 60 characters and the size, since the longest statement here
        // is about 200,000 bytes and would flood a failure message.
        const std::string label = c.sql.substr(0, 60) + "... (" + std::to_string(c.sql.size()) + " bytes)";
        if (c.result.empty()) {
            // The expected prefix stops after "levels of", so the word that follows, "parentheses"
            // in the test above, is left open for chains and CASE.
            EXPECT_EQ(errorOf(c.sql).rfind("expression nested too deeply: more than 100 levels of", 0), 0u)
                << label << ": " << errorOf(c.sql);
        } else {
            // Catching the error inside the loop reports this case and lets the remaining ones
            // run.
            try {
                EXPECT_EQ(rows(c.sql), std::vector<std::string>{c.result}) << label;
            } catch (const tavro::data::DatabaseError& error) {
                ADD_FAILURE() << label << ": " << error.what();
            }
        }
    }
    // Long flat chains of || and of conditions translate; the database refuses what it cannot hold
    // (its parser holds fewer nested calls than the translation allows) with its own error.
    std::string conditions = "select 1 x from dual where 1 = 1";
    // errorOf never hands the text to SQLite, so these two checks cover the translation alone,
    // whatever the database would say to 20001 conditions.
    for (int i = 0; i < 20000; ++i)
        conditions += " and 1 = 1";
    EXPECT_EQ(errorOf(conditions), "");
    EXPECT_EQ(errorOf(chain(20000, "||")), "");
}

// Statements made of the pieces the module's statements are made of, in random order and nesting.
std::string generatedStatement(std::mt19937& random) {
    // Some pieces are broken by design: an unterminated literal, a lone double quote and an
    // unclosed comment can swallow what follows them, and "over (partition by" opens a parenthesis
    // that it does not close. "(" and ")" are listed twice, which doubles their chance of being
    // drawn and so makes nesting more frequent.
    static const char* const pieces[] = {"select",
                                         "from",
                                         "where",
                                         "and",
                                         "or",
                                         "not",
                                         "in",
                                         "exists",
                                         "between",
                                         "like",
                                         "is",
                                         "null",
                                         "group by",
                                         "order by",
                                         "having",
                                         "union",
                                         "union all",
                                         "minus",
                                         "case",
                                         "when",
                                         "then",
                                         "else",
                                         "end",
                                         "decode",
                                         "nvl",
                                         "to_date",
                                         "to_char",
                                         "substr",
                                         "lpad",
                                         "trim",
                                         "sysdate",
                                         "user",
                                         "dual",
                                         "tavro_pcp.lote_separacao",
                                         "tavro_pcp.pre_etiqueta p",
                                         "l.id_lote_separacao",
                                         "p.peso_liquido",
                                         "tavro.pkg_tavro.get_empresa",
                                         "(+)",
                                         "(",
                                         ")",
                                         "(",
                                         ")",
                                         ",",
                                         ".",
                                         "*",
                                         "/",
                                         "+",
                                         "-",
                                         "||",
                                         "=",
                                         "<>",
                                         "<",
                                         ">=",
                                         ":1",
                                         ":param",
                                         "'texto'",
                                         "''",
                                         "'it''s'",
                                         "'unterminated",
                                         "\"Alias\"",
                                         "\"",
                                         "0",
                                         "1.5",
                                         "-3",
                                         "1e10",
                                         "--comment\n",
                                         "/* c */",
                                         "/*",
                                         ";",
                                         "begin",
                                         "update",
                                         "set",
                                         "delete",
                                         "insert into",
                                         "values",
                                         "over (partition by",
                                         "set role",
                                         "identified by",
                                         "x",
                                         "\n/\n"};
    // The generator is taken by reference, so each call continues one sequence and yields a new
    // statement. Adding, removing or reordering draws or pieces changes the statements that follow
    // for the same seed.
    const std::size_t count = std::uniform_int_distribution<std::size_t>(1, 30)(random);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    // Three statements in four start with "select "; the others start with whichever piece is
    // drawn first.
    std::string sql = random() % 4 ? "select " : "";
    for (std::size_t i = 0; i < count; ++i) {
        sql += pieces[pick(random)];
        // One piece in five gets no space after it, so neighbours can fuse into odd tokens: "1.5"
        // followed by "x" becomes "1.5x".
        sql += random() % 5 ? " " : "";
    }
    return sql;
}

TEST_F(TranslateLimits, GeneratedStatementsTranslateOrFailCleanly) {
    // The fixed seed makes a failure repeatable with the same standard library. The raw numbers of
    // mt19937 are set by the standard, but uniform_int_distribution may map them differently
    // elsewhere.
    std::mt19937 random(20261215);
    // Each of the 4000 statements adds to exactly one of these counts, according to the SQLite
    // translation; the PostgreSQL outcome is not counted.
    int translated = 0, refused = 0;
    tavro::data::Translator postgres(*catalog, tavro::data::SqlTarget::Postgres);
    for (int i = 0; i < 4000; ++i) {
        const std::string sql = generatedStatement(random);
        // The PostgreSQL generator, on the same rewritten statements, translates or refuses cleanly too.
        try {
            // The translated text is dropped, because only the way of failing matters here: a
            // DatabaseError with a message is accepted, while another exception type escapes the
            // loop and fails the test.
            postgres.translateUncached(sql);
        } catch (const tavro::data::DatabaseError& error) {
            EXPECT_NE(std::string(error.what()), "") << sql;
        }
        try {
            const auto translation = translator->translateUncached(sql);
            // Counted before SQLite sees the text, so a statement that translates but cannot be
            // prepared still counts as translated.
            ++translated;
            for (const auto& statement : translation.statements) {
                // The statement is prepared but never stepped, so a generated update or delete
                // leaves the fixture's data as it was. The empty handler accepts SQLite's refusal,
                // since random text can easily be invalid even after a successful translation, and
                // the loop goes on to the next statement of the block.
                try {
                    tavro::data::Statement prepared(db.handle(), statement.sql);
                } catch (const tavro::data::DatabaseError&) {
                }
            }
        } catch (const tavro::data::DatabaseError& error) {
            ++refused;
            EXPECT_NE(std::string(error.what()), "") << sql;
        }
    }
    // The generator reaches both outcomes, so that the test covers the rewrites and the errors.
    EXPECT_GT(translated, 100);
    EXPECT_GT(refused, 100);
}

} // namespace
