// Compiling sprite animation scripts.
//
// Script syntax, case-insensitive: "sN" sets the frame duration in
// milliseconds (20 at the start), "mX,Y" (world files "mX,Y,Z") moves by a
// total spread over the frames of the list before it, and "p..." is a frame
// list of numbers, ranges ("1-4", "-3"), labels (letters) and sounds
// ("(name)"). Blanks, commas and control characters separate; any other
// character discards what the animation compiled so far and the rest of it.

#include "device/sprite/sprite_script.h"

#include <bit>
#include <cstring>
#include <string>

#include "base/files/file_kinds.h"
#include "base/trans_code.h"
#include "device/sound/direct_sound.h"
#include "device/sprite/sprite.h"
#include "device/sprite/sprite_local.h"

namespace {

constexpr std::int32_t kSoundFileKind = 8;
// Sound buffers of sprites: static, in software.
constexpr std::int32_t kSpriteSoundFlags = 0x88;
// Sound names are short; a longer one marks a damaged file.
constexpr std::size_t kMaxSoundName = 63;

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Parses in one pass: at_ is the shared read position, and the parsing methods leave it behind
// what they consumed. An object serves one script.
class Compiler {
public:
    Compiler(std::string_view text, const SpriteScriptTarget& target, std::size_t block_start)
        : text_(text), target_(target), code_(*target.code), block_start_(block_start) {}

    SpriteScriptResult Run() {
        while (at_ < text_.size() && !result_.error) {
            const char c = Lower(text_[at_]);
            if (c == 's') {
                ++at_;
                // An "s" without a number gives a duration of 0, as Number returns 0 when it finds
                // no digit.
                const std::uint16_t d = SpriteLow16(Number(true));
                Put(ISprite::kOpDuration);
                Put(d);
                duration_ = d;
            } else if (c == 'm') {
                ++at_;
                Move();
            } else if (c == 'p') {
                ++at_;
                List();
            } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ' || c == ',') {
                // The unsigned cast keeps bytes from 0x80 up out of this branch; they count as
                // unknown characters.
                ++at_;
            } else {
                // Unknown: the animation keeps only its name.
                code_.resize(block_start_);
                timed_ = false;
                break;
            }
        }
        result_.timed = timed_ && !result_.error;
        return result_;
    }

private:
    // The first reason stays. Nothing unwinds here, so the loops that compile words test
    // result_.error themselves.
    void Fail(const char* why) {
        if (!result_.error)
            result_.error = why;
    }
    void Put(std::uint16_t word) {
        if (code_.size() >= kSpriteCodeWords) {
            Fail("animation code longer than 65536 bytes");
            return;
        }
        code_.push_back(word);
    }
    void PutFloat(float value) {
        // ReadStep joins the halves in the same order: 1.0f, bits 0x3F800000, is stored as 0x0000
        // and 0x3F80.
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
        Put(static_cast<std::uint16_t>(bits & 0xFFFFu));
        Put(static_cast<std::uint16_t>(bits >> 16));
    }
    bool Blank(char c) const { return c == ' ' || c == '\t'; }

    // An optional "-" (when `sign`), then digits with at most one ".".
    double Number(bool sign) {
        bool negative = false;
        if (sign && at_ < text_.size() && text_[at_] == '-') {
            negative = true;
            ++at_;
        }
        // Beyond 15 digits the value only loses precision, never wraps.
        double value = 0.0;
        // Digits behind the point go into value too and are divided out at the end: "12.5" becomes
        // 125 / 10.
        double divisor = 1.0;
        bool dot = false;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (IsDigit(c)) {
                value = value * 10.0 + (c - '0');
                if (dot)
                    divisor *= 10.0;
                ++at_;
            } else if (c == '.' && !dot && at_ + 1 < text_.size() && IsDigit(text_[at_ + 1])) {
                dot = true;
                ++at_;
            } else {
                break;
            }
        }
        const double number = value / divisor;
        return negative ? -number : number;
    }

    void SkipSeparators() {
        while (at_ < text_.size() && (text_[at_] == ',' || Blank(text_[at_])))
            ++at_;
    }

    void Move() {
        // The words written here must match move_words in ReadStep: two for flat files, six for
        // world files. A missing coordinate becomes 0, so "m5" means 5,0.
        Put(ISprite::kOpMove);
        const int count = target_.world ? 3 : 2;
        for (int i = 0; i < count; ++i) {
            const double n = Number(true);
            if (target_.world)
                PutFloat(static_cast<float>(n));
            else
                Put(SpriteLow16(n));
            SkipSeparators();
        }
    }

    void Frame(std::int64_t frame) {
        // Words from kFirstMarker up are not frame numbers, hence the limit. The 64-bit parameter
        // lets an oversized range number arrive here unwrapped.
        if (frame < 0 || frame >= ISprite::kFirstMarker) {
            Fail("frame number 65280 or above");
            return;
        }
        Put(static_cast<std::uint16_t>(frame));
        // "s50p1-3" adds three times 50, so 150 ms.
        result_.duration += duration_;
        ++result_.frame_count;
        if (duration_ > 0)
            timed_ = true;
    }

    void List() {
        Put(ISprite::kOpList);
        // Starting at 0 makes a leading "-3" mean frames 1, 2 and 3.
        std::int64_t previous = 0;
        while (at_ < text_.size() && !result_.error) {
            const char c = Lower(text_[at_]);
            if (c == ',' || Blank(c)) {
                ++at_;
            } else if (IsDigit(c)) {
                // A frame number is its low 16 bits.
                const std::uint16_t frame = SpriteLow16(Number(false));
                Frame(frame);
                previous = frame;
            } else if (c == '-') {
                ++at_;
                bool negative = false;
                if (at_ < text_.size() && text_[at_] == '-') {
                    negative = true;
                    ++at_;
                }
                const double n = Number(false);
                const std::int64_t last = tavrin::SaturatingTruncate(negative ? -n : n);
                // Begins after the previous number, which is already stored: "1-4" adds 2, 3 and 4
                // here. The error test also ends a huge range at the first frame number refused.
                for (std::int64_t f = previous + 1; f <= last && !result_.error; ++f)
                    Frame(f);
                previous = last;
            } else if (c >= 'a' && c <= 'z' && c != 'm' && c != 'n' && c != 'p' && c != 's') {
                ++at_;
                Put(ISprite::kListLabel);
                // "a" is label 0 and "c" is 2. The letters m, p and s are left out because they
                // begin commands.
                Put(static_cast<std::uint16_t>(c - 'a'));
            } else if (c == '(') {
                ++at_;
                Sound();
            } else {
                // The character is left for Run, which reads it as a command, a separator or an
                // unknown character.
                break;
            }
        }
        // Closes the list at the end of the text as well, since ReadStep scans up to this word.
        Put(ISprite::kListEnd);
    }

    void Sound() {
        const std::size_t close = text_.find(')', at_);
        if (close == std::string_view::npos) {
            Fail("sound name without ')'");
            return;
        }
        const std::string name(text_.substr(at_, close - at_));
        // Moved past the ")" before the checks below, so that a sound left out does not have its
        // name parsed as script.
        at_ = close + 1;
        if (name.size() > kMaxSoundName) {
            Fail("sound name longer than 63 characters");
            return;
        }
        std::int32_t& used = *target_.sound_count;
        // Full slots, a missing sound device or a file that fails to load drop the sound without
        // an error; the rest of the list still compiles.
        if (used >= ISprite::kSoundSlots)
            return;
        const char16_t* wide = MultiByteToWide(TRANS_CODE::GetThreadAnsiCodePage(), name.c_str());
        const char16_t* path = CreateFileName(GetReadKindTable(), kSoundFileKind, wide);
        if (!g_DirectSound)
            return;
        DSSound* sound = nullptr;
        if (FAILED(DirectSound::CreateWaveBuffer(path, &sound, kSpriteSoundFlags, 0, 1.0f)) ||
            !sound)
            return;
        // The buffer passes to the target, and the marker's operand is its slot, which PlayMarker
        // looks up. Naming the same sound twice takes two slots.
        target_.sounds[used] = sound;
        Put(ISprite::kListSound);
        Put(static_cast<std::uint16_t>(used));
        ++used;
    }

    std::string_view text_;
    const SpriteScriptTarget& target_;
    std::vector<std::uint16_t>& code_;
    std::size_t block_start_;
    std::size_t at_ = 0;
    std::uint32_t duration_ = 20;
    bool timed_ = false;
    SpriteScriptResult result_;
};

}  // namespace

SpriteScriptResult CompileSpriteScript(std::string_view text, const SpriteScriptTarget& target,
                                       std::size_t block_start) {
    // Each script gets a fresh Compiler, so its frame duration starts at 20 again, while the used
    // sound slots go on counting across the file.
    return Compiler(text, target, block_start).Run();
}
