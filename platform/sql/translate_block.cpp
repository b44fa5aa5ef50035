// Anonymous blocks: BEGIN stmt; stmt; END; whose statements are procedure calls, DML or NULL.

#include "translate_generate.h"
#include "translate_rewrites.h"
#include "translate_select.h"
#include "translate_statement.h"
#include "translate_syntax.h"

namespace tavro::data::translate {

namespace {

std::string at(const Token& t) {
    return " at position " + std::to_string(t.position);
}

// One statement of an anonymous block: a procedure call, DML, or NULL (nothing to run).
std::optional<TranslatedStatement> translateBlockStatement(TokenSpan s, const Catalog& catalog,
                                                           SqlTarget target) {
    if (s.size() == 1 && isWord(s[0], "NULL"))
        return std::nullopt;
    // The whole statement is searched, so an assignment is named as such before its target could
    // be taken for a procedure name.
    for (const Token& t : s) {
        if (isOperator(t, ":="))
            throw TranslationError("unsupported PL/SQL construct: := assignment" + at(t));
    }
    if (isDml(s[0]))
        return translateDml(s, catalog, target);
    if (!isNamePart(s[0]))
        throw TranslationError("unsupported PL/SQL construct: " + std::string(s[0].text) + at(s[0]));
    // A call is a dotted name alone or with one argument list that ends the statement; PKG.P(1) +
    // 2 is refused because tokens follow the ")".
    const DottedName name = readDottedName(s, 0);
    const bool arguments =
        name.end < s.size() && isOperator(s[name.end], "(") && closingParen(s, name.end) + 1 == s.size();
    if (name.end != s.size() && !arguments)
        throw TranslationError("unsupported PL/SQL construct: " + render(s));
    // Checked before rewriting, so that an unknown procedure is reported under the name the block
    // used.
    if (!resolveRoutine(catalog, s, name))
        throw TranslationError("unknown package routine " + dottedText(s, name));
    // The call runs as a query: PKG.P(1) becomes SELECT PKG.P(1) and then passes through the
    // rewrites and the generator. Index 1 is the first token of the call, which needs a blank to
    // stay apart from SELECT.
    Tokens call;
    call.reserve(s.size() + 1);
    call.push_back(makeIdentifier("SELECT", ""));
    append(call, s);
    call[1].space = " ";
    Tokens out;
    rewriteNested(call, out, catalog);
    return generate(rewriteExpressions(out, catalog), catalog, target);
}

} // namespace

// Cuts the block at its top-level semicolons and translates each piece in order; the first piece
// that cannot be translated throws, so no partial block is returned. `t` must not be empty, as its
// first token is read at once.
Translation translateBlock(TokenSpan t, const Catalog& catalog, SqlTarget target) {
    if (isWord(t[0], "DECLARE"))
        throw TranslationError("unsupported PL/SQL construct: DECLARE" + at(t[0]));
    std::size_t end = t.size();
    if (end > 0 && isOperator(t[end - 1], ";"))
        --end;
    if (end < 2 || !isWord(t[end - 1], "END"))
        throw TranslationError("unsupported PL/SQL construct: a block that does not close with END;");
    // Drops BEGIN and END: for BEGIN p ; END ; there are 5 tokens, `end` is 4, and the body is the
    // 2 tokens p and ";".
    const TokenSpan body = t.subspan(1, end - 2);
    Translation translation;
    translation.kind = Translation::Kind::Block;
    std::size_t start = 0;
    // The extra turn at i == body.size() closes a last statement without ";". When the body does
    // end in ";", that turn finds an empty span, which is skipped.
    for (std::size_t i = 0; i <= body.size(); ++i) {
        if (i < body.size() && isOperator(body[i], "(")) {
            i = closingParen(body, i);
            continue;
        }
        if (i < body.size() && !isOperator(body[i], ";"))
            continue;
        const TokenSpan statement = body.subspan(start, i - start);
        start = i + 1;
        if (statement.empty())
            continue;
        static constexpr std::string_view constructs[] = {
            "BEGIN",    "DECLARE",   "IF",     "LOOP", "WHILE", "FOR",   "EXCEPTION", "RETURN", "RAISE",
            "GOTO",     "EXIT",      "CASE",   "OPEN", "FETCH", "CLOSE", "EXECUTE",   "SELECT", "COMMIT",
            "ROLLBACK", "SAVEPOINT", "PRAGMA", "END",  "ELSE",  "ELSIF", "WHEN",      "THEN"};
        // Only the first word is compared, so a SELECT inside an INSERT passes while one that
        // opens a statement is refused.
        for (std::string_view word : constructs) {
            if (isWord(statement[0], word))
                throw TranslationError("unsupported PL/SQL construct: " + std::string(word) +
                                       at(statement[0]));
        }
        // A NULL statement adds nothing, so BEGIN NULL; END; gives a block with no statements.
        if (auto translated = translateBlockStatement(statement, catalog, target))
            translation.statements.push_back(std::move(*translated));
    }
    return translation;
}

} // namespace tavro::data::translate
