/*
 * Turns the list of assets into files in memory and packs them into one archive. For each asset
 * make_placeholders picks a maker by shape or kind, while kind_path gives the path for everything
 * but the stage's files and the quill's materials. The finished files are then ordered by path
 * without regard to case, and two with the same path are refused. pack_placeholders writes files
 * in the order it receives them, so the order of the archive comes from that sort.
 */
#include "tools/screen_kit/placeholders.h"

#include <algorithm>

#include "base/files/pak_writer.h"
#include "tools/content/note_synth.h"
#include "tools/screen_kit/placeholder_local.h"

namespace screen_kit {

namespace {

// Changes ASCII letters only, whatever the locale, so paths compare the same on every machine.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// These are the shapes that make_placeholder_picture can draw; the two lists must agree, since a
// shape listed here alone would fail there with "not a picture".
bool is_picture(placeholder_shape_t shape) {
    switch (shape) {
        case placeholder_shape_t::disc:
        case placeholder_shape_t::ring:
        case placeholder_shape_t::cross:
        case placeholder_shape_t::streak:
        case placeholder_shape_t::sheet:
        case placeholder_shape_t::atlas:
        case placeholder_shape_t::digits:
        case placeholder_shape_t::label:
            return true;
        default:
            return false;
    }
}

// The folder and extension each kind gives a key; a picture of kind 20 (a
// face image beside the models) is a PNG file.
std::string kind_path(std::int32_t kind, const std::string& key, bool picture) {
    // Must come before the switch, where kind 20 stands for a model and would give the picture the
    // ending ".x".
    if (kind == 20 && picture)
        return "mesh\\" + key + ".png";
    switch (kind) {
        case 8:
            // Kind 8's ".ogg" is missing, so its fallback, kind 9, finds this.
            return "sound\\" + key + ".wav";
        case 12:
            return "shader\\" + key + ".fxo";
        case 19:
            return "bmp\\effect\\" + key + ".png";
        case 20:
            return "mesh\\" + key + ".x";
        case 24:
            return "mesh\\obj\\" + key + ".x";
        case 25:
            return "mesh\\enemy\\" + key + ".x";
        case 26:
            return "mesh\\effect\\" + key + ".x";
        default:
            // For other kinds the key is already the whole path.
            return key;
    }
}

bool make_tone(const placeholder_t& asset, std::vector<std::uint8_t>& wav, std::string& error) {
    // The pitch follows from the key alone, so a key gives the same sound wherever it stands in
    // the manifest.
    const std::string notes = "tone " + std::to_string(tone_pitch(asset.key)) + " 0.1 0.5\n";
    std::vector<std::int16_t> samples;
    if (!content::synth_notes(notes, samples, error))
        return false;
    wav = content::mono_wav(samples);
    return !wav.empty();
}

}  // namespace

std::vector<std::uint8_t> text_bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::array<std::uint32_t, 4> digit_cell(std::uint32_t digit, std::uint32_t row) {
    // Digit 7 in row 2 gives {224, 80, 32, 40}. Row 4 starts at 160 and is 32 high, so it ends
    // exactly at the sheet's height of 192.
    return {digit * 32, row * 40, 32, row == 4 ? 32u : 40u};
}

std::uint32_t tone_pitch(std::string_view key) {
    std::uint32_t hash = 2166136261u;
    for (char c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // The cast keeps a character above 127 from being widened as a negative number, which
        // would alter the upper bits of the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // The remainder is 0 to 1799, hence 200 to 1999.
    return 200 + hash % 1800;
}

bool make_placeholders(const std::vector<placeholder_t>& assets,
                       std::vector<placeholder_file_t>& files, std::string& error) {
    files.clear();
    // The line of the asset that made each file, for the message of a clash.
    std::vector<int> lines;
    for (const placeholder_t& asset : assets) {
        std::string why;
        bool made = true;
        // The shape is tested before the kind, so a picture shape is drawn even where its kind
        // usually holds models.
        if (is_picture(asset.shape)) {
            placeholder_file_t file{kind_path(asset.kind, asset.key, true), {}};
            made = make_placeholder_picture(asset, file.bytes, why);
            files.push_back(std::move(file));
        } else if (asset.kind == 8) {
            placeholder_file_t file{kind_path(8, asset.key, false), {}};
            made = make_tone(asset, file.bytes, why);
            files.push_back(std::move(file));
        } else if (asset.shape == placeholder_shape_t::stage) {
            // The stage appends its 16 files to the list itself instead of filling a single one.
            made = make_placeholder_stage(asset, files, why);
        } else if (asset.shape == placeholder_shape_t::effect) {
            // What runs is the shader effect registered under the name.
            files.push_back({kind_path(asset.kind, asset.key, false),
                             text_bytes("// " + asset.key +
                                        ": a shader effect of this program, registered under "
                                        "this file's name\n")});
        } else {
            files.push_back({kind_path(asset.kind, asset.key, false),
                             text_bytes(make_placeholder_mesh(asset))});
            if (asset.shape == placeholder_shape_t::quill)
                files.push_back(
                    {"mesh\\" + asset.key + ".txt", text_bytes(placeholder_quill_materials())});
        }
        if (!made) {
            error = "line " + std::to_string(asset.line) + ": " + asset.key + ": " + why;
            return false;
        }
        // Only the entries added since the last round get this line, so `lines` stays in step with
        // `files` however many files the asset made.
        lines.resize(files.size(), asset.line);
    }
    // Indexes are sorted in place of the files, so that `lines` can still be looked up for the
    // message.
    std::vector<std::size_t> order(files.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return upper(files[a].path) < upper(files[b].path);
    });
    // Equal paths are neighbours after the sort, so comparing each with the one before finds every
    // clash.
    for (std::size_t i = 1; i < order.size(); ++i) {
        const placeholder_file_t& a = files[order[i - 1]];
        const placeholder_file_t& b = files[order[i]];
        if (upper(a.path) == upper(b.path)) {
            error = "line " + std::to_string(lines[order[i]]) + ": \"" + b.path +
                    "\" is made on line " + std::to_string(lines[order[i - 1]]) + " already";
            return false;
        }
    }
    std::vector<placeholder_file_t> sorted;
    sorted.reserve(files.size());
    // The files are moved only now, since the check above still reads their paths; each index
    // occurs once, so none is moved twice.
    for (const std::size_t i : order)
        sorted.push_back(std::move(files[i]));
    files = std::move(sorted);
    return true;
}

std::optional<std::vector<std::uint8_t>> pack_placeholders(
    const std::vector<placeholder_file_t>& files) {
    PakWriter writer;
    for (const placeholder_file_t& file : files) {
        // Widens the path one char at a time, which keeps ASCII paths as they are.
        const std::u16string path(file.path.begin(), file.path.end());
        // The 0 is the time stamp; a real time would make the archive differ from run to run.
        if (!writer.AddFile(path, file.bytes, 0))
            return std::nullopt;
    }
    return writer.Build();
}

}  // namespace screen_kit
