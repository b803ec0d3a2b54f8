// A subject timed against its baseline in alternating blocks of one process: a change of
// the machine's speed (another job, frequency scaling) touches both sides of a pair alike,
// so the ratio of one run can be judged on a noisy machine. Each benchmark iteration is
// one pair; the counters are the ratio subject/baseline (median, and the 10th and 90th
// percentiles of the pairs as its spread) and the subject's calls per second.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

namespace yeb::bench {

struct PairedResult {
    double median = 0, p10 = 0, p90 = 0, subject_per_second = 0;
};

inline PairedResult summarise(std::vector<double> ratios, double subject_ns_total, std::int64_t subject_calls) {
    PairedResult r;
    if (ratios.empty()) return r;
    std::sort(ratios.begin(), ratios.end());
    const auto at = [&](double q) { return ratios[static_cast<std::size_t>(q * static_cast<double>(ratios.size() - 1))]; };
    r.median = at(0.5), r.p10 = at(0.1), r.p90 = at(0.9);
    if (subject_ns_total > 0) r.subject_per_second = static_cast<double>(subject_calls) * 1e9 / subject_ns_total;
    return r;
}

inline void report(benchmark::State& state, const PairedResult& r, const char* name = "ratio") {
    const std::string n(name);
    state.counters[n] = r.median;
    state.counters[n + "_p10"] = r.p10;
    state.counters[n + "_p90"] = r.p90;
    state.counters["per_second"] = r.subject_per_second;
}

struct NoSetup {
    void operator()() const {}
};

// `subject(i)` and `baseline(i)` are called `block` times each per pair, i counting up;
// `before_subject()` and `before_baseline()` run untimed before each side's block.
template <class Subject, class Baseline, class SubjectSetup = NoSetup, class BaselineSetup = NoSetup>
void paired(benchmark::State& state, int block, Subject&& subject, Baseline&& baseline,
            SubjectSetup&& before_subject = {}, BaselineSetup&& before_baseline = {}) {
    using clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    double subject_ns = 0;
    std::int64_t calls = 0;
    int i = 0;
    // One pair untimed first: the first block of either side pays for caches and plans.
    before_subject();
    for (int k = 0; k < block; ++k) subject(i + k);
    before_baseline();
    for (int k = 0; k < block; ++k) baseline(i + block + k);
    i += 2 * block;
    for (auto _ : state) {
        const bool subject_first = (ratios.size() % 2) == 0;  // neither side always runs warm
        double ns[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            const bool is_subject = (side == 0) == subject_first;
            const int start = i;
            if (is_subject) before_subject();
            else before_baseline();
            const auto t0 = clock::now();
            if (is_subject)
                for (int k = 0; k < block; ++k) subject(start + k);
            else
                for (int k = 0; k < block; ++k) baseline(start + k);
            ns[is_subject ? 0 : 1] = std::chrono::duration<double, std::nano>(clock::now() - t0).count();
        }
        i += block;
        if (std::getenv("YEB_BENCH_PAIRS"))
            std::fprintf(stderr, "pair %zu: subject %s %.0f ns, baseline %.0f ns\n", ratios.size(),
                         subject_first ? "first" : "second", ns[0] / block, ns[1] / block);
        if (ns[1] > 0) ratios.push_back(ns[0] / ns[1]);
        subject_ns += ns[0];
        calls += block;
    }
    report(state, summarise(std::move(ratios), subject_ns, calls));
}

}  // namespace yeb::bench
