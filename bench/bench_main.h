#pragma once

// The main function of the benchmark programs (bench_main.cpp), in place of
// the library's: it runs the benchmarks that the command line picks, then
// the clean-ups that benchmarks asked for, and ends with status 1 when a
// benchmark ended with an error (State::SkipWithError), 0 otherwise.

#include <functional>

namespace bench {

// Runs `clean_up` once the benchmarks have run, before the program's static
// objects are destroyed: for what a benchmark keeps from one run to the next
// (a device, a window) and must not leave to the program's exit. Clean-ups
// run in the reverse order of their registration.
void AtBenchmarksEnd(std::function<void()> clean_up);

}  // namespace bench
