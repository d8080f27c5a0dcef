/*
 * Follows fonts from a language's classes to finished descriptions: UTF-8 entries become
 * candidates, the first usable installed face is chosen, and a choice for each half fills a set of
 * four specs. InstalledFaces replaces the question to the system with a fixed answer, so these
 * tests do not depend on the fonts of the machine. The LanguageFonts tests go through the
 * process-wide getters, which build their sets once, so the language file has to be written before
 * the first getter is called. The final test alone asks about real installed families.
 */
#include <cstdint>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/text/font_choice.h"
#include "base/text/font_descriptions.h"
#include "base/text/font_descriptions_testing.h"
#include "platform/font_list.h"
#include "support/resource_tree.h"

namespace {

using INTERNATIONAL::FontEntry;
using INTERNATIONAL::FontList;
using lang_testing::ResourceTree;
using lang_testing::Utf8;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Answers from a fixed list of installed families and notes every family it
// is asked about.
class InstalledFaces {
public:
    // The check installed here captures this object, so the object must stay where it was built
    // and live for as long as fonts are being chosen. A second one alive at the same time would
    // take over its questions.
    explicit InstalledFaces(std::set<std::u16string> installed) : installed_(std::move(installed)) {
        SetFontFamilyCheckForTesting([this](std::u16string_view family) {
            asked.push_back(Utf8(family));
            return installed_.count(std::u16string(family)) != 0;
        });
    }
    // Removes the check; left in place, it would call into a destroyed object in the next test.
    ~InstalledFaces() { SetFontFamilyCheckForTesting({}); }

    // Families in the order they were asked about, so a test can also prove that a question was
    // not asked.
    std::vector<std::string> asked;

private:
    std::set<std::u16string> installed_;
};

// Weights rise by 100 and scales by 1 from face to face, so a chosen weight tells the position it
// came from: the third face has weight 300 and scale 3.
FontCandidates Candidates(std::initializer_list<const char16_t*> faces) {
    FontCandidates list;
    std::int32_t weight = 100;
    for (const char16_t* face : faces) {
        list.push_back(FontCandidate{face, weight, weight / 100.0f});
        weight += 100;
    }
    return list;
}

std::u16string Face(const FontSpec& spec) {
    return spec.logfont.lfFaceName;
}

TEST(FontChoice, FirstInstalledFaceButTheLastIsChosen) {
    // Without any installed face the last candidate wins. An empty name is passed over even when
    // the check would accept it, and so is a name of 32 units, because the face field holds 31 and
    // a terminator.
    const struct {
        std::vector<const char16_t*> faces;
        std::set<std::u16string> installed;
        const char16_t* chosen;
        std::int32_t weight;
    } cases[] = {
        {{u"Missing", u"Second"}, {}, u"Second", 200},
        {{u"First", u"Second"}, {u"First", u"Second"}, u"First", 100},
        {{u"A", u"B", u"C"}, {u"B"}, u"B", 200},
        {{u"Only"}, {}, u"Only", 100},
        {{u"", u"Next"}, {u""}, u"Next", 200},
        {{u"A face name of thirty-two units!", u"Short"},
         {u"A face name of thirty-two units!"},
         u"Short",
         200},
    };
    for (const auto& c : cases) {
        InstalledFaces installed(c.installed);
        FontCandidates candidates;
        for (const char16_t* face : c.faces)
            candidates.push_back(Candidates({face})[0]);
        // Each candidate was built from a list of one and so has weight 100; numbering them again
        // makes the weight show which one was chosen.
        for (std::size_t i = 0; i < candidates.size(); ++i)
            candidates[i].weight = static_cast<std::int32_t>(100 * (i + 1));
        const FontChoice choice = ChooseInstalledFace(candidates);
        EXPECT_EQ(Utf8(choice.face_text()), Utf8(c.chosen));
        EXPECT_EQ(choice.weight, c.weight) << Utf8(c.chosen);
        // The last candidate is taken without asking.
        for (const std::string& asked : installed.asked)
            EXPECT_NE(asked, Utf8(c.faces.back()));
    }
}

TEST(FontChoice, EmptyListGivesNoFaceRegularWeightAndUnitScale) {
    // Nothing to choose from still gives usable values: no face, regular weight and a scale that
    // changes nothing.
    const FontChoice choice = ChooseInstalledFace({});
    EXPECT_EQ(std::u16string(choice.face_text()), u"");
    EXPECT_EQ(choice.weight, 400);
    EXPECT_EQ(choice.scale, 1.0f);
    // A choice can hold a pointer or a string of its own, and both a null pointer and an empty
    // string read back as empty text.
    EXPECT_EQ(std::u16string(FontChoice{static_cast<const char16_t*>(nullptr)}.face_text()), u"");
    EXPECT_EQ(std::u16string(FontChoice{std::u16string()}.face_text()), u"");
}

TEST(FontChoice, ClassFacesAreConvertedFromUtf8) {
    // Katakana are used because plain ASCII would survive even a byte-by-byte widening. Order,
    // weight and scale must come through unchanged.
    const FontList list = {FontEntry{u8"MS \u30B4\u30B7\u30C3\u30AF", 700, 1.25f},
                           FontEntry{u8"Plain", 400, 1.0f}};
    const FontCandidates candidates = ConvertFontClass(list);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].face, u"MS \u30B4\u30B7\u30C3\u30AF");
    EXPECT_EQ(candidates[0].weight, 700);
    EXPECT_EQ(candidates[0].scale, 1.25f);
}

TEST(FontSet, FourDescriptionsWithBoldWeightsHeldToTheRange) {
    // Bold is the weight plus 300, held to 100 through 900: 650 gives 950 and so 900, -400 gives
    // -100 and so 100. The regular weight is passed on as given, even when negative.
    const struct {
        std::int32_t weight;
        std::int32_t bold;
    } cases[] = {{400, 700}, {700, 900}, {-400, 100}, {650, 900}, {-200, 100}, {0, 300}};
    for (const auto& c : cases) {
        const FontChoice a{u"Alpha", c.weight, 1.5f};
        const FontChoice b{u"Beta", 500, 0.75f};
        // The first choice fills entries 0 and 1, the second fills 2 and 3, each as regular then
        // bold. The first pair is antialiased with quality 4, the second is not and has quality 3.
        const FontSet set = BuildFontSet(128, 0x31, 6, a, b);
        EXPECT_EQ(set[0].logfont.lfWeight, c.weight);
        EXPECT_EQ(set[1].logfont.lfWeight, c.bold) << c.weight;
        EXPECT_EQ(set[2].logfont.lfWeight, 500);
        EXPECT_EQ(set[3].logfont.lfWeight, 800);
        for (int i = 0; i < 4; ++i) {
            const FontSpec& spec = set[i];
            const bool anti = i < 2;
            EXPECT_EQ(Face(spec), anti ? u"Alpha" : u"Beta");
            EXPECT_EQ(spec.scale, anti ? 1.5f : 0.75f);
            EXPECT_EQ(spec.logfont.lfQuality, anti ? 4 : 3);
            EXPECT_EQ(spec.logfont.lfCharSet, 128);
            EXPECT_EQ(spec.logfont.lfPitchAndFamily, 0x31);
            EXPECT_EQ(spec.flags, 6u);
            // Every field not named is 0.
            FontSpec zero = spec;
            zero.logfont.lfWeight = 0;
            zero.logfont.lfQuality = 0;
            zero.logfont.lfCharSet = 0;
            zero.logfont.lfPitchAndFamily = 0;
            std::memset(zero.logfont.lfFaceName, 0, sizeof zero.logfont.lfFaceName);
            zero.flags = 0;
            zero.scale = 0.0f;
            // With the fields checked above cleared in the copy, the rest is compared byte for
            // byte with an empty spec. If BuildFontSet starts to set another field, that field has
            // to be cleared here as well.
            const FontSpec none{};
            EXPECT_EQ(std::memcmp(&zero, &none, sizeof zero), 0) << i;
        }
    }
}

TEST(FontSet, LongFacesAreCutWithinTheFaceField) {
    const std::u16string long_face(40, u'x');
    // Forty units are cut to 31, which leaves room for the terminator.
    EXPECT_EQ(Face(MakeFontSetFromFace(0, 0, 0, FontChoice{long_face})[0]),
              std::u16string(31, u'x'));
    // A surrogate pair across the cut is left out whole.
    const std::u16string pair_at_cut = std::u16string(30, u'y') + u"\U0001D11E";
    // Thirty units and the pair make 32. A plain cut at 31 would keep the first half of the pair,
    // so the name ends at 30.
    EXPECT_EQ(Face(MakeFontSetFromFace(0, 0, 0, FontChoice{pair_at_cut})[0]),
              std::u16string(30, u'y'));
}

TEST(FontSet, MonospaceVariantsWithoutAntialiasingComeFromTheirOwnClass) {
    InstalledFaces installed({u"Mono B"});
    const FontList monospace = {FontEntry{u8"Mono A", 400, 1.0f}};
    const FontList without = {FontEntry{u8"Mono X", 400, 1.0f}, FontEntry{u8"Mono B", 300, 0.5f}};

    // An empty second class makes all four entries come from the monospace class. Mono A is not
    // installed, but as the last candidate it is taken anyway.
    const FontSet same = MakeMonospaceFontSet(0, monospace, {});
    EXPECT_EQ(Face(same[2]), u"Mono A");
    EXPECT_EQ(Face(same[3]), u"Mono A");
    EXPECT_EQ(same[0].logfont.lfPitchAndFamily, 0x30);
    EXPECT_EQ(same[0].flags, 0u);

    // With a class of its own, the second pair takes face, weight and scale from there: Mono X is
    // refused and Mono B follows, while the first pair keeps Mono A.
    const FontSet own = MakeMonospaceFontSet(0, monospace, without);
    EXPECT_EQ(Face(own[0]), u"Mono A");
    EXPECT_EQ(Face(own[2]), u"Mono B");
    EXPECT_EQ(own[2].logfont.lfWeight, 300);
    EXPECT_EQ(own[3].scale, 0.5f);
}

TEST(FontSet, MonostepFacesSkipEmptyNamesAndEndWithNull) {
    const FontList list = {FontEntry{u8"Step", 400, 1.0f}, FontEntry{u8"", 400, 1.0f},
                           FontEntry{u8"Stride", 400, 1.0f}};
    const MonostepFaces faces = CollectMonostepFaces(list);
    // Two names and the closing null; the empty name leaves no gap between them. An empty list
    // still gives the null, so a reader that runs up to it always finds an end.
    ASSERT_EQ(faces.pointers.size(), 3u);
    EXPECT_EQ(std::u16string(faces.pointers[0]), u"Step");
    EXPECT_EQ(std::u16string(faces.pointers[1]), u"Stride");
    EXPECT_EQ(faces.pointers[2], nullptr);
    EXPECT_THAT(CollectMonostepFaces({}).pointers, ElementsAre(nullptr));
}

// The process-wide sets, from a language file of the test's own.
class LanguageFonts : public ::testing::Test {
protected:
    // Call this before the first font getter of a test, since a set already built does not look at
    // the file again.
    void Write(const json& font) {
        tree_.WriteEnglish(json::object(), lang_testing::EnglishEntry(font));
    }

    ResourceTree tree_;
};

TEST_F(LanguageFonts, SetsComeFromTheLanguagesClassesAndCharacterSet) {
    // A class entry is either a plain face name or an object that can add weight and scale.
    Write({{"charset", 128},
           {"proportional", json::array({"Missing P", "Prop"})},
           {"condensed", json::array({{{"face", "Cond"}, {"weight", 700}}})},
           {"monospace", json::array({"Mono"})},
           {"console", json::array({"Console"})},
           {"dialogbox", json::array({{{"face", "Dialog"}, {"weight", 500}, {"scale", 1.5}}})}});
    // "Missing P" is refused, so the proportional class moves on to "Prop". The other classes have
    // one face each, which is taken whether installed or not.
    InstalledFaces installed({u"Prop"});

    const FontSet& proportional = *GetProportionalFontSpec();
    EXPECT_EQ(Face(proportional[0]), u"Prop");
    EXPECT_EQ(proportional[0].logfont.lfCharSet, 128);
    EXPECT_EQ(proportional[0].logfont.lfPitchAndFamily, 0x22);
    EXPECT_EQ(proportional[0].flags, 2u);

    const FontSet& condensed = *GetCondensedFontSpec();
    EXPECT_EQ(Face(condensed[0]), u"Cond");
    // 700 plus 300 would be 1000, so bold stops at 900.
    EXPECT_EQ(condensed[1].logfont.lfWeight, 900);

    const FontSet& console = *GetConsoleFontSpec();
    EXPECT_EQ(Face(console[2]), u"Console");
    EXPECT_EQ(console[0].logfont.lfPitchAndFamily, 0x31);
    EXPECT_EQ(console[0].flags, 0u);

    // The dialog font is a single spec, not a set of four, and its height is left at 0.
    const FontSpec& dialog = *GetDialogFontSpec();
    EXPECT_EQ(Face(dialog), u"Dialog");
    EXPECT_EQ(dialog.logfont.lfWeight, 500);
    EXPECT_EQ(dialog.logfont.lfHeight, 0);
    EXPECT_EQ(dialog.logfont.lfQuality, 4);
    EXPECT_EQ(dialog.logfont.lfCharSet, 128);
    EXPECT_EQ(dialog.logfont.lfPitchAndFamily, 0x22);
    EXPECT_EQ(dialog.flags, 2u);
    EXPECT_EQ(dialog.scale, 1.5f);

    // Built once: later calls give the same set.
    EXPECT_EQ(GetProportionalFontSpec(), &proportional);
}

TEST_F(LanguageFonts, DerivedSetsFollowTheLanguagesSwitches) {
    // The expected sets are given as functions and not as pointers, because calling the getters
    // here would build the sets before the file with the switches is written.
    const struct {
        bool monomessage, monointerfacem, condensedinterfacep;
        const FontSet* (*message)();
        const FontSet* (*interface)();
        const FontSet* (*interface_p)();
    } cases[] = {
        {false, false, true, GetProportionalFontSpec, GetCondensedFontSpec, GetCondensedFontSpec},
        {true, true, false, GetMonospaceFontSpec, GetMonospaceFontSpec, GetProportionalFontSpec},
    };
    for (const auto& c : cases) {
        Write({{"monomessage", c.monomessage},
               {"monointerfacem", c.monointerfacem},
               {"condensedinterfacep", c.condensedinterfacep}});
        // Drops what the last round read; without it the second row would still see the switches
        // of the first.
        lang_testing::ResetLanguageObjects();
        // The derived getters must return the very set they follow, not a copy, so addresses are
        // compared. With monomessage set, messages use the monospace set, otherwise the
        // proportional one.
        EXPECT_EQ(GetMessageFontSpec(), c.message()) << c.monomessage;
        EXPECT_EQ(GetInterfaceFontSpec(), c.interface()) << c.monointerfacem;
        EXPECT_EQ(GetInterfacePFontSpec(), c.interface_p()) << c.condensedinterfacep;
    }
}

TEST_F(LanguageFonts, FallbackIsArialWithCharacterSetZero) {
    // The character set of the language is written to show that the fallback ignores it and stays
    // at 0.
    Write({{"charset", 128}});
    const FontSet& fallback = *GetFallbackFontSpec();
    for (const FontSpec& spec : fallback) {
        EXPECT_EQ(Face(spec), u"Arial");
        EXPECT_EQ(spec.logfont.lfCharSet, 0);
        EXPECT_EQ(spec.logfont.lfPitchAndFamily, 0);
        EXPECT_EQ(spec.flags, 1u);
        EXPECT_EQ(spec.scale, 1.0f);
    }
    EXPECT_EQ(fallback[0].logfont.lfWeight, 400);
    EXPECT_EQ(fallback[1].logfont.lfWeight, 700);
}

TEST_F(LanguageFonts, EmptyClassesGiveNoFace) {
    // With a character set other than 0 no built-in faces fill the classes.
    Write({{"charset", 129}});
    // A class without faces still gives a full set: empty names, weight 400 with bold 700, and
    // scale 1.
    const FontSet& monospace = *GetMonospaceFontSpec();
    for (const FontSpec& spec : monospace)
        EXPECT_EQ(Face(spec), u"");
    EXPECT_EQ(monospace[0].logfont.lfWeight, 400);
    EXPECT_EQ(monospace[1].logfont.lfWeight, 700);
    EXPECT_EQ(monospace[0].scale, 1.0f);
    EXPECT_TRUE(GetFontFaceSet().empty());
}

TEST_F(LanguageFonts, FaceSetHoldsTheMonostepFaces) {
    Write({{"monostep", json::array({"Step One", "", "Step Two", "Step One"})}});
    // The empty name is dropped and the repeated one kept once. The set is hashed, so the matcher
    // does not ask for an order.
    const FontFaceSet& faces = GetFontFaceSet();
    EXPECT_THAT(faces, UnorderedElementsAre(u"Step One", u"Step Two"));
    EXPECT_EQ(faces.max_load_factor(), 1.0f);
    EXPECT_GE(faces.bucket_count(), 8u);
    EXPECT_EQ(&GetFontFaceSet(), &faces);
}

TEST(FontFamilies, SystemListKnowsTheInstalledFamilies) {
    // Needs the DejaVu fonts on the machine running the test. The second name is in lower case, so
    // the lookup must not depend on case.
    EXPECT_TRUE(platform::font_family_installed(u"DejaVu Sans"));
    EXPECT_TRUE(platform::font_family_installed(u"dejavu sans mono"));
    EXPECT_FALSE(platform::font_family_installed(u"No Such Family Anywhere 7"));
    EXPECT_FALSE(platform::font_family_installed(u""));
    // A lone high surrogate is not valid UTF-16 and must count as a family that is not installed.
    EXPECT_FALSE(platform::font_family_installed(std::u16string(1, u'\xD800')));
    // No InstalledFaces is alive here, so the question reaches the system's own list.
    EXPECT_TRUE(IsFontFamilyInstalled(u"DejaVu Sans"));
}

}  // namespace
