// Parameters found in a query's text and their values across changes of the text.

#include "TParams.h"
#include "TQuery.h"
#include "db_errors.h"

#include <gtest/gtest.h>

using namespace tavro::data;

namespace {

// Expected names come in order of first appearance, without the colon and in the letter case first
// met: :x, :X and :x yield only "x". A colon counts only when a name or number follows it
// directly, so "::text", ":=" and ": b" give nothing, and neither does one inside a literal, a
// quoted identifier or a comment.
TEST(QueryParams, NamesFoundInTheText) {
    struct Case {
        const char* sql;
        QStringList names;
    };
    const Case cases[] = {
        {"select * from t where a = :a and b = :B", {"a", "B"}},
        {"where a = :1 and b = :2", {"1", "2"}},
        {"where a = :x or b = :X or c = :x", {"x"}}, // one value per name, whatever the case
        {"where a = ':no' and b = :yes", {"yes"}},
        {"where a = 'it''s :no' and b = :yes", {"yes"}},
        {"select \"a:no\" from t where b = :yes", {"yes"}},
        {"/* :no */ select 1 from dual -- :no\nwhere a = :yes", {"yes"}},
        {"select a::text, b := 1 from t", {}},
        {"where data between :data_inicial and :data_final", {"data_inicial", "data_final"}},
        {"BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;", {"empresa"}},
        {"where a = : b", {}},
        {"where a = :id_tabela_pcp union select 1 from dual where 0 = :id_tabela_pcp", {"id_tabela_pcp"}},
        {"/* unterminated :no", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseParameterNames(c.sql), c.names) << c.sql;
}

TEST(QueryParams, ValuesSurviveAChangeOfTextWhileTheNameRemains) {
    TQuery query;
    query.SQL.Add("select * from t where a = :codigo_empresa");
    query.SQL.Add("and b = :data_inicial");
    // The parameters must already exist after SQL.Add, with no separate parse call, and the lookup
    // ignores letter case: the text spells this name in lower case.
    query.ParamByName("CODIGO_EMPRESA").SetAsFloat(2);
    // This reference is held across the edits below, so a change of text must keep the TParam of a
    // surviving name at the same address.
    TParam& date = query.ParamByName("data_inicial");
    date.SetAsDateTime(QDateTime(QDate(2026, 12, 15), QTime(0, 0)));

    // A title click rewrites the end of the statement: the values stay, and so does the object.
    query.SQL.Add("/* Clausula ORDER BY */");
    query.SQL.Add("ORDER BY \"A\"");
    ASSERT_EQ(query.ParamCount(), 2);
    EXPECT_EQ(query.ParamByName("codigo_empresa").AsFloat(), 2.0);
    EXPECT_EQ(&query.ParamByName("data_inicial"), &date);
    EXPECT_EQ(date.DataType(), TFieldType::ftDateTime);

    // A name that goes loses its value; one that comes starts null.
    query.SQL.SetStrings(1, "and c = :outro");
    // Index 1 is the second line, so :data_inicial gives way to :outro and the count stays at 2.
    // `date` is not used from here on, because its parameter has left the text.
    EXPECT_EQ(query.ParamCount(), 2);
    EXPECT_EQ(query.Params()[1].Name(), "outro");
    EXPECT_TRUE(query.Params()[1].IsNull());
    // Putting the old line back brings the name back, but not the date it held.
    query.SQL.SetStrings(1, "and b = :data_inicial");
    EXPECT_TRUE(query.ParamByName("data_inicial").IsNull());

    try {
        query.ParamByName("nenhum");
        // FAIL() ends the test here if the lookup returns instead of raising.
        FAIL();
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Parameter 'nenhum' not found");
    }
}

TEST(QueryParams, BoundValueFollowsTheDataType) {
    TParam param("p");
    // The value stays the text "12,5" until the type becomes ftFloat; only then is the decimal
    // comma read and 12.5 bound.
    param.SetValue(Variant("12,5"));
    EXPECT_EQ(param.DataType(), TFieldType::ftString);
    EXPECT_EQ(param.sqlValue(), SqlValue(std::string("12,5")));
    param.SetDataType(TFieldType::ftFloat);
    EXPECT_EQ(param.sqlValue(), SqlValue(12.5));
    // The setters change the type along with the value: after ftFloat, a date-time is bound as
    // text in year-first form.
    param.SetAsDateTime(QDateTime(QDate(2026, 12, 15), QTime(8, 0)));
    EXPECT_EQ(param.sqlValue(), SqlValue(std::string("2026-12-15 08:00:00")));
    param.SetAsInteger(7);
    EXPECT_EQ(param.sqlValue(), SqlValue(std::int64_t{7}));
    param.Clear();
    EXPECT_EQ(param.sqlValue(), SqlValue(std::monostate{}));
    EXPECT_EQ(param.DataType(), TFieldType::ftInteger); // clearing keeps the type
}

} // namespace
