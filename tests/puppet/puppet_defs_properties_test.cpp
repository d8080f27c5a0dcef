// The properties of the puppet definitions: frame names, accessory slots,
// shadow frames, the trail, the face table with its animated faces, and the
// face textures loaded by name.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/gfx.h"
#include "device/texture_fixture.h"
#include "puppet/definitions.h"
#include "puppet/face_textures.h"
#include "puppet/system.h"
#include "puppet_document.h"
#include "tlib/tdl_reader.h"

namespace puppet_defs_properties_test {

using namespace tavrin::puppet;
using namespace puppet_testing;
using tavrin::basic_string_t;
using numbers = std::vector<std::uint32_t>;

// A -1 in the document becomes this value when it is stored in an unsigned 32-bit field; it marks
// an absent frame, slot or image.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The definition "p" of kind "m" holding `keys`.
struct one_definition_t {
    // The lookup runs on the member `store`, not on the argument, so `store` must stay declared
    // before `definition`: members are initialised in the order of their declaration. The pointer
    // can be null, which the tests check where it matters.
    explicit one_definition_t(const json& keys)
        : store(StoreOfDefinition(keys)), definition(Find(store, kind_model, u"p")) {}

    // Owns what `definition` points to, so the pointer is good for as long as this object lives.
    implement_t::shared_t store;
    const definition_t* definition;
};

// The result is built directly in the caller's object, without a copy or move, so `definition`
// keeps pointing into the store beside it. Used as a temporary, it lives to the end of the full
// expression, which is long enough for one check.
one_definition_t DefinitionOf(const json& keys) {
    return one_definition_t(keys);
}

// A number is taken as its text, "3", while nested arrays and objects are passed over. "m" and "M"
// fill one definition, and the single text "head" counts as a list of one that is appended, not as
// a replacement.
TEST(PuppetProperties, TheNameListTakesTextsAndGrows) {
    json root = json::object();
    root["m"]["p"][".l"] = json::array({"hip", 3, json::array({"nested"}), json::object(), "hand"});
    root["M"]["p"][".l"] = "head";
    const implement_t::shared_t store = StoreOf(root);
    const definition_t* definition = Find(store, kind_model, u"p");
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->names, (std::vector<basic_string_t<char>>{"hip", "3", "hand", "head"}));
}

// With `present` false the slot list must be a null pointer, not an empty list, and `slots` is not
// compared.
struct slots_case_t {
    const char* what;
    json value;
    bool present;
    numbers slots;
};

// The position in the list is the slot's number, so a none in front or in the middle must stay:
// [-1, 3, -1, -1] is cut to {none, 3}. When the trimming leaves nothing, no list is kept. The text
// "5" counts as a none, hence its absent list.
TEST(PuppetProperties, AccessorySlots) {
    const slots_case_t cases[] = {
        {"trailing nones trimmed", json::array({-1, 3, -1, -1}), true, {kNone, 3}},
        {"-1 alone", -1, false, {}},
        {"an empty list", json::array(), false, {}},
        {"[-1]", json::array({-1}), false, {}},
        {"a non-number is none", json::array({2, nullptr, 4}), true, {2, kNone, 4}},
        {"a scalar", 5, true, {5}},
        {"a text scalar is none", "5", false, {}},
        {"an object", json::object(), false, {}},
    };
    for (const slots_case_t& c : cases) {
        const one_definition_t one = DefinitionOf({{".a", c.value}});
        ASSERT_NE(one.definition, nullptr) << c.what;
        // This has to be an assertion that ends the test, since the list is dereferenced next.
        ASSERT_EQ(one.definition->accessory_slots != nullptr, c.present) << c.what;
        if (c.present) {
            EXPECT_EQ(*one.definition->accessory_slots, c.slots) << c.what;
        }
    }
}

// A later ".a" replaces the slots instead of adding to them: after [-1] there are none, and after
// [7] there is 7 without the earlier 1 and 2.
TEST(PuppetProperties, ALaterEmptySlotListClearsTheSlots) {
    json root = json::object();
    root["m"]["p"][".a"] = json::array({1, 2});
    root["M"]["p"][".a"] = json::array({-1});
    EXPECT_EQ(Find(StoreOf(root), kind_model, u"p")->accessory_slots, nullptr);
    root["M"]["p"][".a"] = json::array({7});
    const implement_t::shared_t store = StoreOf(root);
    EXPECT_EQ(*Find(store, kind_model, u"p")->accessory_slots, numbers{7});
}

// Unlike an accessory slot, a value that is no number leaves no gap here: [2, null, 4] gives two
// frames. A -1 is a number, so it is kept as none, even at the end.
TEST(PuppetProperties, ShadowFramesSkipNonNumbers) {
    EXPECT_EQ(DefinitionOf({{".s", json::array({2, nullptr, 4})}}).definition->shadow_frames,
              (numbers{2, 4}));
    EXPECT_EQ(DefinitionOf({{".s", 6}}).definition->shadow_frames, numbers{6});
    EXPECT_TRUE(DefinitionOf({{".s", "6"}}).definition->shadow_frames.empty());
    // Two keys for one definition add up: 1 from "m", then 2 and -1 from "M".
    json root = json::object();
    root["m"]["p"][".s"] = 1;
    root["M"]["p"][".s"] = json::array({2, -1});
    EXPECT_EQ(Find(StoreOf(root), kind_model, u"p")->shadow_frames, (numbers{1, 2, kNone}));
}

// The fields after `present` count for the rows with a trail; the others carry zeros as fillers.
struct locus_case_t {
    const char* what;
    json value;
    bool present;
    std::uint32_t first, second;
    std::u16string texture;
    std::uint32_t mode;
    float factor;
};

// A trail needs an array of at least two elements whose second frame is not -1. The first frame
// may be none, be it a -1 or a text. Without further elements the texture is empty, the mode 0 and
// the factor 1.
TEST(PuppetProperties, TheTrail) {
    const locus_case_t cases[] = {
        {"a second frame of -1", json::array({4, -1, "tex", 1, 2.0}), false, 0, 0, u"", 0, 0},
        {"[-1, 4] with defaults", json::array({-1, 4}), true, kNone, 4, u"", 0, 1.0f},
        {"all five", json::array({1, 2, "glow", 3, 0.5}), true, 1, 2, u"glow", 3, 0.5f},
        {"a texture that is no text", json::array({1, 2, 7}), true, 1, 2, u"", 0, 1.0f},
        {"one frame", json::array({1}), false, 0, 0, u"", 0, 0},
        {"no array", 1, false, 0, 0, u"", 0, 0},
        {"a non-number frame", json::array({"a", 2}), true, kNone, 2, u"", 0, 1.0f},
    };
    for (const locus_case_t& c : cases) {
        const one_definition_t one = DefinitionOf({{".r", c.value}});
        ASSERT_NE(one.definition, nullptr) << c.what;
        const implement_t::locus_def_t* locus = one.definition->locus.get();
        ASSERT_EQ(locus != nullptr, c.present) << c.what;
        // There is no trail to look into here, and going on would dereference null.
        if (!c.present) {
            continue;
        }
        EXPECT_EQ(locus->first, c.first) << c.what;
        EXPECT_EQ(locus->second, c.second) << c.what;
        EXPECT_EQ(locus->texture, c.texture.c_str()) << c.what;
        EXPECT_EQ(locus->mode, c.mode) << c.what;
        EXPECT_EQ(locus->factor, c.factor) << c.what;
    }
}

// The second ".r" writes into the trail that the first one made. With two elements it changes the
// frames alone, so "glow", mode 2 and factor 3 survive.
TEST(PuppetProperties, TwoFramesKeepTheReusedTrailsTexture) {
    json root = json::object();
    root["m"]["p"][".r"] = json::array({1, 2, "glow", 2, 3.0});
    root["M"]["p"][".r"] = json::array({5, 6});
    const implement_t::shared_t store = StoreOf(root);
    const implement_t::locus_def_t* locus = Find(store, kind_model, u"p")->locus.get();
    ASSERT_NE(locus, nullptr);
    EXPECT_EQ(locus->first, 5u);
    EXPECT_EQ(locus->second, 6u);
    EXPECT_EQ(locus->texture, u"glow");
    EXPECT_EQ(locus->mode, 2u);
    EXPECT_EQ(locus->factor, 3.0f);
    // The null is no texture, yet its presence as a third element is enough to send texture, mode
    // and factor back to their defaults.
    root["M"]["p"][".r"] = json::array({5, 6, nullptr});
    const implement_t::shared_t reset = StoreOf(root);
    const implement_t::locus_def_t* defaults = Find(reset, kind_model, u"p")->locus.get();
    EXPECT_TRUE(defaults->texture.empty()) << "a third element resets what follows";
    EXPECT_EQ(defaults->mode, 0u);
    EXPECT_EQ(defaults->factor, 1.0f);
}

// An empty list means no change for faces, whereas an empty slot list clears the slots. A value
// that is no array makes no table at all.
TEST(PuppetProperties, AnEmptyFaceListKeepsTheTable) {
    json root = json::object();
    root["m"]["p"][".f"] = json::array({"face", "smile"});
    root["M"]["p"][".f"] = json::array();
    const implement_t::shared_t store = StoreOf(root);
    const implement_t::face_table_t* faces = Find(store, kind_model, u"p")->faces.get();
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces->part, "face");
    ASSERT_EQ(faces->items.size(), 1u);
    EXPECT_EQ(std::get<basic_string_t<char>>(faces->items[0]), "smile");
    EXPECT_EQ(DefinitionOf({{".f", "face"}}).definition->faces, nullptr) << "no array";
}

// The first element names the part and the faces start at the second, so a lone element gives a
// table with zero items.
TEST(PuppetProperties, OneElementMakesAFacePartWithoutFaces) {
    const one_definition_t one = DefinitionOf({{".f", json::array({"mat_face"})}});
    ASSERT_NE(one.definition->faces, nullptr);
    EXPECT_EQ(one.definition->faces->part, "mat_face");
    EXPECT_TRUE(one.definition->faces->items.empty());
}

// The eight elements after the part name give eight items: one that cannot be used becomes
// `monostate` instead of being dropped, so the later faces keep their index. An animated face is a
// pair of an image list and a step list.
TEST(PuppetProperties, FaceItemsAreNoneSingleOrAnimated) {
    const json faces = json::array(
        {"mat_face", "smile", nullptr, "", json::array({"one"}),
         json::array({json::array({"a", "b", "c"}), json::array({json::array({0.1, 0, 1, 2})})}),
         json::array(
             {json::array({"a"}), json::array({json::array({0, 0}), json::array({-1.0, 0})})}),
         json::object(), 12});
    const one_definition_t one = DefinitionOf({{".f", faces}});
    const implement_t::face_table_t* table = one.definition->faces.get();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->items.size(), 8u);
    EXPECT_EQ(std::get<basic_string_t<char>>(table->items[0]), "smile");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(table->items[1])) << "null";
    EXPECT_TRUE(std::holds_alternative<std::monostate>(table->items[2])) << "empty text";
    EXPECT_TRUE(std::holds_alternative<std::monostate>(table->items[3])) << "a short array";
    const auto& anime = std::get<std::unique_ptr<implement_t::face_anime_t>>(table->items[4]);
    ASSERT_NE(anime, nullptr);
    EXPECT_EQ(anime->images, (std::vector<basic_string_t<char16_t>>{
                                 basic_string_t<char16_t>(u"a"), basic_string_t<char16_t>(u"b"),
                                 basic_string_t<char16_t>(u"c")}));
    // A step entry is a duration followed by images, and it makes one step for each image, all of
    // the same duration. So 0.1 is repeated for the images 0, 1 and 2.
    ASSERT_EQ(anime->steps.size(), 3u) << "[0.1, 0, 1, 2] is three steps";
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(anime->steps[i].duration, 0.1);
        EXPECT_EQ(anime->steps[i].image, i);
    }
    EXPECT_TRUE(std::holds_alternative<std::monostate>(table->items[5]))
        << "durations of 0 or less make no step, and no steps no face";
    EXPECT_TRUE(std::holds_alternative<std::monostate>(table->items[6])) << "an object";
    // A number is accepted as a name by its text.
    EXPECT_EQ(std::get<basic_string_t<char>>(table->items[7]), "12");
}

// Of the four step entries only the first yields steps: [0.2] lists no image, 3 is no array, and
// the duration of ["t", 4] is no number. A single text in place of the image list counts as a list
// of one.
TEST(PuppetProperties, AnimatedFaceStepsAndImages) {
    implement_t::face_anime_t face;
    const std::vector<std::uint8_t> bytes =
        Document(json::array({"single", json::array({json::array({0.5, "x", 1}), json::array({0.2}),
                                                     3, json::array({"t", 4})})}));
    const std::uint8_t* cursor = bytes.data();
    const tavrin::tdl::node_t root =
        tavrin::tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
    read_face_anime(face, root);
    EXPECT_EQ(face.images,
              std::vector<basic_string_t<char16_t>>{basic_string_t<char16_t>(u"single")});
    ASSERT_EQ(face.steps.size(), 2u);
    EXPECT_EQ(face.steps[0].image, kNone) << "an image that is no number";
    // Image 1 lies past the single image, and the reader keeps it as written: the index is not
    // checked against the list, so whoever uses a step must not take it for a valid index.
    EXPECT_EQ(face.steps[1].image, 1u);
}

// ---- Face textures

class PuppetFaceTextures : public device_testing::TextureTest {
protected:
    // Both settings come before `system_`, which is given them and works on them afterwards; they
    // have to be initialised first and destroyed last.
    std::int32_t mip_map_ = 1;
    std::int32_t mip_levels_ = 1;
    system_t system_{GetReadKindTable(), mip_map_, mip_levels_};
};

// An empty name and a missing file each use up a place with a null texture, so textures and names
// keep the same index. `out` has one element more than there are names, to show by the returned
// iterator that the writing ends after the fifth.
TEST_F(PuppetFaceTextures, NamesGetTheirFolderAndPngWhenTheyHaveNoExtension) {
    const image_testing::Bytes png = image_testing::PngBytes(image_testing::Pattern(4, 4), true);
    WriteFile("mesh/hero/a.png", png);
    // PNG bytes under a .tga name: the load succeeds, so the name's own extension is used to find
    // the file and does not decide how the bytes are decoded.
    WriteFile("mesh/hero/c.tga", png);
    const std::vector<basic_string_t<char16_t>> names = {
        basic_string_t<char16_t>(u"a.png"), basic_string_t<char16_t>(u"a"),
        basic_string_t<char16_t>(), basic_string_t<char16_t>(u"missing"),
        basic_string_t<char16_t>(u"c.tga")};
    std::vector<Ref<D3DTexture>> out(names.size() + 1);
    const std::span<Ref<D3DTexture>> view(out);
    const auto end = load_textures(system_, names, view, u"hero");
    EXPECT_EQ(end, view.begin() + 5);
    ASSERT_TRUE(out[0]);
    // Equal pointers mean that the second load gave back the texture already loaded under the
    // completed name, not a second copy.
    EXPECT_EQ(out[1].get(), out[0].get()) << "\"a\" is \"a.png\"";
    EXPECT_FALSE(out[2]) << "an empty name";
    EXPECT_FALSE(out[3]) << "a missing file";
    EXPECT_TRUE(out[4]) << "its own extension is kept";
    ASSERT_TRUE(out[0]->path.has_value());
    // The stored path has backslashes and shows the three parts the name was built from: the mesh
    // folder, the given folder and the file.
    EXPECT_NE(out[0]->path->find(u"mesh\\hero\\a.png"), std::u16string::npos)
        << file_testing::Utf8(*out[0]->path);
    EXPECT_EQ(mip_levels_, 1) << "the setting is put back";
}

TEST_F(PuppetFaceTextures, TheMipMapOptionChoosesTheLevelsOfEachLoad) {
    const image_testing::Bytes png = image_testing::PngBytes(image_testing::Pattern(8, 8), true);
    WriteFile("mesh/m/on.png", png);
    WriteFile("mesh/m/off.png", png);
    std::vector<Ref<D3DTexture>> out(1);
    // The loads read the device layer's setting: the system hands its own.
    system_t device_system(GetReadKindTable(), mip_map_, D3D_TextureMipLevels);
    // 7 is neither of the level counts expected below, so finding it again after the load proves
    // that the setting was changed for the load and then restored.
    D3D_TextureMipLevels = 7;
    const basic_string_t<char16_t> on(u"on");
    load_textures(device_system, std::span<const basic_string_t<char16_t>>(&on, 1), out, u"m");
    ASSERT_TRUE(out[0]);
    EXPECT_EQ(D3D_TextureMipLevels, 7);
    const std::uint32_t levels_on = out[0]->texture2d()->GetLevelCount();
    // The option is changed after the system was made, and the second load follows it: the system
    // refers to the variable rather than keeping a copy. A second file name is used so that no
    // texture loaded earlier can answer.
    mip_map_ = 0;
    std::vector<Ref<D3DTexture>> second(1);
    const basic_string_t<char16_t> off(u"off");
    load_textures(device_system, std::span<const basic_string_t<char16_t>>(&off, 1), second, u"m");
    ASSERT_TRUE(second[0]);
    // A full chain for 8 x 8 would have four levels (8, 4, 2, 1); the option gives three, and
    // without it there is the base level alone.
    EXPECT_EQ(levels_on, 3u);
    EXPECT_EQ(second[0]->texture2d()->GetLevelCount(), 1u);
    out.clear();
    second.clear();
    // The setting is global to the process, so the 7 must not reach the tests that run after this
    // one.
    D3D_TextureMipLevels = 1;
}

}  // namespace puppet_defs_properties_test
