/*
 * Turns Oracle text into tokens and tokens back into text. A token views the statement itself
 * where the written form can be used; made text, such as a folded name or a requoted literal, goes
 * through keep() into a store owned by the thread. The outermost TextScope clears that store, so a
 * scope must be open for as long as such tokens are in use. Comparisons use the upper-case `name`
 * of identifiers, while render writes `text` and `space`, which lets the spelling and layout of
 * the source survive. The make functions build tokens for rewrites under the same lifetime rules.
 */
#include "translate_tokens.h"

#include "sql_errors.h"

#include <QString>

#include <algorithm>
#include <array>
#include <deque>
#include <iterator>

namespace tavro::data::translate {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isNameStart(char c) {
    // Bytes from 0x80 up are the parts of multi-byte UTF-8 characters, so an accented letter stays
    // inside its name. The cast is needed because char may be signed.
    return isAsciiLetter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool isNameChar(char c) {
    return isNameStart(c) || isDigit(c) || c == '$' || c == '#';
}

std::string positionText(std::size_t offset) {
    return std::to_string(offset + 1);
}

// Declared early because the Tokenizer folds names with it, while its body needs the store defined
// further down.
std::string_view upperName(std::string_view text);

[[noreturn]] void fail(const std::string& what, std::size_t offset) {
    throw TranslationError(what + " at position " + positionText(offset));
}

// One forward pass over the text with `pos_` as the cursor. next() picks a reader by the first
// characters; the reader gets the token's start offset and leaves `pos_` one past its end.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view sql) : sql_(sql) {}

    Tokens run() {
        Tokens tokens;
        // A guess of one token per six bytes, to save reallocations; the vector still grows when
        // it is too low.
        tokens.reserve(sql_.size() / 6 + 8);
        while (true) {
            // Blanks are read before the test for the end, so trailing whitespace and comments
            // yield no token and are dropped.
            const std::string_view space = skipSpaceAndComments();
            if (pos_ >= sql_.size())
                break;
            Token token = next();
            token.space = space;
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

private:
    // Past the end this gives '\0', which matches none of the characters tested for, so lookahead
    // needs no bounds check of its own.
    char at(std::size_t i) const { return i < sql_.size() ? sql_[i] : '\0'; }

    // The whitespace up to the next token; where it holds a comment, one blank or one line break.
    std::string_view skipSpaceAndComments() {
        const std::size_t start = pos_;
        bool comment = false;
        bool lineBreak = false;
        while (pos_ < sql_.size()) {
            char c = sql_[pos_];
            if (isSpace(c)) {
                lineBreak = lineBreak || c == '\n';
                ++pos_;
            } else if (c == '-' && at(pos_ + 1) == '-') {
                // The line break itself is left for the next round, where it is read as whitespace
                // and sets `lineBreak`.
                while (pos_ < sql_.size() && sql_[pos_] != '\n')
                    ++pos_;
                comment = true;
            } else if (c == '/' && at(pos_ + 1) == '*') {
                std::size_t end = sql_.find("*/", pos_ + 2);
                if (end == std::string_view::npos)
                    fail("unterminated comment", pos_);
                lineBreak = lineBreak || sql_.substr(pos_, end - pos_).find('\n') != std::string_view::npos;
                pos_ = end + 2;
                comment = true;
            } else {
                break;
            }
        }
        if (!comment)
            return sql_.substr(start, pos_ - start);
        // String literals live as long as the program, so these need no keep(). At least a blank
        // remains, which keeps the neighbours of a dropped comment apart.
        return lineBreak ? "\n" : " ";
    }

    Token make(TokenKind kind, std::size_t start, std::string_view text, std::string_view name = {}) {
        Token token;
        token.kind = kind;
        token.text = text;
        token.name = name;
        token.position = start + 1;
        return token;
    }

    std::string_view source(std::size_t start) const { return sql_.substr(start, pos_ - start); }

    Token next() {
        const std::size_t start = pos_;
        const char c = sql_[pos_];
        // Must come before the test for a name, or the N would be read as an identifier. The
        // prefix is dropped, and the token's position is that of the character after it: 2 for
        // N'x' at the start of a statement.
        if ((c == 'n' || c == 'N') &&
            (at(pos_ + 1) == '\'' ||
             ((at(pos_ + 1) == 'q' || at(pos_ + 1) == 'Q') && at(pos_ + 2) == '\''))) {
            ++pos_; // national character literal: same text here
            return next();
        }
        if ((c == 'q' || c == 'Q') && at(pos_ + 1) == '\'')
            return alternativeQuoted(start);
        if (isNameStart(c))
            return name(start);
        // A dot starts a number when a digit follows, as in .5; otherwise it falls through to the
        // operators, as in t.col.
        if (isDigit(c) || (c == '.' && isDigit(at(pos_ + 1))))
            return number(start);
        if (c == '\'')
            return literal(start);
        if (c == '"')
            return quoted(start);
        if (c == ':')
            return parameter(start);
        if (c == '(') {
            // Looks ahead without moving `pos_`, so that "( + )" with blanks inside becomes one
            // marker, while "(+ 5)" falls through and yields a plain '('.
            std::size_t i = pos_ + 1;
            while (isSpace(at(i)))
                ++i;
            if (at(i) == '+') {
                ++i;
                while (isSpace(at(i)))
                    ++i;
                if (at(i) == ')') {
                    pos_ = i + 1;
                    return make(TokenKind::OuterJoinMarker, start, "(+)");
                }
            }
        }
        // Tried before the single characters, or "<=" would become '<' and '='. The token text
        // views these constants and not the statement, and "^=" is written as "<>".
        static constexpr std::array<std::string_view, 8> twoChar = {"||", "<=", ">=", "<>",
                                                                    "!=", "^=", ":=", "=>"};
        for (std::string_view op : twoChar) {
            if (sql_.substr(pos_, 2) == op) {
                pos_ += 2;
                return make(TokenKind::Operator, start, op == "^=" ? std::string_view("<>") : op);
            }
        }
        static constexpr std::string_view oneChar = "=<>+-*/%(),.;";
        if (oneChar.find(c) != std::string_view::npos) {
            ++pos_;
            return make(TokenKind::Operator, start, source(start));
        }
        // Control characters get a message of their own that does not contain the character.
        if (static_cast<unsigned char>(c) < 0x20)
            fail("unexpected control character", start);
        fail(std::string("unexpected character '") + c + "'", start);
    }

    Token name(std::size_t start) {
        while (pos_ < sql_.size() && isNameChar(sql_[pos_]))
            ++pos_;
        const std::string_view text = source(start);
        // Used as `name` for comparisons. For emp# the name is EMP# and the text is the quoted
        // "EMP#"; for emp the text stays emp and the name is EMP.
        const std::string_view upper = upperName(text);
        // '#' is no name character in SQLite: such names go quoted.
        if (text.find('#') != std::string_view::npos)
            return make(TokenKind::Identifier, start, keep(quoteIdentifier(upper)), upper);
        return make(TokenKind::Identifier, start, text, upper);
    }

    Token number(std::size_t start) {
        while (isDigit(at(pos_)))
            ++pos_;
        // A second dot ends the number before the first one, so the 1 of 1..10 is not read as
        // "1.".
        if (at(pos_) == '.' && at(pos_ + 1) != '.') {
            ++pos_;
            while (isDigit(at(pos_)))
                ++pos_;
        }
        // The exponent belongs to the number when a digit follows the e or its sign. In 1e5 and
        // 1e-5 it does; in 1em the number is 1 and em is a name.
        if ((at(pos_) == 'e' || at(pos_) == 'E') &&
            (isDigit(at(pos_ + 1)) ||
             ((at(pos_ + 1) == '+' || at(pos_ + 1) == '-') && isDigit(at(pos_ + 2))))) {
            pos_ += 2;
            while (isDigit(at(pos_)))
                ++pos_;
        }
        return make(TokenKind::Number, start, source(start));
    }

    Token literal(std::size_t start) {
        ++pos_;
        while (true) {
            if (pos_ >= sql_.size())
                fail("unterminated string literal", start);
            // A doubled quote is one quote inside the literal. The text is kept as written, outer
            // quotes and doubling included, so it can go out unchanged.
            if (sql_[pos_] == '\'') {
                if (at(pos_ + 1) == '\'') {
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            ++pos_;
        }
        return make(TokenKind::String, start, source(start));
    }

    // q'[...]' and friends: the text between the delimiters, written as an ordinary literal.
    Token alternativeQuoted(std::size_t start) {
        pos_ += 2;
        if (pos_ >= sql_.size())
            fail("unterminated string literal", start);
        char open = sql_[pos_];
        // Brackets close with their partner; any other delimiter closes with itself.
        char close = open == '[' ? ']' : open == '{' ? '}' : open == '<' ? '>' : open == '(' ? ')' : open;
        std::size_t contentStart = ++pos_;
        while (true) {
            if (pos_ + 1 >= sql_.size())
                fail("unterminated string literal", start);
            // Only the delimiter directly followed by a quote ends the literal, so either one
            // alone is content. q'[it's]' has the value it's and is written as 'it''s'.
            if (sql_[pos_] == close && sql_[pos_ + 1] == '\'')
                break;
            ++pos_;
        }
        const std::string_view value = sql_.substr(contentStart, pos_ - contentStart);
        pos_ += 2;
        return make(TokenKind::String, start, keep(quoteLiteral(value)));
    }

    Token quoted(std::size_t start) {
        ++pos_;
        bool doubled = false;
        while (true) {
            if (pos_ >= sql_.size())
                fail("unterminated quoted identifier", start);
            if (sql_[pos_] == '"') {
                if (at(pos_ + 1) == '"') {
                    doubled = true;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            ++pos_;
        }
        const std::string_view text = source(start);
        std::string_view inner = text.substr(1, text.size() - 2);
        // Without doubled quotes the name is a view into the text. With them it is built and kept:
        // "a""b" has the name a"b, the index skipping the second quote of each pair. The case is
        // not folded.
        if (doubled) {
            std::string unescaped;
            for (std::size_t k = 0; k < inner.size(); ++k) {
                unescaped += inner[k];
                if (inner[k] == '"')
                    ++k;
            }
            inner = keep(std::move(unescaped));
        }
        return make(TokenKind::QuotedIdentifier, start, text, inner);
    }

    Token parameter(std::size_t start) {
        ++pos_;
        // A ':' leads here before the operator table is consulted, so the assignment operator is
        // recognised in this place.
        if (at(pos_) == '=') {
            ++pos_;
            return make(TokenKind::Operator, start, ":=");
        }
        // Digits are accepted right after the colon, so numbered binds such as :1 work.
        if (!isNameChar(at(pos_)))
            fail("unexpected character ':'", start);
        while (pos_ < sql_.size() && isNameChar(sql_[pos_]))
            ++pos_;
        // Text and name share one upper-case spelling: :id gives the text :ID and the name ID.
        const std::string_view written = upperName(source(start));
        return make(TokenKind::Parameter, start, written, written.substr(1));
    }

    std::string_view sql_;
    std::size_t pos_ = 0;
};

bool isWordChar(char c) {
    // Quotes count as word characters because 'a' directly before 'b' would read as a single
    // literal with an inner quote.
    return isNameChar(c) || c == '"' || c == '\'' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}
// Joined operators can change meaning: two minus signs would start a comment, and '<' before '>'
// would become one operator.
bool isOperatorChar(char c) {
    return std::string_view("<>=!|*/+-%^").find(c) != std::string_view::npos;
}

bool needsBlank(const Token& before, const Token& after) {
    if (before.text.empty() || after.text.empty())
        return false;
    const char a = before.text.back();
    const char b = after.text.front();
    // The last two cases keep a dot from being read as part of a neighbouring number.
    return (isWordChar(a) && isWordChar(b)) || (isOperatorChar(a) && isOperatorChar(b)) ||
           (before.kind == TokenKind::Number && b == '.') || (a == '.' && after.kind == TokenKind::Number);
}

} // namespace

namespace {

struct Store {
    // A deque does not move its elements when it grows at the end, so views into earlier texts
    // stay valid. In a vector, short strings would move along with their characters.
    std::deque<std::string> texts;
    int scopes = 0;
};

Store& store() {
    // Each thread has its own store, so no lock is needed, and a scope on one thread does not keep
    // texts made on another.
    thread_local Store s;
    return s;
}

// The upper case of a name: the text itself when it is upper case already.
std::string_view upperName(std::string_view text) {
    // A byte from 0x80 up counts as not upper case, since its letter cannot be judged from one
    // byte; upperCase then decides. When the text itself is returned, the result lives only as
    // long as that text.
    const bool upper = std::none_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
    });
    return upper ? text : keep(upperCase(text));
}

} // namespace

TextScope::TextScope() {
    ++store().scopes;
}

TextScope::~TextScope() {
    // Inner scopes just lower the count. Views made within them stay valid until the outermost
    // scope ends.
    if (--store().scopes == 0)
        store().texts.clear();
}

std::string_view keep(std::string text) {
    // With no scope open, the text stays until the next outermost scope on this thread ends.
    return store().texts.emplace_back(std::move(text));
}

Tokens tokenize(std::string_view sql) {
    return Tokenizer(sql).run();
}

std::string render(TokenSpan tokens) {
    std::string out;
    std::size_t size = 0;
    // An upper bound: the added one leaves room for a separating blank, so the output is built
    // without reallocation.
    for (const Token& t : tokens)
        size += t.space.size() + t.text.size() + 1;
    out.reserve(size);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        // The first token's whitespace is left out, so a span cut from the middle of a statement
        // renders without leading blanks. Later tokens use their own whitespace, and a blank is
        // added only where there is none and the two would merge.
        if (i > 0) {
            if (!t.space.empty())
                out += t.space;
            else if (needsBlank(tokens[i - 1], t))
                out += ' ';
        }
        out += t.text;
    }
    return out;
}

Token makeIdentifier(std::string_view text, std::string_view space) {
    Token t;
    t.kind = TokenKind::Identifier;
    t.text = keep(std::string(text));
    // Takes the kept text and not the argument, because the result may be a view of what it is
    // given. `space` is stored as a view in all the make functions and must outlive the token.
    t.name = upperName(t.text);
    t.space = space;
    return t;
}

Token makeQuoted(std::string_view name, std::string_view space) {
    Token t;
    t.kind = TokenKind::QuotedIdentifier;
    t.text = keep(quoteIdentifier(name));
    // Without inner quotes the name is the kept text minus its outer quotes. Otherwise the text
    // holds doubled quotes, and the name needs its own copy.
    t.name =
        name.find('"') == std::string_view::npos ? t.text.substr(1, name.size()) : keep(std::string(name));
    t.space = space;
    return t;
}

Token makeOperator(std::string_view text, std::string_view space) {
    Token t;
    t.kind = TokenKind::Operator;
    // Stored as a view without a copy, as in makeNumber, so the caller must pass a literal or a
    // kept text.
    t.text = text;
    t.space = space;
    return t;
}

Token makeNumber(std::string_view text, std::string_view space) {
    Token t;
    t.kind = TokenKind::Number;
    t.text = text;
    t.space = space;
    return t;
}

// `value` is the bare content; quoting happens here, so passing an already quoted literal would
// quote it twice.
Token makeString(std::string_view value, std::string_view space) {
    Token t;
    t.kind = TokenKind::String;
    t.text = keep(quoteLiteral(value));
    t.space = space;
    return t;
}

// The comparison is exact, so the argument must be upper case. A quoted "CASE" does not match,
// because its kind differs.
bool isWord(const Token& token, std::string_view upperName) {
    return token.kind == TokenKind::Identifier && token.name == upperName;
}

bool isOperator(const Token& token, std::string_view text) {
    return token.kind == TokenKind::Operator && token.text == text;
}

bool isReserved(const Token& token) {
    static constexpr std::string_view reserved[] = {
        "ALL",     "AND",       "ANY",     "AS",        "ASC",   "BEGIN",    "BETWEEN", "BY",     "CASE",
        "CONNECT", "CROSS",     "DECLARE", "DELETE",    "DESC",  "DISTINCT", "ELSE",    "END",    "ESCAPE",
        "EXCEPT",  "EXCEPTION", "EXISTS",  "FOR",       "FROM",  "FULL",     "GROUP",   "HAVING", "IF",
        "IN",      "INNER",     "INSERT",  "INTERSECT", "INTO",  "IS",       "JOIN",    "LEFT",   "LIKE",
        "LOOP",    "MINUS",     "NATURAL", "NOT",       "NULL",  "NULLS",    "OF",      "ON",     "OR",
        "ORDER",   "OUTER",     "OVER",    "PARTITION", "PRIOR", "RETURN",   "RIGHT",   "SELECT", "SET",
        "SOME",    "START",     "TABLE",   "THEN",      "UNION", "UNIQUE",   "UPDATE",  "USING",  "VALUES",
        "WHEN",    "WHERE",     "WITH"};
    if (token.kind != TokenKind::Identifier || token.name.empty())
        return false;
    return std::find(std::begin(reserved), std::end(reserved), token.name) != std::end(reserved);
}

bool endsOperand(const Token& token) {
    switch (token.kind) {
    case TokenKind::Identifier:
        // END and NULL are reserved, yet they complete an operand: the END of a CASE expression,
        // and the literal NULL.
        return !isReserved(token) || token.name == "END" || token.name == "NULL";
    case TokenKind::QuotedIdentifier:
    case TokenKind::String:
    case TokenKind::Number:
    case TokenKind::Parameter:
    case TokenKind::OuterJoinMarker:
        return true;
    case TokenKind::Operator:
        return token.text == ")";
    }
    return false;
}

std::string upperCase(std::string_view text) {
    std::string out(text);
    bool ascii = true;
    for (char& c : out) {
        // The first non-ASCII byte ends the quick path. The partly changed copy is then discarded
        // and the whole text is folded again as UTF-8 by QString, which knows accented letters.
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    if (ascii)
        return out;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdString();
}

std::string quoteLiteral(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    out += '\'';
    return out;
}

// a"b becomes "a""b"; the Tokenizer's quoted() reverses this when it reads the name.
std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
    return out;
}

} // namespace tavro::data::translate
