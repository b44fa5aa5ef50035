// The SQLite generator: the rewritten tokens are the SQLite statement.

#include "translate_generate.h"
#include "translate_syntax.h"

namespace tavro::data::translate {

TranslatedStatement generateSqlite(const Tokens& tokens) {
    TranslatedStatement statement;
    statement.parameters = collectParameters(tokens);
    statement.sql = render(tokens);
    return statement;
}

TranslatedStatement generate(const Tokens& tokens, const Catalog& catalog, SqlTarget target) {
    return target == SqlTarget::Postgres ? generatePostgres(tokens, catalog) : generateSqlite(tokens);
}

} // namespace tavro::data::translate
