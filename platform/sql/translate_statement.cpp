/*
 * Takes one Oracle statement from its text to the generated SQLite statements. translateStatement
 * first handles what must be seen before tokenizing, then picks a path by the leading word:
 * blocks, queries, DML, or statements where only names are mapped. Queries and DML share the later
 * steps: a structural rewrite, then rewriteExpressions, then generate. Tokens are views into text
 * kept alive by the scope object at the top of translateStatement, so they must not outlive that
 * call.
 */
#include "translate_statement.h"

#include "translate_generate.h"
#include "translate_rewrites.h"
#include "translate_select.h"
#include "translate_syntax.h"

namespace tavro::data::translate {

namespace {

std::string at(const Token& t) {
    return " at position " + std::to_string(t.position);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The Oracle tokens are released as soon as the structural rewrites have copied them.
TranslatedStatement translateQuery(Tokens&& tokens, TokenSpan statement, const Catalog& catalog,
                                   SqlTarget target) {
    // The statement is a view into tokens, so tokens can be released only after rewriteQuery, and
    // the view must not be used afterwards. The reserve leaves room for added names and keywords:
    // 40 tokens give 40 + 10 + 16 = 66.
    Tokens out;
    out.reserve(tokens.size() + tokens.size() / 4 + 16);
    rewriteQuery(statement, out, catalog);
    Tokens().swap(tokens);
    return generate(rewriteExpressions(std::move(out), catalog), catalog, target);
}

// The statement without its trailing ';'; another top-level ';' would start a second statement.
TokenSpan withoutSemicolon(TokenSpan t) {
    // Only one trailing semicolon is dropped, so a second one is reported as another statement.
    if (!t.empty() && isOperator(t.back(), ";"))
        t = t.first(t.size() - 1);
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (isOperator(t[i], "("))
            i = closingParen(t, i);
        else if (isOperator(t[i], ";"))
            throw TranslationError("more than one statement" + at(t[i]));
    }
    return t;
}

} // namespace

TranslatedStatement translateDml(TokenSpan tokens, const Catalog& catalog, SqlTarget target) {
    return generate(rewriteExpressions(rewriteDml(tokens, catalog), catalog), catalog, target);
}

bool isDml(const Token& t) {
    return isWord(t, "INSERT") || isWord(t, "UPDATE") || isWord(t, "DELETE");
}

std::string_view withoutSlashLine(std::string_view sql) {
    std::size_t end = sql.size();
    while (end > 0 && isSpace(sql[end - 1]))
        --end;
    if (end == 0 || sql[end - 1] != '/')
        return sql;
    std::size_t start = end - 1;
    while (start > 0 && (sql[start - 1] == ' ' || sql[start - 1] == '\t'))
        --start;
    if (start == 0 || sql[start - 1] == '\n' || sql[start - 1] == '\r')
        return sql.substr(0, start);
    return sql;
}

Translation translateStatement(std::string_view sql, const Catalog& catalog, SqlTarget target) {
    const TextScope scope; // the texts the tokens refer to live until the translation is rendered
    sql = withoutSlashLine(sql);
    // Comes before tokenize because a password need not form valid tokens.
    if (auto setRole = translateSetRole(sql)) {
        Translation translation;
        translation.kind = Translation::Kind::SetRole;
        translation.cacheable = false;
        translation.statements.push_back({std::move(*setRole), {}});
        return translation;
    }
    Tokens tokens = tokenize(sql);
    if (tokens.empty())
        throw TranslationError("empty statement");
    checkParentheses(tokens);
    const Token& first = tokens[0];
    // Blocks branch off before the semicolon check, since semicolons separate the statements
    // inside them.
    if (isWord(first, "BEGIN") || isWord(first, "DECLARE"))
        return translateBlock(tokens, catalog, target);

    const TokenSpan statement = withoutSemicolon(tokens);
    // Catches a text that consists of a lone semicolon.
    if (statement.empty())
        throw TranslationError("empty statement");
    Translation translation;
    if (startsQuery(statement)) {
        translation.kind = Translation::Kind::Query;
        // The move only passes a reference, so the statement view stays valid until translateQuery
        // releases the tokens.
        translation.statements.push_back(translateQuery(std::move(tokens), statement, catalog, target));
    } else if (isDml(first)) {
        translation.kind = Translation::Kind::Dml;
        translation.statements.push_back(translateDml(statement, catalog, target));
    } else if (isWord(first, "COMMIT") || isWord(first, "ROLLBACK") || isWord(first, "CREATE") ||
               isWord(first, "DROP") || isWord(first, "ALTER") || isWord(first, "PRAGMA") ||
               isWord(first, "SAVEPOINT") || isWord(first, "RELEASE")) {
        translation.kind = Translation::Kind::Other;
        translation.statements.push_back(generate(mapNames(statement, catalog), catalog, target));
        // ALTER USER ... IDENTIFIED BY carries a secret: never kept in the cache.
        translation.cacheable = maskSecrets(sql) == sql;
    } else {
        throw TranslationError("unsupported statement: " + std::string(first.text));
    }
    return translation;
}

} // namespace tavro::data::translate
