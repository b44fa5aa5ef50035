// The tokenizer of the statement translation.

#include "sqlite_db.h"
#include "translate_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tavro::data::TranslationError;
using namespace tavro::data::translate;

namespace {

// Each token as kind:text (I identifier, Q quoted, S string, N number, O operator, P parameter, J (+)).
std::string describe(std::string_view sql) {
    std::string out;
    for (const Token& t : tokenize(sql)) {
        // Indexed by the numeric value of the token kind, so the letters must follow the order of
        // that enum; reordering it would mislabel the tokens in every expectation below.
        static const char kinds[] = "IQSNOPJ";
        if (!out.empty())
            out += ' ';
        out += kinds[static_cast<int>(t.kind)];
        out += ':';
        out += t.text;
    }
    return out;
}

// Gives an empty string when the text is accepted, so a missing error shows up as a failed
// comparison. Exceptions of other types pass through to the test framework.
std::string errorOf(std::string_view sql) {
    try {
        tokenize(sql);
    } catch (const TranslationError& e) {
        return e.what();
    }
    return {};
}

TEST(TranslateTokens, SplitsOracleText) {
    struct Case {
        const char* sql;
        const char* tokens;
    };
    // Some tokens are rewritten as they are split. ^= becomes <> while != stays, a$b# becomes a
    // quoted name in upper case, and a q'[...]' literal becomes an ordinary one with its inner
    // quote doubled. The outer join mark is one token even with blanks inside it, and a colon
    // within a string or a comment starts no parameter.
    const std::vector<Case> cases = {
        {"select l.id_lote from t", "I:select I:l O:. I:id_lote I:from I:t"},
        {"descrição a$b#", "I:descrição I:\"A$B#\""},
        {"\"Ordem Produção\" \"a\"\"b\"", "Q:\"Ordem Produção\" Q:\"a\"\"b\""},
        {"'it''s' '' 'a -- b /* c */'", "S:'it''s' S:'' S:'a -- b /* c */'"},
        {"12 1.5 .5 1e3 1.5E-3 2.", "N:12 N:1.5 N:.5 N:1e3 N:1.5E-3 N:2."},
        {"a||b<=c>=d<>e!=f^=g:=h", "I:a O:|| I:b O:<= I:c O:>= I:d O:<> I:e O:!= I:f O:<> I:g O::= I:h"},
        {"x+-*/%(),.;=<>", "I:x O:+ O:- O:* O:/ O:% O:( O:) O:, O:. O:; O:= O:<>"},
        {"pa.id(+) = p.id and le.id( + )=1",
         "I:pa O:. I:id J:(+) O:= I:p O:. I:id I:and I:le O:. I:id J:(+) O:= N:1"},
        {"a /* comment */ b -- to the end\nc", "I:a I:b I:c"},
        {":empresa :Data_Inicial :1 ':x' /* :y */", "P::EMPRESA P::DATA_INICIAL P::1 S:':x'"},
        {"q'[it's]' N'nacional' nq'{x}'", "S:'it''s' S:'nacional' S:'x'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(c.sql), c.tokens) << c.sql;
}

TEST(TranslateTokens, NamesCompareInUpperCaseAccentsIncluded) {
    // A token's name is what comparisons use and its text is what gets written. A plain word is
    // folded in name alone, a quoted one keeps its case, and a parameter is folded in both.
    const Tokens tokens = tokenize("Descrição \"Descrição\" :código");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].name, "DESCRIÇÃO");
    EXPECT_EQ(tokens[1].name, "Descrição");
    EXPECT_EQ(tokens[2].name, "CÓDIGO");
    EXPECT_EQ(tokens[2].text, ":CÓDIGO");
}

// The position is where the unfinished part begins, counted from 1, not the end of the text where
// the lack is noticed. For the q'[ literal it is the q.
TEST(TranslateTokens, UnterminatedPartsAreErrorsNamingThePosition) {
    EXPECT_EQ(errorOf("select 'abc from dual"), "unterminated string literal at position 8");
    EXPECT_EQ(errorOf("select \"abc from dual"), "unterminated quoted identifier at position 8");
    EXPECT_EQ(errorOf("select 1 /* no end"), "unterminated comment at position 10");
    EXPECT_EQ(errorOf("select q'[abc' from dual"), "unterminated string literal at position 8");
    EXPECT_EQ(errorOf("select a @ b"), "unexpected character '@' at position 10");
    EXPECT_EQ(errorOf("select : from dual"), "unexpected character ':' at position 8");
}

TEST(TranslateTokens, RenderingKeepsTheLayoutAndNeverMergesTokens) {
    EXPECT_EQ(render(tokenize("select a,\n       b\n  from t")), "select a,\n       b\n  from t");
    // Where a comment was, one blank or one line break.
    EXPECT_EQ(render(tokenize("select a, /* x */ b  -- note\n  from /* y\n */ t")), "select a, b\nfrom\nt");
    // Puts a second minus directly before b. The blank of b is cleared first, while b is still at
    // index 2; the insert moves it to 3. Two minus signs written together would start a comment
    // and swallow b, so a blank has to remain between them.
    Tokens tokens = tokenize("a - b");
    tokens[2].space = "";
    tokens.insert(tokens.begin() + 2, makeOperator("-"));
    EXPECT_EQ(render(tokens), "a - -b");
    // Both words ask for no space in front, but xy would be a single name, so rendering adds the
    // blank itself.
    EXPECT_EQ(render(Tokens{makeIdentifier("x", ""), makeIdentifier("y", "")}), "x y");
    EXPECT_EQ(render(tokenize("d2.x, t.\"Y\"")), "d2.x, t.\"Y\"");
}

} // namespace
