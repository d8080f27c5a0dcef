// The process-wide settings object, the answers kept from it and the process
// locale set from it.

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/lang/language_settings.h"
#include "base/lang/language_settings_testing.h"
#include "base/lang/process_locale.h"
#include "base/trans_code.h"
#include "platform/codepage.h"
#include "support/lang_tree.h"

namespace {

using INTERNATIONAL::LocalizeInfoEx;
using lang_testing::Entry;
using lang_testing::LangTree;

// Puts the process locale and ANSI code page back after a test changed them.
class ProcessLocaleRestorer {
public:
    // As a destructor this also runs when a fatal assertion leaves the test early. The code page
    // of the thread is kept apart from that of the process, so both are put back.
    ~ProcessLocaleRestorer() {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
        platform::set_ansi_code_page(1252);
        TRANS_CODE::ClearThreadAnsiCodePage();
    }
};

void WriteJapaneseAndEnglish(const LangTree& tree) {
    // Each language has its own folder and code page, so tests can tell from the tag or the code
    // page which settings were taken.
    tree.WriteSettings("en-US", {{"1033", Entry("English", "en-US", 1033, 1252)}});
    tree.WriteSettings("ja-JP", {{"1041", Entry("Japanese", "ja-JP", 1041, 932)}});
}

TEST(LocalizeInfo, SecondCallOnAThreadAndCallsOnOtherThreadsGetTheSameObject) {
    LangTree tree;
    WriteJapaneseAndEnglish(tree);
    const LocalizeInfoEx* first = GetLocalizeInfo();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLocalizeInfo(), first);
    EXPECT_EQ(first->tag, u"en-US");
    const LocalizeInfoEx* other = nullptr;
    // Joined in the same statement, so the result is written before it is compared.
    std::thread([&] { other = GetLocalizeInfo(); }).join();
    EXPECT_EQ(other, first);
}

TEST(LocalizeInfo, CallBackDuringTheBuildGetsNullAndStartUpCopesWithIt) {
    LangTree tree("ja_JP.UTF-8");
    WriteJapaneseAndEnglish(tree);
    ProcessLocaleRestorer restore;
    // The starting values are the opposite of what is expected, so the checks fail if the hook was
    // not run. The pointer made from 1 is just a non-null marker and is not dereferenced.
    const LocalizeInfoEx* during = reinterpret_cast<const LocalizeInfoEx*>(1);
    const char16_t* fallback_during = nullptr;
    bool locale_as_asked = true;
    bool japanese_during = true;
    // The hook runs inside the GetLocalizeInfo call below, on the same thread. The nested call has
    // to return null, since waiting for the build to finish would mean waiting for itself.
    SetLocalizeInfoBuildHookForTesting([&] {
        during = GetLocalizeInfo();
        fallback_during = GetFallbackLanguageFolder();
        japanese_during = IsJapaneseLanguage();
        // With no settings to read, the locale falls back instead of throwing.
        locale_as_asked = InitProcessLocale();
    });
    const LocalizeInfoEx* after = GetLocalizeInfo();
    // The hook refers to local variables of this test, so it must be removed before they go out of
    // scope.
    SetLocalizeInfoBuildHookForTesting({});

    EXPECT_EQ(during, nullptr);
    EXPECT_FALSE(locale_as_asked);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->tag, u"ja-JP");
    // Answers given during the build were not kept.
    EXPECT_EQ(std::u16string(fallback_during), u"lang_en-US");
    EXPECT_FALSE(japanese_during);
    EXPECT_TRUE(IsJapaneseLanguage());
    EXPECT_EQ(std::u16string(GetFallbackLanguageFolder()), u"lang_en-US");
}

TEST(LocalizeInfo, FailedConstructionPropagatesAndTheNextCallBuilds) {
    LangTree tree;
    SetLocalizeInfoBuildHookForTesting([] { throw std::runtime_error("hook"); });
    // The exception reaches the caller and the failed attempt leaves nothing behind that would
    // block a retry; once the hook is gone, the next call builds the object.
    EXPECT_THROW(GetLocalizeInfo(), std::runtime_error);
    SetLocalizeInfoBuildHookForTesting({});
    const LocalizeInfoEx* info = GetLocalizeInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->caption, u"English");
}

TEST(LocalizeInfo, IsJapaneseLanguageKeepsItsFirstAnswerThroughARebuild) {
    LangTree tree("ja_JP.UTF-8");
    WriteJapaneseAndEnglish(tree);
    EXPECT_TRUE(IsJapaneseLanguage());

    tree.SetEnv("LANG", "en_US.UTF-8");
    // Without an argument the reset drops the settings object but not the answer kept from it: the
    // new object is English while IsJapaneseLanguage stays true. Passing true drops the kept
    // answer as well.
    ResetLocalizeInfoForTesting();
    EXPECT_EQ(GetLocalizeInfo()->langid, 1033);
    EXPECT_TRUE(IsJapaneseLanguage());

    ResetLocalizeInfoForTesting(true);
    EXPECT_FALSE(IsJapaneseLanguage());
}

TEST(LocalizeInfo, FallbackFolderIsNoneOnlyForEnglishInAnyCase) {
    struct Case {
        const char* tag;
        bool has_fallback;
    };
    for (const Case& c :
         {Case{"en-US", false}, Case{"EN-us", false}, Case{"ja-JP", true}, Case{"en-GB", true}}) {
        LangTree tree;
        // The language id is 1033 in all four cases, so the tag alone decides: "en-GB" gets the
        // fallback folder although it is English, and "EN-us" gets none.
        tree.WriteSettings("x", {{"1033", Entry("Any", c.tag, 1033)}});
        const char16_t* fallback = GetFallbackLanguageFolder();
        if (c.has_fallback) {
            ASSERT_NE(fallback, nullptr) << c.tag;
            EXPECT_EQ(std::u16string(fallback), u"lang_en-US");
        } else {
            EXPECT_EQ(fallback, nullptr) << c.tag;
        }
    }
}

TEST(ProcessLocale, StartUpSetsTheLanguageCodePageAndTheUtf8Locale) {
    LangTree tree("ja_JP.UTF-8");
    WriteJapaneseAndEnglish(tree);
    ProcessLocaleRestorer restore;
    InitUtf8FormatLocale();
    EXPECT_TRUE(InitProcessLocale());
    EXPECT_EQ(platform::ansi_code_page(), 932u);
    // The code page 932 comes from the Japanese entry and has to reach both the process-wide
    // setting and this thread, while the C and C++ locales become C.UTF-8 whatever the language.
    EXPECT_EQ(TRANS_CODE::GetThreadAnsiCodePage(), 932u);
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C.UTF-8");
    EXPECT_EQ(std::locale().name(), "C.UTF-8");
    EXPECT_EQ(Utf8FormatLocale().name(), "C.UTF-8");
    // The runtime locale names are kept for the record only.
    EXPECT_EQ(GetLocalizeInfo()->crt_locale, "ENU_USA.932");
}

TEST(ProcessLocale, CodePageTheSystemCannotConvertFallsBackTo1252) {
    LangTree tree;
    tree.WriteSettings("x", {{"1033", Entry("Odd", "en-US", 1033, 1)}});
    ProcessLocaleRestorer restore;
    // Set to something other than 1252 beforehand, so the value found afterwards proves that the
    // fallback was applied and not just left in place.
    platform::set_ansi_code_page(932);
    EXPECT_FALSE(InitProcessLocale());
    EXPECT_EQ(platform::ansi_code_page(), 1252u);
    // InitProcessLocale reports false for the code page, yet the UTF-8 locale is still set.
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C.UTF-8");
}

}  // namespace
