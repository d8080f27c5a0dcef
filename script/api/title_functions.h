#pragma once

// The title screen, gallery and staff-roll functions of the script API: the
// bodies of `LoadTitleScranbleData` ... `InterruptSkip`, `_SetMemory` and
// `_BeginStaffroll`. The title screen and the staff roll live above the
// script API; the bodies reach them through TitleScriptPort, which the
// program installs. Without a port the functions do nothing and return
// false, 0 or -1.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ports.h"

namespace tavrin::api {

class binding_call_t;

// The title screen, its gallery and the staff roll as the script functions
// use them. Names arrive decoded: data names as UTF-16, gallery file names
// as narrow text of the ANSI code page.
class TitleScriptPort {
public:
    static constexpr PortId kPortId = PortId::kTitle;
    static TitleScriptPort& Plain();

    virtual ~TitleScriptPort() = default;

    // Data files of kind "data\%s" with ".dat".
    virtual bool LoadTitleScranbleData(std::u16string_view name) = 0;
    virtual bool LoadTitleNameData(std::u16string_view name) = 0;
    virtual bool LoadTitleBalloonData(std::u16string_view name) = 0;
    virtual bool LoadTitlePageData(std::u16string_view name) = 0;
    virtual bool LoadTitleFlagData(std::int32_t number) = 0;

    virtual void InitTitle() = 0;
    virtual void ExecTitle() = 0;
    virtual void ExitTitle() = 0;
    virtual void InitMouse() = 0;
    virtual void ActiveMouse() = 0;
    virtual void CaptureTitle() = 0;
    virtual void BeginAddTitleItem() = 0;
    virtual bool AddTitleItem(std::u16string_view first, std::int32_t index,
                              std::u16string_view second) = 0;
    virtual void EndAddTitleItem() = 0;

    virtual void CallVisual(std::int32_t item) = 0;
    // `texts`: eight entry texts, empty for none.
    virtual void MeMenu(std::int32_t item, const std::vector<std::u16string>& texts) = 0;
    // `label` UTF-8; null for nil.
    virtual void MeCall(std::int32_t index, const char* label) = 0;

    virtual std::uint8_t GetSave99Flag(std::int32_t item) = 0;
    virtual void SetSave99Flag(std::int32_t item, std::uint8_t value) = 0;
    virtual bool CheckFlag(std::string_view name) = 0;
    // Marks `name` (never empty) seen and saves the flags.
    virtual void SetMemory(std::string_view name) = 0;
    virtual bool SetFullCompFlag(bool save) = 0;
    virtual bool CheckFullCompFlag() = 0;

    virtual void SetTitleMode(std::int32_t mode) = 0;
    virtual std::int32_t GetTitleMode() = 0;
    virtual void SetTitlePageMax(std::int32_t page) = 0;
    virtual void SetTitlePage(std::int32_t page) = 0;
    virtual std::int32_t GetTitlePage() = 0;
    virtual void BackTitlePage() = 0;
    virtual void NextTitlePage() = 0;

    virtual bool BeginStaffroll(std::u16string_view name, bool dark) = 0;
};

// The name `_SetMemory` uses for a nil or empty argument: the file name of
// the script on top of the script stack without folder and extension; empty
// without a script.
std::u16string TopScriptBareName();

void load_title_scranble_data_body(binding_call_t& call);
void load_title_name_data_body(binding_call_t& call);
void load_title_balloon_data_body(binding_call_t& call);
void load_title_page_data_body(binding_call_t& call);
void load_title_flag_data_body(binding_call_t& call);
void exit_title_body(binding_call_t& call);
void init_title_body(binding_call_t& call);
void exec_title_body(binding_call_t& call);
void capture_title_body(binding_call_t& call);
void init_mouse_body(binding_call_t& call);
void active_mouse_body(binding_call_t& call);
void begin_add_title_item_body(binding_call_t& call);
void end_add_title_item_body(binding_call_t& call);
void add_title_item_body(binding_call_t& call);
void capture_visual_body(binding_call_t& call);
void call_visual_body(binding_call_t& call);
void me_menu_body(binding_call_t& call);
void me_call_body(binding_call_t& call);
void get_save99_flag_body(binding_call_t& call);
void set_save99_flag_body(binding_call_t& call);
void check_flag_body(binding_call_t& call);
void set_full_comp_flag_body(binding_call_t& call);
void check_full_comp_flag_body(binding_call_t& call);
void set_title_mode_body(binding_call_t& call);
void set_title_page_max_body(binding_call_t& call);
void set_title_page_body(binding_call_t& call);
void back_title_page_body(binding_call_t& call);
void next_title_page_body(binding_call_t& call);
void get_title_mode_body(binding_call_t& call);
void get_title_page_body(binding_call_t& call);
void interrupt_skip_body(binding_call_t& call);
void set_memory_body(binding_call_t& call);
void begin_staffroll_body(binding_call_t& call);

}  // namespace tavrin::api
