// The process-wide system information record and its one report in the log.

#include <chrono>

#include "base/log.h"
#include "base/system/system_report.h"

namespace {

struct collected_t {
    SystemInformation info;
    std::vector<std::u16string> lines;
};

const collected_t& collected() {
    // Built once, with thread-safe initialisation, so the report is logged
    // once however many threads ask.
    static const collected_t c = [] {
        collected_t r;
        r.lines = BuildSystemReport(ProbeSystem(), r.info);
        for (const std::u16string& line : r.lines)
            LogPrintfW(u"%s", line);
        return r;
    }();
    return c;
}

}  // namespace

SystemProbe ProbeSystem() {
    SystemProbe p;
    p.cpu = platform::read_cpuid();
    p.affinity_processors = platform::count_affinity_processors();
    p.physical_cores = platform::count_physical_cores();
    p.online_processors = platform::count_online_processors();
    // The time-stamp counter is CPUID leaf 1 EDX bit 4. The frequency is
    // taken over the measured stretch, not an assumed 500 microseconds.
    if (p.cpu.available && (p.cpu.leaf1_edx & (1u << 4))) {
        p.tsc = platform::measure_tsc(std::chrono::microseconds(500));
    }
    p.os = platform::read_os_info();
    p.locale = platform::user_locale_name();
    platform::read_memory_status(p.memory);
    return p;
}

const SystemInformation* GetSystemInformation() {
    return &collected().info;
}

const std::vector<std::u16string>& GetSystemReportLines() {
    return collected().lines;
}
