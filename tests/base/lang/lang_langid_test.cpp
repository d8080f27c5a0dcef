// The user's default language id, from the locale environment.

#include "base/lang/langid.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(LangId, LocaleNamesMapToWindowsLanguageIds) {
    struct Case {
        const char* locale;
        std::uint16_t langid;
    };
    // A code set after the dot and a modifier after the at sign don't matter, nor does case. An
    // unknown country falls back to its language, so "de_XX" gives 1031, and an unknown language
    // gives 1033. The low ten bits hold the language: 1031 is 1 * 1024 + 7 and 3079, for Austria,
    // is 3 * 1024 + 7.
    const Case cases[] = {
        {"en_US.UTF-8", 1033}, {"ja_JP.UTF-8", 1041},
        {"en_GB", 2057},       {"zh_CN.GB18030", 2052},
        {"zh_TW.Big5", 1028},  {"ko_KR.EUC-KR", 1042},
        {"de_DE@euro", 1031},  {"fr_FR", 1036},
        {"de_AT", 3079},       {"pt_BR", 1046},
        {"pt_PT", 2070},       {"es_ES", 3082},
        {"JA-jp", 1041},       {"de", 1031},
        {"de_XX", 1031},       {"zh", 2052},
        {"C", 1033},           {"POSIX", 1033},
        {"C.UTF-8", 1033},     {"", 1033},
        {"xx_YY", 1033},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LangIdFromLocaleName(c.locale), c.langid) << c.locale;
}

// Sets the three variables for one test and puts them back afterwards.
class UserLocale : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            const char* v = std::getenv(kNames[i]);
            // Copied before the variable is removed, since the pointer from getenv may not survive
            // a change of the environment.
            saved_[i] = v ? std::optional<std::string>(v) : std::nullopt;
            unsetenv(kNames[i]);
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) {
            if (saved_[i]) {
                setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                // A variable that was unset before is removed again, not left behind as an empty
                // string.
                unsetenv(kNames[i]);
            }
        }
    }
    static constexpr const char* kNames[3] = {"LANG", "LC_ALL", "LC_MESSAGES"};
    std::optional<std::string> saved_[3];
};

TEST_F(UserLocale, AllOverridesMessagesWhichOverridesLang) {
    // The weaker variables stay set while stronger ones are added, so each new answer proves the
    // precedence.
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultLangID(), 1041);
    setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultLangID(), 1031);
    setenv("LC_ALL", "ko_KR.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultLangID(), 1042);
    setenv("LC_ALL", "", 1);  // empty counts as unset
    EXPECT_EQ(GetUserDefaultLangID(), 1031);
}

TEST_F(UserLocale, NoLocaleSettingsGiveUsEnglish) {
    EXPECT_EQ(GetUserDefaultLangID(), 1033);
}

}  // namespace
