// The document-number formatter with the company's scheme against snprintf of the same
// text, in alternating blocks of one run ("ratio" is formatter/snprintf; "per_second" the
// formatter's numbers per second on one core).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/paired.hpp"
#include "procs/numbering/formatters.hpp"
#include "shared/configuration_group.hpp"

namespace num = yeb::numbering;
using yeb::SHORT;

namespace {

constexpr int kBlocks = 64;
const char* const kSeries[] = {"A", "FV", "KOR", "MAG1", "ABCDE"};

// The same index in both vectors stands for the same number, once as parts for snprintf and once
// packed for the formatter, so both sides format equal input.
struct Blocks {
    std::vector<num::NumberParts> parts;
    std::vector<std::string> blocks;
    Blocks() {
        for (int i = 0; i < kBlocks; ++i) {
            num::NumberParts p;
            p.Rok = static_cast<SHORT>(2020 + i % 7);
            p.Miesiac = static_cast<yeb::BYTE>(1 + i % 12);
            p.Seria = kSeries[i % 5];
            // The product is taken before the remainder: i = 1 gives number 7920, with year 2021,
            // month 2 and series FV.
            p.Numer = 1 + i * 7919 % 100000;
            parts.push_back(p);
            blocks.push_back(num::full_number_block(p));
        }
    }
};
const Blocks& blocks() {
    // Built on the first call, which the benchmarks make before timing starts.
    static const Blocks b;
    return b;
}

void use_scheme(const char* scheme) {
    // The scheme is shared configuration, not an argument of the formatter, so each benchmark must
    // set it before its first call.
    yeb::shared::Grupa_konfiguracji::update([&](auto& g) { g.SchematNumeracji = scheme; });
}

void BM_FormatCompanyScheme(benchmark::State& state) {
    use_scheme("1/3/5");
    const Blocks& b = blocks();
    yeb::bench::paired(
        state, 4096,
        [&](int i) {
            std::string s = num::FORMATUJNUMERDOKUMENTU(b.blocks[i % kBlocks], std::nullopt, std::nullopt, std::nullopt);
            benchmark::DoNotOptimize(s);
        },
        [&](int i) {
            const auto& p = b.parts[i % kBlocks];
            char buf[64];
            // For the entry with i = 1 this gives "7920/21/FV". The returned length leaves out the
            // terminator and sizes the string without another scan.
            const int n = std::snprintf(buf, sizeof buf, "%d/%02d/%s", p.Numer, p.Rok % 100, p.Seria.c_str());
            std::string s(buf, static_cast<std::size_t>(n));
            benchmark::DoNotOptimize(s);
        });
}

void BM_FormatFullSchemeWithKind(benchmark::State& state) {
    use_scheme("2-4-5/7");
    const Blocks& b = blocks();
    const std::optional<SHORT> kind = SHORT{640};  // a fixed abbreviation: "OZ-"
    yeb::bench::paired(
        state, 4096,
        [&](int i) {
            std::string s = num::FORMATUJNUMERDOKUMENTU(b.blocks[i % kBlocks], kind, std::nullopt, std::nullopt);
            benchmark::DoNotOptimize(s);
        },
        [&](int i) {
            const auto& p = b.parts[i % kBlocks];
            char buf[64];
            // The entry with i = 1 gives "OZ-00007920-2021-FV/02": the number padded to eight
            // digits, the year in full and the month in two.
            const int n = std::snprintf(buf, sizeof buf, "OZ-%08d-%d-%s/%02d", p.Numer, p.Rok, p.Seria.c_str(), p.Miesiac);
            std::string s(buf, static_cast<std::size_t>(n));
            benchmark::DoNotOptimize(s);
        });
}

}  // namespace

// Each iteration is a pair of 4096-call blocks, so the median is taken over up to 400 ratios.
BENCHMARK(BM_FormatCompanyScheme)->Iterations(400);
BENCHMARK(BM_FormatFullSchemeWithKind)->Iterations(400);

BENCHMARK_MAIN();
