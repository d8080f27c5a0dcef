#pragma once

// The staff roll: the ending credits, lines of text in five font sizes and
// pictures that scroll up the screen in step with the music, and fixed
// pictures that fade in and out at the top, all laid out from a data file
// ("data\%s" with ".dat") of 265-byte records. A script starts it with
// StaffRollScreen::_BeginStaffroll; it runs as the process "Staffroll" on top
// of the stack and fades out and ends itself 4 seconds after the roll is over
// or the player skipped it.
//
// Roll record: i32 type, i32 value, char alignment ("C", "L" or "R"),
// char[256] text (ANSI code page; a picture name for types 20-26).
//   0 start (music ms), 1 duration (ms), 10-14 a text line in font 0-4,
//   20-22 a scrolling picture (centred, left, right), 23-25 a fixed picture
//   (centred, at the left edge, at the right edge; value = fade-in ms),
//   26 ends the fixed picture of that name (value = fade-out ms), 100 a gap
//   of value pixels, 101 the final gap.
//
// The roll clock is the music player's elapsed milliseconds, so pausing the
// music pauses the roll; without a sound device it is the steady clock.
// User-interface thread only.

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/process.h"
#include "base/ref.h"
#include "device/texture/d3d_texture.h"
#include "platform/win32_types.h"

class D3DFont;

inline constexpr std::size_t kStaffRecordSize = 265;
inline constexpr std::size_t kStaffTextSize = 256;
inline constexpr int kStaffFontCount = 5;
// Font heights at scale 1, fonts 0 to 4.
inline constexpr std::array<std::int32_t, kStaffFontCount> kStaffFontHeights = {60, 48, 28, 20, 16};
// Seconds of the closing fade.
inline constexpr double kStaffFadeSeconds = 4.0;
inline constexpr double kStaffNotFading = DBL_MAX;

struct StaffRecord {
    std::int32_t type = 0;
    std::int32_t value = 0;
    char align = 'C';
    std::string text;  // at most 255 bytes; bounded by its field

    friend bool operator==(const StaffRecord&, const StaffRecord&) = default;
};

// The records of a roll file. False (logging "SSRData load error(size:%lu
// %lu)") for an empty file or one whose length is not a multiple of 265;
// `records` is then empty.
bool ReadStaffRecords(const std::uint8_t* data, std::size_t size,
                      std::vector<StaffRecord>* records);
// The roll file of `records` (each text cut to 255 bytes).
std::vector<std::uint8_t> WriteStaffRecords(const std::vector<StaffRecord>& records);

struct StaffTextEntry {
    double start = 0.0;  // ms on the roll clock
    double end = 0.0;
    std::int32_t font = 0;
    std::int32_t x = 0;
    std::string text;  // ANSI code page
};

struct StaffPictureEntry {
    double start = 0.0;
    double end = DBL_MAX;
    double fade_in = 0.0;
    double fade_out = 0.0;
    std::int32_t type = 0;
    std::int32_t x = 0;
    std::int32_t width = 0;  // scaled
    std::int32_t height = 0;
    std::u16string path;  // the picture's data-file path
    Ref<D3DTexture> texture;
};

// What the layout needs of the fonts, the pictures and the screen.
struct StaffLayoutEnv {
    double scale = 1.0;
    RECT area{0, 0, 1280, 720};  // the game area
    std::int32_t screen_height = 720;
    // Line height of each font; 0 or less: the font could not be made and
    // its lines are left out.
    std::array<std::int32_t, kStaffFontCount> line_height{};
    // Width in pixels of a line of font `font`.
    std::function<std::int32_t(std::int32_t font, std::string_view text)> text_width;
    // The data-file path of picture `name`; empty when it has none.
    std::function<std::u16string(std::string_view name)> picture_path;
    // Loads the picture at `path` into `entry` (texture and unscaled size in
    // width and height); false when it cannot be loaded.
    std::function<bool(const std::u16string& path, StaffPictureEntry* entry)> load_picture;
};

struct StaffLayout {
    double start = 0.0;     // l
    double duration = 0.0;  // m
    double total = 0.0;     // D
    double end_time = DBL_MAX;
    std::vector<StaffTextEntry> texts;        // in start order
    std::vector<StaffPictureEntry> pictures;  // in start order
};

// Lays out `records` for a roll created at `music_position` (ms). Every
// fault is logged and the rest is laid out. A roll of no height or no
// duration is empty and ends at its start; a roll without a final gap (or
// whose final gap leaves a height other than the total) ends when its last
// laid-out pixel enters, and a fixed picture that nothing ends closes at
// the end time.
StaffLayout LayoutStaffRoll(const std::vector<StaffRecord>& records, double music_position,
                            const StaffLayoutEnv& env);

// The scrolling y (relative to the game area) of an entry shown from
// `start` to `end` at roll time `t`: H at the start, -H at the end.
double StaffScrollY(double t, double start, double end, std::int32_t screen_height);
// The alpha (0-255) of a fixed picture at roll time `t`; a fade of 0 or less
// is instant.
std::uint32_t StaffPictureAlpha(const StaffPictureEntry& picture, double t);

// What the staff roll needs of the shell; tests install fakes.
struct StaffInput {
    bool ctrl = false;
    bool escape = false;
    bool right_button = false;
};

struct StaffRollPorts {
    // The music player's elapsed milliseconds (the steady clock when there
    // is no music window).
    std::function<double()> music_ms;
    std::function<StaffInput()> read_input;
    std::function<double()> screen_scale;
    std::function<RECT()> game_area;
    std::function<RECT()> screen_rect;
    // "StaffSkip" of section "main": false when absent.
    std::function<bool(std::uint32_t* value)> read_skip;
    std::function<void(std::uint32_t value)> write_skip;
    // Copies the back buffer into the scenario layer "bg".
    std::function<void()> capture_background;
};

StaffRollPorts DefaultStaffRollPorts();

// One loaded roll: its clock, fonts, layout and the entries on screen.
class CStaffRoll {
public:
    // Records the music position and makes the five fonts.
    explicit CStaffRoll(StaffRollPorts& ports);
    ~CStaffRoll();
    CStaffRoll(const CStaffRoll&) = delete;
    CStaffRoll& operator=(const CStaffRoll&) = delete;

    // Reads and lays out "data\<name>.dat"; false for a file that cannot be
    // read or has a bad length.
    bool LoadStaffRoll(std::u16string_view name);
    // Draws the roll at its clock; true once the end time has come.
    bool DrawStaffRoll(bool dark);
    // The roll time: music position - position at creation + offset, never
    // beyond the end time.
    double RollTime() const;
    void FastForward(double seconds) { offset_ += 10000.0 * seconds; }

    const StaffLayout& Layout() const { return layout_; }
    double CreatedAt() const { return created_; }
    double EndTime() const { return layout_.end_time; }
    // Entries moved to the screen by the last draw.
    const std::vector<StaffTextEntry>& ShownTexts() const { return shown_texts_; }
    const std::vector<StaffPictureEntry>& ShownPictures() const { return shown_pictures_; }

private:
    StaffLayoutEnv Env() const;
    void DrawPicture(const StaffPictureEntry& picture, float x, float y, std::uint32_t alpha);

    StaffRollPorts& ports_;
    double created_ = 0.0;
    double offset_ = 0.0;
    std::array<D3DFont*, kStaffFontCount> fonts_{};
    StaffLayout layout_;
    std::size_t next_text_ = 0;
    std::size_t next_picture_ = 0;
    std::vector<StaffTextEntry> shown_texts_;
    std::vector<StaffPictureEntry> shown_pictures_;
};

class StaffRollScreen;

class CStaffProcess : public CProcess {
public:
    explicit CStaffProcess(StaffRollScreen& screen);
    ~CStaffProcess() override;

    int Update(double seconds) override;
    int Draw() override;
    int HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                      std::intptr_t lparam) override;

private:
    StaffRollScreen& screen_;
};

// The staff roll's state: the running process and its rolls, the
// background, the end marker, the fade timer and the skip permission.
class StaffRollScreen {
public:
    explicit StaffRollScreen(StaffRollPorts ports = DefaultStaffRollPorts());
    ~StaffRollScreen();
    StaffRollScreen(const StaffRollScreen&) = delete;
    StaffRollScreen& operator=(const StaffRollScreen&) = delete;

    // Starts the process "Staffroll" (replacing a running one) with one roll
    // of `name`; false (logging "staffroll begin error(new CStaffRoll)")
    // when the roll cannot be loaded; the process then stays and fades out.
    bool _BeginStaffroll(std::u16string_view name, bool dark);

    // One step of the process (see CStaffProcess); false once it released
    // itself.
    bool Update(double seconds);
    void Draw();
    // Deletes the running process.
    void ReleaseProcess();
    void ProcessGone(CStaffProcess* process);

    CStaffProcess* Process() { return process_; }
    const std::vector<std::unique_ptr<CStaffRoll>>& Rolls() const { return rolls_; }
    bool Dark() const { return dark_; }
    bool Finished() const { return finished_; }
    double FadeTimer() const { return fade_; }
    std::uint32_t SkipPermission() const { return skip_; }
    StaffRollPorts& Ports() { return ports_; }

private:
    StaffInput Input() const;

    StaffRollPorts ports_;
    CStaffProcess* process_ = nullptr;
    std::vector<std::unique_ptr<CStaffRoll>> rolls_;
    bool dark_ = true;
    bool finished_ = false;
    double fade_ = kStaffNotFading;
    std::uint32_t skip_ = 0;
};
