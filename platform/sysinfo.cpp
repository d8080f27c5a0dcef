/*
 * Gathers facts about the machine from CPUID, the time-stamp counter, libc calls, sysfs and
 * os-release text. The probes are independent and keep no shared state; each builds its result
 * from defaults and fills in what it could read. Text sources pass through read_small_file and
 * trim, while measure_tsc relies on two scoped guards that put the thread's affinity and priority
 * back. On processors other than x86 the CPUID and counter code is left out and those results stay
 * at their defaults.
 */
#include "platform/sysinfo.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define PLATFORM_HAS_CPUID 1
#else
#define PLATFORM_HAS_CPUID 0
#endif

namespace platform {
namespace {

// Reads a small text file whole; empty when it cannot be read. Files larger
// than `limit` are cut there, as the probes only need their start.
std::string read_small_file(const std::string& path, std::size_t limit = 65536) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return {};
    std::string text(limit, '\0');
    // A file shorter than the limit sets the stream's fail bit, which is expected; gcount tells
    // how much arrived and the text is cut to that.
    f.read(text.data(), static_cast<std::streamsize>(limit));
    text.resize(static_cast<std::size_t>(f.gcount()));
    return text;
}

// Returns an owned string, empty when the text is all white space.
std::string trim(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

#if PLATFORM_HAS_CPUID
// Appends the lowest byte first, so 0x64636261 becomes "abcd". CPUID packs its texts into
// registers this way.
void put_le32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The counter read after a serialising CPUID, so that earlier instructions
// have retired before it.
std::uint64_t serialised_tsc() {
    unsigned a, b, c, d;
    // The four results are thrown away; the instruction is run for its ordering effect.
    __cpuid(0, a, b, c, d);
    return __rdtsc();
}
#endif

// Lowers (or raises) the calling thread's nice value and gives back the old
// one; Linux keeps the value per thread.
class thread_priority_boost {
public:
    thread_priority_boost() {
        const id_t tid = static_cast<id_t>(gettid());
        // getpriority can return -1 as a real nice value, so errno, cleared first, is what tells
        // an error.
        errno = 0;
        const int old = getpriority(PRIO_PROCESS, tid);
        if (errno != 0)
            return;
        old_ = old;
        // Lowering the nice value usually needs a privilege. When it is refused, raised_ stays
        // false and the destructor changes nothing.
        raised_ = setpriority(PRIO_PROCESS, tid, -20) == 0;
    }
    ~thread_priority_boost() {
        if (raised_)
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), old_);
    }
    thread_priority_boost(const thread_priority_boost&) = delete;
    thread_priority_boost& operator=(const thread_priority_boost&) = delete;

private:
    int old_ = 0;
    bool raised_ = false;
};

// Pins the calling thread to the lowest processor of its affinity set and
// restores the previous set on destruction.
class thread_pin {
public:
    thread_pin() {
        if (pthread_getaffinity_np(pthread_self(), sizeof(old_), &old_) != 0)
            return;
        // Picks from the processors already allowed, as asking for one outside the set could fail.
        // Only the first is tried; if pinning to it fails, the thread stays as it was.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &old_))
                continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            pinned_ = pthread_setaffinity_np(pthread_self(), sizeof(one), &one) == 0;
            break;
        }
        if (pinned_)
            sched_yield();
    }
    ~thread_pin() {
        if (pinned_)
            pthread_setaffinity_np(pthread_self(), sizeof(old_), &old_);
    }
    thread_pin(const thread_pin&) = delete;
    thread_pin& operator=(const thread_pin&) = delete;

private:
    cpu_set_t old_{};
    bool pinned_ = false;
};

}  // namespace

// Each leaf is read only after the highest supported leaf has been checked, because a processor
// may answer an unsupported leaf with unrelated data instead of zeros.
cpuid_info read_cpuid() {
    cpuid_info info;
#if PLATFORM_HAS_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    // __get_cpuid_max answers 0 when the CPUID instruction is missing (it
    // tries to toggle EFLAGS bit 21 on 32-bit processors); every 64-bit
    // processor has the instruction.
    const unsigned max_leaf = __get_cpuid_max(0, nullptr);
#if defined(__i386__)
    if (max_leaf == 0)
        return info;
#endif
    __cpuid(0, a, b, c, d);
    info.available = true;
    // The vendor text is spread over EBX, EDX and ECX in that order, not in register order.
    put_le32(info.vendor, b);
    put_le32(info.vendor, d);
    put_le32(info.vendor, c);
    if (max_leaf >= 1) {
        __cpuid(1, a, b, c, d);
        info.leaf1_eax = a;
        info.leaf1_ebx = b;
        info.leaf1_ecx = c;
        info.leaf1_edx = d;
    }
    if (max_leaf >= 7) {
        // Leaf 7 takes a sub-leaf number in ECX, which plain __cpuid does not set.
        __cpuid_count(7, 0, a, b, c, d);
        info.leaf7_ebx = b;
    }
    info.max_extended_leaf = __get_cpuid_max(0x80000000u, nullptr);
    if (info.max_extended_leaf >= 0x80000001u) {
        __cpuid(0x80000001u, a, b, c, d);
        info.ext_ecx = c;
        info.ext_edx = d;
    }
    if (info.max_extended_leaf >= 0x80000004u) {
        std::string brand;
        // Three leaves of four registers give 48 bytes of text.
        for (unsigned leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
            __cpuid(leaf, a, b, c, d);
            put_le32(brand, a);
            put_le32(brand, b);
            put_le32(brand, c);
            put_le32(brand, d);
        }
        // Without a NUL, find gives npos and substr keeps all 48 characters.
        info.brand = brand.substr(0, brand.find('\0'));
    }
#endif
    return info;
}

// Samples clock and counter as pairs and returns the two differences, from which a caller can work
// out a rate: 30,000,000 ticks in 10,000,000 ns is 3 ticks per ns, or 3 GHz.
tsc_sample measure_tsc(std::chrono::nanoseconds minimum) {
    tsc_sample sample;
#if PLATFORM_HAS_CPUID
    // Counters of different processors need not agree, so both readings are taken on one. The
    // guards are undone in reverse order on return.
    thread_pin pin;
    thread_priority_boost boost;
    using clock = std::chrono::steady_clock;
    // Clock first, counter second, here and in the loop, so the delay between the two reads
    // largely cancels out.
    const auto t0 = clock::now();
    const std::uint64_t c0 = serialised_tsc();
    auto t1 = t0;
    std::uint64_t c1 = c0;
    // The body runs at least once, so even a minimum of zero yields a second pair of readings.
    do {
        t1 = clock::now();
        c1 = serialised_tsc();
    } while (t1 - t0 < minimum);
    sample.measured = true;
    sample.ticks = c1 - c0;
    sample.elapsed_ns = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
#else
    (void)minimum;
#endif
    return sample;
}

std::uint32_t count_affinity_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process id 0 means the calling thread, so a call made while a thread_pin is active would
    // count 1.
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? static_cast<std::uint32_t>(n) : 1u;
}

std::uint32_t count_online_processors() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 on failure, which becomes 1 here.
    return n > 0 ? static_cast<std::uint32_t>(std::min<long>(n, UINT32_MAX)) : 1u;
}

// Processors sharing a core list the same siblings, so the set keeps one entry per core: four
// processors reading "0,2", "1,3", "0,2" and "1,3" count as 2 cores.
std::uint32_t count_physical_cores(const std::string& cpu_root) {
    std::set<std::string> cores;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable directory from throwing; the loop then
    // ends and the cores found so far are counted.
    std::filesystem::directory_iterator it(cpu_root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Accepts "cpu" followed by digits alone, which passes over neighbours such as "cpufreq"
        // and "cpuidle".
        if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
            !std::all_of(name.begin() + 3, name.end(),
                         [](char ch) { return ch >= '0' && ch <= '9'; })) {
            continue;
        }
        const std::filesystem::path topology = it->path() / "topology";
        std::string siblings = trim(read_small_file((topology / "core_cpus_list").string(), 4096));
        if (siblings.empty()) {
            // Older kernels offer the list under this name only.
            siblings = trim(read_small_file((topology / "thread_siblings_list").string(), 4096));
        }
        if (!siblings.empty())
            cores.insert(siblings);
    }
    return cores.empty()
               ? 1u
               : static_cast<std::uint32_t>(std::min<std::size_t>(cores.size(), UINT32_MAX));
}

// Takes the text line by line. When a key occurs twice, the later valid assignment wins.
std::map<std::string, std::string> parse_os_release(std::string_view text) {
    std::map<std::string, std::string> out;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string line = trim(text.substr(0, nl));
        // The last line may lack a newline; emptying the text then ends the loop.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.empty() || line[0] == '#')
            continue;
        const auto eq = line.find('=');
        if (eq == 0 || eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        // A blank before the equals sign stays in the key and fails this test, so "NAME =x" is
        // skipped.
        if (!std::all_of(key.begin(), key.end(), [](char ch) {
                return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
            })) {
            continue;
        }
        // The value follows shell rules: unquoted, "double quoted" with
        // backslash escapes of $ " \ `, or 'single quoted' verbatim.
        std::string value;
        bool ok = true;
        char quote = 0;
        // quote holds the quote character currently open, or 0 outside quotes. Pieces that touch
        // are joined as in a shell: a"b c"d gives "ab cd".
        for (std::size_t i = eq + 1; i < line.size(); ++i) {
            const char ch = line[i];
            if (quote == '\'') {
                if (ch == '\'')
                    quote = 0;
                else
                    value.push_back(ch);
            } else if (quote == '"') {
                if (ch == '"') {
                    quote = 0;
                } else if (ch == '\\' && i + 1 < line.size() &&
                           std::strchr("$\"\\`", line[i + 1]) != nullptr) {
                    value.push_back(line[++i]);
                } else {
                    // Inside double quotes a backslash before any other character is kept, so \n
                    // stays as two characters.
                    value.push_back(ch);
                }
            } else if (ch == '"' || ch == '\'') {
                quote = ch;
            } else if (ch == '\\' && i + 1 < line.size()) {
                value.push_back(line[++i]);
            } else if (ch == ' ' || ch == '\t') {
                ok = false;  // an unquoted blank: not a plain assignment
                break;
            } else {
                value.push_back(ch);
            }
        }
        // A quote still open at the end of the line drops the whole assignment.
        if (ok && quote == 0)
            out[key] = value;
    }
    return out;
}

os_info read_os_info(const std::string& os_release_path) {
    os_info info;
    struct utsname u;
    if (uname(&u) == 0) {
        info.sysname = u.sysname;
        info.release = u.release;
        info.machine = u.machine;
    }
    std::string text;
    if (!os_release_path.empty()) {
        // A path given by the caller has no fallback: if it cannot be read, pretty_name stays
        // empty.
        text = read_small_file(os_release_path);
    } else {
        text = read_small_file("/etc/os-release");
        if (text.empty())
            text = read_small_file("/usr/lib/os-release");
    }
    const auto fields = parse_os_release(text);
    const auto get = [&](const char* key) {
        const auto it = fields.find(key);
        return it == fields.end() ? std::string() : trim(it->second);
    };
    info.pretty_name = get("PRETTY_NAME");
    if (info.pretty_name.empty()) {
        info.pretty_name = get("NAME");
        const std::string version = get("VERSION");
        if (!version.empty()) {
            // NAME "Example" with VERSION "12" gives "Example 12"; VERSION alone gives "12"
            // without a leading blank.
            info.pretty_name += info.pretty_name.empty() ? version : " " + version;
        }
    }
    return info;
}

bool read_memory_status(memory_status& status) {
    // Clears figures from an earlier call and sets length again. The three virtual memory figures
    // are not filled in and stay 0.
    status = memory_status{};
    struct sysinfo si;
    if (sysinfo(&si) != 0)
        return false;
    // The counts are in units of mem_unit bytes; 0 is taken as plain bytes.
    const std::uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    // Widened before multiplying, since the counts may be 32 bits wide: 2,000,000 units of 4096
    // bytes would overflow.
    status.total_phys = std::uint64_t(si.totalram) * unit;
    status.avail_phys = (std::uint64_t(si.freeram) + std::uint64_t(si.bufferram)) * unit;
    // Keeps the subtraction in the load figure from going below zero.
    status.avail_phys = std::min(status.avail_phys, status.total_phys);
    status.total_page_file = status.total_phys + std::uint64_t(si.totalswap) * unit;
    status.avail_page_file = status.avail_phys + std::uint64_t(si.freeswap) * unit;
    // Avoids dividing by zero. With 8000 in total and 2000 available the load is 6000 * 100 / 8000
    // = 75, any fraction being cut off.
    if (status.total_phys > 0) {
        status.memory_load = static_cast<std::uint32_t>((status.total_phys - status.avail_phys) *
                                                        100 / status.total_phys);
    }
    return true;
}

std::string user_locale_name() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // A variable set to an empty text counts as unset, so the next one is tried.
        if (v && *v)
            return v;
    }
    return {};
}

}  // namespace platform
