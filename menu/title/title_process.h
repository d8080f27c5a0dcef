#pragma once

// The "Title" process: runs the title screen of a TitleScreen on the process
// stack. It draws the items, turns the input into window messages, lets the
// player point at the items with the mouse, the keyboard or a pad, reports
// the choice in the script variable "Result" and calls the chosen item's
// label. Made by TitleScreen::_ExecTitle; deleting it takes it off the stack
// and frees the title state.

#include <cstdint>

#include "app/process.h"

class TitleScreen;
struct TitleAnimRecord;

class CTitleProcess : public CProcess {
public:
    explicit CTitleProcess(TitleScreen& screen);
    ~CTitleProcess() override;

    int Update(double seconds) override;
    int Draw() override;
    int HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                      std::intptr_t lparam) override;

private:
    TitleScreen& screen_;
};

// An animation's progress u (0..1, reversed with the reverse flag) at its
// elapsed time; 1 (0 reversed) once it has finished.
float TitleAnimProgress(const TitleAnimRecord& anim);
// Advances one animation by `step` seconds; it finishes (duration 0) once
// delay + duration <= elapsed.
void AdvanceTitleAnim(TitleAnimRecord& anim, double step);
