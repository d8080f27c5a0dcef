#pragma once

// The system information report: facts about the processor, the operating
// system, the user's language and the memory, written to the log once under
// "[Information]" and kept in one process-wide SystemInformation record. Its
// physical-core count sizes the skinning workers.
//
// The lines (fixed wording and column alignment, for support):
//   [Information]
//   CPU Vendor:      GenuineIntel
//   CPU Feature:     FPU TimeStamp MMX SSE4.2 AVX2 BMI2 FMA Intel64
//   CPU ID:          Type:00 Family:06 Model:0a Stepping:03
//   CPU Detected:    Intel(R) Core(TM) i7 CPU @ 3.20GHz
//   CPU Frequency:   3.19GHz
//   CPU Number of    Physical cores:     4
//                    Logical threads:    8
//                    Logical processors: 8
//   OS:              Debian GNU/Linux 12 (bookworm) (x86_64) Linux 6.1.0-18-amd64
//   User Language:   English (United States)
//   Memory:          15.54GB
// The CPU lines need the CPUID instruction; the frequency line a time-stamp
// counter. This system has no drive letters and no DirectX setup library, so
// the report has no drive list and no DirectX line, and the Windows version
// flags stay 0.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sysinfo.h"

struct SystemInformation {
    std::uint32_t size;                // sizeof(SystemInformation)
    std::uint32_t features_1d;         // CPUID leaf 1 EDX
    std::uint32_t features_1c;         // CPUID leaf 1 ECX
    std::uint32_t features_7b;         // CPUID leaf 7 sub-leaf 0 EBX
    std::uint32_t ext_features_d;      // CPUID leaf 0x80000001 EDX (0 when missing)
    std::uint32_t ext_features_c;      // CPUID leaf 0x80000001 ECX (0 when missing)
    std::uint32_t cpu_frequency;       // hundredths of a megahertz; 0 when not measured
    std::uint32_t brand_index;         // CPUID leaf 1 EBX bits 0-7
    char vendor[16];                   // the 12-character CPUID vendor string
    char processor_name[64];           // trimmed brand string, or a composed name
    std::uint32_t logical_processors;  // processors of the affinity set, at least 1
    std::uint32_t physical_cores;      // at least 1
    std::uint32_t logical_threads;     // processors online, at least 1
    // Operating-system generation bits of the stored report; always 0 here.
    std::uint32_t os_flags;
    char16_t os_name[256];       // the text of the "OS:" line
    char16_t user_language[34];  // the text of the "User Language:" line
    platform::memory_status memory;
};

// Everything the report is made from, as the probes found it.
struct SystemProbe {
    platform::cpuid_info cpu;
    platform::tsc_sample tsc;  // unmeasured without a time-stamp counter
    std::uint32_t affinity_processors = 1;
    std::uint32_t physical_cores = 1;
    std::uint32_t online_processors = 1;
    platform::os_info os;
    std::string locale;  // "de_DE.UTF-8", "C", or empty
    platform::memory_status memory;
};

// Runs the probes of platform/sysinfo.h; the frequency is measured over at
// least 500 microseconds when there is a time-stamp counter.
SystemProbe ProbeSystem();

// Fills `info` (zeroed first) from `probe` and returns the report's lines as
// they are written to the log, each to be followed by a line break; the first
// is "\r\n[Information]".
std::vector<std::u16string> BuildSystemReport(const SystemProbe& probe, SystemInformation& info);

// The process-wide record. The first call probes, writes the report to the
// log and keeps both; every later call returns the same record at once.
const SystemInformation* GetSystemInformation();

// The lines that the first GetSystemInformation wrote (collecting them, and
// so logging them, if that has not happened yet).
const std::vector<std::u16string>& GetSystemReportLines();
