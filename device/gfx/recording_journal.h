#pragma once

// The recorder's shared book: the adapter it reports, the calls made and the
// failures planned. The recording objects each hold a reference.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/gfx/recording.h"

namespace gfx {

class Direct3D;
class Device;

struct RecordingBackend::Journal {
    struct Rule {
        std::string name;
        HRESULT result;
        int skip;
        int count;  // -1: no limit
        // Set: only calls whose first argument is this one.
        std::optional<std::uint32_t> first_argument;
    };

    mutable std::mutex mutex;
    RecordingAdapter adapter;
    std::vector<RecordedCall> calls;
    std::vector<Rule> rules;

    // The planned failure of `call` (using it up), or D3D_OK.
    HRESULT Planned(const RecordedCall& call);
    // Records a call: Planned() first; a planned failure is recorded and
    // returned without running `body`, else body's result is.
    template <class Body>
    HRESULT Run(RecordedCall call, Body&& body) {
        const HRESULT planned = Planned(call);
        call.result = FAILED(planned) ? planned : body(call);
        const HRESULT result = call.result;
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(call));
        return result;
    }
};

using JournalPtr = std::shared_ptr<RecordingBackend::Journal>;

RecordedCall MakeCall(std::string name, std::vector<std::uint32_t> args = {});

// Whether the adapter's refused formats hold `format`.
bool RecordingFormatRefused(RecordingBackend::Journal& journal, D3DFORMAT format);

Direct3D* NewRecordingDirect3D(JournalPtr journal);
Device* NewRecordingDevice(JournalPtr journal, Direct3D* parent,
                           const D3DPRESENT_PARAMETERS& params);

}  // namespace gfx
