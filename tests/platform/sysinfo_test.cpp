/*
 * Checks the system probes in two ways: parsers and counters run on files the test writes itself,
 * so exact results can be expected, while probes of the running machine are held to bounds and
 * relations that fit different hosts. The file-based tests pass a path or root folder into the
 * probe, and the temporary folder has to live until the call returns. The processor test also
 * compares the thread's affinity before and after a measurement, since that is state the probe
 * could leave changed.
 */
#include "platform/sysinfo.h"

#include <pthread.h>
#include <sched.h>

#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

TEST(OsRelease, ReadsShellStyleAssignments) {
    // One text covers the accepted forms and the rejected ones, so it also shows that a bad line
    // does not stop the parsing: ESCAPED comes after four of them and is still read. The HOME_URL
    // line has blanks on both sides and a carriage return, none of which reach the value.
    const auto f = platform::parse_os_release(
        "# comment\n"
        "NAME=\"Debian GNU/Linux\"\n"
        "VERSION_ID='12'\n"
        "PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$x\"\n"
        "ID=debian\n"
        "  HOME_URL=\"https://example.org/\"  \r\n"
        "BAD LINE\n"
        "lower=x\n"
        "=empty\n"
        "OPEN=\"never closed\n"
        "SPACED=a b\n"
        "ESCAPED=a\\ b\n");
    EXPECT_EQ(f.at("NAME"), "Debian GNU/Linux");
    EXPECT_EQ(f.at("VERSION_ID"), "12");
    // Inside double quotes a backslash is dropped before a quote, another backslash or a dollar
    // sign.
    EXPECT_EQ(f.at("PRETTY_NAME"), "Say \"hi\" \\ $x");
    EXPECT_EQ(f.at("ID"), "debian");
    EXPECT_EQ(f.at("HOME_URL"), "https://example.org/");
    EXPECT_EQ(f.at("ESCAPED"), "a b");
    // Dropped for a lower-case key, a quote that never closes, an unquoted blank in the value, and
    // an empty key.
    for (const char* missing : {"lower", "OPEN", "SPACED", ""})
        EXPECT_EQ(f.count(missing), 0u) << missing;
}

TEST(OsRelease, PrettyNameFallsBackToNameAndVersion) {
    testing_support::temp_dir dir;
    const auto with_pretty = dir.write("a", "NAME=X\nPRETTY_NAME=\" Fancy X \"\n");
    const auto without = dir.write("b", "NAME=X\nVERSION=\"1 (one)\"\n");
    EXPECT_EQ(platform::read_os_info(with_pretty.string()).pretty_name, "Fancy X");
    EXPECT_EQ(platform::read_os_info(without.string()).pretty_name, "X 1 (one)");
    // A missing file is no failure of the whole call: the name stays empty and the rest is still
    // filled in.
    const platform::os_info none = platform::read_os_info((dir.path() / "missing").string());
    EXPECT_EQ(none.pretty_name, "");
    EXPECT_FALSE(none.sysname.empty());  // uname still answers
}

TEST(CpuTopology, PhysicalCoresAreDistinctSiblingSets) {
    testing_support::temp_dir dir;
    // Two cores with two threads each, one CPU without topology (offline),
    // and entries that are not CPUs.
    dir.write("cpu0/topology/core_cpus_list", "0,2\n");
    dir.write("cpu2/topology/core_cpus_list", "0,2\n");
    // CPUs 1 and 3 have just the other file name for the same list, so the count depends on both
    // names being understood.
    dir.write("cpu1/topology/thread_siblings_list", "1,3\n");
    dir.write("cpu3/topology/thread_siblings_list", "1,3\n");
    dir.write("cpu4/online", "0\n");
    // Starts with "cpu" and even has a sibling list; matching on the prefix alone would count it
    // as a third core.
    dir.write("cpufreq/topology/core_cpus_list", "9\n");
    dir.write("cpuidle/x", "");
    // Four lists but two distinct texts, "0,2" and "1,3", hence 2. A root that does not exist
    // gives 1 rather than 0.
    EXPECT_EQ(platform::count_physical_cores(dir.path().string()), 2u);
    EXPECT_EQ(platform::count_physical_cores((dir.path() / "none").string()), 1u);
}

TEST(SystemProbes, CountsAreAtLeastOne) {
    EXPECT_GE(platform::count_affinity_processors(), 1u);
    EXPECT_GE(platform::count_online_processors(), 1u);
    EXPECT_GE(platform::count_physical_cores(), 1u);
    EXPECT_LE(platform::count_physical_cores(), platform::count_online_processors());
    platform::memory_status m;
    ASSERT_TRUE(platform::read_memory_status(m));
    EXPECT_GT(m.total_phys, 0u);
    EXPECT_LE(m.avail_phys, m.total_phys);
    EXPECT_LE(m.memory_load, 100u);
}

#if defined(__x86_64__)
TEST(SystemProbes, CpuidAndCounterOnThisProcessor) {
    const platform::cpuid_info c = platform::read_cpuid();
    ASSERT_TRUE(c.available);
    EXPECT_EQ(c.vendor.size(), 12u);
    EXPECT_NE(c.leaf1_edx & 1u, 0u);  // every 64-bit processor has an FPU

    cpu_set_t before;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof(before), &before), 0);
    const platform::tsc_sample s = platform::measure_tsc(std::chrono::microseconds(500));
    EXPECT_TRUE(s.measured);
    // The requested 500 microseconds are a lower bound: 500 * 1000 = 500000 ns.
    EXPECT_GE(s.elapsed_ns, 500000u);
    EXPECT_GT(s.ticks, 0u);
    cpu_set_t after;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof(after), &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &after));  // the pin is undone
}
#endif

}  // namespace
