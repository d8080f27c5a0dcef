// The definitions document and its store: the kind letters, the walk of the
// definition keys, the get-or-create lookup, the weak cache of the store and
// the reading's errors.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "base/string.h"
#include "base/trans_code.h"
#include "platform/codepage.h"
#include "puppet/definitions.h"
#include "puppet/system.h"
#include "puppet_document.h"
#include "support/file_tree.h"

namespace puppet_defs_store_test {

using namespace tavrin::puppet;
using namespace puppet_testing;
using tavrin::basic_string_t;

// A puppet system of the test's own over the process's file kinds.
struct own_system_t {
    // The two settings stand before `system`, which is constructed with them, so that they exist
    // before it and outlive it.
    std::int32_t mip_map = 1;
    std::int32_t mip_levels = 1;
    system_t system{GetReadKindTable(), mip_map, mip_levels};
};

// The document is binary and may contain zero bytes, so the string is made from the iterator
// range; a construction from a character pointer would stop at the first zero. A second call
// replaces the file, which the cache tests use.
void WriteDefinitions(const file_testing::FileTree& tree, const json& root) {
    const std::vector<std::uint8_t> bytes = Document(root);
    tree.Write("data/btPuppet.dat", std::string(bytes.begin(), bytes.end()));
}

// A missing file is no error: the result is a usable store without kinds. The lookup then creates
// the definition it is asked for, with empty lists, both flags 0 and null pointers for slots,
// trail and faces.
TEST(PuppetDefinitionsStore, NoFileGivesEmptyDefinitions) {
    file_testing::FileTree tree("en-US");
    own_system_t own;
    const std::shared_ptr<implement_t::shared_t> store = implement_t::shared_t::get(own.system);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->kinds.empty());
    const definition_t& definition = store->definition(kind_model, basic_string_t<char16_t>(u"a"));
    EXPECT_TRUE(definition.animations.empty());
    EXPECT_TRUE(definition.names.empty());
    EXPECT_EQ(definition.model, 0);
    EXPECT_EQ(definition.sprite, 0);
    EXPECT_EQ(definition.accessory_slots, nullptr);
    EXPECT_EQ(definition.locus, nullptr);
    EXPECT_EQ(definition.faces, nullptr);
}

// Seven letters leave five kinds: "m" becomes 'M' and "s" becomes 'S', while "E" and "e" stay
// apart. "mm" and "" are skipped, not being one letter, and "x" holds no object. Each puppet gets
// an animation because the flags are written with animation keys.
TEST(PuppetDefinitionsStore, KindLettersGiveCodesAndFlags) {
    // Keys are read in the ANSI code page: "\u00e9" (two UTF-8 bytes in the
    // document) is the one letter 0xE9 of code page 1252.
    const unsigned saved = platform::ansi_code_page();
    // Both calls are needed before the document is read: the first changes the code page, the
    // second drops the page remembered for this thread, with which the keys would otherwise be
    // converted.
    platform::set_ansi_code_page(1252);
    TRANS_CODE::ClearThreadAnsiCodePage();
    const json stand = json::array({json::array({8, "stand"})});
    json root = json::object();
    for (const char* letter : {"m", "s", "E", "e", "\xC3\xA9", "mm", ""}) {
        root[letter]["p"]["STAND"] = stand;
    }
    root["x"] = json::array({1});  // not an object
    const implement_t::shared_t store = StoreOf(root);
    // Put back before the first assertion, since a failing ASSERT leaves the function and later
    // tests would run with page 1252.
    platform::set_ansi_code_page(saved);
    TRANS_CODE::ClearThreadAnsiCodePage();
    struct row_t {
        std::int32_t kind;
        std::int32_t model, sprite;
    };
    // The byte 0xE9 is 233, and as a signed character it is 233 - 256 = -23, hence the negative
    // kind.
    const row_t rows[] = {{'M', 1, 0}, {'S', 0, 1}, {'E', 0, 0}, {'e', 0, 0}, {-23, 0, 0}};
    ASSERT_EQ(store.kinds.size(), std::size(rows));
    for (const row_t& row : rows) {
        const definition_t* definition = Find(store, row.kind, u"p");
        ASSERT_NE(definition, nullptr) << row.kind;
        EXPECT_EQ(definition->model, row.model) << row.kind;
        EXPECT_EQ(definition->sprite, row.sprite) << row.kind;
    }
}

// Names and animations from both letters add up, but the flags are overwritten by each animation
// key, so the letter read last decides them. Only the lower-case "m" sets the model flag.
TEST(PuppetDefinitionsStore, LettersMAndCapitalMFillOneDefinition) {
    json root = json::object();
    root["m"]["p"][".l"] = json::array({"a", "b"});
    root["m"]["p"]["WALK"] = json::array({json::array({8, "walk"})});
    root["M"]["p"][".l"] = json::array({"c"});
    root["M"]["p"]["RUN"] = json::array({json::array({8, "run"})});
    const implement_t::shared_t store = StoreOf(root);
    ASSERT_EQ(store.kinds.size(), 1u);
    const definition_t* definition = Find(store, kind_model, u"p");
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->names, (std::vector<basic_string_t<char>>{"a", "b", "c"}));
    EXPECT_EQ(definition->animations.size(), 2u);
    // "M" was read last: its animation key wrote the flags without the
    // model flag.
    EXPECT_EQ(definition->model, 0);
    EXPECT_EQ(definition->sprite, 0);

    // The writer keeps the order in which keys were inserted, so inserting "M" first makes "m" the
    // last one read, and the model flag is then set.
    json reversed = json::object();
    reversed["M"] = root["M"];
    reversed["m"] = root["m"];
    const implement_t::shared_t reversed_store = StoreOf(reversed);
    const definition_t* again = Find(reversed_store, kind_model, u"p");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->model, 1);
}

// The flags are written when an animation key is read, not when the definition is made. A puppet
// with nothing but definition keys has flag 0 even under "m".
TEST(PuppetDefinitionsStore, OnlyDefinitionKeysLeaveTheFlagsClear) {
    const implement_t::shared_t store = StoreOfDefinition({{".l", json::array({"root"})}});
    const definition_t* definition = Find(store, kind_model, u"p");
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->model, 0);
    EXPECT_TRUE(definition->animations.empty());
}

// A dot with one letter is a definition key, and an unknown one such as ".x" is ignored. Every
// other key here names an animation, including the empty key and the longer ".xy" and ".Ab", and
// is stored in upper case. So six keys give five animations.
TEST(PuppetDefinitionsStore, OddKeysAreSkippedOrNameAnimations) {
    const json parts = json::array({json::array({8, "x"})});
    const implement_t::shared_t store = StoreOfDefinition(
        {{".x", parts}, {".xy", parts}, {"a", parts}, {"", parts}, {"ab", parts}, {".Ab", parts}});
    const definition_t* definition = Find(store, kind_model, u"p");
    ASSERT_NE(definition, nullptr);
    std::vector<std::string> names;
    for (const auto& [name, inf] : definition->animations) {
        names.emplace_back(name.view());
    }
    // Sorted so that the check does not depend on the container's order; the dot sorts before the
    // letters.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"", ".AB", ".XY", "A", "AB"}));
    EXPECT_EQ(definition->model, 1);
}

// The definition is made when a key inside it is read, so neither an empty object nor a scalar
// leaves one behind. `Find` has to be used for the check, because `definition()` would insert what
// it does not find.
TEST(PuppetDefinitionsStore, ADefinitionObjectWithoutKeysAddsNoDefinition) {
    json root = json::object();
    root["s"]["empty"] = json::object();
    root["s"]["scalar"] = 5;
    root["s"]["full"][".s"] = 1;
    const implement_t::shared_t store = StoreOf(root);
    EXPECT_EQ(Find(store, kind_sprite, u"empty"), nullptr);
    EXPECT_EQ(Find(store, kind_sprite, u"scalar"), nullptr);
    EXPECT_NE(Find(store, kind_sprite, u"full"), nullptr);
}

// The first key gives the pull in object form, the second the parts in array form. Both reach one
// animation, and the second must not reset what the first has set.
TEST(PuppetDefinitionsStore, CaseDuplicateAnimationsMerge) {
    json root = json::object();
    root["m"]["p"]["walk"] = {{".P", 0.5}};
    root["m"]["p"]["WALK"] = json::array({json::array({1, 2.0})});
    const implement_t::shared_t store = StoreOf(root);
    const definition_t* definition = Find(store, kind_model, u"p");
    ASSERT_NE(definition, nullptr);
    ASSERT_EQ(definition->animations.size(), 1u);
    const implement_t::anime_inf_t* walk = Anime(*definition, "Walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->pull, 0.5f);
    ASSERT_NE(walk->def->parts, nullptr);
    EXPECT_EQ(walk->def->parts->size(), 1u);
}

// Puppet names are compared exactly, unlike animation names, which are put in upper case.
TEST(PuppetDefinitionsStore, PuppetNamesKeepTheirCase) {
    json root = json::object();
    root["m"]["Hero"][".l"] = "a";
    root["m"]["hero"][".l"] = "b";
    const implement_t::shared_t store = StoreOf(root);
    ASSERT_NE(Find(store, kind_model, u"Hero"), nullptr);
    ASSERT_NE(Find(store, kind_model, u"hero"), nullptr);
    EXPECT_EQ(Find(store, kind_model, u"Hero")->names[0], "a");
    EXPECT_EQ(Find(store, kind_model, u"hero")->names[0], "b");
}

// Comparing `block()` compares the storage, not the characters, so equal text in two blocks would
// fail. "Walk" and "walk" become the same upper-case name, shared by both parts and by the
// animation's key. The puppet name "p" is shared even between two kinds.
TEST(PuppetDefinitionsStore, EqualNamesShareOneString) {
    json root = json::object();
    root["m"]["p"]["run"] = json::array({json::array({8, "Walk"})});
    root["m"]["p"]["walk"] = json::array({json::array({8, "walk"})});
    root["s"]["p"][".l"] = "x";
    const implement_t::shared_t store = StoreOf(root);
    const definition_t* model = Find(store, kind_model, u"p");
    const definition_t* sprite = Find(store, kind_sprite, u"p");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(sprite, nullptr);
    const implement_t::anime_inf_t* run = Anime(*model, "RUN");
    const implement_t::anime_inf_t* walk = Anime(*model, "WALK");
    ASSERT_NE(run, nullptr);
    ASSERT_NE(walk, nullptr);
    const auto& run_part = run->def->parts->at(0).name;
    const auto& walk_part = walk->def->parts->at(0).name;
    EXPECT_EQ(run_part.str().block(), walk_part.str().block());
    const auto walk_key = model->animations.find(upper_string_t("WALK"));
    EXPECT_EQ(walk_key->first.str().block(), walk_part.str().block());
    const basic_string_t<char16_t>& model_name = store.kinds.at(kind_model).begin()->first;
    const basic_string_t<char16_t>& sprite_name = store.kinds.at(kind_sprite).begin()->first;
    EXPECT_EQ(model_name.block(), sprite_name.block());
}

// Asking twice must give the same object, or data set through the first reference would be lost.
// The last check shows that a definition read from the document is found by the lookup, not
// shadowed by a new empty one.
TEST(PuppetDefinitionsStore, AMissingNameInsertsOneEmptyDefinition) {
    implement_t::shared_t store = StoreOfDefinition({{".l", "a"}});
    definition_t& first = store.definition(kind_sprite, basic_string_t<char16_t>(u"none"));
    EXPECT_TRUE(first.names.empty());
    definition_t& second = store.definition(kind_sprite, basic_string_t<char16_t>(u"none"));
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(store.kinds.at(kind_sprite).size(), 1u);
    EXPECT_EQ(&store.definition(kind_model, basic_string_t<char16_t>(u"p")),
              Find(store, kind_model, u"p"));
}

// The empty name is an ordinary key in the kind's table, so `kind_wide` and a lookup of "" must
// give the same object.
TEST(PuppetDefinitionsStore, TheEmptyNameIsTheKindWideDefinition) {
    json root = json::object();
    root["m"][""]["BASIC"] = json::array({json::array({8, "basic"})});
    implement_t::shared_t store = StoreOf(root);
    const definition_t& kind_wide = store.kind_wide(kind_model);
    EXPECT_NE(Anime(kind_wide, "BASIC"), nullptr);
    EXPECT_EQ(&kind_wide, Find(store, kind_model, u""));
}

// The system holds the store weakly. While `held` lives, a changed file goes unnoticed and "first"
// stays; once the last holder is gone, the next call reads the file anew.
TEST(PuppetDefinitionsCache, TheStoreLivesWhileAHolderKeepsIt) {
    file_testing::FileTree tree("en-US");
    json root = json::object();
    root["m"]["p"][".l"] = "first";
    WriteDefinitions(tree, root);
    own_system_t own;
    std::shared_ptr<implement_t::shared_t> held = implement_t::shared_t::get(own.system);
    root["m"]["p"][".l"] = "second";
    WriteDefinitions(tree, root);
    {
        // The inner block ends this second holder; if it lived on, resetting `held` would not free
        // the store and the check for expiry below would fail.
        const std::shared_ptr<implement_t::shared_t> again = implement_t::shared_t::get(own.system);
        EXPECT_EQ(again, held) << "a live store is shared";
        EXPECT_EQ(Find(*again, kind_model, u"p")->names.at(0), "first");
    }
    held.reset();
    EXPECT_TRUE(own.system.store.expired());
    const std::shared_ptr<implement_t::shared_t> next = implement_t::shared_t::get(own.system);
    EXPECT_EQ(Find(*next, kind_model, u"p")->names.at(0), "second") << "the file is read again";
}

// The weak cache belongs to the system, not to the process: two systems reading one file get
// separate stores, and a definition added to one must not appear in the other. Asking the first
// system again still gives its own store.
TEST(PuppetDefinitionsCache, TwoSystemsKeepTwoStores) {
    file_testing::FileTree tree("en-US");
    json root = json::object();
    root["m"]["p"][".l"] = "a";
    WriteDefinitions(tree, root);
    own_system_t one;
    own_system_t two;
    const std::shared_ptr<implement_t::shared_t> first = implement_t::shared_t::get(one.system);
    const std::shared_ptr<implement_t::shared_t> second = implement_t::shared_t::get(two.system);
    EXPECT_NE(first, second);
    first->definition(kind_sprite, basic_string_t<char16_t>(u"only in one"));
    EXPECT_EQ(Find(*second, kind_sprite, u"only in one"), nullptr);
    EXPECT_EQ(implement_t::shared_t::get(one.system), first);
}

// `process_system()` is shared by the whole process. If another holder still kept its store alive
// here, `get` would return that one and the file written above would not be read.
TEST(PuppetDefinitionsCache, TheProcessSystemReadsTheProcessFiles) {
    file_testing::FileTree tree("en-US");
    json root = json::object();
    root["s"]["p"][".s"] = 3;
    WriteDefinitions(tree, root);
    const std::shared_ptr<implement_t::shared_t> store =
        implement_t::shared_t::get(process_system());
    ASSERT_NE(Find(*store, kind_sprite, u"p"), nullptr);
    EXPECT_EQ(Find(*store, kind_sprite, u"p")->shadow_frames, std::vector<std::uint32_t>{3});
}

// ---- Errors of the reading

// The size of the block that the conversion of a puppet name of `units`
// characters to a wide string allocates: a 12-byte head, room for one unit
// more than the text needs, and the terminator.
constexpr std::size_t WideBlockBytes(std::size_t units) {
    // For 37 characters this is 12 + (37 + 2) * 2 = 90 bytes. The formula follows the string's
    // allocation and must change together with it, or the failure below no longer hits the name.
    return 12 + (units + 2) * 2;
}
// The length sets the name apart by its block size. No other string block allocated during the
// load may have that size, or the failure would come at another place.
constexpr std::size_t kFailingNameLength = 37;

// Fails by size alone, because the hook is told nothing but the number of bytes; other requests
// get ordinary memory.
void* FailTheWideName(std::size_t bytes) {
    return bytes == WideBlockBytes(kFailingNameLength) ? nullptr : std::malloc(bytes);
}

// The puppets are read in the order written here, so the failing name stands between one that must
// survive and one that must not be reached. The error ends the walk without undoing it, and
// `load_definitions` logs it instead of letting it out.
TEST(PuppetDefinitionsErrors, AConverterErrorMidLoadIsOneLineAndKeepsWhatWasRead) {
    json root = json::object();
    root["m"]["before"][".l"] = "kept";
    root["m"][std::string(kFailingNameLength, 'n')][".l"] = "lost";
    root["m"]["after"][".l"] = "not reached";
    const std::vector<std::uint8_t> bytes = Document(root);
    file_testing::LogLines log;
    implement_t::shared_t store;
    // The hook acts on all string blocks of the process, so it is in place just for the load. It
    // is put back before the checks, whose own strings also need memory; EXPECT_NO_THROW goes on
    // after a failure, so that line is reached.
    const auto previous = tavrin::string_detail::set_block_malloc(&FailTheWideName);
    EXPECT_NO_THROW(load_definitions(store, std::span<const std::uint8_t>(bytes)));
    tavrin::string_detail::set_block_malloc(previous);
    ASSERT_NE(Find(store, kind_model, u"before"), nullptr);
    EXPECT_EQ(Find(store, kind_model, u"before")->names.at(0), "kept");
    EXPECT_EQ(Find(store, kind_model, u"after"), nullptr);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("error: deserialize."), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("btPuppet"), std::string::npos) << lines[0];
}

// Every length from 0 to one byte short of the whole is loaded into a fresh store. A cut document
// may give fewer definitions, but never a kind other than 'M' nor more than the two names it was
// written with.
TEST(PuppetDefinitionsErrors, MalformedDocumentsGiveWhatTheyHold) {
    json root = json::object();
    root["m"]["p"][".l"] = json::array({"a", "b"});
    root["m"]["q"][".l"] = "c";
    const std::vector<std::uint8_t> whole = Document(root);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        implement_t::shared_t store;
        load_definitions(store, std::span<const std::uint8_t>(whole.data(), size));
        for (const auto& [kind, names] : store.kinds) {
            EXPECT_EQ(kind, kind_model);
            EXPECT_LE(names.size(), 2u);
        }
    }
    // The array wraps a document that would load by itself, so the empty store shows that the
    // reader does not look for definitions below a root of the wrong type.
    implement_t::shared_t array_root;
    const std::vector<std::uint8_t> array_bytes = Document(json::array({root}));
    load_definitions(array_root, std::span<const std::uint8_t>(array_bytes));
    EXPECT_TRUE(array_root.kinds.empty()) << "a root that is no object";
}

}  // namespace puppet_defs_store_test
