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
// as narrow text of the ANSI code page. The bodies here are the plain
// answers: without a title screen nothing happens and the answers are
// false, 0 or -1.
class TitleScriptPort {
public:
    static constexpr PortId kPortId = PortId::kTitle;
    static TitleScriptPort& Plain();

    virtual ~TitleScriptPort() = default;

    // Data files of kind "data\%s" with ".dat".
    virtual bool LoadTitleScranbleData(std::u16string_view /*name*/) { return false; }
    virtual bool LoadTitleNameData(std::u16string_view /*name*/) { return false; }
    virtual bool LoadTitleBalloonData(std::u16string_view /*name*/) { return false; }
    virtual bool LoadTitlePageData(std::u16string_view /*name*/) { return false; }
    virtual bool LoadTitleFlagData(std::int32_t /*number*/) { return false; }

    virtual void InitTitle() {}
    virtual void ExecTitle() {}
    virtual void ExitTitle() {}
    virtual void InitMouse() {}
    virtual void ActiveMouse() {}
    virtual void CaptureTitle() {}
    virtual void BeginAddTitleItem() {}
    virtual bool AddTitleItem(std::u16string_view /*first*/, std::int32_t /*index*/,
                              std::u16string_view /*second*/) {
        return false;
    }
    virtual void EndAddTitleItem() {}

    virtual void CallVisual(std::int32_t /*item*/) {}
    // `texts`: eight entry texts, empty for none.
    virtual void MeMenu(std::int32_t /*item*/, const std::vector<std::u16string>& /*texts*/) {}
    // `label` UTF-8; null for nil.
    virtual void MeCall(std::int32_t /*index*/, const char* /*label*/) {}

    virtual std::uint8_t GetSave99Flag(std::int32_t /*item*/) { return 0; }
    virtual void SetSave99Flag(std::int32_t /*item*/, std::uint8_t /*value*/) {}
    virtual bool CheckFlag(std::string_view /*name*/) { return false; }
    // Marks `name` (never empty) seen and saves the flags.
    virtual void SetMemory(std::string_view /*name*/) {}
    virtual bool SetFullCompFlag(bool /*save*/) { return false; }
    virtual bool CheckFullCompFlag() { return false; }

    virtual void SetTitleMode(std::int32_t /*mode*/) {}
    virtual std::int32_t GetTitleMode() { return -1; }
    virtual void SetTitlePageMax(std::int32_t /*page*/) {}
    virtual void SetTitlePage(std::int32_t /*page*/) {}
    virtual std::int32_t GetTitlePage() { return -1; }
    virtual void BackTitlePage() {}
    virtual void NextTitlePage() {}

    virtual bool BeginStaffroll(std::u16string_view /*name*/, bool /*dark*/) { return false; }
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
