#pragma once

// The message history and its backlog window. `CBacklog` keeps every
// message the scenario showed (speaker, face, voices, font and at most three
// normalised lines) and, while the reader looks back, the window that shows
// four entries at a time over a darkened copy of the screen. One holder per
// program, built on first use by GetBacklog; the history has no size limit
// and lives until the scenario shuts down. User-interface thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/logfont.h"
#include "device/gfx/d3d_records.h"  // POINT

class CBacklogWindow;

// One record of the history.
struct BacklogEntry {
    std::u16string name;  // the speaker; empty for narration
    std::u16string face;  // the face picture; empty when none
    // The voices played for the message, in playing order.
    std::vector<std::u16string> voices;
    // The font the message was shown in: zeros, flags 0 and scale 1.0 in a
    // new entry.
    FontSpec font;
    std::vector<std::u16string> lines;  // at most three once normalised

    BacklogEntry();
    // Clears name, face, voices and lines and takes the current message
    // window's font description (its font's when it has one).
    void Reset();
    void Swap(BacklogEntry& other);
    // Writes " name  : %s", " face  : %s" (only with a face), one
    // " voice : %s" per voice, " msg   : %s" for the first line and
    // "         %s" for each further one.
    void Dump() const;
};

class CBacklog {
public:
    static constexpr int kSlots = 4;

    CBacklog();
    ~CBacklog();
    CBacklog(const CBacklog&) = delete;
    CBacklog& operator=(const CBacklog&) = delete;

    // The pending entry. Unless the window is active: the face (null or
    // empty clears it), a voice (null or empty appends an empty name), the
    // speaker.
    void SetFace(const char16_t* text);
    void AddVoice(const char16_t* name);
    void SetName(const char16_t* name);
    void SetFont(const FontSpec& font);
    // Appends a shown line; after a line ending in a non-empty bracket group
    // a line that does not begin with '[' becomes "[]" + the line.
    void AppendLine(std::u16string_view text);
    // Stores the pending entry (not while the window is active or logging is
    // suspended by system flag 6; an entry without voices whose lines are all
    // blank is dropped) and starts a new one.
    void Commit();
    // Records a complete entry (any argument may be null) without disturbing
    // the pending one.
    void RecordLog(const char16_t* message, const char16_t* name, const char16_t* voice,
                   const char16_t* face);
    // Writes the visible entries and the newest one to the log (only while
    // logging is enabled).
    void Dump() const;
    // Scenario shut-down: the window goes at once, the pending entry is reset
    // and the history emptied, newest first.
    void Clear();

    const std::deque<std::unique_ptr<BacklogEntry>>& History() const { return history_; }
    std::size_t Count() const { return history_.size(); }
    BacklogEntry& Current() { return current_; }

    // The window.
    void Open(bool from_oldest);
    void Close();
    bool IsOpen() const;
    bool IsOpenAndFree() const;
    bool HasEntryAt(int slot) const;
    bool EntryVoiceVolume(int slot) const;
    // kind 1 one entry, 2 one page, 3 to the end; true when something moved.
    bool ScrollBack(int kind);
    bool ScrollForward(int kind);
    // The view `offset` entries after the oldest, within 0..max(0, count - 4);
    // false when it did not change.
    bool ScrollTo(std::int32_t offset);
    // Fills the four slots from the view; the bottom filled slot (3), or -1
    // when none is.
    int FillVisible();
    void UpdateScrollControls();
    // One frame's input; `consumed` in and out; a positive `dt` becomes the
    // smallest positive double while the window is open.
    void Update(POINT mouse, double& dt, bool& consumed);
    // Draws the window while it exists (deleting it when its closing fade
    // ends).
    void Draw();

    // A window exists (also while it fades out).
    bool WindowExists() const { return window_ != nullptr; }
    CBacklogWindow* Window() const { return window_.get(); }

    // How the window plays its effects ("se001", "se002", "se004"); by
    // default the sound-effect player. For tests.
    void SetSoundPlayer(std::function<void(const char16_t*)> player);
    void PlaySound(const char16_t* name) const;

private:
    friend class CBacklogWindow;
    bool WindowActive() const;
    bool CanOpen() const;
    void Select(int slot, bool sound);
    bool MoveSelection(int delta, int steps, bool sound);
    void Decide();

    std::unique_ptr<CBacklogWindow> window_;
    std::deque<std::unique_ptr<BacklogEntry>> history_;
    BacklogEntry current_;
    std::function<void(const char16_t*)> sound_player_;
};

CBacklog& GetBacklog();

// `_GetTextColumn`: 28 while a backlog window exists, else the scenario's
// text column count.
std::int32_t GetTextColumn();

// The blank characters: localised text 13 (space, tab, carriage return and
// line feed built in).
std::u16string BacklogBlankChars();
// A message as the lines an entry stores (brace codes, markers and empty
// lines removed, reduced to at most three lines); the message as one line
// when the pattern processing fails.
std::vector<std::u16string> NormaliseBacklogMessage(std::u16string_view message);
// One line without its leading and trailing blanks and bracket groups, the
// last leading group kept in front as "[tag]".
std::u16string NormaliseBacklogLine(std::u16string_view line);

// Forgets whether the sprite file "voice" exists (looked up once per run).
// For tests.
void ResetBacklogDrawingForTesting();

// Installs the history as the scenario's history port and the read records
// as its snapshot port's record members; the scenario shut-down empties the
// history.
void InstallScenarioHistory();
