#include "test_translate_fixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tavro::test {

namespace {

// ---- stand-ins for the host functions: just enough of Oracle's behaviour for the test data ----

std::string textOf(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return std::to_string(static_cast<long long>(d));
    }
    const unsigned char* t = sqlite3_value_text(v);
    return t ? reinterpret_cast<const char*>(t) : "";
}

void resultText(sqlite3_context* ctx, const std::string& s) {
    if (s.empty())
        sqlite3_result_null(ctx); // Oracle's empty text is null
    else
        sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void concat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::string s;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL)
            s += textOf(argv[i]);
    }
    resultText(ctx, s);
}

bool decodeMatches(sqlite3_value* e, sqlite3_value* s) {
    const bool eNull = sqlite3_value_type(e) == SQLITE_NULL;
    const bool sNull = sqlite3_value_type(s) == SQLITE_NULL;
    if (eNull || sNull)
        return eNull && sNull;
    const int et = sqlite3_value_type(e);
    if (et == SQLITE_INTEGER || et == SQLITE_FLOAT)
        return sqlite3_value_double(e) == std::strtod(textOf(s).c_str(), nullptr);
    return textOf(e) == textOf(s);
}

void decode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        if (decodeMatches(argv[0], argv[i])) {
            sqlite3_result_value(ctx, argv[i + 1]);
            return;
        }
    }
    if (i < argc)
        sqlite3_result_value(ctx, argv[i]);
    else
        sqlite3_result_null(ctx);
}

void pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string s = textOf(argv[0]);
    const auto n = static_cast<std::size_t>(sqlite3_value_int(argv[1]));
    const std::string fill = argc > 2 ? textOf(argv[2]) : " ";
    while (s.size() < n)
        s = left ? fill + s : s + fill;
    resultText(ctx, s.substr(0, n));
}

void lpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    pad(ctx, argc, argv, true);
}
void rpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    pad(ctx, argc, argv, false);
}

void substr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const std::string s = textOf(argv[0]);
    const auto from = static_cast<std::size_t>(std::max(1, sqlite3_value_int(argv[1])) - 1);
    const std::size_t length =
        argc > 2 ? static_cast<std::size_t>(sqlite3_value_int(argv[2])) : std::string::npos;
    resultText(ctx, from < s.size() ? s.substr(from, length) : std::string());
}

void trim(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string s = textOf(argv[0]);
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    resultText(ctx, s);
}

void upper(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string s = textOf(argv[0]);
    for (char& c : s)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    resultText(ctx, s);
}

// to_char(date, 'HH24:SS') and to_date('dd/mm/yyyy', mask) as the module uses them.
void toChar(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const std::string date = textOf(argv[0]);
    resultText(ctx, date.size() >= 19 ? date.substr(11, 2) + ":" + date.substr(17, 2) : std::string());
}

void toDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const std::string t = textOf(argv[0]);
    resultText(ctx, t.size() >= 10
                        ? t.substr(6, 4) + "-" + t.substr(3, 2) + "-" + t.substr(0, 2) + " 00:00:00"
                        : std::string());
}

void identity(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_value(ctx, argv[0]);
}
void one(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int(ctx, 1);
}
void zero(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int(ctx, 0);
}
void nothing(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_null(ctx);
}
void sysdate(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, "2026-12-15 10:00:00");
}
void user(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, "OPERADOR");
}

// The lot number: product code, '/', sequence, '/', format.
void lotNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
    resultText(ctx, textOf(argv[1]) + "/" + textOf(argv[2]) + "/" + textOf(argv[3]));
}

using Function = void (*)(sqlite3_context*, int, sqlite3_value**);

void registerFunction(sqlite3* db, const char* name, int args, Function f) {
    sqlite3_create_function(db, name, args, SQLITE_UTF8, nullptr, f, nullptr, nullptr);
}

const char* kSchema = R"(
CREATE TABLE DUAL (DUMMY VARCHAR2(1));
INSERT INTO DUAL VALUES ('X');
CREATE TABLE "SYS.ALL_PROCEDURES" (OWNER, OBJECT_NAME, PROCEDURE_NAME, OBJECT_TYPE, SQL_NAME);
INSERT INTO "SYS.ALL_PROCEDURES" VALUES
  ('TAVRO', 'PKG_TAVRO', 'GET_EMPRESA', 'FUNCTION', 'tavro_pkg_tavro_get_empresa'),
  ('TAVRO', 'PKG_TAVRO', 'SET_EMPRESA', 'PROCEDURE', 'tavro_pkg_tavro_set_empresa'),
  ('TAVRO', 'PKG_TAVRO', 'GET_NO_INSERT', 'FUNCTION', 'tavro_pkg_tavro_get_no_insert'),
  ('TAVRO', 'PKG_TAVRO', 'GET_NO_UPDATE', 'FUNCTION', 'tavro_pkg_tavro_get_no_update'),
  ('TAVRO', 'PKG_TAVRO', 'GET_NO_DELETE', 'FUNCTION', 'tavro_pkg_tavro_get_no_delete'),
  ('TAVRO', NULL, 'SET_NLS_PARAMETERS', 'PROCEDURE', 'tavro_set_nls_parameters'),
  ('TAVRO', 'PKG_ERRO', 'MENSAGEM_ERRO', 'FUNCTION', 'tavro_pkg_erro_mensagem_erro'),
  ('TAVRO_FIS', 'PKG_INCONSISTENCIA_CONTABIL', 'GRAVA_INCONSISTENCIA', 'PROCEDURE',
   'tavro_fis_pkg_inconsistencia_contabil_grava_inconsistencia'),
  ('TAVRO_FIS', 'PKG_INCONSISTENCIA_CONTABIL', 'ZERA_INCONSISTENCIA', 'PROCEDURE',
   'tavro_fis_pkg_inconsistencia_contabil_zera_inconsistencia'),
  ('TAVRO_PCP', 'PKG_LOTE_SEPARACAO', 'ETIQUETA_LOTE', 'FUNCTION', 'tavro_pcp_pkg_lote_separacao_etiqueta_lote');
CREATE TABLE "TAVRO.CLAUSULA_IN" (CHAVE NUMBER, NUMERO NUMBER, DATA DATE, CARACTER VARCHAR2(4000));
CREATE TABLE "TAVRO.EMPRESAS_PERMITIDAS" (CODIGO_EMPRESA NUMBER);
CREATE TABLE "TAVRO_FIS.EMPRESA" (CODIGO_EMPRESA NUMBER PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(60), LOGOTIPO BLOB);
CREATE TABLE "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO" (CODIGO_EMPRESA NUMBER, DATA DATE, CHAVE VARCHAR2(60),
  ESPECIE VARCHAR2(40), DOCUMENTO VARCHAR2(40), DESCRICAO_ERRO VARCHAR2(4000));
CREATE TABLE "TAVRO_VEN.PRODUTO" (SEQUENCIAL_PRODUTO NUMBER PRIMARY KEY, CODIGO_PRODUTO VARCHAR2(20),
  DESCRICAO VARCHAR2(60), UTILIZA_PRE_PESAGEM NUMBER(1), ATIVO NUMBER(1));
CREATE TABLE "TAVRO_PEC.DESTINO_ABATE" (ID_DESTINO_ABATE NUMBER PRIMARY KEY, DESCRICAO VARCHAR2(60),
  UTILIZA_COLETA_LOTE NUMBER(1), COLETA_PRIMEIRA_CAIXA_LOTE NUMBER(1), COLETA_ALEATORIA_CAIXA_LOTE NUMBER(1),
  COLETA_ULTIMA_CAIXA_LOTE NUMBER(1), QTDE_CAIXA_COLETA_LOTE NUMBER, FORMATACAO_LOTE NUMBER);
CREATE TABLE "TAVRO_VEN.ORDEM_VENDA" (ID_ORDEM_VENDA NUMBER PRIMARY KEY, ID_DESTINO_ABATE NUMBER);
CREATE TABLE "TAVRO_PCP.TABELA_PCP" (ID_TABELA_PCP NUMBER PRIMARY KEY, CODIGO_EMPRESA NUMBER,
  DATA_PROGRAMACAO DATE, DESCRICAO VARCHAR2(60));
CREATE TABLE "TAVRO_PCP.ITEM_TABELA_PCP" (ID_ITEM_TABELA_PCP NUMBER PRIMARY KEY, ID_TABELA_PCP NUMBER,
  SEQUENCIAL_PRODUTO NUMBER, ID_ORDEM_VENDA NUMBER);
CREATE TABLE "TAVRO_PCP.LOTE_SEPARACAO" (ID_LOTE_SEPARACAO NUMBER PRIMARY KEY, CODIGO_EMPRESA NUMBER,
  SEQUENCIAL_PRODUTO NUMBER, DATA_LOTE DATE, SEQUENCIA_LOTE NUMBER, PESO_LIMITE_LOTE NUMBER(12,3),
  PESO_PRODUZIDO NUMBER(12,3), TOTAL_AMOSTRAS NUMBER, SITUACAO CHAR(1), USUARIO_ALTERACAO_PESO VARCHAR2(30),
  DATA_ALTERACAO_PESO DATE);
CREATE TABLE "TAVRO_PCP.PRE_ETIQUETA" (ID_PRE_ETIQUETA NUMBER PRIMARY KEY, ID_LOTE_SEPARACAO NUMBER,
  ID_TABELA_PCP NUMBER, SEQUENCIAL_PRODUTO NUMBER, SEQUENCIA_ETIQUETA NUMBER, DATA_CRIACAO DATE,
  USUARIO_CRIACAO VARCHAR2(30), PESO_LIQUIDO NUMBER(12,3), PECAS NUMBER, AMOSTRA CHAR(1), AMOSTRA_AUTOMATICA NUMBER(1),
  DATA_SEPARACAO_AMOSTRA DATE, USER_SEPARACAO_AMOSTRA VARCHAR2(30), DATA_COLETA_AMOSTRA DATE,
  AMOSTRA_SETADA_ENC_OP NUMBER(1), ULTIMA_ETIQUETA_LOTE NUMBER(1));
CREATE TABLE "TAVRO_PCP.PRODUCAO_AUTOMATICA" (ID_PRODUCAO_AUTOMATICA NUMBER PRIMARY KEY, ID_PRE_ETIQUETA NUMBER,
  ID_LOTE_ENTRADA NUMBER);
CREATE TABLE "TAVRO_PCP.LOTE_ENTRADA" (ID_LOTE_ENTRADA NUMBER PRIMARY KEY, NUMERO_CAIXA VARCHAR2(20),
  ID_ENDERECO_ALMOXARIFADO NUMBER);
CREATE TABLE "TAVRO_MAT.CAMARA" (ID_CAMARA NUMBER PRIMARY KEY, CODIGO_CAMARA VARCHAR2(10), DESCRICAO VARCHAR2(60));
CREATE TABLE "TAVRO_MAT.ENDERECO_ALMOXARIFADO" (ID_ENDERECO_ALMOXARIFADO NUMBER PRIMARY KEY, ID_CAMARA NUMBER,
  BUSCA VARCHAR2(20), DESCRICAO VARCHAR2(60));
)";

// Lots of company 1 on 15/12/2026: 1001 open and complete (produced = limit), 1002 inconsistent with
// four pre-labels, 1003 closed (order 501, product 100300). Lot 1004 belongs to company 2 and 1005 to
// another day. Pre-labels of lot 1002 (order 500): 2001 automatic sample, first box, entry lot with box
// CX-01 in chamber C01; 2002 no sample, box CX-02 without address; 2003 manual sample, the last box,
// drawn at the order's closing, automatic production without entry lot; 2004 automatic sample
// without automatic production.
const char* kPlant = R"(
INSERT INTO "TAVRO_FIS.EMPRESA" VALUES (1, 'Frigorífico Modelo Ltda', NULL), (2, 'Abatedouro São João S/A', NULL);
INSERT INTO "TAVRO.EMPRESAS_PERMITIDAS" VALUES (1), (2);
INSERT INTO "TAVRO_VEN.PRODUTO" VALUES (10, '100200', 'Picanha Bovina', 1, 1), (11, '100300', 'Fraldinha', 1, 1),
  (12, '100400', 'Costela Suína', 0, 0);
INSERT INTO "TAVRO_PEC.DESTINO_ABATE" VALUES (1, 'Mercado Interno', 1, 1, 1, 1, 3, 2), (2, 'China', 0, 0, 0, 0, 0, 3);
INSERT INTO "TAVRO_VEN.ORDEM_VENDA" VALUES (1, 1), (2, 2);
INSERT INTO "TAVRO_PCP.TABELA_PCP" VALUES (500, 1, '2026-12-15 00:00:00', 'OP Picanha Dezembro'),
  (501, 1, '2026-12-14 00:00:00', 'OP Fraldinha');
INSERT INTO "TAVRO_PCP.ITEM_TABELA_PCP" VALUES (1, 500, 10, 1), (2, 501, 11, 2);
INSERT INTO "TAVRO_PCP.LOTE_SEPARACAO" VALUES
  (1001, 1, 10, '2026-12-15 00:00:00', 1, 100, 100, 0, 'A', NULL, NULL),
  (1002, 1, 10, '2026-12-15 00:00:00', 2, 200, 50.5, 3, 'I', 'OPERADOR', '2026-12-15 09:00:00'),
  (1003, 1, 11, '2026-12-15 00:00:00', 3, 80, 10, 0, 'F', NULL, NULL),
  (1004, 2, 10, '2026-12-15 00:00:00', 1, 90, 0, 0, 'A', NULL, NULL),
  (1005, 1, 10, '2026-12-14 00:00:00', 1, 90, 0, 0, 'A', NULL, NULL);
INSERT INTO "TAVRO_PCP.PRE_ETIQUETA" VALUES
  (2001, 1002, 500, 10, 1, '2026-12-15 14:05:37', 'BALANCA1', 20.5, 2, 'S', 1, NULL, NULL, '2026-12-15 15:00:00', 0, 0),
  (2002, 1002, 500, 10, 2, '2026-12-15 14:10:00', 'BALANCA1', 21, 3, NULL, NULL, NULL, NULL, NULL, 0, 0),
  (2003, 1002, 500, 10, 3, '2026-12-15 14:20:09', 'BALANCA1', 22.25, 1, 'S', 0, '2026-12-15 16:00:00', 'OPERADOR',
   NULL, 1, 1),
  (2004, 1002, 500, 10, 4, '2026-12-15 14:30:00', 'BALANCA2', 19, 2, 'S', 1, NULL, NULL, NULL, 0, 0),
  (2101, 1001, 500, 10, 1, '2026-12-15 08:00:00', 'BALANCA1', 25, 2, NULL, NULL, NULL, NULL, NULL, 0, 0),
  (2201, 1003, 501, 11, 1, '2026-12-15 08:30:00', 'BALANCA2', 18, 1, NULL, NULL, NULL, NULL, NULL, 0, 0);
INSERT INTO "TAVRO_MAT.CAMARA" VALUES (6001, 'C01', 'Câmara 01 - Resfriados');
INSERT INTO "TAVRO_MAT.ENDERECO_ALMOXARIFADO" VALUES (5001, 6001, 'A-3-2', 'Rua A - Prédio 3 - Nível 2');
INSERT INTO "TAVRO_PCP.LOTE_ENTRADA" VALUES (4001, 'CX-01', 5001), (4002, 'CX-02', NULL);
INSERT INTO "TAVRO_PCP.PRODUCAO_AUTOMATICA" VALUES (3001, 2001, 4001), (3002, 2002, 4002), (3003, 2003, NULL);
)";

std::string show(const data::SqlValue& value) {
    switch (value.index()) {
    case 0:
        return "~";
    case 1:
        return std::to_string(std::get<std::int64_t>(value));
    case 2: {
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(value));
        return std::string(buffer, end);
    }
    case 3:
        return std::get<std::string>(value);
    default:
        return "<blob>";
    }
}

// Binds by name in any letter case, as the module's parameters are named; every name must be used.
void bindAll(data::Statement& statement, const std::vector<std::pair<std::string, data::SqlValue>>& params) {
    for (const auto& [name, value] : params) {
        std::string upper = ":" + name;
        for (char& c : upper)
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        EXPECT_TRUE(statement.bind(upper, value)) << "no parameter " << upper;
    }
}

} // namespace

TranslateFixture::TranslateFixture() : db(data::Connection::open(":memory:", true)) {
    sqlite3* h = db.handle();
    registerFunction(h, "ora_concat", -1, concat);
    registerFunction(h, "ora_decode", -1, decode);
    registerFunction(h, "ora_lpad", -1, lpad);
    registerFunction(h, "ora_rpad", -1, rpad);
    registerFunction(h, "ora_substr", -1, substr);
    registerFunction(h, "ora_trim", 1, trim);
    registerFunction(h, "ora_upper", 1, upper);
    registerFunction(h, "ora_lower", 1, identity);
    registerFunction(h, "ora_to_char", -1, toChar);
    registerFunction(h, "ora_to_date", -1, toDate);
    registerFunction(h, "ora_implicit_date", 1, identity);
    registerFunction(h, "ora_implicit_number", 1, identity);
    registerFunction(h, "ora_sysdate", 0, sysdate);
    registerFunction(h, "ora_user", 0, user);
    registerFunction(h, "ora_set_role", 2, one);
    registerFunction(h, "tavro_pkg_tavro_get_empresa", 0, one);
    registerFunction(h, "tavro_pkg_tavro_set_empresa", 1, nothing);
    registerFunction(h, "tavro_pkg_tavro_get_no_insert", 0, zero);
    registerFunction(h, "tavro_pkg_tavro_get_no_update", 0, one);
    registerFunction(h, "tavro_pkg_tavro_get_no_delete", 0, zero);
    registerFunction(h, "tavro_set_nls_parameters", 0, nothing);
    registerFunction(h, "tavro_pkg_erro_mensagem_erro", 1, identity);
    registerFunction(h, "tavro_fis_pkg_inconsistencia_contabil_grava_inconsistencia", 0, nothing);
    registerFunction(h, "tavro_fis_pkg_inconsistencia_contabil_zera_inconsistencia", 0, nothing);
    registerFunction(h, "tavro_pcp_pkg_lote_separacao_etiqueta_lote", 4, lotNumber);
    db.exec(kSchema);
    catalog = std::make_unique<data::SqliteCatalog>(h);
    translator = std::make_unique<data::Translator>(*catalog);
}

void TranslateFixture::insertPlant() {
    db.exec(kPlant);
}

std::string TranslateFixture::sqlOf(std::string_view oracle) {
    auto translation = translator->translate(oracle);
    EXPECT_EQ(translation->statements.size(), 1u) << oracle;
    return translation->statements.empty() ? std::string() : translation->statements.front().sql;
}

std::string TranslateFixture::errorOf(std::string_view oracle) {
    try {
        translator->translateUncached(oracle);
    } catch (const data::TranslationError& e) {
        return e.what();
    }
    return {};
}

std::vector<std::string>
TranslateFixture::rows(std::string_view oracle,
                       const std::vector<std::pair<std::string, data::SqlValue>>& params) {
    data::Statement statement(db.handle(), sqlOf(oracle));
    bindAll(statement, params);
    std::vector<std::string> result;
    while (statement.step()) {
        std::string row;
        for (int i = 0; i < statement.columnCount(); ++i)
            row += (i ? "|" : "") + show(statement.column(i));
        result.push_back(row);
    }
    return result;
}

std::vector<std::string> TranslateFixture::columns(std::string_view oracle) {
    data::Statement statement(db.handle(), sqlOf(oracle));
    std::vector<std::string> names;
    for (int i = 0; i < statement.columnCount(); ++i)
        names.push_back(statement.columnName(i));
    return names;
}

void TranslateFixture::execute(std::string_view oracle,
                               const std::vector<std::pair<std::string, data::SqlValue>>& params) {
    auto translation = translator->translate(oracle);
    for (const auto& s : translation->statements) {
        data::Statement statement(db.handle(), s.sql);
        std::vector<std::pair<std::string, data::SqlValue>> used;
        for (const auto& param : params) {
            std::string upper = param.first;
            for (char& c : upper)
                c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
            if (std::find(s.parameters.begin(), s.parameters.end(), upper) != s.parameters.end())
                used.push_back(param);
        }
        bindAll(statement, used);
        while (statement.step()) {
        }
    }
}

} // namespace tavro::test
