#pragma once

// The drawing device of the targets whose readers need one: the recording
// back end, which keeps no pixels and never touches a GPU.

namespace gfx {
class RecordingBackend;
}

namespace fuzz_support {

// The recording back end the device targets draw on.
gfx::RecordingBackend& Recorder();

// Points the program at the work folder and opens a 320 x 240 device on the
// recording back end, with a D24S8 depth buffer when `depth`. False when the
// device cannot be made.
bool OpenRecordingDevice(bool depth);

}  // namespace fuzz_support
