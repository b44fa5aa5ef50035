// Cost of translating the module's statements, uncached (first use) and through the cache.

#include "hostdb.h"
#include "module_statements.h"
#include "oracle_translator.h"
#include "sqlite_catalog.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

const char* const kStatements[] = {
    "select TAVRO.PKG_TAVRO.Get_Empresa EMPRESA from dual",
    "INSERT INTO TAVRO.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( :CHAVE , :DADOS )",
    tavro::test::kLotQuery,
    tavro::test::kPreLabelQuery,
    tavro::test::kPendingSamplesQuery,
};
const char* const kNames[] = {"get_empresa", "insert_in_list", "lot_query", "pre_label_query",
                              "pending_samples"};

struct Fixture {
    tavro::data::Connection db = tavro::hostdb::openAdmin(":memory:");
    tavro::data::SqliteCatalog catalog{db.handle()};
    tavro::data::Translator translator{catalog};
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_TranslateUncached(benchmark::State& state) {
    const char* sql = kStatements[state.range(0)];
    state.SetLabel(kNames[state.range(0)]);
    auto& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.translator.translateUncached(sql));
}
BENCHMARK(BM_TranslateUncached)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_TranslateCached(benchmark::State& state) {
    const char* sql = kStatements[state.range(0)];
    state.SetLabel(kNames[state.range(0)]);
    auto& f = fixture();
    f.translator.translate(sql);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.translator.translate(sql));
}
BENCHMARK(BM_TranslateCached)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The module's lot list, uncached, for each host database: SQLite (0) and PostgreSQL (1). The
// PostgreSQL generator runs after the same rewrites.
void BM_TranslateLotList(benchmark::State& state) {
    const auto target =
        state.range(0) == 0 ? tavro::data::SqlTarget::Sqlite : tavro::data::SqlTarget::Postgres;
    state.SetLabel(target == tavro::data::SqlTarget::Sqlite ? "sqlite" : "postgres");
    const tavro::data::Translator translator(fixture().catalog, target);
    for (auto _ : state)
        benchmark::DoNotOptimize(translator.translateUncached(tavro::test::kLotQuery));
}
BENCHMARK(BM_TranslateLotList)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A statement nested N levels deep: refused before any rewrite beyond the parser's depth of 100.
void BM_TranslateNested(benchmark::State& state) {
    const auto depth = static_cast<std::size_t>(state.range(0));
    const std::string sql =
        "select " + std::string(depth, '(') + "1" + std::string(depth, ')') + " x from dual";
    auto& f = fixture();
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(f.translator.translateUncached(sql));
        } catch (const tavro::data::TranslationError&) {
        }
    }
}
BENCHMARK(BM_TranslateNested)->Arg(100)->Arg(1000)->Arg(40000)->Unit(benchmark::kMicrosecond);

// Generated chains of N terms joined by one operator (0: +, 1: ||, 2: AND of comparisons) and CASE
// nested N levels (3): each translates in time linear in N, or is refused before the work (a chain
// of + and - nests one call per term once translated, beyond the parser's depth of 100). 100 000
// terms must stay well under 100 ms.
void BM_TranslateLongChain(benchmark::State& state) {
    const auto terms = static_cast<std::size_t>(state.range(0));
    const auto shape = state.range(1);
    static const char* const labels[] = {"plus", "concat", "and", "case"};
    state.SetLabel(labels[shape]);
    std::string sql = "select ";
    if (shape == 3) {
        for (std::size_t i = 0; i < terms; ++i)
            sql += "case when 1 = 1 then ";
        sql += "1";
        for (std::size_t i = 0; i < terms; ++i)
            sql += " end";
        sql += " x from dual";
    } else if (shape == 2) {
        sql += "1 x from dual where 1 = 1";
        for (std::size_t i = 1; i < terms; ++i)
            sql += " and 1 = 1";
    } else {
        sql += "1";
        for (std::size_t i = 1; i < terms; ++i)
            sql += shape == 0 ? "+1" : "||1";
        sql += " x from dual";
    }
    auto& f = fixture();
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(f.translator.translateUncached(sql));
        } catch (const tavro::data::TranslationError&) {
        }
    }
    state.SetComplexityN(static_cast<std::int64_t>(terms));
}
BENCHMARK(BM_TranslateLongChain)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
