// The SQLite generator: the rewritten tokens are the SQLite statement, except the conversions that
// depend on a value known only when the statement runs (dialect::kImplicitAs).

#include "oracle_dialect.h"
#include "translate_generate.h"
#include "translate_syntax.h"

#include <algorithm>

namespace tavro::data::translate {

namespace {

// ora_implicit_as(x, a) -> CASE WHEN typeof(a) IN ('integer', 'real') THEN ora_implicit_number(x)
// WHEN a GLOB '<ISO date-time>' THEN ora_implicit_date(x) ELSE x END. The rewrite writes it only
// with a short operand `a` free of sub-selects and CASE, so `a` is copied, never nested.
bool isImplicitAs(const Token& t) {
    static const std::string name = upperCase(dialect::kImplicitAs);
    return t.kind == TokenKind::Identifier && t.name == name;
}

Tokens implicitAs(const Tokens& t) {
    Tokens out;
    out.reserve(t.size() + 32);
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!(isImplicitAs(t[i]) && i + 1 < t.size() && isOperator(t[i + 1], "("))) {
            out.push_back(t[i]);
            continue;
        }
        const std::size_t close = closingParen(t, i + 1);
        const auto arguments = splitTopLevelCommas(TokenSpan(t).subspan(i + 2, close - i - 2));
        if (arguments.size() != 2 || arguments[0].empty() || arguments[1].empty())
            throw TranslationError("malformed implicit conversion at position " +
                                   std::to_string(t[i].position));
        auto value = [&](std::string_view function) {
            if (!function.empty()) {
                out.push_back(makeIdentifier(function));
                out.push_back(makeOperator("("));
            }
            const std::size_t first = out.size();
            append(out, arguments[0]);
            out[first].space = function.empty() ? " " : "";
            if (!function.empty())
                out.push_back(makeOperator(")"));
        };
        auto other = [&](std::string_view space) {
            const std::size_t first = out.size();
            append(out, arguments[1]);
            out[first].space = space;
        };
        out.push_back(makeIdentifier("CASE", t[i].space));
        out.push_back(makeIdentifier("WHEN"));
        out.push_back(makeIdentifier("typeof"));
        out.push_back(makeOperator("("));
        other("");
        out.push_back(makeOperator(")"));
        out.push_back(makeIdentifier("IN"));
        out.push_back(makeOperator("(", " "));
        out.push_back(makeString("integer", ""));
        out.push_back(makeOperator(","));
        out.push_back(makeString("real"));
        out.push_back(makeOperator(")"));
        out.push_back(makeIdentifier("THEN"));
        value(dialect::kImplicitNumber);
        out.push_back(makeIdentifier("WHEN"));
        other(" ");
        out.push_back(makeIdentifier("GLOB"));
        out.push_back(
            makeString("[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]"));
        out.push_back(makeIdentifier("THEN"));
        value(dialect::kImplicitDate);
        out.push_back(makeIdentifier("ELSE"));
        value({});
        out.push_back(makeIdentifier("END"));
        i = close;
    }
    return out;
}

} // namespace

TranslatedStatement generateSqlite(const Tokens& tokens) {
    TranslatedStatement statement;
    statement.parameters = collectParameters(tokens);
    const bool implicit = std::any_of(tokens.begin(), tokens.end(), isImplicitAs);
    statement.sql = render(implicit ? implicitAs(tokens) : tokens);
    return statement;
}

TranslatedStatement generate(const Tokens& tokens, const Catalog& catalog, SqlTarget target) {
    return target == SqlTarget::Postgres ? generatePostgres(tokens, catalog) : generateSqlite(tokens);
}

} // namespace tavro::data::translate
