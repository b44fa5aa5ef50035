/*
 * Translates one Oracle statement, or an anonymous block of them, into SQL with its parameter
 * list. translateStatement drops a closing slash line, tries SET ROLE on the raw text, then
 * tokenizes and chooses a path by the first words: block, query, DML or a short list of other
 * commands. Queries, DML and procedure calls get their structural rewrite first and the expression
 * rewrites second, and finish() renders the tokens. Parentheses are checked before any path runs,
 * because the scans for ';' jump from an opening parenthesis to its partner. Input outside these
 * forms raises a TranslationError.
 */
#include "translate_statement.h"

#include "oracle_dialect.h"
#include "translate_rewrites.h"
#include "translate_select.h"
#include "translate_syntax.h"

#include <algorithm>

namespace tavro::data::translate {

namespace {

std::string at(const Token& t) {
    return " at position " + std::to_string(t.position);
}

TranslatedStatement finish(const Tokens& tokens) {
    TranslatedStatement statement;
    // Parameters are collected from the rewritten tokens, not from the source, so they describe
    // the SQL that is returned.
    statement.parameters = collectParameters(tokens);
    statement.sql = render(tokens);
    return statement;
}

// The Oracle tokens are released as soon as the structural rewrites have copied them.
TranslatedStatement translateQuery(Tokens&& tokens, TokenSpan statement, const Catalog& catalog) {
    Tokens out;
    out.reserve(tokens.size() + tokens.size() / 4 + 16);
    rewriteQuery(statement, out, catalog);
    // The span statement points into tokens and dangles from here on; only out may be used after
    // this line.
    Tokens().swap(tokens);
    return finish(rewriteExpressions(std::move(out), catalog));
}

TranslatedStatement translateDml(TokenSpan tokens, const Catalog& catalog) {
    return finish(rewriteExpressions(rewriteDml(tokens, catalog), catalog));
}

bool isDml(const Token& t) {
    return isWord(t, "INSERT") || isWord(t, "UPDATE") || isWord(t, "DELETE");
}

// One statement of an anonymous block: a procedure call, DML, or NULL (nothing to run).
std::optional<TranslatedStatement> translateBlockStatement(TokenSpan s, const Catalog& catalog) {
    // A lone NULL yields no statement, so a block made only of NULL; translates to an empty list.
    if (s.size() == 1 && isWord(s[0], "NULL"))
        return std::nullopt;
    for (const Token& t : s) {
        if (isOperator(t, ":="))
            throw TranslationError("unsupported PL/SQL construct: := assignment" + at(t));
    }
    // s[0] is valid because translateBlock skips empty statements before calling.
    if (isDml(s[0]))
        return translateDml(s, catalog);
    if (!isNamePart(s[0]))
        throw TranslationError("unsupported PL/SQL construct: " + std::string(s[0].text) + at(s[0]));
    const DottedName name = readDottedName(s, 0);
    // The argument list must close on the very last token: P.Q(1) passes, but P.Q(1) + 2 is
    // rejected below.
    const bool arguments =
        name.end < s.size() && isOperator(s[name.end], "(") && closingParen(s, name.end) + 1 == s.size();
    if (name.end != s.size() && !arguments)
        throw TranslationError("unsupported PL/SQL construct: " + render(s));
    // Without parentheses an unresolved name would pass through mapNamesAndRoutines as an ordinary
    // column reference, so it has to be refused here.
    if (!resolveRoutine(catalog, s, name))
        throw TranslationError("unknown package routine " + dottedText(s, name));
    // A procedure call runs as a query: P.Q(1) is turned into SELECT P.Q(1), and the expression
    // rewrites then replace the name with the routine's SQL function.
    Tokens call;
    call.reserve(s.size() + 1);
    call.push_back(makeIdentifier("SELECT", ""));
    append(call, s);
    // call[1] is the first token of the routine name. It may have had no space before it in the
    // block, and would then be glued to SELECT.
    call[1].space = " ";
    Tokens out;
    rewriteNested(call, out, catalog);
    return finish(rewriteExpressions(out, catalog));
}

// The caller guarantees that t[0] is BEGIN or DECLARE. Only blocks without declarations are
// accepted.
Translation translateBlock(TokenSpan t, const Catalog& catalog) {
    if (isWord(t[0], "DECLARE"))
        throw TranslationError("unsupported PL/SQL construct: DECLARE" + at(t[0]));
    std::size_t end = t.size();
    if (end > 0 && isOperator(t[end - 1], ";"))
        --end;
    // The smallest accepted block is BEGIN END, with end == 2 and an empty body. A label after END
    // makes the last word something else and is refused.
    if (end < 2 || !isWord(t[end - 1], "END"))
        throw TranslationError("unsupported PL/SQL construct: a block that does not close with END;");
    const TokenSpan body = t.subspan(1, end - 2);
    Translation translation;
    translation.kind = Translation::Kind::Block;
    std::size_t start = 0;
    // The loop runs one step past the last token, so a final statement without ';' is also closed
    // and translated.
    for (std::size_t i = 0; i <= body.size(); ++i) {
        if (i < body.size() && isOperator(body[i], "(")) {
            // Jumps to the matching parenthesis, so a ';' inside parentheses does not split a
            // statement.
            i = closingParen(body, i);
            continue;
        }
        if (i < body.size() && !isOperator(body[i], ";"))
            continue;
        const TokenSpan statement = body.subspan(start, i - start);
        start = i + 1;
        if (statement.empty())
            continue;
        // Only the first word of a statement is compared, so CASE inside an expression or SELECT
        // inside an INSERT is still accepted.
        static constexpr std::string_view constructs[] = {
            "BEGIN",    "DECLARE",   "IF",     "LOOP", "WHILE", "FOR",   "EXCEPTION", "RETURN", "RAISE",
            "GOTO",     "EXIT",      "CASE",   "OPEN", "FETCH", "CLOSE", "EXECUTE",   "SELECT", "COMMIT",
            "ROLLBACK", "SAVEPOINT", "PRAGMA", "END",  "ELSE",  "ELSIF", "WHEN",      "THEN"};
        for (std::string_view word : constructs) {
            if (isWord(statement[0], word))
                throw TranslationError("unsupported PL/SQL construct: " + std::string(word) +
                                       at(statement[0]));
        }
        if (auto translated = translateBlockStatement(statement, catalog))
            translation.statements.push_back(std::move(*translated));
    }
    return translation;
}

// The statement without its trailing ';'; another top-level ';' would start a second statement.
TokenSpan withoutSemicolon(TokenSpan t) {
    // Removes one semicolon only; in a text ending with two, the one left over is reported by the
    // loop below.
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

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Skips blanks and comments.
std::size_t skipBlank(std::string_view s, std::size_t p) {
    while (p < s.size()) {
        if (isSpace(s[p])) {
            ++p;
        } else if (s.compare(p, 2, "--") == 0) {
            while (p < s.size() && s[p] != '\n')
                ++p;
        } else if (s.compare(p, 2, "/*") == 0) {
            // An unclosed comment swallows the rest of the text.
            const std::size_t end = s.find("*/", p + 2);
            p = end == std::string_view::npos ? s.size() : end + 2;
        } else {
            break;
        }
    }
    return p;
}

// Bytes from 0x80 up count as word characters, so UTF-8 letters in a name do not end it early.
bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || static_cast<unsigned char>(c) >= 0x80;
}

// Reads the word at p (any letter case) when it is `upper`; moves p past it.
bool readWord(std::string_view s, std::size_t& p, std::string_view upper) {
    // Needs p <= s.size(), since the unsigned subtraction would wrap otherwise. When the word does
    // not match, p stays where it was.
    if (s.size() - p < upper.size())
        return false;
    for (std::size_t k = 0; k < upper.size(); ++k) {
        char c = s[p + k];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[k])
            return false;
    }
    // The word must end here: SETTINGS does not match SET.
    if (p + upper.size() < s.size() && isWordChar(s[p + upper.size()]))
        return false;
    p += upper.size();
    return true;
}

} // namespace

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

// Reads the raw text, because an unquoted password may hold characters that are no SQL tokens and
// must keep its letter case. Returns nullopt if the text does not begin with SET ROLE; after those
// two words each mismatch is an error. For example, set role clerk identified by Abc passes
// 'CLERK' and 'Abc' to the role function.
std::optional<std::string> translateSetRole(std::string_view sql) {
    std::size_t p = skipBlank(sql, 0);
    if (!readWord(sql, p, "SET"))
        return std::nullopt;
    p = skipBlank(sql, p);
    if (!readWord(sql, p, "ROLE"))
        return std::nullopt;
    p = skipBlank(sql, p);
    std::string role;
    if (p < sql.size() && sql[p] == '"') {
        const std::size_t close = sql.find('"', p + 1);
        if (close == std::string_view::npos)
            throw TranslationError("unterminated quoted identifier in SET ROLE");
        // A quoted role keeps its letter case; an unquoted one is upper-cased below.
        role = std::string(sql.substr(p + 1, close - p - 1));
        p = close + 1;
    } else {
        const std::size_t start = p;
        while (p < sql.size() && isWordChar(sql[p]))
            ++p;
        role = upperCase(sql.substr(start, p - start));
    }
    if (role.empty())
        throw TranslationError("missing role name in SET ROLE");
    p = skipBlank(sql, p);
    std::optional<std::string> password;
    if (p < sql.size() && sql[p] != ';') {
        if (!readWord(sql, p, "IDENTIFIED") || (p = skipBlank(sql, p), !readWord(sql, p, "BY")))
            throw TranslationError("SET ROLE expects IDENTIFIED BY after the role name");
        while (p < sql.size() && isSpace(sql[p]))
            ++p;
        std::string_view rest = sql.substr(p);
        while (!rest.empty() && isSpace(rest.back()))
            rest.remove_suffix(1);
        if (!rest.empty() && rest.front() == '"') {
            std::string value;
            std::size_t k = 1;
            for (; k < rest.size(); ++k) {
                if (rest[k] == '"') {
                    // A doubled quote stands for one quote character: "a""b" gives a"b. A single
                    // quote ends the password.
                    if (k + 1 < rest.size() && rest[k + 1] == '"') {
                        value += '"';
                        ++k;
                        continue;
                    }
                    break;
                }
                value += rest[k];
            }
            // The loop got to the end without meeting a closing quote.
            if (k >= rest.size())
                throw TranslationError("unterminated quoted password in SET ROLE");
            password = std::move(value);
        } else {
            if (!rest.empty() && rest.back() == ';')
                rest.remove_suffix(1);
            password = std::string(rest);
        }
    }
    // Without an IDENTIFIED clause the second argument is NULL. Both values go through
    // quoteLiteral because they become part of the SQL text.
    return "SELECT " + std::string(dialect::kSetRole) + "(" + quoteLiteral(role) + ", " +
           (password ? quoteLiteral(*password) : std::string("NULL")) + ")";
}

Translation translateStatement(std::string_view sql, const Catalog& catalog) {
    const TextScope scope; // the texts the tokens refer to live until the translation is rendered
    sql = withoutSlashLine(sql);
    if (auto setRole = translateSetRole(sql)) {
        Translation translation;
        translation.kind = Translation::Kind::SetRole;
        // The generated SQL contains the role and any password as literals, and this is the one
        // path here that turns caching off.
        translation.cacheable = false;
        translation.statements.push_back({std::move(*setRole), {}});
        return translation;
    }
    Tokens tokens = tokenize(sql);
    if (tokens.empty())
        throw TranslationError("empty statement");
    // Has to come before the block and semicolon scans, which call closingParen on each '(' they
    // meet.
    checkParentheses(tokens);
    const Token& first = tokens[0];
    // Blocks leave before withoutSemicolon, which would report their inner semicolons as a second
    // statement.
    if (isWord(first, "BEGIN") || isWord(first, "DECLARE"))
        return translateBlock(tokens, catalog);

    const TokenSpan statement = withoutSemicolon(tokens);
    if (statement.empty())
        throw TranslationError("empty statement");
    Translation translation;
    if (startsQuery(statement)) {
        translation.kind = Translation::Kind::Query;
        // The query path empties tokens while it works, so neither first nor statement may be read
        // after this call.
        translation.statements.push_back(translateQuery(std::move(tokens), statement, catalog));
    } else if (isDml(first)) {
        translation.kind = Translation::Kind::Dml;
        translation.statements.push_back(translateDml(statement, catalog));
    } else if (isWord(first, "COMMIT") || isWord(first, "ROLLBACK") || isWord(first, "CREATE") ||
               isWord(first, "DROP") || isWord(first, "ALTER") || isWord(first, "PRAGMA") ||
               isWord(first, "SAVEPOINT") || isWord(first, "RELEASE")) {
        translation.kind = Translation::Kind::Other;
        // These commands go through mapNames alone and not through rewriteExpressions.
        translation.statements.push_back(finish(mapNames(statement, catalog)));
    } else {
        throw TranslationError("unsupported statement: " + std::string(first.text));
    }
    return translation;
}

} // namespace tavro::data::translate
