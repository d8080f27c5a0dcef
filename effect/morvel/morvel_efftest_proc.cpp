// The game process of the effect test and the script's operations on it.

#include "effect/morvel/morvel_efftest_proc.h"

#include <vector>

#include "effect/morvel/morvel_world.h"
#include "platform/win32_input.h"

namespace tavrin::morvel {

namespace {

// Compared with IsName and passed to Find, so the text must match the name the process was created
// with.
constexpr const char* kScriptName = "Script";
constexpr const char* kSystemMenuName = "SystemMenu";

// Moves the topmost process named `name` to the top; false when none is
// on the stack.
bool BringNamedToTop(const char* name) {
    // Find gives the position one past the match: 3 stands for element 2. The first position
    // therefore means no match, and stepping back from it would leave the stack.
    const CProcess::Position found = CProcess::Find(name);
    if (found == CProcess::GetStack().begin())
        return false;
    CProcess::BringToTop(*(found - 1));
    return true;
}

}  // namespace

template <class Game>
CGameProc<Game>::CGameProc(efftest_env_t& env, CGameProc** slot)
    : CProcess(Game::kName), slot_(slot) {
    // Without make_world, or when it returns null, game_ stays null and Alive() is false. The
    // process is on the stack all the same, so callers check Alive() after construction.
    if (env.make_world) {
        if (std::unique_ptr<world_t> world = env.make_world())
            game_ = std::make_shared<Game>(env, std::move(world));
    }
    // The new process waits below the script.
    BringNamedToTop(kScriptName);
}

template <class Game>
CGameProc<Game>::~CGameProc() {
    // The slot may already be empty or hold a newer process, so it is cleared only while it still
    // points here.
    if (slot_ != nullptr && *slot_ == this)
        *slot_ = nullptr;
    game_.reset();
}

template <class Game>
int CGameProc<Game>::Update(double seconds) {
    if (Alive()) {
        game_->Prepare();
        game_->Update(seconds);
    }
    return 1;
}

template <class Game>
void CGameProc<Game>::DrawThrough() {
    // The draws below see this process as hidden.
    auto draw_below = [this](CProcess* process) {
        const std::uint8_t saved = visible;
        visible = 0;
        process->Draw();
        visible = saved;
    };
    // A copy: a draw may change the stack.
    const std::vector<CProcess*> stack = CProcess::GetStack();
    CProcess* script = nullptr;
    CProcess* backdrop = nullptr;
    for (CProcess* process : stack) {
        // Skipping this process also keeps Draw from calling itself again through the walk.
        if (process == this || !process->visible || process->IsName(kSystemMenuName))
            continue;
        if (process->IsName(kScriptName)) {
            if (script == nullptr)
                script = process;
            continue;
        }
        if (backdrop == nullptr) {
            backdrop = process;
            continue;
        }
        // The second match is drawn first and the backdrop after it, then the walk ends. With A,
        // Script, B in the list, B is drawn, then A, and Script not at all; with Script alone,
        // Script is drawn.
        draw_below(process);
        draw_below(backdrop);
        return;
    }
    if (backdrop != nullptr)
        draw_below(backdrop);
    else if (script != nullptr)
        draw_below(script);
}

template <class Game>
int CGameProc<Game>::Draw() {
    // Runs before the own scene so that the scene lands over it, and also when there is no scene.
    if (CProcess::Top() == this)
        DrawThrough();
    if (Alive()) {
        game_->Prepare();
        game_->Draw();
    }
    return 1;
}

template <class Game>
int CGameProc<Game>::HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                                   std::intptr_t lparam) {
    if (!Alive())
        return 1;
    game_->Prepare();
    // The low word of wparam is 0 on deactivation, 1 or 2 on activation; the high word is masked
    // off because it holds the minimized state. The message still goes on to the scene.
    if (message == WM_ACTIVATE && (wparam & 0xFFFFu) != 0)
        game_->OnActivate();
    return game_->HandleMessage(window, message, wparam, lparam);
}

template <class Game>
void CGameProc<Game>::Idle() {
    if (Alive())
        game_->OnProcessHook();
}

// The member bodies are in this source file, so another Game type needs its own instantiation
// here.
template class CGameProc<CEffTest>;

void ReleaseProcess(CProcess* process) {
    if (process != nullptr && --process->ref_count <= 0)
        delete process;
}

bool EffTestCreate(efftest_env_t& env, const char16_t* map_name, const char16_t* player_name) {
    // The old process goes first, so two never share the slot.
    EffTestRelease(env);
    env.process = new CEffTestProc(env, &env.process);
    if (env.process->Alive())
        return env.process->game()->Create(map_name, player_name);
    EffTestRelease(env);
    return false;
}

bool EffTestAddObject(efftest_env_t& env, const char16_t* name, float x, float y, float z, float sx,
                      float sy, float sz, float pitch, float yaw, float roll) {
    CEffTestProc* const process = env.process;
    if (process == nullptr || !process->Alive())
        return false;
    return process->game()->AddObject(name, x, y, z, sx, sy, sz, pitch, yaw, roll);
}

bool EffTestBegin(efftest_env_t& env) {
    CEffTestProc* const process = env.process;
    if (process == nullptr || !process->Alive())
        return false;
    process->game()->Begin();
    process->active = 1;
    process->visible = 1;
    if (!process->Name().empty())
        BringNamedToTop(process->Name().c_str());
    return true;
}

void EffTestSetEnable(efftest_env_t& env, bool enable) {
    if (CEffTestProc* const process = env.process) {
        process->active = enable ? 1 : 0;
        process->visible = enable ? 1 : 0;
    }
}

void EffTestRelease(efftest_env_t& env) {
    CEffTestProc* const process = env.process;
    // Emptied before the reference is dropped, so nothing reached from the destructor finds the
    // dying process through env.
    env.process = nullptr;
    ReleaseProcess(process);
}

bool EffTestRender(efftest_env_t& env) {
    CEffTestProc* const process = env.process;
    if (process == nullptr)
        return false;
    // Zero seconds bring the scene up to date without moving time on.
    process->Update(0.0);
    process->Draw();
    return true;
}

}  // namespace tavrin::morvel
