// SET ROLE role IDENTIFIED BY password. The text is read as it stands, never tokenized: the
// password may hold anything, and no error message ever shows it.

#include "oracle_dialect.h"
#include "sql_errors.h"
#include "translate_statement.h"
#include "translate_tokens.h"

namespace tavro::data::translate {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Skips blanks and comments.
std::size_t skipBlank(std::string_view s, std::size_t p) {
    // An unclosed block comment swallows the rest of the text. After a line comment the newline is
    // left for the next turn, which skips it as a blank.
    while (p < s.size()) {
        if (isSpace(s[p])) {
            ++p;
        } else if (s.compare(p, 2, "--") == 0) {
            while (p < s.size() && s[p] != '\n')
                ++p;
        } else if (s.compare(p, 2, "/*") == 0) {
            const std::size_t end = s.find("*/", p + 2);
            p = end == std::string_view::npos ? s.size() : end + 2;
        } else {
            break;
        }
    }
    return p;
}

// Bytes from 0x80 up count as word characters, so a letter encoded in several UTF-8 bytes is not
// cut apart. The cast is needed because plain char may be signed and would then never reach that
// range.
bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || static_cast<unsigned char>(c) >= 0x80;
}

// Reads the word at p (any letter case) when it is `upper`; moves p past it.
bool readWord(std::string_view s, std::size_t& p, std::string_view upper) {
    // The subtraction is unsigned, so p must not lie beyond the end of the text. On failure p is
    // left where it was, which lets callers try something else from the same place.
    if (s.size() - p < upper.size())
        return false;
    for (std::size_t k = 0; k < upper.size(); ++k) {
        char c = s[p + k];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[k])
            return false;
    }
    // The word has to end here: SETTING does not match SET.
    if (p + upper.size() < s.size() && isWordChar(s[p + upper.size()]))
        return false;
    p += upper.size();
    return true;
}

// A role or user name: double-quoted as it stands, or a word in upper case; empty when none.
std::string readName(std::string_view sql, std::size_t& p, std::string_view statement) {
    // Callers take an empty result as a missing name, so no error is raised here for a name that
    // is not there.
    if (p < sql.size() && sql[p] == '"') {
        const std::size_t close = sql.find('"', p + 1);
        if (close == std::string_view::npos)
            throw TranslationError("unterminated quoted identifier in " + std::string(statement));
        std::string name(sql.substr(p + 1, close - p - 1));
        p = close + 1;
        return name;
    }
    const std::size_t start = p;
    while (p < sql.size() && isWordChar(sql[p]))
        ++p;
    return upperCase(sql.substr(start, p - start));
}

// The password after IDENTIFIED BY, to the end of the statement: double-quoted (doubled quotes
// undone) or as it stands, without a final semicolon.
std::string readPassword(std::string_view sql, std::size_t p, std::string_view statement) {
    while (p < sql.size() && isSpace(sql[p]))
        ++p;
    std::string_view rest = sql.substr(p);
    while (!rest.empty() && isSpace(rest.back()))
        rest.remove_suffix(1);
    if (!rest.empty() && rest.front() == '"') {
        std::string value;
        std::size_t k = 1;
        for (; k < rest.size(); ++k) {
            // A doubled quote stands for one quote character, a single one ends the password:
            // "a""b" gives a"b. What follows the closing quote is not read, so a final semicolon
            // there needs no handling.
            if (rest[k] == '"') {
                if (k + 1 < rest.size() && rest[k + 1] == '"') {
                    value += '"';
                    ++k;
                    continue;
                }
                break;
            }
            value += rest[k];
        }
        // The loop ran out without meeting a closing quote. The message names the statement only,
        // so the password does not leak into it.
        if (k >= rest.size())
            throw TranslationError("unterminated quoted password in " + std::string(statement));
        return value;
    }
    if (!rest.empty() && rest.back() == ';')
        rest.remove_suffix(1);
    return std::string(rest);
}

} // namespace

// Returns nothing when the text is not SET ROLE, so that the caller can go on with ordinary
// translation; once both words are read, malformed input is an error. SET ROLE clerk IDENTIFIED BY
// x becomes a SELECT of the host function with the arguments 'CLERK' and 'x', and without a
// password the second argument is NULL.
std::optional<std::string> translateSetRole(std::string_view sql) {
    std::size_t p = skipBlank(sql, 0);
    if (!readWord(sql, p, "SET"))
        return std::nullopt;
    p = skipBlank(sql, p);
    if (!readWord(sql, p, "ROLE"))
        return std::nullopt;
    p = skipBlank(sql, p);
    const std::string role = readName(sql, p, "SET ROLE");
    if (role.empty())
        throw TranslationError("missing role name in SET ROLE");
    p = skipBlank(sql, p);
    std::optional<std::string> password;
    if (p < sql.size() && sql[p] != ';') {
        // The comma expression skips the blanks between the two words, and is evaluated only if
        // the first word matched.
        if (!readWord(sql, p, "IDENTIFIED") || (p = skipBlank(sql, p), !readWord(sql, p, "BY")))
            throw TranslationError("SET ROLE expects IDENTIFIED BY after the role name");
        password = readPassword(sql, p, "SET ROLE");
    }
    return "SELECT " + std::string(dialect::kSetRole) + "(" + quoteLiteral(role) + ", " +
           (password ? quoteLiteral(*password) : std::string("NULL")) + ")";
}

} // namespace tavro::data::translate

namespace tavro::data {

// Returns nothing for any other statement, including an ALTER USER that does not go on with
// IDENTIFIED BY. ALTER USER scott IDENTIFIED BY "a b" gives the user SCOTT and the password a b.
std::optional<UserPassword> parseAlterUserPassword(std::string_view sql) {
    using namespace translate;
    std::size_t p = skipBlank(sql, 0);
    if (!readWord(sql, p, "ALTER") || (p = skipBlank(sql, p), !readWord(sql, p, "USER")))
        return std::nullopt;
    p = skipBlank(sql, p);
    UserPassword change;
    change.user = readName(sql, p, "ALTER USER");
    p = skipBlank(sql, p);
    if (change.user.empty() || !readWord(sql, p, "IDENTIFIED") ||
        (p = skipBlank(sql, p), !readWord(sql, p, "BY")))
        return std::nullopt;
    change.password = readPassword(sql, p, "ALTER USER");
    return change;
}

// Copies the text with each password after IDENTIFIED BY replaced by a fixed row of asterisks, so
// the result does not show its length either. Text without that phrase comes back unchanged, which
// translateStatement uses to decide whether a statement may be cached.
std::string maskSecrets(std::string_view sql) {
    using namespace translate;
    std::string out;
    std::size_t copied = 0;
    for (std::size_t p = 0; p < sql.size(); ++p) {
        if ((p > 0 && isWordChar(sql[p - 1])) || (sql[p] != 'I' && sql[p] != 'i'))
            continue;
        std::size_t q = p;
        if (!readWord(sql, q, "IDENTIFIED"))
            continue;
        q = skipBlank(sql, q);
        if (!readWord(sql, q, "BY"))
            continue;
        q = skipBlank(sql, q);
        std::size_t end = q;
        if (end < sql.size() && (sql[end] == '"' || sql[end] == '\'')) {
            const char quote = sql[end++];
            // A doubled quote belongs to the password and does not end it. If the closing quote is
            // missing, the masking runs to the end of the text.
            while (end < sql.size()) {
                if (sql[end++] != quote)
                    continue;
                if (end < sql.size() && sql[end] == quote)
                    ++end;
                else
                    break;
            }
        } else {
            while (end < sql.size() && !isSpace(sql[end]) && sql[end] != ';')
                ++end;
        }
        out.append(sql.substr(copied, q - copied));
        out += "********";
        copied = end;
        // Steps back by one because the loop's increment follows, so scanning resumes right after
        // the masked part.
        p = end == 0 ? 0 : end - 1;
    }
    out.append(sql.substr(copied));
    return out;
}

} // namespace tavro::data
