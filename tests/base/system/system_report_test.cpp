/*
 * Feeds hand-written probe values to BuildSystemReport and compares the text lines and the
 * SystemInformation record it produces, so the results do not depend on the machine running the
 * tests. Each case starts from sample_probe, changes the fields it is about and usually picks one
 * line out of the report by its label. The smoke test at the end takes the other way in: it calls
 * the process-wide getters on the real machine and reads back the log they write, which needs the
 * log path set before the first call.
 */
#include "base/system/system_report.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "platform/codepage.h"
#include "support/temp_dir.h"

namespace {

// Mask for bit n of a CPUID register. The operand is unsigned because b(31) is used below and
// would not fit a signed int; n must stay within 0 to 31.
constexpr std::uint32_t b(int n) {
    return 1u << n;
}

// A four-core, eight-thread processor of 2012 on a Debian system.
SystemProbe sample_probe() {
    SystemProbe p;
    p.cpu.available = true;
    p.cpu.vendor = "GenuineIntel";
    // Bits 16 to 19 hold an extended model of 3, which the report leaves out: the ID line reads
    // Model:0a, not 3a.
    p.cpu.leaf1_eax = 0x000306A9;  // type 0, family 6, model 0xA, stepping 9
    p.cpu.leaf1_ebx = 0x00100800;  // brand index 0
    // A feature word stands for the highest member of its family. SSE3, SSSE3, SSE4.1 and SSE4.2
    // (bits 0, 9, 19, 20) together with SSE and SSE2 from leaf1_edx come out as the one word
    // SSE4.2, and AVX (bit 28) gives way to AVX2 from leaf7_ebx.
    p.cpu.leaf1_ecx = b(0) | b(9) | b(12) | b(19) | b(20) | b(28);
    p.cpu.leaf1_edx = b(0) | b(4) | b(23) | b(25) | b(26);
    p.cpu.leaf7_ebx = b(3) | b(5) | b(8);
    p.cpu.max_extended_leaf = 0x80000008;
    p.cpu.ext_edx = b(29);
    // The uneven blanks are deliberate: the expected name has them trimmed at both ends and
    // reduced to one between words.
    p.cpu.brand = "       Intel(R) Core(TM)  i7-3770 CPU @ 3.40GHz  ";
    // 1700000 ticks in 500000 ns are 3400 ticks per microsecond, so 3400 MHz, printed as 3.40GHz.
    p.tsc = {true, 1700000, 500000};
    p.affinity_processors = 8;
    p.physical_cores = 4;
    p.online_processors = 8;
    p.os = {"Linux", "6.1.0-18-amd64", "x86_64", "Debian GNU/Linux 12 (bookworm)"};
    p.locale = "en_US.UTF-8";
    p.memory.total_phys = 16ull << 30;
    return p;
}

// For tests that look at the lines alone; the filled record is dropped.
std::vector<std::u16string> report(const SystemProbe& p) {
    SystemInformation info;
    return BuildSystemReport(p, info);
}

// The line that starts with `prefix`, or "" when there is none.
std::u16string line_of(const std::vector<std::u16string>& lines, std::u16string_view prefix) {
    for (const auto& l : lines) {
        // A line shorter than the prefix is simply unequal, since compare clamps the length and
        // position 0 is valid even in an empty string.
        if (l.compare(0, prefix.size(), prefix) == 0)
            return l;
    }
    return {};
}

TEST(SystemReport, WritesEveryLineWithItsAlignment) {
    // The order of the lines counts as well as their text. The heading carries its own leading
    // line break, the feature line keeps a blank after its last word, and the second and third
    // count lines have blanks where the label would be.
    const std::vector<std::u16string> expected = {
        u"\r\n[Information]",
        u"CPU Vendor:      GenuineIntel",
        u"CPU Feature:     FPU TimeStamp MMX SSE4.2 AVX2 BMI2 FMA Intel64 ",
        u"CPU ID:          Type:00 Family:06 Model:0a Stepping:09",
        u"CPU Detected:    Intel(R) Core(TM) i7-3770 CPU @ 3.40GHz",
        u"CPU Frequency:   3.40GHz",
        u"CPU Number of    Physical cores:     4",
        u"                 Logical threads:    8",
        u"                 Logical processors: 8",
        u"OS:              Debian GNU/Linux 12 (bookworm) (x86_64) Linux 6.1.0-18-amd64",
        u"User Language:   English (United States)",
        u"Memory:          16.00GB",
    };
    EXPECT_EQ(report(sample_probe()), expected);
}

TEST(SystemReport, FillsTheRecord) {
    SystemInformation info;
    BuildSystemReport(sample_probe(), info);
    EXPECT_EQ(info.size, sizeof(SystemInformation));
    // The record keeps the raw registers, including bits that give no word of their own in the
    // feature line.
    EXPECT_EQ(info.features_1d, sample_probe().cpu.leaf1_edx);
    EXPECT_EQ(info.features_1c, sample_probe().cpu.leaf1_ecx);
    EXPECT_EQ(info.features_7b, sample_probe().cpu.leaf7_ebx);
    EXPECT_EQ(info.ext_features_d, b(29));
    // The frequency is stored in hundredths of a megahertz: 3400.00 MHz becomes 340000.
    EXPECT_EQ(info.cpu_frequency, 340000u);
    EXPECT_EQ(std::string(info.vendor), "GenuineIntel");
    EXPECT_EQ(std::string(info.processor_name), "Intel(R) Core(TM) i7-3770 CPU @ 3.40GHz");
    EXPECT_EQ(info.logical_processors, 8u);
    EXPECT_EQ(info.physical_cores, 4u);
    EXPECT_EQ(info.logical_threads, 8u);
    EXPECT_EQ(info.os_flags, 0u);
    EXPECT_EQ(std::u16string(info.user_language), u"English (United States)");
    EXPECT_EQ(info.memory.total_phys, 16ull << 30);
}

TEST(SystemReport, BrandStringKeepsOneBlankBetweenWords) {
    SystemProbe p = sample_probe();
    // In a run of blanks the last character is the one that stays, so the blank and tab before
    // 5800X leave a lone tab. Runs at either end vanish.
    p.cpu.brand = " \t AMD  Ryzen 7 \t5800X   8-Core Processor   ";
    EXPECT_EQ(line_of(report(p), u"CPU Detected:"),
              u"CPU Detected:    AMD Ryzen 7\t5800X 8-Core Processor");
}

TEST(SystemReport, FrequencyUsesTheMeasuredStretch) {
    // MHz is ticks times 1000 divided by ns, cut to two decimals. From 1000 MHz on the line
    // switches to GHz: 499995 ticks in 500000 ns are 999.99MHz, five ticks more are 1.00GHz. Zero
    // ticks still give a line as long as the measurement is marked as available.
    struct {
        std::uint64_t ticks, ns;
        const char16_t* line;
    } const cases[] = {
        {499995, 500000, u"CPU Frequency:   999.99MHz"},
        {500000, 500000, u"CPU Frequency:   1.00GHz"},
        {1599995, 500000, u"CPU Frequency:   3.19GHz"},  // truncated, not rounded
        {1600000, 510000, u"CPU Frequency:   3.13GHz"},  // 3137.25 MHz over 510 us
        {150000, 1000000, u"CPU Frequency:   150.00MHz"},
        {0, 500000, u"CPU Frequency:   0.00MHz"},
    };
    for (const auto& c : cases) {
        SystemProbe p = sample_probe();
        p.tsc = {true, c.ticks, c.ns};
        EXPECT_EQ(line_of(report(p), u"CPU Frequency:"), c.line) << c.ticks << " " << c.ns;
    }
}

TEST(SystemReport, NoFrequencyWithoutATimeStampCounter) {
    SystemProbe p = sample_probe();
    // Bit 4 announces the time stamp counter. With it cleared the line goes and the record holds
    // 0, even though the probe still carries a measurement.
    p.cpu.leaf1_edx &= ~b(4);
    SystemInformation info;
    const auto lines = BuildSystemReport(p, info);
    EXPECT_EQ(line_of(lines, u"CPU Frequency:"), u"");
    EXPECT_EQ(info.cpu_frequency, 0u);
    p = sample_probe();
    // The opposite case: the processor has the counter, but nothing was measured.
    p.tsc = {};
    EXPECT_EQ(line_of(report(p), u"CPU Frequency:"), u"");
}

TEST(SystemReport, CountLinesOnlyForCountsAboveOne) {
    // Each count is judged by itself, and the label "CPU Number of" goes to whichever line is
    // written first. With 4 processors, 1 core and 4 threads the cores line is skipped, so the
    // threads line carries the label.
    struct {
        std::uint32_t affinity, cores, threads;
        std::vector<std::u16string> lines;
    } const cases[] = {
        {1, 1, 1, {}},
        {2, 1, 1, {u"CPU Number of    Logical processors: 2"}},
        {4,
         1,
         4,
         {u"CPU Number of    Logical threads:    4", u"                 Logical processors: 4"}},
        {1, 2, 1, {u"CPU Number of    Physical cores:     2"}},
    };
    for (const auto& c : cases) {
        SystemProbe p = sample_probe();
        p.affinity_processors = c.affinity;
        p.physical_cores = c.cores;
        p.online_processors = c.threads;
        const auto lines = report(p);
        std::vector<std::u16string> got;
        // Continuation lines begin with blanks and cannot be found by a label, so everything from
        // the first count line up to the OS line is collected. When no count line exists, the flag
        // stays false and the result is empty.
        bool in = false;
        for (const auto& l : lines) {
            if (l.rfind(u"CPU Number of", 0) == 0)
                in = true;
            if (in && l.rfind(u"OS:", 0) == 0)
                break;
            if (in)
                got.push_back(l);
        }
        EXPECT_EQ(got, c.lines) << c.affinity << c.cores << c.threads;
    }
}

TEST(SystemReport, FeatureWordsFollowVendorAndPrecedence) {
    // The all-zero row shows that the label is written even without features. SSSE3 replaces the
    // lower SSE words, AVX-512 replaces AVX2, and SSE4A replaces SSE3 on AMD. Bit 29 of ext_edx is
    // named by vendor: Intel64, AMD64, or x86-64 for others.
    struct {
        const char* vendor;
        std::uint32_t ecx, edx, l7, ext_ecx, ext_edx;
        const char16_t* line;
    } const cases[] = {
        {"GenuineIntel", 0, 0, 0, 0, 0, u"CPU Feature:     "},
        {"GenuineIntel", b(0) | b(9), b(25) | b(26), 0, 0, 0, u"CPU Feature:     SSSE3 "},
        {"GenuineIntel", b(28), 0, b(16) | b(5), 0, 0, u"CPU Feature:     AVX-512 "},
        {"AuthenticAMD", b(0), b(23), b(3), b(6) | b(8) | b(16), b(22) | b(29) | b(30) | b(31),
         u"CPU Feature:     MMX(AMD) SSE4A BMI1 FMA4 3DNow!(Ex) 3DNowPrefetch AMD64 "},
        {"AuthenticAMD", 0, 0, 0, 0, b(31), u"CPU Feature:     3DNow! "},
        // The AMD-only words need the AMD vendor.
        {"GenuineIntel", 0, b(23), 0, b(6) | b(16), b(22) | b(30), u"CPU Feature:     MMX "},
        {"CentaurHauls", 0, 0, 0, 0, b(29), u"CPU Feature:     x86-64 "},
    };
    for (const auto& c : cases) {
        SystemProbe p = sample_probe();
        p.cpu.vendor = c.vendor;
        p.cpu.leaf1_ecx = c.ecx;
        p.cpu.leaf1_edx = c.edx;
        p.cpu.leaf7_ebx = c.l7;
        p.cpu.ext_ecx = c.ext_ecx;
        p.cpu.ext_edx = c.ext_edx;
        EXPECT_EQ(line_of(report(p), u"CPU Feature:"), c.line) << c.vendor;
    }
}

TEST(SystemReport, NameIsComposedWithoutABrandString) {
    // The signature holds the stepping in bits 0 to 3, the model in 4 to 7, the family in 8 to 11
    // and the type in 12 to 13: 0x1633 is type 1, family 6, model 3, an OverDrive part. The low
    // byte of ebx is the brand index. Unlike the hexadecimal ID line, the text for an unknown
    // processor prints family and model in decimal, so 0x0EF1 reads Family:14, Model:15. An empty
    // name leaves two blanks before "Unknown", while a signature of 0 drops the bracketed part.
    struct {
        const char* vendor;
        std::uint32_t eax, ebx;
        const char16_t* line;
    } const cases[] = {
        {"GenuineIntel", 0x0683, 0,
         u"CPU Detected:    Intel PentiumIII or Xeon or Celeron Processor"},
        {"GenuineIntel", 0x1633, 0, u"CPU Detected:    Intel PentiumII OverDrive Processor"},
        {"GenuineIntel", 0x0F24, 0x09, u"CPU Detected:    Intel Pentium4 Processor"},
        // A brand index without a name replaces the table's name by none.
        {"GenuineIntel", 0x0683, 0x05,
         u"CPU Detected:    Intel  Unknown Processor (Type:00 Family:6, Model:8)"},
        {"AuthenticAMD", 0x0641, 0, u"CPU Detected:    AMD Athlon Processor"},
        {"GenuineIntel", 0x0EF1, 0,
         u"CPU Detected:    Intel  Unknown Processor (Type:00 Family:14, Model:15)"},
        {"HygonGenuine", 0x0000, 0, u"CPU Detected:    HygonGenuine Unknown Processor"},
        {"HygonGenuine", 0x2F00, 0,
         u"CPU Detected:    HygonGenuine  Unknown Processor (Type:02 Family:15, Model:0)"},
    };
    for (const auto& c : cases) {
        SystemProbe p = sample_probe();
        p.cpu.vendor = c.vendor;
        // A brand string of nothing but blanks counts as none, which sends the report to the
        // composed name.
        p.cpu.brand = "   ";
        p.cpu.leaf1_eax = c.eax;
        p.cpu.leaf1_ebx = c.ebx;
        EXPECT_EQ(line_of(report(p), u"CPU Detected:"), c.line) << c.vendor << " " << c.eax;
    }
}

TEST(SystemReport, NoProcessorLinesWithoutCpuid) {
    SystemProbe p = sample_probe();
    p.cpu = {};
    SystemInformation info;
    const auto lines = BuildSystemReport(p, info);
    for (const auto& l : lines)
        EXPECT_NE(l.rfind(u"CPU", 0), 0u);
    // The counts still fill the record: they size the skinning workers.
    EXPECT_EQ(info.physical_cores, 4u);
    EXPECT_EQ(info.logical_threads, 8u);
    // Heading, OS, language and memory remain. The size check also catches count lines that start
    // with blanks, which the search for "CPU" would pass over.
    EXPECT_EQ(lines.size(), 4u);
}

TEST(SystemReport, OsLineFromTheSystemsOwnDescription) {
    // The description comes first, trimmed and decoded from UTF-8, then the machine in brackets,
    // then system name and release. Empty parts vanish along with their brackets.
    struct {
        platform::os_info os;
        const char16_t* line;
    } const cases[] = {
        {{"Linux", "6.1.0", "aarch64", "  Ubuntu 24.04 LTS  "},
         u"OS:              Ubuntu 24.04 LTS (aarch64) Linux 6.1.0"},
        {{"Linux", "5.10.0", "", ""}, u"OS:              Linux 5.10.0"},
        {{"", "", "", "Caf\xC3\xA9 OS"}, u"OS:              Caf\u00E9 OS"},
        // Nothing known: the version-based text, with its empty service pack.
        {{"", "", "", ""}, u"OS:              Unknown OS Version 0.0.0 "},
    };
    for (const auto& c : cases) {
        SystemProbe p = sample_probe();
        p.os = c.os;
        EXPECT_EQ(line_of(report(p), u"OS:"), c.line);
    }
    SystemProbe p = sample_probe();
    p.os = {};
    // Longer than the name field: the text is cut to 255 characters and stays terminated, as
    // reading it back as a string needs.
    p.os.pretty_name = std::string(300, 'x');
    SystemInformation info;
    BuildSystemReport(p, info);
    EXPECT_EQ(std::u16string(info.os_name).size(), 255u);
}

TEST(SystemReport, UserLanguageIsTheLocalesEnglishName) {
    // The encoding after the dot and the modifier after the at sign play no part in the name. "C"
    // and an empty locale are both language neutral.
    struct {
        const char* locale;
        const char16_t* line;
    } const cases[] = {
        {"de_DE.UTF-8", u"User Language:   German (Germany)"},
        {"ja_JP", u"User Language:   Japanese (Japan)"},
        {"fr_FR@euro", u"User Language:   French (France)"},
        {"C", u"User Language:   Language Neutral"},
        {"", u"User Language:   Language Neutral"},
    };
    for (const auto& c : cases) {
        SystemProbe p = sample_probe();
        p.locale = c.locale;
        EXPECT_EQ(line_of(report(p), u"User Language:"), c.line) << c.locale;
    }
    // The field holds 33 characters and its terminator.
    SystemProbe p = sample_probe();
    p.locale = "zh_Hant_HK";
    SystemInformation info;
    BuildSystemReport(p, info);
    EXPECT_LE(std::u16string(info.user_language).size(), 33u);
}

TEST(SystemReport, MemoryLineUsesBinaryUnits) {
    SystemProbe p = sample_probe();
    // 1572864 is 1.5 times 1048576; decimal units would give 1.57MB.
    p.memory.total_phys = 1572864;
    EXPECT_EQ(line_of(report(p), u"Memory:"), u"Memory:          1.50MB");
}

// On the real machine: the first call logs the section, later calls do not.
TEST(SystemReportSmoke, SectionIsLoggedOnce) {
    testing_support::temp_dir dir;
    const std::string log = (dir.path() / "log.txt").string();
    // This has to come before GetSystemInformation, because the first call writes the section and
    // no later call repeats it.
    SetLogFilePath(platform::utf8_to_utf16(log).value());

    const SystemInformation* first = GetSystemInformation();
    const SystemInformation* second = GetSystemInformation();
    // Both calls must return the same object, not equal copies.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->size, sizeof(SystemInformation));
    EXPECT_GE(first->physical_cores, 1u);
    EXPECT_GE(first->logical_threads, 1u);
    EXPECT_EQ(GetSystemReportLines().front(), u"\r\n[Information]");

    const std::string bytes = dir.read("log.txt");
    // substr(2) throws on a shorter string, so the size is asserted first. The two bytes skipped
    // are where a UTF-16LE file has its byte order mark.
    ASSERT_GE(bytes.size(), 2u);
    const std::u16string text =
        platform::to_utf16(platform::CP_UTF16LE, std::string_view(bytes).substr(2)).value();
    std::size_t count = 0;
    for (std::size_t at = text.find(u"[Information]"); at != std::u16string::npos;
         at = text.find(u"[Information]", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1u);
    // The leading line break in the pattern ties each label to the start of a line.
    EXPECT_NE(text.find(u"\r\nOS:              "), std::u16string::npos);
    EXPECT_NE(text.find(u"\r\nMemory:          "), std::u16string::npos);
#if defined(__x86_64__)
    EXPECT_NE(text.find(u"\r\nCPU Vendor:      "), std::u16string::npos);
    EXPECT_GT(std::string(first->vendor).size(), 0u);
#endif
}

}  // namespace
