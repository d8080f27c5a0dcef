#pragma once

// The title screen: a data-driven screen of clickable image items that the
// scripts build (item and animation files, modes and pages, balloon texts)
// and then run as the "Title" process (menu/title/title_process.h), with the
// gallery flags and the gallery's popup menu. One TitleScreen owns all of
// it; the script functions work on the instance they are handed.
//
// What the title needs of the shell, the script engine, the sound and the
// effects comes through TitlePorts (DefaultTitlePorts wires the program's
// own); tests install fakes. User-interface thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ref.h"
#include "device/texture/d3d_texture.h"
#include "menu/title/title_cursor.h"
#include "menu/title/title_gallery.h"
#include "menu/title/title_records.h"
#include "platform/win32_types.h"
#include "script/menus/balloon.h"
#include "script/menus/frame_menu.h"

class CTitleProcess;

namespace tavrin::core {
class typed_text_i;
}

// The effects the title updates and draws; absent until the effect runtime
// provides them.
class TitleEffects {
public:
    virtual ~TitleEffects() = default;
    virtual void UpdateAllEffects(double seconds) = 0;
    virtual void DrawEffectLayer(std::int32_t layer) = 0;
};

// The input snapshot as the title reads it for one step.
struct TitleInput {
    std::array<bool, 4> arrows{};  // left, up, right, down (keys, pad directions or stick)
    bool confirm = false;          // Return, Space, pad confirm
    bool cancel = false;           // Escape, pad cancel
    bool page_up = false;
    bool page_down = false;
    bool left_button = false;
    bool right_button = false;
    bool fast = false;          // Ctrl or the custom fast-forward key
    double repeat_delay = 0.5;  // seconds before an arrow held down repeats
    double repeat_interval = 0.1;
};

struct TitlePorts {
    // Plays an interface sound ("se001") once at the effect volume.
    std::function<void(const char* name)> play_sound;
    std::function<void(std::string_view name, std::int32_t value)> set_script_var;
    // Runs `label` of the script at `path` ("script\%s" with ".scb"; empty:
    // the current script).
    std::function<void(const std::u16string& path, const std::string& label)> call_label;
    // Copies the back buffer into a new picture layer.
    std::function<void()> capture_screen;
    // Copies the back buffer into the scenario layer "title".
    std::function<void()> capture_title_layer;
    // Whether the script at `path` defines `label`.
    std::function<bool(const std::u16string& path, const std::string& label)> label_exists;
    // The pointer in back-buffer pixels; false when it is not over the window.
    std::function<bool(POINT* at)> pointer;
    // Puts the pointer at `at`.
    std::function<void(POINT at)> warp_pointer;
    // Resets the shell's pointer hiding.
    std::function<void()> reset_cursor_hide;
    // Queues a message to the main window.
    std::function<void(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam)>
        post_message;
    std::function<void(std::int32_t shape)> set_cursor_shape;
    // True while a shell dialog or the disguise blocks game input.
    std::function<bool()> input_blocked;
    // True while a frame menu holds the keyboard.
    std::function<bool()> menu_holds_keyboard;
    // The input snapshot of this step, with key repeat for the arrows.
    std::function<TitleInput(double seconds)> read_input;
    // The screen scale and the game area (back-buffer pixels).
    std::function<double()> screen_scale;
    std::function<RECT()> game_area;
    // The whole back buffer (0, 0, width, height).
    std::function<RECT()> screen_rect;
    std::function<std::int32_t()> message_font_height;
    TitleEffects* effects = nullptr;
    tavrin::core::typed_text_i* typed_text = nullptr;
};

TitlePorts DefaultTitlePorts();

struct TitleItem {
    std::int32_t id = 0;
    std::array<Ref<D3DTexture>, kTitleImageCount> textures;
    std::array<std::string, kTitleImageCount> image_names;
    std::int32_t layer = 0;
    std::int32_t style = 0;
    RECT rect{};
    std::array<RECT, kTitleImageCount> source{};
    std::u16string script;
    std::string label;
    std::int32_t left_result = -1;
    std::int32_t right_result = -1;
    std::int32_t balloon = -1;
    std::vector<TitleAnimRecord> anims;
};

struct TitleState {
    std::vector<std::unique_ptr<TitleItem>> items;  // later items lie on top
    std::size_t first_new = 0;
    double hover_time = 0.0;
    std::int32_t hovered = -1;
    std::int32_t pressed = -1;
    std::int32_t clicked = -1;
    std::int32_t chosen = -1;
    std::int32_t last_run = -1;
    bool left_pressed = false;
    bool right_pressed = false;
    bool exit_request = false;
    CCursor cursor;
};

struct TitleMenuState {
    MenuHandle menu;
    std::int32_t count = 0;
    std::int32_t choice = -1;
    bool key_block = false;
};

class TitleScreen {
public:
    explicit TitleScreen(TitlePorts ports = DefaultTitlePorts());
    ~TitleScreen();
    TitleScreen(const TitleScreen&) = delete;
    TitleScreen& operator=(const TitleScreen&) = delete;

    // --- Items and pages --------------------------------------------------
    // Releases a running title process and makes a fresh state.
    void InitTitle();
    void BeginAddTitleItem();
    // With a number of 0 or more both names are formatted with it first.
    // False logs "Title: AddItem error." (also for a name of more than 263
    // bytes in the ANSI code page).
    bool _AddTitleItem(std::u16string_view definition, std::int32_t number,
                       std::u16string_view animation);
    bool AddTitleItems(const std::u16string& definition_path, const std::u16string& animation_path);
    // With 0 < boundary < items, the items present before BeginAddTitleItem
    // go and the rest is laid out again; the hover balloon closes always.
    void EndAddTitleItem();

    void SetTitleMode(std::int32_t mode);
    std::int32_t GetTitleMode() const { return mode_; }
    void SetTitlePage(std::int32_t page);
    std::int32_t GetTitlePage() const;
    void SetTitlePageMax(std::int32_t page);
    std::int32_t GetTitlePageMax() const;
    bool LoadTitlePageData(std::u16string_view name);
    void BackTitlePage() { StepTitlePage(-1); }
    void NextTitlePage() { StepTitlePage(1); }
    void StepTitlePage(std::int32_t delta);
    bool LoadTitleBalloonData(std::u16string_view name);

    // --- Drawing ----------------------------------------------------------
    void DrawTitle();
    void DrawTitleItem(TitleItem& item, int state, float alpha);
    // The hover balloon of an item in state 1 (none for an index past the
    // texts).
    void ShowItemBalloon(const TitleItem& item);
    void CloseHoverBalloon() { hover_balloon_.reset(); }
    CBalloon* HoverBalloon() { return hover_balloon_.get(); }

    // --- Gallery popup ----------------------------------------------------
    bool OpenTitleMeMenu(std::int32_t index, const std::vector<std::u16string>& texts);
    std::int32_t TitleMenuCallback(CMenu& menu, std::int32_t event, std::intptr_t index);
    void CloseTitleMenu();
    TitleMenuState& GetTitleMenuState() { return menu_state_; }

    // --- Process ----------------------------------------------------------
    void _ExecTitle();
    void ExitTitle();
    void InitMouse();
    void ActiveMouse();
    void BuildTitleCursor();
    bool HandleCursorKey(std::uint32_t key);
    void MoveCursorToItem(const RECT& rect);
    void UpdateTitleHover(POINT point);
    double TranslateTitleInput(double seconds);
    // The topmost item whose rectangle holds `point` and that `accept`
    // takes; -1 for none.
    std::int32_t ItemAt(POINT point, const std::function<bool(const TitleItem&)>& accept) const;
    // Called by the process's destructor.
    void ProcessGone(CTitleProcess* process);
    // Deletes the running title process (it leaves the process stack).
    void ReleaseProcess();
    // Posts a mouse move at the pointer's own position.
    void NudgeMouse();

    TitleGallery& Gallery() { return gallery_; }
    TitleState* State() { return state_.get(); }
    TitlePorts& Ports() { return ports_; }
    CTitleProcess* Process() { return process_; }
    const std::vector<std::u16string>& BalloonTexts() const { return balloon_texts_; }
    bool InputIgnored() const { return ignore_input_; }
    void SetInputIgnored(bool on) { ignore_input_ = on; }

private:
    void ResetIndices();
    bool PageConditionHolds(std::int32_t condition) const;

    TitlePorts ports_;
    TitleGallery gallery_;
    std::unique_ptr<TitleState> state_;
    std::int32_t mode_ = -1;
    std::vector<std::int32_t> pages_;
    std::vector<std::int32_t> page_max_;
    std::vector<std::u16string> balloon_texts_;
    BalloonOwner hover_balloon_;
    TitleMenuState menu_state_;
    CTitleProcess* process_ = nullptr;
    bool ignore_input_ = false;
    // Arrow keys held in the last translated step (for key-up messages).
    std::array<bool, 4> arrows_held_{};
    std::array<double, 4> arrow_repeat_{};
    bool confirm_held_ = false;
    bool cancel_held_ = false;
    bool page_up_held_ = false;
    bool page_down_held_ = false;
    bool left_held_ = false;
    bool right_held_ = false;
};
