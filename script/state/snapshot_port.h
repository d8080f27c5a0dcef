#pragma once

// The scenario's port to the save snapshot and the read-message records: the
// snapshot trigger of a page end and its state of every frame, whether the
// current message was read before, recording read positions and writing the
// records when they ask for it. Absent, nothing is remembered: every message
// counts as unread.

#include <cstdint>
#include <string_view>

#include "base/ports.h"

class SnapshotPort {
public:
    static constexpr PortId kPortId = PortId::kSnapshot;
    static SnapshotPort& Plain();

    virtual ~SnapshotPort() = default;

    virtual void SaveSnapshotTrigger() = 0;
    virtual void UpdateSnapshotState() = 0;
    virtual bool MessageWasRead() = 0;
    virtual void RecordReadPosition(std::string_view label, std::int32_t position,
                                    std::int32_t depth) = 0;
    virtual void WriteReadRecordsIfAsked() = 0;
};

inline SnapshotPort& Snapshots() {
    return GetPort<SnapshotPort>();
}
