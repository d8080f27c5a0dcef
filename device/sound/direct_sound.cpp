// The DirectSound device object: start-up with the driver report, shutdown,
// and the sound timers.

#include "device/sound/direct_sound.h"

#include <string>
#include <utility>

#include "base/hresult.h"
#include "base/log.h"
#include "device/sound/ds_sound.h"
#include "platform/audio_mixer.h"
#include "platform/audio_output.h"
#include "platform/codepage.h"
#include "platform/timer_queue.h"

std::vector<DSDriverInfo> DSDriverList;
// Guards the driver list, the current object, its sounds and its timers. Initialize calls Create
// and SetSoundTimer calls KillSoundTimer with it held, so one thread must be able to take it
// again.
constinit CCriticalSection DSSoundLock("DSSoundLock");
DirectSound* g_DirectSound = nullptr;

namespace {

std::u16string Widen(const std::string& utf8) {
    return platform::utf8_to_utf16(utf8).value_or(std::u16string());
}

// Records and logs the driver of an opened output.
void ReportDriver(const platform::audio_output& output) {
    const platform::audio_output::version_t v = platform::audio_output::library_version();
    DSDriverInfo info;
    info.name = Widen(output.device_name());
    info.hardware_id = Widen(output.driver_name());
    // Each part takes 16 bits: version 2.30.5 becomes 0x0002001E and 0x00050000, logged as
    // 2.30.05.0000.
    info.version_high =
        static_cast<std::uint32_t>(v.major) << 16 | static_cast<std::uint32_t>(v.minor);
    info.version_low = static_cast<std::uint32_t>(v.patch) << 16;
    DSDriverList.push_back(info);
    LogPrintfW(u"Sound Driver Name: %s", info.name);
    if (!info.hardware_id.empty()) {
        LogPrintfW(u"Hardware ID: %s", info.hardware_id);
    }
    LogPrintf("Driver Version: %d.%02d.%02d.%04d", info.version_high >> 16,
              info.version_high & 0xFFFFu, info.version_low >> 16, info.version_low & 0xFFFFu);
}

}  // namespace

// The integer is never read; timer callbacks keep a weak reference to it to tell whether this
// object still exists.
DirectSound::DirectSound() : alive_(std::make_shared<int>(0)) {}

DirectSound::~DirectSound() {
    CCriticalSectionScope scope(DSSoundLock);
    // Expires under the lock, so a callback that was waiting for the lock skips its proc instead
    // of using the deleted object.
    alive_.reset();
    for (const auto& [id, queued] : timers_) {
        window->remove(queued);
    }
    timers_.clear();
    if (g_DirectSound == this) {
        g_DirectSound = nullptr;
    }
}

DirectSound* DirectSound::Create(platform::timer_queue& window) {
    CCriticalSectionScope scope(DSSoundLock);
    if (g_DirectSound != nullptr) {
        DirectSound* old = g_DirectSound;
        // The destructor body drops only the timers, so the sounds must be ended by Shutdown
        // first.
        old->Shutdown();
        delete old;
    }
    auto* ds = new DirectSound;
    ds->window = &window;
    ds->device = std::make_unique<platform::audio_mixer>();
    g_DirectSound = ds;
    DSDriverList.clear();
    return ds;
}

HRESULT DirectSound::Initialize() {
    CCriticalSectionScope scope(DSSoundLock);
    DirectSound* ds = Create(platform::main_timer_queue());
    // The first listed device that opens is used; without one, the default.
    for (const std::string& name : platform::audio_output::device_names()) {
        ds->output = platform::audio_output::open(*ds->device, name);
        if (ds->output) {
            ds->device_name = name;
            ReportDriver(*ds->output);
            break;
        }
    }
    // The default device is not reported, so the driver list stays empty, as Create left it.
    if (!ds->output) {
        ds->output = platform::audio_output::open(*ds->device, std::string());
    }
    if (!ds->output) {
        const HRESULT hr = DSERR_NODRIVER;
        LogPrintfW(u"%s: %s", u"DirectSound::Initialize", GetHResultText(hr));
        ds->Shutdown();
        // The destructor also sets g_DirectSound back to null, so no half-started object stays
        // current.
        delete ds;
        return hr;
    }
    return S_OK;
}

HRESULT DirectSound::InitializeOffline(platform::timer_queue& window) {
    // Leaves the object with a mixer but no output; its timers run on the given queue.
    Create(window);
    return S_OK;
}

void DirectSound::Shutdown() {
    CCriticalSectionScope scope(DSSoundLock);
    // Destroy or Orphan has to take the front sound off the list, or this loop would not end.
    // Starting again from the front keeps no iterator across those calls.
    while (!sounds.empty()) {
        DSSound* sound = sounds.front();
        // Copied first, so the choice to release below rests on the state before Orphan ran.
        const DSSound::Ending ending = sound->ending_;
        if (ending == DSSound::Ending::kDelete) {
            // Playing itself out: nobody holds it.
            sound->Destroy();
            continue;
        }
        // Someone may still hold it: the shell stays valid for their release.
        sound->Orphan();
        if (ending == DSSound::Ending::kRelease) {
            sound->Release();
        }
    }
    // The output was opened on the mixer, so it has to go before it.
    output.reset();
    device.reset();
}

void DirectSound::SetSoundTimer(std::uint32_t id, std::uint32_t milliseconds, TimerProc proc) {
    CCriticalSectionScope scope(DSSoundLock);
    // An id has at most one timer: setting it again replaces the earlier one.
    KillSoundTimer(id);
    const std::weak_ptr<int> alive = alive_;
    const platform::timer_queue::timer_id queued =
        window->add(milliseconds, [alive, owner = this, proc, id](platform::timer_queue::timer_id) {
            // The proc runs with the sound lock held, so the object cannot be destroyed by another
            // thread during the call.
            CCriticalSectionScope inner(DSSoundLock);
            if (!alive.expired()) {
                proc(owner, id);
            }
        });
    // A result of 0 is not recorded, so a later KillSoundTimer for this id finds nothing to
    // remove.
    if (queued != 0) {
        timers_[id] = queued;
    }
}

void DirectSound::KillSoundTimer(std::uint32_t id) {
    CCriticalSectionScope scope(DSSoundLock);
    const auto it = timers_.find(id);
    if (it != timers_.end()) {
        window->remove(it->second);
        timers_.erase(it);
    }
}
