#pragma once
// One Oracle statement into a host database's statements: its kind, and the rewrites of each kind:
// queries, DML (DELETE without FROM, implicit conversions of assigned values), anonymous blocks and
// SET ROLE. Every statement ends in the target's generator (translate_generate.h).

#include "oracle_translator.h"
#include "translate_tokens.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavro::data::translate {

Translation translateStatement(std::string_view sql, const Catalog& catalog,
                               SqlTarget target = SqlTarget::Sqlite);

// An anonymous block: one statement per procedure call or DML statement, in order.
Translation translateBlock(TokenSpan tokens, const Catalog& catalog, SqlTarget target);

// INSERT, UPDATE or DELETE, fully translated.
TranslatedStatement translateDml(TokenSpan tokens, const Catalog& catalog, SqlTarget target);
bool isDml(const Token& token);

// INSERT / UPDATE / DELETE on Oracle tokens: DELETE gets its FROM, a table alias its AS, and an
// assigned value the implicit conversion of its column's type. Sub-selects are rewritten too.
Tokens rewriteDml(TokenSpan tokens, const Catalog& catalog);

// SET ROLE role IDENTIFIED BY password -> SELECT ora_set_role('ROLE', 'password'); nullopt when
// the text is not a SET ROLE statement. The password never appears in an error message.
std::optional<std::string> translateSetRole(std::string_view sql);

// The text without a trailing line that holds only '/'.
std::string_view withoutSlashLine(std::string_view sql);

} // namespace tavro::data::translate
