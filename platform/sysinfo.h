#pragma once

// Probes of the machine for the system information report: the processor's
// CPUID leaves and time-stamp counter, processor counts, the operating system,
// the user's locale and the memory. Each probe returns plain facts; a probe
// that fails leaves its defaults (0, 1 for counts, empty texts).

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace platform {

// The CPUID leaves the report reads. `available` is false where the processor
// has no CPUID instruction (or is not an x86 processor); every other field is
// then 0 or empty.
struct cpuid_info {
    bool available = false;
    std::string vendor;  // leaf 0: the 12-character vendor string
    std::uint32_t leaf1_eax = 0, leaf1_ebx = 0, leaf1_ecx = 0, leaf1_edx = 0;
    std::uint32_t leaf7_ebx = 0;             // leaf 7 sub-leaf 0 (0 when leaf 7 is missing)
    std::uint32_t max_extended_leaf = 0;     // leaf 0x80000000 EAX
    std::uint32_t ext_ecx = 0, ext_edx = 0;  // leaf 0x80000001 (0 when missing)
    std::string brand;  // leaves 0x80000002-4 up to their first NUL, untrimmed; empty when missing
};

cpuid_info read_cpuid();

// Time-stamp counter ticks over a measured stretch of the steady clock.
struct tsc_sample {
    bool measured = false;
    std::uint64_t ticks = 0;
    std::uint64_t elapsed_ns = 0;
};

// Counts time-stamp counter ticks for at least `minimum`, with the calling
// thread pinned to the lowest processor it may run on and its priority raised
// where the system allows; both are restored before returning. Not measured
// without a time-stamp counter.
tsc_sample measure_tsc(std::chrono::nanoseconds minimum);

// Processors the process may run on (its affinity set); at least 1.
std::uint32_t count_affinity_processors();

// Processors online in the system; at least 1.
std::uint32_t count_online_processors();

// Physical cores: the distinct sibling sets under
// `cpu_root`/cpuN/topology ("core_cpus_list", else "thread_siblings_list");
// 1 when none can be read.
std::uint32_t count_physical_cores(const std::string& cpu_root = "/sys/devices/system/cpu");

// The running system as uname and os-release describe it (UTF-8 texts).
struct os_info {
    std::string sysname;      // "Linux"
    std::string release;      // kernel release, "6.1.0-18-amd64"
    std::string machine;      // "x86_64"
    std::string pretty_name;  // os-release PRETTY_NAME, else NAME and VERSION
};

// `os_release_path` empty tries "/etc/os-release" and then
// "/usr/lib/os-release".
os_info read_os_info(const std::string& os_release_path = {});

// The KEY=VALUE assignments of an os-release text, with shell quoting and
// backslash escapes removed; comments, blank and malformed lines are skipped.
std::map<std::string, std::string> parse_os_release(std::string_view text);

// The memory figures in the layout the report keeps (bytes; load in percent).
// Figures the system does not give stay 0.
struct memory_status {
    std::uint32_t length = sizeof(memory_status);
    std::uint32_t memory_load = 0;
    std::uint64_t total_phys = 0;
    std::uint64_t avail_phys = 0;
    std::uint64_t total_page_file = 0;  // physical memory and swap together
    std::uint64_t avail_page_file = 0;
    std::uint64_t total_virtual = 0;
    std::uint64_t avail_virtual = 0;
    std::uint64_t avail_extended_virtual = 0;
};

// False (and the figures 0) when the system gives none.
bool read_memory_status(memory_status& status);

// The user's locale for messages: the first set of LC_ALL, LC_MESSAGES and
// LANG, as it stands ("de_DE.UTF-8", "C"); empty when none is set.
std::string user_locale_name();

}  // namespace platform
