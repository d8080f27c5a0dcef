/*
 * Covers loading a shared library by bare name, the path, folder and base name of the running
 * program, its version numbers and the installed memory. Failed library calls leave their reason
 * in the platform's last error, which the tests clear beforehand so that an older code cannot pass
 * for a new one.
 */
#include "base/module.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/system/memory_status.h"
#include "platform/win32_types.h"
#include "version.h"

TEST(LoadSystemLibrary, LoadsByBareNameAndFindsSymbols) {
    platform::shared_library m = LoadSystemLibrary(u"libm.so.6");
    ASSERT_TRUE(m);
    // The symbol arrives without its function type and has to be cast to the exact signature
    // before the call.
    auto* cos_fn = reinterpret_cast<double (*)(double)>(m.symbol("cos"));
    ASSERT_NE(cos_fn, nullptr);
    EXPECT_DOUBLE_EQ(cos_fn(0.0), 1.0);
    platform::set_last_error(0);
    EXPECT_EQ(m.symbol("no_such_symbol_here"), nullptr);
    EXPECT_EQ(platform::last_error(), ERROR_PROC_NOT_FOUND);
}

TEST(LoadSystemLibrary, RefusesMissingNamesAndPaths) {
    struct Case {
        const char16_t* name;
        std::uint32_t error;
    };
    // Null and empty names are bad arguments, a name with a slash or backslash is refused as a
    // path, and only a bare name gets as far as being not found.
    const Case cases[] = {
        {nullptr, ERROR_BAD_ARGUMENTS},
        {u"", ERROR_BAD_ARGUMENTS},
        {u"/lib/x86_64-linux-gnu/libm.so.6", ERROR_BAD_PATHNAME},
        {u"./libm.so.6", ERROR_BAD_PATHNAME},
        {u"..\\libm.so.6", ERROR_BAD_PATHNAME},
        {u"libno-such-library-at-all.so", ERROR_MOD_NOT_FOUND},
    };
    for (const Case& c : cases) {
        platform::set_last_error(0);
        EXPECT_FALSE(LoadSystemLibrary(c.name));
        EXPECT_EQ(platform::last_error(), c.error);
    }
}

TEST(ModulePath, NamesThisTestProgram) {
    const std::u16string& path = GetModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), u'/');
    EXPECT_EQ(GetModuleBaseName(), u"tests_base");
    const std::u16string& folder = GetModuleFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), u'/');
    // The folder keeps its trailing slash, so plain joining rebuilds the path. This works only
    // because the test program's file name has no extension.
    EXPECT_EQ(folder + GetModuleBaseName(), path);
    // Computed once: the same object every time.
    EXPECT_EQ(&GetModulePath(), &path);
}

TEST(ModulePath, BaseNameDropsOnlyTheLastExtension) {
    struct Case {
        const char16_t* path;
        const char16_t* base;
    };
    // The dot in "game.d" belongs to a folder and must not cut the name.
    const Case cases[] = {
        {u"/opt/game/orbelle_4.exe", u"orbelle_4"},
        {u"/opt/game/archive.tar.gz", u"archive.tar"},
        {u"/opt/game/orbelle_4", u"orbelle_4"},
        {u"/opt/game.d/orbelle_4", u"orbelle_4"},
        {u"C:\\Games\\orbelle_4.exe", u"orbelle_4"},
        {u"name.", u"name"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BaseNameWithoutExtension(c.path), c.base);
}

TEST(FileVersion, CarriesTheBuiltVersion) {
    const FileVersionInfo* info = GetFileVersion();
    ASSERT_NE(info, nullptr);
    // Each 32-bit word packs two 16-bit numbers, so major 2 and minor 5 would give 0x00020005.
    EXPECT_EQ(info->file_version_ms >> 16, std::uint32_t{ORBELLE_VERSION_MAJOR});
    EXPECT_EQ(info->file_version_ms & 0xFFFFu, std::uint32_t{ORBELLE_VERSION_MINOR});
    EXPECT_EQ(info->file_version_ls >> 16, std::uint32_t{ORBELLE_VERSION_PATCH});
    EXPECT_EQ(info->product_version_ms, info->file_version_ms);
    EXPECT_EQ(info->product_version_ls, info->file_version_ls);
}

TEST(MemoryStatus, ReportsTheInstalledMemory) {
    const std::uint64_t total = GetMemoryStatus();
    // The lower bound is 16 << 20 = 16777216.
    EXPECT_GT(total, std::uint64_t{16} << 20);
    EXPECT_EQ(total % 1024u, 0u);
}
