// INSERT, UPDATE and DELETE.

#include "oracle_dialect.h"
#include "translate_select.h"
#include "translate_statement.h"
#include "translate_syntax.h"

namespace tavro::data::translate {

namespace {

std::string at(const Token& t) {
    return " at position " + std::to_string(t.position);
}

// Holds indices and a pointer, not copies: `name`, `alias` and `end` all relate to the span given
// to readTable and must be used with that span while its tokens live.
struct TableRef {
    DottedName name;
    std::string sqliteName;       // "TAVRO.CLAUSULA_IN"
    const Token* alias = nullptr; // its alias, if any
    std::size_t end = 0;          // one past the table reference
};

// The table reference at `i`: a table name and an optional alias.
TableRef readTable(TokenSpan t, std::size_t i, const Catalog& catalog, const Token& statement) {
    if (i >= t.size() || !isNamePart(t[i]))
        throw TranslationError("missing table name in " + std::string(statement.name) +
                               at(i < t.size() ? t[i] : statement));
    TableRef table;
    table.name = readDottedName(t, i);
    table.sqliteName = sqliteTableName(catalog, t, table.name);
    std::size_t j = table.name.end;
    if (j < t.size() && isWord(t[j], "AS"))
        ++j;
    // This relies on isNamePart rejecting SET: if it took the keyword, `UPDATE T SET ...` would
    // read SET as the alias and rewriteUpdate would then find no SET.
    if (j < t.size() && isNamePart(t[j]))
        table.alias = &t[j++];
    table.end = j;
    return table;
}

// Writes the table reference; an alias gets AS, which SQLite requires in UPDATE and DELETE.
void appendTable(TokenSpan t, const TableRef& table, Tokens& out) {
    for (std::size_t k = table.name.begin; k < table.name.end; ++k)
        out.push_back(t[k]);
    if (table.alias) {
        // The AS takes over the spacing before the alias. An AS in the source was skipped by
        // readTable and is not copied, so `T c` and `T AS c` both come out as `T AS c`.
        out.push_back(makeIdentifier("AS", table.alias->space));
        Token alias = *table.alias;
        alias.space = " ";
        out.push_back(std::move(alias));
    }
}

// ora_implicit_date(value) / ora_implicit_number(value) for a value assigned to such a column.
void appendAssignedValue(TokenSpan value, ColumnKind kind, Tokens& out, const Catalog& catalog) {
    // An empty value must be kept here because value[0] is read below, and DEFAULT is a keyword
    // that cannot be a function argument.
    const bool keep = value.empty() || (value.size() == 1 && isWord(value[0], "DEFAULT")) ||
                      (kind != ColumnKind::Date && kind != ColumnKind::Number);
    if (keep) {
        rewriteNested(value, out, catalog);
        return;
    }
    out.push_back(makeIdentifier(kind == ColumnKind::Date ? dialect::kImplicitDate : dialect::kImplicitNumber,
                                 value[0].space));
    out.push_back(makeOperator("("));
    // The function name has taken the value's leading space, so the first token after the
    // parenthesis loses its own: `= :P` becomes `= ora_implicit_date(:P)` for a date column. The
    // index is taken before rewriteNested appends.
    const std::size_t first = out.size();
    rewriteNested(value, out, catalog);
    out[first].space = "";
    out.push_back(makeOperator(")"));
}

ColumnKind kindOf(const Catalog& catalog, const TableRef& table, const Token& column) {
    // Without a resolved table name the kind is Unknown, and appendAssignedValue then adds no
    // conversion.
    if (table.sqliteName.empty())
        return ColumnKind::Unknown;
    return catalog.columnKind(table.sqliteName, column.name);
}

Tokens rewriteDelete(TokenSpan t, const Catalog& catalog) {
    Tokens out;
    out.push_back(t[0]);
    std::size_t i = 1;
    // Oracle lets FROM be left out, SQLite does not: `DELETE T WHERE ...` becomes `DELETE FROM T
    // WHERE ...`.
    if (i < t.size() && isWord(t[i], "FROM"))
        out.push_back(t[i++]);
    else
        out.push_back(makeIdentifier("FROM"));
    const TableRef table = readTable(t, i, catalog, t[0]);
    appendTable(t, table, out);
    const TokenSpan rest = t.subspan(table.end);
    if (!rest.empty() && !isWord(rest[0], "WHERE"))
        throw TranslationError("unexpected " + std::string(rest[0].text) + " in DELETE" + at(rest[0]));
    rewriteNested(rest, out, catalog);
    return out;
}

Tokens rewriteUpdate(TokenSpan t, const Catalog& catalog) {
    Tokens out;
    out.push_back(t[0]);
    const TableRef table = readTable(t, 1, catalog, t[0]);
    appendTable(t, table, out);
    std::size_t i = table.end;
    if (i >= t.size() || !isWord(t[i], "SET"))
        throw TranslationError("missing SET in UPDATE" + at(i < t.size() ? t[i] : t[0]));
    out.push_back(t[i++]);
    std::size_t where = findTopLevel(t, "WHERE", i);
    // With no WHERE the end of the statement closes the SET list, and the final t.subspan(where)
    // is then empty.
    if (where == npos)
        where = t.size();
    const auto assignments = splitTopLevelCommas(t.subspan(i, where - i));
    for (std::size_t k = 0; k < assignments.size(); ++k) {
        const TokenSpan a = assignments[k];
        if (k)
            out.push_back(makeOperator(","));
        // A column list gets no per-column conversion. The empty test comes first because a[0] is
        // read next.
        if (a.empty() || !isNamePart(a[0])) { // (a, b) = (SELECT ...)
            rewriteNested(a, out, catalog);
            continue;
        }
        const DottedName target = readDottedName(a, 0);
        if (target.end >= a.size() || !isOperator(a[target.end], "="))
            throw TranslationError("missing '=' in the SET list" + at(a[0]));
        // SQLite takes no qualified target: alias.column -> column.
        const Token& column = a[target.last()];
        Token written = column;
        // In `SET c.VALOR = 1` the VALOR token follows a dot and has no space of its own, so it
        // takes the space before `c`; otherwise it would be glued to SET.
        written.space = a[0].space;
        out.push_back(std::move(written));
        out.push_back(a[target.end]);
        appendAssignedValue(a.subspan(target.end + 1), kindOf(catalog, table, column), out, catalog);
    }
    rewriteNested(t.subspan(where), out, catalog);
    return out;
}

Tokens rewriteInsert(TokenSpan t, const Catalog& catalog) {
    Tokens out;
    out.push_back(t[0]);
    if (t.size() < 2 || !isWord(t[1], "INTO"))
        throw TranslationError("missing INTO in INSERT" + at(t.size() > 1 ? t[1] : t[0]));
    out.push_back(t[1]);
    const TableRef table = readTable(t, 2, catalog, t[0]);
    if (table.alias)
        throw TranslationError("a table alias in INSERT is not supported" + at(*table.alias));
    appendTable(t, table, out);
    std::size_t i = table.end;
    std::vector<TokenSpan> columns;
    // opensQuery tells `INSERT INTO T (SELECT ...)` from a column list; the former is left for the
    // checks below.
    if (i < t.size() && isOperator(t[i], "(") && !opensQuery(t, i)) {
        const std::size_t close = closingParen(t, i);
        append(out, t.subspan(i, close - i + 1));
        columns = splitTopLevelCommas(t.subspan(i + 1, close - i - 1));
        i = close + 1;
    }
    const TokenSpan rest = t.subspan(i);
    if (rest.empty())
        throw TranslationError("missing VALUES or SELECT in INSERT");
    // The items of an INSERT ... SELECT are not matched to column kinds, so no implicit conversion
    // is added here.
    if (startsQuery(rest)) {
        rewriteQuery(rest, out, catalog);
        return out;
    }
    if (!isWord(rest[0], "VALUES") || rest.size() < 3 || !isOperator(rest[1], "("))
        throw TranslationError("unexpected " + std::string(rest[0].text) + " in INSERT" + at(rest[0]));
    const std::size_t close = closingParen(rest, 1);
    if (close + 1 != rest.size())
        throw TranslationError("unexpected " + std::string(rest[close + 1].text) + " in INSERT" +
                               at(rest[close + 1]));
    out.push_back(rest[0]);
    out.push_back(rest[1]);
    // Both indices count from VALUES: in `VALUES ( a , b )` close is 5, so subspan(2, 3) yields `a
    // , b` without the parentheses.
    const auto values = splitTopLevelCommas(rest.subspan(2, close - 2));
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k)
            out.push_back(makeOperator(","));
        ColumnKind kind = ColumnKind::Unknown;
        // Values pair with columns by position, so a kind is looked up only when both lists have
        // equal length, which also keeps columns[k] in range. An INSERT without a column list
        // therefore writes its values unconverted.
        if (columns.size() == values.size() && !columns[k].empty()) {
            const TokenSpan c = columns[k];
            kind = kindOf(catalog, table, c[readDottedName(c, 0).last()]);
        }
        appendAssignedValue(values[k], kind, out, catalog);
    }
    out.push_back(rest[close]);
    return out;
}

} // namespace

// The token list must not be empty. Whatever is neither DELETE nor UPDATE goes to rewriteInsert,
// which copies the first token without testing it and then requires INTO, so callers must pass
// just these three statements.
Tokens rewriteDml(TokenSpan tokens, const Catalog& catalog) {
    const Token& first = tokens[0];
    if (isWord(first, "DELETE"))
        return rewriteDelete(tokens, catalog);
    if (isWord(first, "UPDATE"))
        return rewriteUpdate(tokens, catalog);
    return rewriteInsert(tokens, catalog);
}

} // namespace tavro::data::translate
