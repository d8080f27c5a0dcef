// The items of a material extension block: each keyword with its
// arguments, its effect on the entry and its message.

#include <cstdint>

#include "field/map/xfile_extend.h"

namespace {

using tavrin::field::argument_t;

// Each message holds one "%s", where Fail puts the offending token.
constexpr char16_t kBadItem[] = u"拡張データの記述が間違ってます。%s";
constexpr char16_t kBadBlend[] = u"ブレンドの指定が間違ってます。%s";
constexpr char16_t kBadLayer[] = u"レイヤーの指定が間違ってます。%s";
constexpr char16_t kBadZEnable[] = u"Ｚバッファチェックの指定が間違ってます。%s";
constexpr char16_t kBadZWrite[] = u"Ｚバッファ書き込みの指定が間違ってます。%s";
constexpr char16_t kBadCull[] = u"カリングの指定が間違ってます。%s";
constexpr char16_t kBadTrans[] = u"トランスの指定が間違ってます。%s";
constexpr char16_t kBadWater[] = u"水面の指定が間違ってます。%s";
constexpr char16_t kBadReflectCaster[] = u"特殊な映り込み対象物の指定が間違ってます。%s";
constexpr char16_t kBadBump[] = u"バンプの指定が間違ってます。%s";
constexpr char16_t kBadCubeMap[] = u"キューブマップの指定が間違ってます。%s";
constexpr char16_t kBadNormalMap[] = u"法線マップの指定が間違ってます。%s";
constexpr char16_t kBadMulti[] = u"マルチレイヤ－の指定が間違ってます。%s";
constexpr char16_t kBadScroll[] = u"スクロールの指定が間違ってます。%s";
constexpr char16_t kBadAnime[] = u"アニメーションの指定が間違ってます。%s";
constexpr char16_t kBadCaster[] = u"キャスターの指定が間違ってます。%s";
constexpr char16_t kBadReceiver[] = u"レシーバーの指定が間違ってます。%s";
constexpr char16_t kBadZBias[] = u"Ｚバイアスの指定が間違ってます。%s";
constexpr char16_t kBadTrace[] = u"トレースの指定が間違ってます。%s";

// The items without arguments: the flags they clear, then set.
struct switch_item_t {
    const char* keyword;
    std::uint32_t clear;
    std::uint32_t set;
};
constexpr switch_item_t kSwitchItems[] = {
    {"@poket", MATERIAL_PLAIN, MATERIAL_POCKET},
    {"@clip", MATERIAL_PLAIN, MATERIAL_CLIP},
    {"@reflect", 0, MATERIAL_REFLECT},
    {"@effect_only", 0, MATERIAL_EFFECT_ONLY},
    {"@normal_light", 0, MATERIAL_NORMAL_LIGHT},
    {"@fog_disable", 0, MATERIAL_FOG_DISABLE},
    {"@light_disable", 0, MATERIAL_LIGHT_DISABLE},
};

// The items whose one word argument picks a value.
struct word_item_t {
    const char* keyword;
    const char* const* words;
    const std::int32_t* values;
    std::size_t count;
    // A pointer to member lets each table row name the field that ParseItem writes.
    std::int32_t SCommonMaterialExtend::*field;
    const char16_t* message;
};
constexpr const char* kZEnableWords[] = {"false", "true", "usew"};
constexpr const char* kZWriteWords[] = {"false", "true", "only"};
constexpr std::int32_t kZValues[] = {0, 1, 2};
constexpr const char* kCullWords[] = {"none", "cw", "ccw", "cw_ccw", "ccw_cw"};
// Matched to kCullWords by position: "cw_ccw" is at index 3 and stores 12. A new word needs its
// value at the same index and a higher count in kWordItems.
constexpr std::int32_t kCullValues[] = {1, 2, 3, 12, 13};
constexpr word_item_t kWordItems[] = {
    {"@zenable", kZEnableWords, kZValues, 3, &SCommonMaterialExtend::z_enable, kBadZEnable},
    {"@zwrite", kZWriteWords, kZValues, 3, &SCommonMaterialExtend::z_write, kBadZWrite},
    {"@cull", kCullWords, kCullValues, 5, &SCommonMaterialExtend::cull, kBadCull},
};

// Sets `bit` of `flags` when `on`, clears it otherwise.
void SetFlag(std::uint32_t& flags, std::uint32_t bit, bool on) {
    flags = on ? (flags | bit) : (flags & ~bit);
}

}  // namespace

// Matches the token against the two tables first, then against the remaining keywords, and
// consumes that item's arguments so that Parse finds the next item or block head. IsWord compares
// whole words, so the order of the tests does not decide which keyword wins. An item repeated in a
// block acts on what the earlier one left.
bool CXFileExtend::ParseItem(SXFileExtendEntry& entry, const char* token) {
    for (const switch_item_t& item : kSwitchItems) {
        if (IsWord(token, item.keyword)) {
            // Clearing comes before setting: "@poket" on the default flags 0x3001 drops the plain
            // bit to give 0x3000, then gives 0x3002.
            entry.flags = (entry.flags & ~item.clear) | item.set;
            return true;
        }
    }
    for (const word_item_t& item : kWordItems) {
        if (IsWord(token, item.keyword)) {
            int index = 0;
            if (!RequireWord(index, item.words, item.count, item.message))
                return false;
            // The index is below item.count, since RequireWord succeeds only for a word it found.
            entry.*item.field = item.values[index];
            return true;
        }
    }
    if (IsWord(token, "@blend")) {
        int index = 0;
        if (!RequireWord(index, kBlendWords, BLEND_COUNT, kBadBlend))
            return false;
        // The index is stored as the mode itself, so kBlendWords must keep the order of
        // MATERIAL_BLEND: "add" is word 13 and BLEND_ADD is 13.
        entry.blend = index;
        return true;
    }
    if (IsWord(token, "@layer")) {
        std::int32_t layer = 0;
        if (!RequireInt(layer, kBadLayer))
            return false;
        // Compared unsigned: a negative layer is refused as well.
        if (static_cast<std::uint32_t>(layer) > 15u)
            return Fail(kBadLayer, token_);
        entry.layer = layer;
        return true;
    }
    if (IsWord(token, "@trans"))
        return ParseTrans(entry);
    if (IsWord(token, "@water"))
        return ParseWater(entry);
    if (IsWord(token, "@reflect_caster")) {
        std::int32_t value = 0;
        if (!RequireInt(value, kBadReflectCaster))
            return false;
        // Any nonzero value, negative ones included, selects the reflection-only bit.
        entry.flags |= value != 0 ? MATERIAL_REFLECT_ONLY : MATERIAL_NO_REFLECT;
        return true;
    }
    // The keyword is passed on because ParseTextureItem picks the field, flag and message by it.
    // "@bump" and "@bumpmap" are the same item.
    if (IsWord(token, "@bump") || IsWord(token, "@bumpmap") || IsWord(token, "@cubemap") ||
        IsWord(token, "@normalmap") || IsWord(token, "@multi"))
        return ParseTextureItem(entry, token);
    if (IsWord(token, "@scroll"))
        return ParseScroll(entry);
    if (IsWord(token, "@anime"))
        return ParseAnime(entry);
    // ParseSwitches tests for "@trace" and "@caster" and takes anything else as "@receiver", so a
    // keyword added here needs its own test there.
    if (IsWord(token, "@caster") || IsWord(token, "@receiver") || IsWord(token, "@trace"))
        return ParseSwitches(entry, token);
    if (IsWord(token, "@zbias")) {
        float bias = 0.0f;
        if (!RequireReal(bias, kBadZBias))
            return false;
        // NaN passes both tests and is kept.
        if (bias < 0.0f)
            bias = 0.0f;
        if (bias > 16.0f)
            bias = 16.0f;
        // Out-of-range values are clamped without an error, unlike "@layer": -3 is stored as 0 and
        // 20 as 16.
        entry.z_bias = bias;
        return true;
    }
    // A surplus argument ends up here too: after "@layer 3 4" the "4" arrives as an item and stops
    // the parse.
    return Fail(kBadItem, token);
}

// The arguments are positional and optional; the first absent one ends the item, and the later
// fields keep their values. "@trans 2.5 128" stores 2.5 and about 0.502 and leaves trans_value3
// alone.
bool CXFileExtend::ParseTrans(SXFileExtendEntry& entry) {
    // The flags change before any argument is read, so they stay after an
    // error.
    entry.flags = (entry.flags & ~MATERIAL_PLAIN) | MATERIAL_SEE_THROUGH;
    argument_t read = OptionalReal(entry.trans_value1, kBadTrans);
    // Absent is a normal end and returns true; only a reported error returns false.
    if (read != argument_t::present)
        return read != argument_t::failed;
    // Read into a local, so that trans_value2 keeps its value, 0.4 by default, when the argument
    // is absent.
    std::int32_t level = 0;
    read = OptionalInt(level, kBadTrans);
    if (read != argument_t::present)
        return read != argument_t::failed;
    entry.trans_value2 = static_cast<float>(level) / 255.0f;
    read = OptionalInt(entry.trans_value3, kBadTrans);
    return read != argument_t::failed;
}

bool CXFileExtend::ParseWater(SXFileExtendEntry& entry) {
    entry.flags |= MATERIAL_WATER | MATERIAL_MOVING_WATER;
    // Reset here because an earlier "@water" in the same block may have changed them; an omitted
    // argument then means these defaults, not the earlier values.
    entry.water_values[0] = 0.06f;
    entry.water_values[1] = 0.02f;
    argument_t read = OptionalReal(entry.water_values[0], kBadWater);
    if (read != argument_t::present)
        return read != argument_t::failed;
    read = OptionalReal(entry.water_values[1], kBadWater);
    if (read != argument_t::present)
        return read != argument_t::failed;
    // Reached only when both values are given. "@water 0.1 0" clears the moving bit, while "@water
    // 0.1" keeps it as set above, with the second value at 0.02.
    SetFlag(entry.flags, MATERIAL_MOVING_WATER, entry.water_values[1] != 0.0f);
    return true;
}

// Starts from the bump settings and replaces them for the other keywords, then reads the required
// name and the optional numbers that belong to the chosen flag.
bool CXFileExtend::ParseTextureItem(SXFileExtendEntry& entry, const char* keyword) {
    const char16_t* message = kBadBump;
    std::u16string* name_field = &entry.bump_texture;
    std::uint32_t flag = MATERIAL_BUMP;
    if (IsWord(keyword, "@cubemap")) {
        message = kBadCubeMap;
        name_field = &entry.cube_map_texture;
        flag = MATERIAL_CUBE_MAP;
    } else if (IsWord(keyword, "@normalmap")) {
        message = kBadNormalMap;
        name_field = &entry.normal_map_texture;
        flag = MATERIAL_NORMAL_MAP;
    } else if (IsWord(keyword, "@multi")) {
        message = kBadMulti;
        name_field = &entry.multi_texture;
        flag = MATERIAL_MULTI;
    }
    // The flag is set before the name is read, so it stays after an error.
    entry.flags |= flag;
    const char* name = nullptr;
    if (!RequireName(name, message))
        return false;
    *name_field = Widen(name);
    argument_t read = argument_t::absent;
    // The flag also selects the numbers to read. A cube map takes none, so read stays absent and
    // the item succeeds.
    if (flag == MATERIAL_BUMP) {
        read = OptionalInt(entry.bump_strength, message);
    } else if (flag == MATERIAL_NORMAL_MAP) {
        read = OptionalReal(entry.normal_map_strength, message);
    } else if (flag == MATERIAL_MULTI) {
        // The second value is asked for only after a first one; "@multi NAME 0.5" changes
        // multi_values[0] alone.
        read = OptionalReal(entry.multi_values[0], message);
        if (read == argument_t::present)
            read = OptionalReal(entry.multi_values[1], message);
    }
    return read != argument_t::failed;
}

bool CXFileExtend::ParseScroll(SXFileExtendEntry& entry) {
    std::int32_t mode = 0;
    if (!RequireInt(mode, kBadScroll))
        return false;
    // Compared unsigned: a negative mode is refused as well.
    if (static_cast<std::uint32_t>(mode) > 2u)
        return Fail(kBadScroll, token_);
    entry.scroll_mode = mode;
    // Up to three values fill the array in order, and those left out keep what they had: "@scroll
    // 1 0.5" sets only the speed along u.
    for (float& value : entry.scroll_values) {
        const argument_t read = OptionalReal(value, kBadScroll);
        if (read != argument_t::present)
            return read != argument_t::failed;
    }
    return true;
}

bool CXFileExtend::ParseAnime(SXFileExtendEntry& entry) {
    std::int32_t count = 0;
    if (!RequireInt(count, kBadAnime))
        return false;
    // A negative count would size the list as a huge one and a huge count
    // would allocate without bound: both are refused as malformed.
    if (count < 0 || count > kMostAnimeFrames)
        return Fail(kBadAnime, token_);
    // Makes count default references and drops any from an earlier "@anime"; a count of 0 leaves
    // the list empty. No texture is loaded here. The slots stay even if the cycle after them is
    // missing or malformed.
    entry.anime_frames.assign(static_cast<std::size_t>(count), Ref<D3DTexture>());
    return RequireReal(entry.anime_cycle, kBadAnime);
}

bool CXFileExtend::ParseSwitches(SXFileExtendEntry& entry, const char* keyword) {
    if (IsWord(keyword, "@trace")) {
        // All three numbers are required, and each bit changes as soon as its number is read.
        // "@trace 1 0 1" sets the first and third bits and clears the second; if the third number
        // is missing, the first two changes stay.
        constexpr std::uint32_t kBits[] = {MATERIAL_TRACE_1, MATERIAL_TRACE_2, MATERIAL_TRACE_3};
        for (std::uint32_t bit : kBits) {
            std::int32_t value = 0;
            if (!RequireInt(value, kBadTrace))
                return false;
            SetFlag(entry.flags, bit, value != 0);
        }
        return true;
    }
    const bool caster = IsWord(keyword, "@caster");
    std::int32_t value = 0;
    if (!RequireInt(value, caster ? kBadCaster : kBadReceiver))
        return false;
    // Both bits are on by default, so the usual effect is to turn one off: "@caster 0" takes the
    // flags from 0x3001 to 0x2001.
    SetFlag(entry.flags, caster ? MATERIAL_CASTER : MATERIAL_RECEIVER, value != 0);
    return true;
}
