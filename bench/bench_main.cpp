/*
 * Runs the chosen benchmarks through a reporter that forwards to the library's own and remembers
 * errors, then runs the registered clean-ups and turns the remembered errors into the exit status.
 */
#include "bench/bench_main.h"

#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {
namespace {

std::vector<std::function<void()>>& CleanUps() {
    // Made on first call, so a clean-up can be registered at any time, even during static
    // initialisation.
    static std::vector<std::function<void()>> clean_ups;
    return clean_ups;
}

// The display reporter that the command line chose, noting whether any run
// ended with an error.
class ErrorNotingReporter : public benchmark::BenchmarkReporter {
public:
    explicit ErrorNotingReporter(benchmark::BenchmarkReporter* shown) : shown_(shown) {}

    bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            failed_ = failed_ || run.error_occurred;
        shown_->ReportRuns(runs);
    }
    void Finalize() override { shown_->Finalize(); }

    bool failed() const { return failed_; }

private:
    benchmark::BenchmarkReporter* shown_;  // the library's; it keeps it
    bool failed_ = false;
};

}  // namespace

void AtBenchmarksEnd(std::function<void()> clean_up) {
    CleanUps().push_back(std::move(clean_up));
}

}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::ErrorNotingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& clean_ups = bench::CleanUps();
    while (!clean_ups.empty()) {
        // Moved out and popped before the call, because a clean-up may register another and so
        // change the vector. With A and B registered, B runs first; if B adds C, C runs before A.
        const std::function<void()> clean_up = std::move(clean_ups.back());
        clean_ups.pop_back();
        clean_up();
    }
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
