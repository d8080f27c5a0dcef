// The message history as the scenario's history port, and the read records
// as the read-record side of its snapshot port.

#include "app/shell_hooks.h"
#include "script/backlog/backlog.h"
#include "script/backlog/read_records.h"
#include "script/host/script_engine.h"
#include "script/layers/save_snapshot.h"
#include "script/state/history_port.h"
#include "script/state/snapshot_port.h"

namespace {

// Keeps no state of its own: each call looks the backlog up again through GetBacklog() and
// forwards to it. Where the backlog takes a C string, the view is first copied, because a string
// view need not end in a null character.
class BacklogHistoryPort final : public HistoryPort {
public:
    bool BacklogShown() override { return GetBacklog().IsOpen(); }
    std::size_t BacklogEntries() override { return GetBacklog().Count(); }
    // False opens the window at the newest messages; true would start at the oldest.
    void OpenBacklog() override { GetBacklog().Open(false); }
    void CloseBacklog() override { GetBacklog().Close(); }
    void UpdateBacklog(POINT cursor, double& dt, bool& busy) override {
        GetBacklog().Update(cursor, dt, busy);
    }
    void DrawBacklog() override { GetBacklog().Draw(); }
    void BacklogSetSpeaker(std::u16string_view name) override {
        // The temporary copy lives only until the end of this statement.
        GetBacklog().SetName(std::u16string(name).c_str());
    }
    void BacklogAppendLine(std::u16string_view line) override { GetBacklog().AppendLine(line); }
    void BacklogSetStyle(const FontSpec& style) override { GetBacklog().SetFont(style); }
    void BacklogSetFace(std::u16string_view face) override {
        GetBacklog().SetFace(std::u16string(face).c_str());
    }
    void BacklogAddVoice(std::u16string_view voice) override {
        GetBacklog().AddVoice(std::u16string(voice).c_str());
    }
    void CommitBacklogEntry() override { GetBacklog().Commit(); }
    void BacklogRecordMessage(std::u16string_view message) override {
        GetBacklog().RecordLog(std::u16string(message).c_str(), nullptr, nullptr, nullptr);
    }
    void DumpBacklog() override { GetBacklog().Dump(); }
    void ClearBacklog() override { GetBacklog().Clear(); }
};

// The save snapshot and the read records behind the scenario's snapshot
// port.
class ReadRecordSnapshotPort final : public SnapshotPort {
public:
    void SaveSnapshotTrigger() override { ::SaveSnapshotTrigger(); }
    void UpdateSnapshotState() override { ::UpdateSnapshotState(); }
    bool MessageWasRead() override { return !GetReadRecords().unread(); }
    // The page's position in the script of the stack entry at `depth`.
    void RecordReadPosition(std::string_view, std::int32_t position, std::int32_t depth) override {
        // The first argument is ignored; the path comes from the engine's stack. Without an engine
        // or a matching entry nothing is marked. The sign is tested before the cast, which would
        // turn a negative depth into a huge index. With two entries on the stack, depths 0 and 1
        // pass and 2 is refused.
        const ScriptEngine* engine = GetScriptEngine();
        if (!engine || depth < 0 || static_cast<std::size_t>(depth) >= engine->stack.size())
            return;
        GetReadRecords().MarkMessageRead(engine->stack[static_cast<std::size_t>(depth)].path,
                                         position);
    }
    void WriteReadRecordsIfAsked() override {
        // An unchanged record set costs no write.
        if (GetReadRecords().changed())
            GetReadRecords().WriteReadRecords();
    }
};

}  // namespace

void InstallScenarioHistory() {
    // The ports are installed by address, so they are statics that outlive this call.
    static BacklogHistoryPort history;
    static ReadRecordSnapshotPort records;
    InstallPort<HistoryPort>(&history);
    InstallPort<SnapshotPort>(&records);
    // Messages of one scenario do not carry over once it has shut down.
    ShellHooks().script.shutdown_scenario.Add([] { GetBacklog().Clear(); });
}
