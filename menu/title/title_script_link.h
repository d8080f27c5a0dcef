#pragma once

// The script functions' way to the title screen, its gallery and the staff
// roll: a TitleScriptPort over one TitleScreen and one StaffRollScreen,
// which the program installs as its port (base/ports.h). It keeps the
// gallery item of the last `_MeMenu`. TitleGalleryLink is the script host's
// way to the same title screen's gallery. User-interface thread only.

#include <cstdint>

#include "menu/title/staff_roll.h"
#include "menu/title/title_screen.h"
#include "script/api/title_functions.h"
#include "script/host/scenario_link.h"

class TitleScriptLink : public tavrin::api::TitleScriptPort {
public:
    TitleScriptLink(TitleScreen& title, StaffRollScreen& staff) : title_(title), staff_(staff) {}

    bool LoadTitleScranbleData(std::u16string_view name) override;
    bool LoadTitleNameData(std::u16string_view name) override;
    bool LoadTitleBalloonData(std::u16string_view name) override;
    bool LoadTitlePageData(std::u16string_view name) override;
    bool LoadTitleFlagData(std::int32_t number) override;

    void InitTitle() override { title_.InitTitle(); }
    void ExecTitle() override;
    void ExitTitle() override { title_.ExitTitle(); }
    void InitMouse() override { title_.InitMouse(); }
    void ActiveMouse() override { title_.ActiveMouse(); }
    // Without InitTitle nothing happens.
    void CaptureTitle() override;
    void BeginAddTitleItem() override { title_.BeginAddTitleItem(); }
    bool AddTitleItem(std::u16string_view first, std::int32_t index,
                      std::u16string_view second) override;
    void EndAddTitleItem() override { title_.EndAddTitleItem(); }

    void CallVisual(std::int32_t item) override;
    void MeMenu(std::int32_t item, const std::vector<std::u16string>& texts) override;
    void MeCall(std::int32_t index, const char* label) override;

    std::uint8_t GetSave99Flag(std::int32_t item) override;
    void SetSave99Flag(std::int32_t item, std::uint8_t value) override;
    bool CheckFlag(std::string_view name) override;
    void SetMemory(std::string_view name) override;
    bool SetFullCompFlag(bool save) override;
    bool CheckFullCompFlag() override;

    void SetTitleMode(std::int32_t mode) override { title_.SetTitleMode(mode); }
    std::int32_t GetTitleMode() override { return title_.GetTitleMode(); }
    void SetTitlePageMax(std::int32_t page) override { title_.SetTitlePageMax(page); }
    void SetTitlePage(std::int32_t page) override { title_.SetTitlePage(page); }
    std::int32_t GetTitlePage() override { return title_.GetTitlePage(); }
    void BackTitlePage() override { title_.BackTitlePage(); }
    void NextTitlePage() override { title_.NextTitlePage(); }

    bool BeginStaffroll(std::u16string_view name, bool dark) override;

    std::int32_t CurrentGalleryItem() const { return current_item_; }

private:
    // The file names of gallery item `item`; empty for an index outside the
    // items.
    std::vector<std::string> ItemFiles(std::int32_t item) const;

    TitleScreen& title_;
    StaffRollScreen& staff_;
    std::int32_t current_item_ = -1;
};

// The scenario's marks of pictures seen, in the title screen's gallery (not
// saved now).
class TitleGalleryLink final : public GalleryPort {
public:
    explicit TitleGalleryLink(TitleScreen& title) : title_(title) {}
    void MarkSeen(std::u16string_view name) override;

private:
    TitleScreen& title_;
};
