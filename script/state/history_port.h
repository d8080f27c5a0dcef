#pragma once

// The scenario's port to the message history and its backlog window: the
// page layout records each page's speaker, lines and style, the page end
// commits the entry, the process opens, updates and closes the window, and
// the window bar's "LOG" button and keys ask whether there is a history.
// Absent, there is no history: nothing is recorded and no window opens.

#include <cstddef>
#include <string_view>

#include "base/ports.h"
#include "base/text/logfont.h"
#include "device/gfx/d3d_records.h"  // POINT

class HistoryPort {
public:
    static constexpr PortId kPortId = PortId::kHistory;
    static HistoryPort& Plain();

    virtual ~HistoryPort() = default;

    virtual bool BacklogShown() = 0;
    virtual std::size_t BacklogEntries() = 0;
    virtual void OpenBacklog() = 0;
    virtual void CloseBacklog() = 0;
    // One update of the history window; may replace a positive `dt` by the
    // smallest positive double while the window is open. `busy` in and out:
    // the frame's input was used (the window took it when it closed or
    // replayed an entry).
    virtual void UpdateBacklog(POINT cursor, double& dt, bool& busy) = 0;
    virtual void DrawBacklog() = 0;
    // The pending history entry.
    virtual void BacklogSetSpeaker(std::u16string_view name) = 0;
    virtual void BacklogAppendLine(std::u16string_view line) = 0;
    virtual void BacklogSetStyle(const FontSpec& style) = 0;
    // The pending entry's face picture and the voices spoken on its page
    // (replayed when the reader picks the entry in the window).
    virtual void BacklogSetFace(std::u16string_view face) = 0;
    virtual void BacklogAddVoice(std::u16string_view voice) = 0;
    virtual void CommitBacklogEntry() = 0;
    // Records a whole message without name, voice or face, leaving the
    // pending entry as it is.
    virtual void BacklogRecordMessage(std::u16string_view message) = 0;
    virtual void DumpBacklog() = 0;
    // The scenario's shut-down: the window goes, the pending entry is reset
    // and every history entry is destroyed.
    virtual void ClearBacklog() = 0;
};

inline HistoryPort& History() {
    return GetPort<HistoryPort>();
}
