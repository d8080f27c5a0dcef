// The drive table from the mounts: parsing with the kernel's escapes, the
// flags, mounts over mounts, and the table's size.

#include <gtest/gtest.h>

#include "platform/mount_table.h"

namespace mount_table_test {

// Three of the six lines count as mounts. The line with too few fields, the one whose mount point
// is not an absolute path and the blank one are skipped without an error. The escape \040 is octal
// for a space, and a carriage return at the end of a line does no harm.
TEST(MountTable, ParsesMountsAndSwaps) {
    const auto mounts = platform::parse_mounts(
        "/dev/sda1 / ext4 rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\r\n"
        "/dev/sdb1 /media/My\\040Stick vfat rw 0 0\n"
        "short line\n"
        "none relative proc rw 0 0\n"
        "\n");
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[2].mount_point, "/media/My Stick");
    EXPECT_EQ(mounts[1].type, "tmpfs");
    // The heading is skipped, and so is the swap partition: only swap of type "file" lies in a
    // folder of some drive.
    EXPECT_EQ(platform::parse_swap_files("Filename Type Size Used Priority\n"
                                         "/swapfile file 1024 0 -2\n"
                                         "/dev/sda2 partition 1024 0 -3\n"),
              (std::vector<std::string>{"/swapfile"}));
}

// The flags are bits: 1 for fixed, 2 for the root, 4 for the temporary folder and 8 for a swap
// file. So / is 1 + 2 = 3 and /var is 1 + 8 = 9. /scratch is removable and lacks the 1, but stays
// in the table because it holds the temporary folder.
TEST(MountTable, FlagsMarkFixedRootTemporaryAndSwapDrives) {
    platform::drive_facts facts;
    facts.mounts = {{"/dev/sda1", "/", "ext4"},
                    {"proc", "/proc", "proc"},
                    {"/dev/sdb1", "/media/stick", "vfat"},
                    {"/dev/sdc1", "/scratch", "ext4"},
                    {"/dev/sda3", "/var", "ext4"}};
    facts.temporary_folder = "/scratch/tmp";
    facts.swap_files = {"/var/swap"};
    facts.removable = [](const std::string& device) {
        return device.starts_with("/dev/sd") && device != "/dev/sda1" && device != "/dev/sda3";
    };
    const std::vector<platform::drive_entry> table = platform::drive_table(facts);
    ASSERT_EQ(table.size(), 3u) << "the stick and /proc hold nothing of ours";
    EXPECT_EQ(table[0], (platform::drive_entry{"/", "/dev/sda1", 3}));
    EXPECT_EQ(table[1], (platform::drive_entry{"/scratch", "/dev/sdc1", 4}));
    EXPECT_EQ(table[2], (platform::drive_entry{"/var", "/dev/sda3", 9}));
}

// Both mounts sit on /tmp, and the table shows only the later one, with flags 1 + 4 = 5.
TEST(MountTable, ALaterMountOverAPointTakesItsPlace) {
    platform::drive_facts facts;
    facts.mounts = {
        {"/dev/sda1", "/", "ext4"}, {"tmpfs", "/tmp", "tmpfs"}, {"/dev/sda9", "/tmp", "xfs"}};
    facts.temporary_folder = "/tmp";
    const auto table = platform::drive_table(facts);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1], (platform::drive_entry{"/tmp", "/dev/sda9", 5}));
    // mount_holding gives an index into the mounts. /tmpfoo begins with the text "/tmp" but is not
    // inside it, so the answer is 0, the root.
    EXPECT_EQ(platform::mount_holding(facts.mounts, "/tmpfoo"), 0) << "a prefix is no folder";
}

// Mounts beyond the limit are left out; the table neither grows nor fails.
TEST(MountTable, TheTableHoldsAtMost26Drives) {
    platform::drive_facts facts;
    for (int i = 0; i < 40; ++i)
        facts.mounts.push_back({"tmpfs", "/m" + std::to_string(i), "tmpfs"});
    EXPECT_EQ(platform::drive_table(facts).size(), platform::kDriveTableSize);
}

// Reads the real mounts, so it can check only what holds on any machine it runs on.
TEST(MountTable, ThisMachineHasARootDriveWithSpace) {
    const auto table = platform::drive_table(platform::read_drive_facts());
    ASSERT_FALSE(table.empty());
    const auto root = std::find_if(table.begin(), table.end(), [](const platform::drive_entry& d) {
        // Tested as a bit, since the root drive may carry other flags as well.
        return (d.flags & platform::kDriveRoot) != 0;
    });
    ASSERT_NE(root, table.end());
    platform::drive_space space;
    ASSERT_TRUE(platform::read_drive_space(*root, &space));
    EXPECT_GT(space.total_bytes, 0u);
    EXPECT_LE(space.free_bytes, space.total_bytes);
}

}  // namespace mount_table_test
