// Decimal arithmetic and number pictures against snprintf of a double, in one run:
// each yeb benchmark reports "x_snprintf", its time per item over the snprintf baseline's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/num/num.hpp"

using yeb::num::Decimal;

namespace {

constexpr int kValues = 64;

// For i from 0 to 63 the product stays below the modulus, so the values climb evenly by 79.19 from
// -2500.00 to 2488.97 and cover both signs.
double value_at(int i) { return (i * 7919 % 1000003) / 100.0 - 2500.0; }

struct Decimals {
    Decimal v[kValues];
    Decimals() {
        // Converted ahead of the timed loops. The result is dereferenced unchecked, so value_at
        // must stay within what from_double accepts.
        for (int i = 0; i < kValues; ++i) v[i] = *Decimal::from_double(value_at(i));
    }
};
const Decimals& decimals() {
    static const Decimals d;
    return d;
}
// The index must lie between 0 and kValues - 1, which run() guarantees.
Decimal decimal_at(int i) { return decimals().v[i]; }

// Nanoseconds per snprintf("%.2f") of a double, measured once before the others.
double baseline_ns() {
    // Runs at the first report(), after that benchmark's own loop has been timed, and the result
    // is kept for the rest of the process.
    static const double ns = [] {
        char buf[64];
        constexpr int kRounds = 200000;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            std::snprintf(buf, sizeof buf, "%15.2f", value_at(i % kValues));
            benchmark::DoNotOptimize(buf);
        }
        const auto t1 = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::nano>(t1 - t0).count() / kRounds;
    }();
    return ns;
}

void report(benchmark::State& state, std::chrono::steady_clock::duration spent) {
    // Must follow the loop, when the iteration count is final. With 60 ns per item against a
    // baseline of 120 ns the counter shows 0.5.
    const double ns = std::chrono::duration<double, std::nano>(spent).count() /
                      static_cast<double>(state.iterations());
    state.counters["x_snprintf"] = ns / baseline_ns();
}

template <class F>
void run(benchmark::State& state, F&& f) {
    int i = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        f(i);
        // The index step is part of the timed loop, so each benchmark carries the same small
        // overhead.
        i = (i + 1) % kValues;
    }
    report(state, std::chrono::steady_clock::now() - t0);
}

void BM_SnprintfDouble(benchmark::State& state) {
    char buf[64];
    // The same call as in the baseline, so a counter far from 1 shows how noisy the run was.
    run(state, [&](int i) {
        std::snprintf(buf, sizeof buf, "%15.2f", value_at(i));
        benchmark::DoNotOptimize(buf);
    });
}

void BM_DecimalAddSameScale(benchmark::State& state) {
    Decimal acc = 0;
    const Decimal step = Decimal::from_units(12345, 2);
    run(state, [&](int) {
        // Each sum feeds the next one, so the additions cannot overlap: 123.45, 246.90 and so on.
        acc = acc + step;
        benchmark::DoNotOptimize(acc);
    });
}

void BM_DecimalMulRound2(benchmark::State& state) {
    const Decimal rate = *Decimal::parse("1.2345");
    run(state, [&](int i) {
        // Rounds to two places: for i = 1, -2420.81 * 1.2345 = -2988.489945 becomes -2988.49.
        Decimal r = yeb::num::mul(decimal_at(i), rate, 2);
        benchmark::DoNotOptimize(r);
    });
}

void BM_DecimalDiv10(benchmark::State& state) {
    const Decimal d = *Decimal::parse("3.7");
    run(state, [&](int i) {
        Decimal r = yeb::num::div(decimal_at(i), d, 10);
        benchmark::DoNotOptimize(r);
    });
}

void BM_DecimalFromDouble(benchmark::State& state) {
    run(state, [&](int i) {
        auto r = Decimal::from_double(value_at(i));
        benchmark::DoNotOptimize(r);
    });
}

void BM_PictureDecimal(benchmark::State& state) {
    // Parsed once, outside the loop, so only the formatting is timed; BM_PictureDouble passes the
    // picture as text on each call.
    const auto pic = *yeb::num::parse_number_picture("@n-15.2");
    run(state, [&](int i) {
        std::string s = yeb::num::format_number(decimal_at(i), pic);
        benchmark::DoNotOptimize(s);
    });
}

void BM_PictureDouble(benchmark::State& state) {
    run(state, [&](int i) {
        std::string s = yeb::num::format_number(value_at(i), "@n-15.2");
        benchmark::DoNotOptimize(s);
    });
}

}  // namespace

BENCHMARK(BM_SnprintfDouble);
BENCHMARK(BM_DecimalAddSameScale);
BENCHMARK(BM_DecimalMulRound2);
BENCHMARK(BM_DecimalDiv10);
BENCHMARK(BM_DecimalFromDouble);
BENCHMARK(BM_PictureDecimal);
BENCHMARK(BM_PictureDouble);

BENCHMARK_MAIN();
