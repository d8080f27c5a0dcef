#pragma once

// The game process of a scene (CGameMain) on the process stack, and the
// script's operations on the effect test's process. A new process waits
// below the topmost "Script" process; while it is on top, its draw first
// draws what lies below it (the backdrop, or the script's scenario).
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "app/process.h"
#include "effect/morvel/morvel_efftest.h"

namespace tavrin::morvel {

template <class Game>
class CGameProc final : public CProcess {
public:
    // Pushed on top, then the topmost "Script" process back to the top;
    // `slot` is cleared when the process goes.
    CGameProc(efftest_env_t& env, CGameProc** slot);
    ~CGameProc() override;

    int Update(double seconds) override;
    int Draw() override;
    int HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                      std::intptr_t lparam) override;
    void Idle() override;

    // The scene exists and is referenced.
    bool Alive() const { return game_ && game_.use_count() != 0; }
    Game* game() const { return game_.get(); }

private:
    // The visible processes below, drawn while this one is on top.
    void DrawThrough();

    std::shared_ptr<Game> game_;
    CGameProc** slot_;
};

extern template class CGameProc<CEffTest>;
using CEffTestProc = CGameProc<CEffTest>;

// Drops one reference of `process`, deleting it at 0.
void ReleaseProcess(CProcess* process);

// The script's operations (names as the scripts call them).
// Replaces the current process by a new one and sets it up from the names
// (null: absent); false when its scene could not be made or set up.
bool EffTestCreate(efftest_env_t& env, const char16_t* map_name, const char16_t* player_name);
// CEffTest::AddObject on the current process; false without one.
bool EffTestAddObject(efftest_env_t& env, const char16_t* name, float x, float y, float z, float sx,
                      float sy, float sz, float pitch, float yaw, float roll);
// The process active, visible and on top; false without a live scene.
bool EffTestBegin(efftest_env_t& env);
void EffTestSetEnable(efftest_env_t& env, bool enable);
void EffTestRelease(efftest_env_t& env);
// An update with 0 s and a draw of the current process, whether there is one.
bool EffTestRender(efftest_env_t& env);

}  // namespace tavrin::morvel
