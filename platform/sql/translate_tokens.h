#pragma once
// The tokens of an Oracle statement, as the translation rewrites them: identifiers, quoted
// identifiers, string literals, numbers, operators, parameters and the outer-join marker "(+)".
// Comments are dropped; the whitespace before each token is kept so that the SQLite text keeps the
// statement's line layout.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::data::translate {

enum class TokenKind { Identifier, QuotedIdentifier, String, Number, Operator, Parameter, OuterJoinMarker };

// A token refers to text it does not own: the statement text, a literal, or a text kept by the
// translation's TextScope. Tokens copy as plain values.
struct Token {
    TokenKind kind = TokenKind::Operator;
    std::size_t position = 0; // 1-based byte offset in the Oracle statement; 0 for added tokens
    std::string_view text;    // as written into the SQLite statement
    // Identifiers: the name in upper case; quoted identifiers: the name between the quotes;
    // parameters: the upper-case name without ':'; other tokens: empty.
    std::string_view name;
    // The whitespace before the token. Where a comment was dropped it is one blank, or one line
    // break when the comment spanned or ended a line.
    std::string_view space;
};

using Tokens = std::vector<Token>;
using TokenSpan = std::span<const Token>;

// While one lives on a thread, the texts made for tokens on that thread are kept; the outermost
// scope frees them when it ends. Tokens with made texts must not outlive their scope.
class TextScope {
public:
    TextScope();
    ~TextScope();
    TextScope(const TextScope&) = delete;
    TextScope& operator=(const TextScope&) = delete;
};
// Keeps a text for the tokens (until the outermost TextScope of the thread ends).
std::string_view keep(std::string text);

// Splits an Oracle statement into tokens, which refer to `sql` and must not outlive it. Throws
// TranslationError for an unterminated literal, quoted identifier or comment, and for a character
// Oracle SQL does not use.
Tokens tokenize(std::string_view sql);

// The SQLite text of a token sequence (a blank is added where two tokens would otherwise merge).
std::string render(TokenSpan tokens);

// Tokens added by the rewrites.
Token makeIdentifier(std::string_view text, std::string_view space = " ");
Token makeQuoted(std::string_view name, std::string_view space = " ");
Token makeOperator(std::string_view text, std::string_view space = "");
Token makeNumber(std::string_view text, std::string_view space = " ");
Token makeString(std::string_view value, std::string_view space = " ");

// An unquoted identifier with this (upper-case) name.
bool isWord(const Token& token, std::string_view upperName);
bool isOperator(const Token& token, std::string_view text);
// A reserved word of the SQL the module writes (SELECT, FROM, AND, WHEN, ...): never a column,
// table or alias name.
bool isReserved(const Token& token);
// The token can end an operand: a name, literal, number, parameter, ')' or END / NULL.
bool endsOperand(const Token& token);

// Upper case of every letter (accented ones too), as Oracle folds unquoted names.
std::string upperCase(std::string_view text);
// The text as a SQL literal / quoted identifier (inner quotes doubled).
std::string quoteLiteral(std::string_view value);
std::string quoteIdentifier(std::string_view name);

} // namespace tavro::data::translate
