// The report's lines and the record, from the probes' facts.

#include "base/system/system_report.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <limits>
#include <regex>
#include <string_view>

#include "base/text/text_cleanup.h"
#include "base/work_buffer.h"
#include "platform/codepage.h"
#include "platform/format.h"

namespace {

// One past the last row of kVendors, whose rows run from 0 to 10. It bounds the search in
// vendor_index and also stands for a vendor that is not in the table, so it must grow with the
// table.
constexpr int kUnknownVendor = 11;

// cpuid is compared whole, trailing spaces included. display ends in a space because composed_name
// puts the processor name straight after it.
struct vendor_t {
    const char* cpuid;
    const char* display;
};

// The row numbers are used elsewhere: kCpuNames refers to vendors by them, and feature_words tests
// for 0 (GenuineIntel) and 1 (AuthenticAMD). A new row belongs at the end.
constexpr vendor_t kVendors[] = {
    {"GenuineIntel", "Intel "},
    {"AuthenticAMD", "AMD "},
    {"CyrixInstead", "Cyrix "},
    {"CentaurHauls", "IDT/Centaur "},
    {"RiseRiseRise", "Rise "},
    {"NexGenDriven", "NexGen "},
    {"GenuineTMx86", "Transmeta "},
    {"UMC UMC UMC ", "UMC "},
    {"SiS SiS SiS ", "SiS "},
    {"Geode by NSC", "National Semiconductor "},
    {"VIA VIA VIA ", "VIA Technologies "},
};

// highest_model is an upper bound, so rows of one vendor and family must stay in rising order.
// Vendor 0, family 6, model 9 passes the rows up to 8 and stops at the one for 10, "PentiumIII
// Xeon".
struct cpu_name_t {
    int vendor;
    unsigned family;
    unsigned highest_model;
    const char* name;
};

// Searched in order: the first row of the vendor and family whose highest
// model is not below the processor's model names it.
constexpr cpu_name_t kCpuNames[] = {
    {0, 4, 1, "Intel486(tm) DX"},
    {0, 4, 2, "Intel486 SX"},
    {0, 4, 3, "IntelDX2"},
    {0, 4, 4, "Intel486SL"},
    {0, 4, 5, "IntelSX2"},
    {0, 4, 7, "Write-Back Enhanced IntelDX2"},
    {0, 4, 8, "IntelDX4"},
    {0, 5, 3, "Pentium"},
    {0, 5, 4, "Pentium with MMX technology"},
    {0, 6, 1, "Pentium Pro"},
    {0, 6, 3, "PentiumII"},
    {0, 6, 5, "PentiumII or Celeron or Xeon"},
    {0, 6, 6, "Celeron w/128KB L2"},
    {0, 6, 7, "PentiumIII or Xeon"},
    {0, 6, 8, "PentiumIII or Xeon or Celeron"},
    {0, 6, 10, "PentiumIII Xeon"},
    {0, 6, 11, "PentiumIII"},
    {0, 15, 2, "Pentium4"},
    {1, 4, 0, "Am486 or Am5x86"},
    {1, 5, 3, "K5"},
    {1, 5, 7, "K6"},
    {1, 5, 8, "K6-2"},
    {1, 5, 9, "K6-III"},
    {1, 6, 0, "K7 ES"},
    {1, 6, 2, "Athlon"},
    {1, 6, 3, "Dulon"},
    {1, 6, 6, "Athlon"},
    {1, 6, 7, "Dulon"},
    {2, 4, 4, "MediaGX"},
    {2, 5, 2, "6x86"},
    {2, 5, 4, "GXm"},
    {2, 6, 0, "6x86MX or MII"},
    {2, 6, 6, "III"},
    {3, 5, 4, "WinChip C6"},
    {3, 5, 8, "WinChip 2"},
    {3, 5, 9, "WinChip 3"},
    {4, 5, 2, "mP6"},
    {4, 5, 9, "mP6-II"},
    {5, 5, 0, "Nx586"},
    {6, 5, 4, "Crusoe"},
    {6, 15, 2, "Efficeon"},
    {6, 15, 3, "Efficeon"},
    {kUnknownVendor, 0, 0, "Unknown"},
};

// Names by brand index 1..15; "" where the index names nothing.
constexpr const char* kBrandNames[16] = {
    "",           "Celeron",  "PentiumIII",        "PentiumIII Xeon or Celeron",
    "PentiumIII", "",         "PentiumIII mobile", "Celeron mobile",
    "Pentium4",   "Pentium4", "Pentium4",          "Pentium4 Xeon",
    "",           "",         "Pentium4 Xeon",     "",
};

// Indexed by the two-bit processor type, so four entries cover every value. The leading spaces
// separate the suffix from the name before it.
constexpr const char* kTypeSuffixes[4] = {"", " OverDrive", " Dual", " ???"};

// As wide as "CPU Number of    ", so that the later count lines align under the first.
constexpr char kBlank17[] = "                 ";

// n must be 0 to 31; a wider shift of a 32-bit value is undefined.
bool bit(std::uint32_t v, int n) {
    return (v >> n) & 1u;
}

int vendor_index(std::string_view vendor) {
    for (int i = 0; i < kUnknownVendor; ++i) {
        if (vendor == kVendors[i].cpuid)
            return i;
    }
    // An empty vendor string matches no row and ends here too.
    return kUnknownVendor;
}

// The display name of a vendor; an unknown vendor shows its CPUID string.
std::string vendor_display(int index, std::string_view vendor) {
    if (index < kUnknownVendor)
        return kVendors[index].display;
    // The added space matches the display column of the table; an empty vendor gets none.
    return vendor.empty() ? std::string() : std::string(vendor) + " ";
}

// Leading and trailing white space go; runs of white space shrink to their
// last character.
std::string trim_brand(const std::string& brand) {
    try {
        // Compiled once, on the first call. Each match is deleted: "  Intel   CPU " loses both
        // ends, and the lookahead leaves the last of the three inner blanks, giving "Intel CPU".
        static const std::regex re("(^\\s+)|(\\s+$)|(\\s+(?=\\s))", std::regex::ECMAScript);
        return std::regex_replace(brand, re, "");
    } catch (const std::exception&) {
        // If the regex throws, only the leading white space goes. A blank string still becomes
        // empty, which the caller relies on to choose a composed name.
        const auto b = brand.find_first_not_of(" \t\n\v\f\r");
        return b == std::string::npos ? std::string() : brand.substr(b);
    }
}

// Every word brings its own trailing space. In each else-if chain the first hit wins, so the order
// of the tests decides which single word stands for the whole group.
std::string feature_words(const platform::cpuid_info& c, int vi) {
    const std::uint32_t d = c.leaf1_edx, x = c.leaf1_ecx, b7 = c.leaf7_ebx;
    const std::uint32_t ed = c.ext_edx, ex = c.ext_ecx;
    std::string f;
    if (bit(d, 0))
        f += "FPU ";
    if (bit(d, 4))
        f += "TimeStamp ";
    if (vi == 1 && bit(ed, 22)) {
        f += "MMX(AMD) ";
    } else if (bit(d, 23)) {
        f += "MMX ";
    }
    // Newest first: a processor that sets the bits for SSE4.2, SSE3 and SSE2 is listed with SSE4.2
    // alone.
    if (bit(x, 20)) {
        f += "SSE4.2 ";
    } else if (bit(x, 19)) {
        f += "SSE4.1 ";
    } else if (vi == 1 && bit(ex, 6)) {
        f += "SSE4A ";
    } else if (bit(x, 9)) {
        f += "SSSE3 ";
    } else if (bit(x, 0)) {
        f += "SSE3 ";
    } else if (bit(d, 26)) {
        f += "SSE2 ";
    } else if (bit(d, 25)) {
        f += "SSE ";
    }
    if (bit(b7, 16)) {
        f += "AVX-512 ";
    } else if (bit(b7, 5)) {
        f += "AVX2 ";
    } else if (bit(x, 28)) {
        f += "AVX ";
    }
    if (bit(b7, 8)) {
        f += "BMI2 ";
    } else if (bit(b7, 3)) {
        f += "BMI1 ";
    }
    if (bit(x, 12))
        f += "FMA ";
    if (vi == 1 && bit(ex, 16))
        f += "FMA4 ";
    // Bit 29 of the extended EDX is the 64-bit flag for every vendor; only the word for it
    // differs.
    if (vi == 0) {
        if (bit(ed, 29))
            f += "Intel64 ";
    } else if (vi == 1) {
        // Tested before bit 31, so the extended form replaces the plain word instead of joining
        // it.
        if (bit(ed, 30)) {
            f += "3DNow!(Ex) ";
        } else if (bit(ed, 31)) {
            f += "3DNow! ";
        }
        if (bit(ex, 8))
            f += "3DNowPrefetch ";
        if (bit(ed, 29))
            f += "AMD64 ";
    } else if (bit(ed, 29)) {
        f += "x86-64 ";
    }
    return f;
}

// The name composed from the tables, for a processor without a brand string.
std::string composed_name(int vi, std::string_view vendor, std::uint32_t eax,
                          std::uint32_t brand_index) {
    // Only the base type, family and model fields are taken, the same bits as in the "CPU ID"
    // line. For eax 0x6A3 they are 0, 6 and 10; with vendor 0 and brand index 0 the result is
    // "Intel PentiumIII Xeon Processor".
    const unsigned type = (eax >> 12) & 3, family = (eax >> 8) & 0xF, model = (eax >> 4) & 0xF;
    const char* name = nullptr;
    for (const cpu_name_t& row : kCpuNames) {
        if (row.vendor == vi && row.family == family && row.highest_model >= model) {
            name = row.name;
            break;
        }
    }
    // A brand index from 1 to 15 overrides the table's name even where its entry is empty: index 5
    // leads to the "Unknown Processor" text below. The range test also keeps the index inside the
    // array.
    if (brand_index >= 1 && brand_index <= 15)
        name = kBrandNames[brand_index];
    const std::string display = vendor_display(vi, vendor);
    if (name && *name) {
        return platform::format("%s%s%s Processor", display, name, kTypeSuffixes[type]);
    }
    return platform::format("%s Unknown Processor (Type:%02d Family:%d, Model:%d)", display, type,
                            family, model);
}

// Hundredths of a megahertz from the measured stretch (0 when unmeasured),
// saturated at the field's range.
std::uint32_t frequency_of(const platform::tsc_sample& s) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    if (!s.measured || s.elapsed_ns == 0)
        return 0;
    // Dividing the limit tells whether the multiplication below would wrap, without doing it.
    if (s.ticks > std::numeric_limits<std::uint64_t>::max() / 100000u)
        return kMax;
    // Ticks per nanosecond are gigahertz, and one gigahertz is 100000 hundredths of a megahertz:
    // 1600000 ticks in 500000 ns give 320000, or 3200.00 MHz. The minimum is taken in 64 bits,
    // before the narrowing.
    return static_cast<std::uint32_t>(std::min(s.ticks * 100000u / s.elapsed_ns, kMax));
}

// A text that cannot be converted becomes empty, so its line is still added and keeps its place in
// the report.
std::u16string widen(std::string_view narrow) {
    return platform::to_utf16(platform::CP_ACP, narrow).value_or(std::u16string());
}

std::u16string from_utf8(std::string_view text) {
    return platform::utf8_to_utf16(text).value_or(std::u16string());
}

// Copies at most N-1 characters and a terminator.
template <class C, std::size_t N>
void copy_field(C (&field)[N], std::basic_string_view<C> text) {
    // A 64-character field keeps at most 63 characters. The character type is deduced from both
    // arguments, so callers have to pass a string view; a std::string would not match.
    const std::size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.data(), n, field);
    field[n] = 0;
}

std::u16string os_name(const platform::os_info& os) {
    // As the system's own description gives it: name, "(" architecture ")",
    // kernel and its release; the empty parts are left out.
    std::u16string out;
    // Adds one part with its brackets, if any. A blank part is dropped together with them, so a
    // missing architecture leaves no "()".
    const auto add = [&](const std::string& text, const char16_t* prefix, const char16_t* suffix) {
        const std::u16string wide = from_utf8(text);
        const std::u16string trimmed = TrimWhitespace(wide.c_str(), static_cast<int>(wide.size()));
        if (trimmed.empty())
            return;
        if (!out.empty())
            out += u' ';
        out += prefix;
        out += trimmed;
        out += suffix;
    };
    add(os.pretty_name, u"", u"");
    add(os.machine, u"(", u")");
    // The inner space is added only when both texts are present, so either one can stand alone.
    add(os.sysname + (os.sysname.empty() || os.release.empty() ? "" : " ") + os.release, u"", u"");
    if (out.empty()) {
        // Numbers of the release ("6.1.0-18" gives 6, 1, 0) and no service pack.
        unsigned n[3] = {0, 0, 0};
        std::size_t i = 0;
        for (int k = 0; k < 3 && i < os.release.size(); ++k) {
            while (i < os.release.size() && os.release[i] >= '0' && os.release[i] <= '9') {
                // Clamping after each digit keeps a long run of digits from overflowing: the
                // largest intermediate value is 99999999 * 10 + 9 = 999999999.
                n[k] = std::min(n[k] * 10 + unsigned(os.release[i] - '0'), 99999999u);
                ++i;
            }
            // Anything but a dot ends the parse, and the numbers not reached stay 0: "6.1-rc2"
            // gives 6, 1, 0.
            if (i >= os.release.size() || os.release[i] != '.')
                break;
            ++i;
        }
        out = platform::format(u"Unknown OS Version %d.%d.%d %S", n[0], n[1], n[2], "");
    }
    // 255 characters and the terminator fill os_name exactly, so copy_field cuts nothing further.
    return out.substr(0, 255);
}

// The English name of the locale's language and region, as the system's
// language names read ("German (Germany)"); "Language Neutral" for the C
// locale or none.
std::u16string language_name(const std::string& locale) {
    // Drops the encoding and modifier: "de_DE.UTF-8" becomes "de_DE". With neither present the
    // search gives npos and substr keeps the whole name.
    std::string id = locale.substr(0, locale.find_first_of(".@"));
    if (id.empty() || id == "C" || id == "POSIX")
        return u"Language Neutral";
    UErrorCode status = U_ZERO_ERROR;
    char16_t name[128] = {};
    // A name longer than the 127 units offered makes ICU report a buffer overflow, which counts as
    // a failure, so the bare locale id is shown instead of a cut name.
    const int32_t n = uloc_getDisplayName(id.c_str(), "en", name, 127, &status);
    if (U_FAILURE(status) || n <= 0)
        return from_utf8(id);
    return std::u16string(name, static_cast<std::size_t>(std::min(n, 127)));
}

}  // namespace

// Fills the record and the lines side by side. The processor, system and language lines are
// printed from the record's fields after copy_field, so the log shows the same, possibly
// shortened, text that the record holds.
std::vector<std::u16string> BuildSystemReport(const SystemProbe& probe, SystemInformation& info) {
    info = SystemInformation{};
    info.size = sizeof(info);
    info.logical_processors = std::max<std::uint32_t>(probe.affinity_processors, 1);
    // The counts fill the record on every processor, as the skinning workers
    // need them; the lines about them belong to the CPU section.
    info.physical_cores = std::max<std::uint32_t>(probe.physical_cores, 1);
    info.logical_threads = std::max<std::uint32_t>(probe.online_processors, 1);

    std::vector<std::u16string> lines;
    lines.push_back(u"\r\n[Information]");

    const platform::cpuid_info& c = probe.cpu;
    // Without CPUID the whole CPU section is left out and its fields stay zero; the processor
    // counts above are already set.
    if (c.available) {
        info.features_1d = c.leaf1_edx;
        info.features_1c = c.leaf1_ecx;
        info.features_7b = c.leaf7_ebx;
        info.ext_features_d = c.ext_edx;
        info.ext_features_c = c.ext_ecx;
        info.brand_index = c.leaf1_ebx & 0xFF;
        copy_field(info.vendor, std::string_view(c.vendor));
        std::string name = trim_brand(c.brand);
        const int vi = vendor_index(c.vendor);
        lines.push_back(widen(platform::format("CPU Vendor:      %s", c.vendor)));
        lines.push_back(widen("CPU Feature:     " + feature_words(c, vi)));
        const std::uint32_t eax = c.leaf1_eax;
        lines.push_back(widen(
            platform::format("CPU ID:          Type:%02x Family:%02x Model:%02x Stepping:%02x",
                             (eax >> 12) & 3, (eax >> 8) & 0xF, (eax >> 4) & 0xF, eax & 0xF)));
        // Reached with an empty name when the brand string is missing or holds only white space.
        if (name.empty())
            name = composed_name(vi, c.vendor, eax, info.brand_index);
        copy_field(info.processor_name, std::string_view(name));
        lines.push_back(widen(platform::format("CPU Detected:    %s", info.processor_name)));

        // The same bit decides in ProbeSystem whether the counter is measured at all.
        if (bit(c.leaf1_edx, 4)) {
            const std::uint32_t f = frequency_of(probe.tsc);
            info.cpu_frequency = f;
            if (probe.tsc.measured) {
                // Below 100000, which is 1000 MHz, the value is shown in megahertz: 93312 gives
                // "933.12MHz". From there on it is in gigahertz with the further digits cut, not
                // rounded: 319250 gives "3.19GHz".
                lines.push_back(widen(
                    f < 100000 ? platform::format("CPU Frequency:   %d.%02dMHz", f / 100, f % 100)
                               : platform::format("CPU Frequency:   %d.%02dGHz", f / 100000,
                                                  (f / 1000) % 100)));
            }
        }

        // At least one count above 1 is needed here, so that one add below is sure to print the
        // heading.
        if (info.logical_processors > 1 || info.physical_cores > 1 || info.logical_threads > 1) {
            std::string line = "CPU Number of    ";
            bool first = true;
            // Counts of 1 are skipped, and the first count printed shares its line with the
            // heading. With 1 core and 2 threads, "Logical threads" follows "CPU Number of"
            // directly and later items are indented by kBlank17.
            const auto add = [&](const char* fmt, std::uint32_t n) {
                if (n <= 1)
                    return;
                std::string item = platform::format(fmt, first ? "" : kBlank17, n);
                if (first) {
                    line += item;
                    lines.push_back(widen(line));
                } else {
                    lines.push_back(widen(item));
                }
                first = false;
            };
            add("%sPhysical cores:     %d", info.physical_cores);
            add("%sLogical threads:    %d", info.logical_threads);
            add("%sLogical processors: %d", info.logical_processors);
        }
    }

    copy_field(info.os_name, std::u16string_view(os_name(probe.os)));
    lines.push_back(platform::format(u"OS:              %s", info.os_name));

    // The field holds 33 characters and a terminator, so a longer language name is cut in both the
    // record and the line.
    copy_field(info.user_language, std::u16string_view(language_name(probe.locale)));
    lines.push_back(platform::format(u"User Language:   %s", info.user_language));

    info.memory = probe.memory;
    lines.push_back(widen(
        platform::format("Memory:          %s", FormatByteSizeUnsigned(info.memory.total_phys))));
    return lines;
}
