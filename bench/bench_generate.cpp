// Generation of demo host databases: the default demo and the plant scale (20 000 lots, 2 000 000
// pre-labels), with the size of the file it gives.

#include "bench_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Both benchmarks run through here; only the options differ. The counters keep the last
// iteration's values, since each pass overwrites them.
void generate(benchmark::State& state, const tavro::hostdb::DemoOptions& options) {
    QTemporaryDir dir;
    double bytes = 0;
    double lots = 0, labels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QString path = dir.filePath("demo.db");
        // Every iteration reuses the same path, so the previous database has to go first; on the
        // first pass there is nothing to remove and the false result is ignored.
        QFile::remove(path);
        state.ResumeTiming();
        {
            auto db = tavro::hostdb::openAdmin(path.toStdString());
            auto summary = tavro::hostdb::generateDemo(db.handle(), options);
            lots = summary.lots;
            labels = static_cast<double>(summary.preLabels);
        }
        // Read after the inner block, once db has been destroyed, so its teardown is part of the
        // measured time.
        bytes = static_cast<double>(QFile(path).size());
    }
    // Binary megabytes: 3145728 bytes show as 3.
    state.counters["file_MB"] = bytes / (1024.0 * 1024.0);
    state.counters["lots"] = lots;
    state.counters["pre_labels"] = labels;
}

void BM_GenerateDefaultDemo(benchmark::State& state) {
    tavro::hostdb::DemoOptions options;
    options.today = tavro::bench::benchToday();
    generate(state, options);
}
BENCHMARK(BM_GenerateDefaultDemo)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GeneratePlantScale(benchmark::State& state) {
    auto options = tavro::hostdb::DemoOptions::plantScale();
    options.today = tavro::bench::benchToday();
    generate(state, options);
}
BENCHMARK(BM_GeneratePlantScale)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
