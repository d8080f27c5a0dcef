// The history side of the backlog: entries, the normalisation of a message
// into an entry's lines, storing entries and the debug dump.

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/log.h"
#include "base/text/localized_text.h"
#include "base/text/text_regex.h"
#include "device/sound/sound_by_name.h"
#include "device/text/d3d_font.h"
#include "script/backlog/backlog.h"
#include "script/backlog/backlog_window.h"
#include "script/state/scenario_state.h"

namespace {

bool IsBlank(const std::u16string& blanks, char16_t c) {
    return blanks.find(c) != std::u16string::npos;
}

// A line is blank when its initial span of blank characters covers it.
bool LineIsBlank(const std::u16string& blanks, const std::u16string& line) {
    // An empty line counts as blank too, since the test holds for no characters.
    return std::all_of(line.begin(), line.end(), [&](char16_t c) { return IsBlank(blanks, c); });
}

std::u16string PlainText(const std::u16string& line) {
    constexpr std::size_t kCapacity = 4096;
    std::vector<char16_t> buffer(kCapacity, u'\0');
    const std::size_t n =
        D3DFont::GetPlainText(buffer.data(), kCapacity, line.data(), line.data() + line.size(), 0);
    // Limits the length to the buffer whatever count comes back; a longer line is measured by its
    // first 4095 characters at most.
    return std::u16string(buffer.data(), std::min(n, kCapacity - 1));
}

// The patterns, built once on first use.
struct Patterns {
    // Matches "{1F}", "{*}" and "{}", but not "{name}", whose n and m are no hexadecimal digits.
    TextRegex braces{u"\\{[0-9a-fA-F]*\\}"};
    TextRegex any_break{u"[\\r\\n]"};
    TextRegex line_break{u"\\r\\n?"};
    // Matches runs between line feeds, so empty lines vanish when a message is split.
    TextRegex line{u"[^\\n]+"};
    // The first form counts only at the start of a line, the single characters anywhere: "&-3Hi!"
    // becomes "Hi".
    TextRegex markers{u"^&-?[A-Za-z0-9_]|[*@+!]"};
    TextRegex blank_line;
    TextRegex trim;

    // The blanks come from localised text and are put inside a character class, so characters with
    // a meaning there have to be escaped.
    explicit Patterns(const std::u16string& blanks)
        : blank_line(u"[\\s" + EscapeRegexClassChars(blanks) + u"]+"),
          trim(u"^[\\s" + EscapeRegexClassChars(blanks) + u"]*(.+?)[\\s" +
               EscapeRegexClassChars(blanks) + u"]*$") {}
};

const Patterns& GetPatterns() {
    // The blanks are fixed here at the first call, whereas `NormaliseBacklogLine` asks for them
    // anew each time.
    static const Patterns patterns(BacklogBlankChars());
    return patterns;
}

std::u16string NormalisedForm(std::u16string_view line) {
    try {
        return NormaliseBacklogLine(line);
    } catch (const std::exception&) {
        const std::u16string text(line);
        std::optional<std::u16string> trimmed = GetPatterns().trim.FullMatchGroup(text, 1);
        return trimmed ? *trimmed : text;
    }
}

// Lines [first, last) joined with " []".
std::u16string Join(const std::vector<std::u16string>& lines, std::size_t first, std::size_t last) {
    std::u16string out;
    // Lines " A " and "B" give "A []B": the pieces are trimmed, and the empty group marks where a
    // line began.
    for (std::size_t i = first; i < last; ++i) {
        if (i > first)
            out += u" []";
        out += NormalisedForm(lines[i]);
    }
    return out;
}

FontSpec NewEntryFont() {
    FontSpec font;
    std::memset(&font, 0, sizeof font);
    font.flags = 0;
    // Has to follow the memset, which leaves the scale at 0.
    font.scale = 1.0f;
    return font;
}

// The current message window's font description.
FontSpec WindowFontDescription() {
    MessageSlot& slot = Scenario().Current();
    // A loaded font's own description wins; the slot's stored one serves only while there is no
    // font.
    if (slot.font && slot.font->shared)
        return slot.font->shared->description;
    return slot.font_desc;
}

void LogLine(const char16_t* format, const std::u16string& text) {
    LogPrintfW(format, text.c_str());
}

}  // namespace

std::u16string BacklogBlankChars() {
    const char16_t* text = LocalizedTextTable::get(TextTable::system, 13);
    return text && *text ? std::u16string(text) : std::u16string(u" \t\r\n");
}

std::u16string NormaliseBacklogLine(std::u16string_view line) {
    const std::u16string blanks = BacklogBlankChars();
    const std::size_t n = line.size();
    std::size_t begin = 0;
    // Optional, because an empty group is still a group: "[]Hi" keeps its "[]", while "Hi" gets
    // none.
    std::optional<std::u16string_view> tag;
    // Skips blanks and whole groups in any mix, and a later group replaces the earlier tag. "
    // [a][b] Hi [c] " ends up as "[b]Hi".
    while (begin < n) {
        if (IsBlank(blanks, line[begin])) {
            ++begin;
            continue;
        }
        if (line[begin] != u'[')
            break;
        const std::size_t close = line.find(u']', begin + 1);
        if (close == std::u16string_view::npos)
            break;  // the '[' and what follows stay
        tag = line.substr(begin + 1, close - begin - 1);
        begin = close + 1;
    }
    std::size_t end = n;
    // Works back from the end but not past `begin`, so the leading groups are out of reach. A ']'
    // without a '[' before it in this range is text and stays.
    while (end > begin) {
        if (IsBlank(blanks, line[end - 1])) {
            --end;
            continue;
        }
        if (line[end - 1] != u']')
            break;
        const std::size_t open = line.substr(begin, end - 1 - begin).rfind(u'[');
        if (open == std::u16string_view::npos)
            break;
        end = begin + open;
    }
    const std::u16string_view middle = line.substr(begin, end - begin);
    if (!tag)
        return std::u16string(middle);
    return u"[" + std::u16string(*tag) + u"]" + std::u16string(middle);
}

std::vector<std::u16string> NormaliseBacklogMessage(std::u16string_view message) {
    try {
        const Patterns& p = GetPatterns();
        std::u16string text = p.braces.ReplaceAll(message, u"");
        std::vector<std::u16string> lines;
        // A message without a break stays one line even when it is empty; one made only of breaks
        // yields no lines.
        if (p.any_break.Search(text))
            lines = p.line.FindAll(p.line_break.ReplaceAll(text, u"\n"));
        else
            lines.push_back(text);
        for (std::u16string& line : lines)
            line = p.markers.ReplaceAll(line, u"");
        // Blank lines are dropped only when there are too many lines; a message of up to three
        // keeps them.
        if (lines.size() > 3) {
            std::erase_if(lines, [&](const std::u16string& line) {
                const std::u16string plain = PlainText(line);
                return plain.empty() || p.blank_line.FullMatch(plain);
            });
        }
        if (lines.size() < 4)
            return lines;
        std::vector<std::size_t> lengths;
        // Lengths count the plain text, so tags do not make a line long.
        for (const std::u16string& line : lines)
            lengths.push_back(PlainText(line).size());
        const std::size_t count = lines.size();
        const std::size_t longest = *std::max_element(lengths.begin(), lengths.end());
        const std::size_t m = static_cast<std::size_t>(
            std::find(lengths.begin(), lengths.end(), longest) - lengths.begin());
        if (m == 0)
            return {lines[0], Join(lines, 1, count)};
        const std::size_t m2 =
            count - 1 -
            static_cast<std::size_t>(std::find(lengths.rbegin(), lengths.rend(), longest) -
                                     lengths.rbegin());
        if (m2 == count - 1)
            return {Join(lines, 0, count - 1), lines[count - 1]};
        return {Join(lines, 0, m), lines[m], Join(lines, m + 1, count)};
    } catch (const std::exception&) {
        return {std::u16string(message)};
    }
}

BacklogEntry::BacklogEntry() : font(NewEntryFont()) {
    lines.reserve(3);
}

void BacklogEntry::Reset() {
    name.clear();
    face.clear();
    voices.clear();
    lines.clear();
    font = WindowFontDescription();
}

void BacklogEntry::Swap(BacklogEntry& other) {
    name.swap(other.name);
    face.swap(other.face);
    voices.swap(other.voices);
    std::swap(font, other.font);
    lines.swap(other.lines);
}

void BacklogEntry::Dump() const {
    LogLine(u" name  : %s", name);
    if (!face.empty())
        LogLine(u" face  : %s", face);
    for (const std::u16string& voice : voices)
        LogLine(u" voice : %s", voice);
    for (std::size_t i = 0; i < lines.size(); ++i)
        LogLine(i == 0 ? u" msg   : %s" : u"         %s", lines[i]);
}

CBacklog::CBacklog()
    : sound_player_([](const char16_t* name) { tavrin::sound::play(name, 1.0f, 0.0f); }) {}

// Defined here, where `CBacklogWindow` is complete; the header only declares it, and the
// unique_ptr needs the full type to delete it.
CBacklog::~CBacklog() = default;

bool CBacklog::WindowActive() const {
    // False during the closing fade although the window still exists, so new messages are recorded
    // again from that moment.
    return window_ && window_->active;
}

void CBacklog::SetFace(const char16_t* text) {
    if (!WindowActive())
        current_.face = text ? text : u"";
}

void CBacklog::AddVoice(const char16_t* name) {
    // An empty name still counts as a voice, and `Commit` keeps an entry that has one even when
    // its lines are blank.
    if (!WindowActive())
        current_.voices.emplace_back(name ? name : u"");
}

void CBacklog::SetName(const char16_t* name) {
    if (!WindowActive())
        current_.name = name ? name : u"";
}

void CBacklog::SetFont(const FontSpec& font) {
    if (!WindowActive())
        current_.font = font;
}

void CBacklog::AppendLine(std::u16string_view text) {
    if (!current_.lines.empty() && (text.empty() || text.front() != u'[')) {
        const std::u16string& previous = current_.lines.back();
        const std::size_t close = previous.rfind(u']');
        // Looks at the last ']' anywhere in the previous line. After "[a]Hello" the line "World"
        // becomes "[]World"; after that one, whose group is empty, the next line is added
        // unchanged.
        if (close != std::u16string::npos && close >= 1 && previous[close - 1] != u'[') {
            current_.lines.push_back(u"[]" + std::u16string(text));
            return;
        }
    }
    current_.lines.emplace_back(text);
}

void CBacklog::Commit() {
    if (!WindowActive() && !GetSystemFlag(kFlagDisableRecord)) {
        const std::u16string blanks = BacklogBlankChars();
        // With no lines at all the test also holds, so an entry with just a speaker or a face is
        // dropped.
        const bool blank =
            current_.voices.empty() &&
            std::all_of(current_.lines.begin(), current_.lines.end(),
                        [&](const std::u16string& line) { return LineIsBlank(blanks, line); });
        if (!blank) {
            history_.push_back(std::make_unique<BacklogEntry>());
            // Swapping moves the texts without copying them. The history holds pointers, so stored
            // entries keep their address while it grows.
            history_.back()->Swap(current_);
        }
    }
    // Runs even when nothing was stored: an entry that is refused is lost, not kept for later.
    current_.Reset();
}

void CBacklog::RecordLog(const char16_t* message, const char16_t* name, const char16_t* voice,
                         const char16_t* face) {
    BacklogEntry aside;
    // Parks the pending entry and leaves a fresh one in `current_`, so that the ordinary setters
    // and `Commit` can be used.
    aside.Swap(current_);
    if (!WindowActive()) {
        current_.name = name ? name : u"";
        current_.face = face ? face : u"";
    }
    // Adds a voice even for null, so `Commit` does not drop this entry as blank.
    AddVoice(voice);
    if (!WindowActive()) {
        current_.font = WindowFontDescription();
        if (!message || !*message)
            current_.lines.assign(1, std::u16string());
        else
            current_.lines = NormaliseBacklogMessage(message);
    }
    Commit();
    // Must follow `Commit`, whose reset would otherwise wipe the pending entry.
    current_.Swap(aside);
}

void CBacklog::Dump() const {
    if (!LogEnabled.load())
        return;
    if (history_.empty()) {
        LogPrintfW(u"<none>");
        return;
    }
    if (WindowActive() && window_->slots[kSlots - 1]) {
        for (int k = 0; k < kSlots && window_->slots[k]; ++k) {
            LogPrintfW(u"<back %d>", k);
            window_->slots[k]->Dump();
        }
        LogPrintfW(u"<new>");
    }
    history_.back()->Dump();
}

void CBacklog::Clear() {
    // Goes before the history, because the window's slots point to entries the history owns.
    window_.reset();
    BacklogKeyRepeat().Reset();
    current_.Reset();
    while (!history_.empty())
        history_.pop_back();
}

void CBacklog::SetSoundPlayer(std::function<void(const char16_t*)> player) {
    sound_player_ = std::move(player);
}

void CBacklog::PlaySound(const char16_t* name) const {
    // Calling an empty std::function would throw, so setting an empty player simply mutes the
    // window.
    if (sound_player_)
        sound_player_(name);
}

CBacklog& GetBacklog() {
    static CBacklog backlog;
    return backlog;
}

std::int32_t GetTextColumn() {
    // Depends on the window existing, not on it being active, so the count stays 28 until the
    // closing fade has ended.
    return GetBacklog().WindowExists() ? 28 : Scenario().page.columns;
}
