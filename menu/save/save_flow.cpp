/*
 * Captures the running script's state in a snapshot, writes snapshots to slot files and brings
 * them back. TakeSaveSnapshot fills the header, the script variables and the game document behind
 * them; SaveGameData adds the resume data and writes the file; LoadGameData restores all of it and
 * starts the script again. These steps share a cached slot table, the current autosave index and
 * the time of the last load. The scenario is reached through a port with a full and a fallback
 * implementation, and one program-wide flow is tied to the script host at the end.
 */
#include "menu/save/save_flow.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/clock.h"
#include "base/files/file_access.h"
#include "base/files/file_find_data.h"
#include "base/files/file_kinds.h"
#include "base/log.h"
#include "base/module.h"
#include "base/slot_commands.h"
#include "device/sound/music_player.h"
#include "device/sound/sound_by_name.h"
#include "gamedata/common/script_variables.h"
#include "gamedata/saves/save_document.h"
#include "menu/save/save_bytes.h"
#include "menu/save/save_thumbnail.h"
#include "platform/codepage.h"
#include "script/host/scenario_link.h"
#include "script/host/script_call.h"
#include "script/host/script_engine.h"
#include "script/host/script_stack.h"
#include "script/layers/save_snapshot.h"
#include "script/save_points.h"
#include "script/scenario_choices.h"
#include "script/scenario_reset.h"
#include "script/stage/scenario_music.h"
#include "script/state/scenario_state.h"

namespace {

constexpr char16_t kTag[] = u"saveload";
constexpr std::uint32_t kScriptMagicSize = 4;
constexpr std::uint8_t kScriptMagic[kScriptMagicSize] = {'S', 'C', 'R', ' '};

// The system flags that a load sets.
constexpr std::int32_t kLoadEnableFlag = 0;
constexpr std::int32_t kSaveEnableFlag = 1;
constexpr std::int32_t kRestartEnableFlag = 2;
// LoadGameData clears this flag, while it sets the three above to true.
constexpr std::int32_t kScreenshotUploadFlag = 13;

// Packs the version into 32 bits: one byte each for major and minor, 16 bits for the build. For
// example, 0x00010002 and 0x00030004 give 1, 2 and 3, packed as 0x01020003; the last part, 4, is
// dropped. Without version information the result is 0.
std::uint32_t ProductVersion() {
    const FileVersionInfo* version = GetFileVersion();
    if (!version)
        return 0;
    const std::uint32_t major = (version->product_version_ms >> 16) & 0xFF;
    const std::uint32_t minor = version->product_version_ms & 0xFF;
    const std::uint32_t build = version->product_version_ls >> 16;
    return major << 24 | minor << 16 | build;
}

using save_bytes::PutU32;

// Replaces the snapshot's data by a fresh "SCR " block of the script
// variables; block 0 names it.
void BuildScriptBlock(SaveSnapshot& snapshot) {
    // Old data and old block entries go together, because the entries are offsets into the data
    // and would point at the wrong bytes if they outlived it.
    snapshot.data.clear();
    snapshot.data.reserve(2048);
    snapshot.blocks.clear();
    const std::vector<std::uint8_t> block = WriteScriptVariableBlock(GetScriptVariableTable());
    snapshot.data.insert(snapshot.data.end(), block.begin(), block.end());
    snapshot.blocks.push_back({0, static_cast<std::uint32_t>(block.size())});
}

// The kind word of the failed-write line.
const char16_t* KindWord(std::int32_t slot) {
    if (IsAutoSaveSlot(slot))
        return u"Auto";
    if (slot == kSuspendSlot)
        return u"Interrupt";
    return u"Normal";
}

// Whether a save file exists, with its last-write time.
bool SlotFileTime(const std::u16string& path, std::uint64_t* time) {
    // The time is written only when the file is found, so callers must test the result before they
    // use it.
    FileFindData find;
    int in_archive = 0;
    if (path.empty() || !FileExists(path.c_str(), &find, &in_archive))
        return false;
    *time = find.last_write_time;
    return true;
}

// The plain scenario side: ScenarioLink where the host has it.
class PlainScenario final : public SaveScenarioPort {
public:
    // The operations that ScenarioLink does not cover answer with neutral values: no resume
    // position, zero steps, no entries. A save made through this port thus carries a step count of
    // 0 and an empty entry list.
    void ShutdownScenario() override { GetScenarioLink().ShutdownScenario(); }
    bool ResumeAtPosition() override {
        Absent(0, u"ResumeAtPosition");
        return false;
    }
    bool Flag11() override {
        Absent(1, u"Flag11");
        return false;
    }
    std::uint32_t StepCount() override {
        Absent(2, u"StepCount");
        return 0;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ReplayEntries() override {
        Absent(3, u"ReplayEntries");
        return {};
    }
    bool Replaying() override {
        Absent(4, u"Replaying");
        return false;
    }
    void SaveThumbnail(std::int32_t) override { Absent(5, u"SaveThumbnail"); }
    void QueueThumbnail(std::int32_t) override { Absent(6, u"QueueThumbnail"); }
    void SetMusicRestart() override { Absent(7, u"SetMusicRestart"); }
    void ResetWheelAccumulator() override { GetScenarioLink().ResetWheelAccumulator(); }
    void ReplayTo(const SaveResume&) override { Absent(8, u"ReplayTo"); }

private:
    // One log line per operation and run.
    void Absent(int which, const char16_t* what) {
        if (logged_[which])
            return;
        logged_[which] = true;
        LogPrintfW(u"%s:%s: the scenario does not offer it yet", kTag, what);
    }
    // One mark for each index from 0 to 8 passed to Absent. A new operation needs its own index
    // and a larger array, or it would share another one's mark or write past the end.
    bool logged_[9] = {};
};

// The scenario itself.
class ScenarioSide final : public SaveScenarioPort {
public:
    void ShutdownScenario() override { ::ShutdownScenario(); }
    bool ResumeAtPosition() override { return SavePoints().no_label; }
    bool Flag11() override { return GetSystemFlag(kFlagDisableSavePoint); }
    std::uint32_t StepCount() override { return static_cast<std::uint32_t>(SavePoints().pages); }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ReplayEntries() override {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
        // Each choice is stored as result first, code second. ReplayTo fills ChoiceRecord in the
        // same order, so the two must change together.
        for (const ChoiceRecord& record : ScenarioChoices().records)
            entries.emplace_back(static_cast<std::uint32_t>(record.result),
                                 static_cast<std::uint32_t>(record.code));
        return entries;
    }
    bool Replaying() override { return SavePoints().SceneReplaying(); }
    void SaveThumbnail(std::int32_t slot) override {
        const SaveSnapshotState& s = SaveSnapshots();
        ::SaveThumbnail(slot, s.picture.get(), s.picture_mosaic, s.text.c_str());
    }
    void QueueThumbnail(std::int32_t slot) override { QueueSnapshotRequest(slot); }
    void SetMusicRestart() override {
        if (ScenarioMusic* music = InstalledScenarioMusic())
            music->SetRestart();
    }
    void ResetWheelAccumulator() override {
        ScenarioState& s = Scenario();
        s.wheel = s.input.wheel_rest;
    }
    void ReplayTo(const SaveResume& resume) override {
        ScenarioChoiceState& choices = ScenarioChoices();
        // The recorded choices are replaced rather than extended, and the page count is set,
        // before LoadReplay is called. Choices left from the scenario played before the load would
        // otherwise stand in front of the saved ones.
        choices.records.clear();
        for (const auto& [first, second] : resume.entries)
            choices.records.push_back(
                {static_cast<std::int32_t>(first), static_cast<std::int32_t>(second)});
        SavePoints().pages = static_cast<std::int32_t>(resume.step_count);
        LoadReplay();
    }
};

}  // namespace

SaveScenarioPort& ScenarioSaveSide() {
    // Built on the first call and kept for the rest of the run, so a SaveFlow may hold on to the
    // reference.
    static ScenarioSide side;
    return side;
}

SaveScenarioPort& PlainSaveScenario() {
    static PlainScenario plain;
    return plain;
}

std::uint64_t SystemFileTimeNow() {
    // 100 ns units from 1601-01-01 to 1970-01-01.
    constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
    // Gives the time in the unit and from the epoch of Windows file times, so that it can be
    // compared with the last-write times in the slot table. One second after the start of 1970 is
    // 10,000,000 ticks, which gives 116444736010000000.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return kUnixEpoch + static_cast<std::uint64_t>(ticks);
}

// Turns the bytes of one save file into a table entry. Each refusal returns the entry as it was
// default-made; header, time and the valid mark are filled together only after the last test, so a
// half-read header does not reach the table.
SaveSlotInfo ReadSlotEntry(std::span<const std::uint8_t> file, std::uint64_t file_time,
                           unsigned code_page) {
    SaveSlotInfo entry;
    if (file.size() < 12)
        return entry;
    SaveSnapshot read;
    if (!ReadSaveFileBytes(file, code_page, &read))
        return entry;
    // A file can be read without error and still not count as a save: a zero image length or a
    // foreign marker leaves the slot blank.
    if (read.header.image_length == 0 || read.header.marker != kSaveHeaderMarker)
        return entry;
    entry.header = read.header;
    entry.time = file_time;
    entry.valid = true;
    return entry;
}

// The clock, the file time and the document writer are kept as callable members, and the methods
// go through them instead of calling the functions directly. Scenario and file operations are
// passed in, and ops_ serves the copying and deleting of whole save files.
SaveFlow::SaveFlow(SaveScenarioPort& scenario, const SaveFileOps& ops)
    : clock([] { return GetHighResolutionTime(); }),
      now_file_time(SystemFileTimeNow),
      write_document(tavrin::data::save_game_data),
      scenario_(scenario),
      ops_(ops) {}

// A title starts a new capture with a fresh header and variable block; without one the last header
// stays and only the document is renewed. With save_now the snapshot is written at once, to the
// suspend slot for kind 1 and to an autosave slot otherwise. Returns 0 on success, 3 when the
// document cannot be written, or the code of SaveGameData.
std::int32_t SaveFlow::TakeSaveSnapshot(const std::optional<std::u16string>& title,
                                        const std::optional<std::string>& label, bool save_now,
                                        bool overwrite, std::int32_t kind) {
    SaveSnapshot& snapshot = Snapshot(kind);
    if (title) {
        SaveHeader& header = snapshot.header;
        header.image_length = kSaveHeaderSize;
        header.version = kSaveHeaderVersion;
        header.marker = kSaveHeaderMarker;
        header.product_version = ProductVersion();
        header.SetProductName(kSaveProductName);
        // An empty title, or one that begins with an asterisk, does not replace the title already
        // in the header.
        if (!title->empty() && (*title)[0] != u'*')
            header.SetTitle(*title);
        std::string script_name;
        if (const char16_t* name = GetScriptFileName(0))
            script_name = platform::utf16_to_utf8(name).value_or("");
        header.SetScriptName(script_name);
        // Without a label of its own the save takes the name from GetScriptName(0), or an empty
        // label if there is none. LoadGameData passes this label to ExecScript.
        if (label && !label->empty()) {
            header.SetLabel(*label);
        } else {
            const char* top = GetScriptName(0);
            header.SetLabel(top ? top : "");
        }
        BuildScriptBlock(snapshot);
    } else if (snapshot.data.size() >= 4 && !snapshot.blocks.empty() &&
               snapshot.blocks[0].length <= snapshot.data.size()) {
        // The header and the "SCR " block of the last capture stay.
        snapshot.data.resize(snapshot.blocks[0].length);
        // Cuts away the previous document so that the new one takes its place. With 500 bytes of
        // data and a first block of 120, the data shrink to 120 bytes and the next document begins
        // at offset 120.
        snapshot.blocks.resize(1);
    } else {
        BuildScriptBlock(snapshot);
    }

    const std::size_t offset = snapshot.data.size();
    // The document's length is unknown until it is written, so its block is entered with length 0
    // and corrected afterwards. If the writer fails, both the bytes and the entry are taken back,
    // leaving the variable block alone in the snapshot.
    snapshot.blocks.push_back({static_cast<std::uint32_t>(offset), 0});
    if (!write_document(snapshot.data)) {
        snapshot.data.resize(offset);
        snapshot.blocks.pop_back();
        return 3;
    }
    snapshot.blocks.back().length = static_cast<std::uint32_t>(snapshot.data.size() - offset);

    if (!save_now)
        return 0;
    if (kind == 1)
        return SaveGameData(kSaveSlotCommandFirst + kSuspendSlot, overwrite);

    // A negative index means that the newest autosave has not been looked up yet.
    if (autosave_index_ < 0)
        FindNewestAutoSave();
    // Autosaves move through their slots in a ring, from the last one back to the first. The
    // exception is an autosave taken less than 1.0 on the clock after loading the current autosave
    // slot: it goes into that same slot, so that loading alone does not use up the next one.
    if (!(last_loaded_slot_ == autosave_index_ && clock() - last_load_time_ < 1.0)) {
        last_loaded_slot_ = -1;
        autosave_index_ =
            autosave_index_ >= kLastAutoSaveSlot || autosave_index_ < kFirstAutoSaveSlot
                ? kFirstAutoSaveSlot
                : autosave_index_ + 1;
    }
    return SaveGameData(kSaveSlotCommandFirst + autosave_index_, overwrite);
}

// Writes the snapshot of the slot's kind to the slot's file. Returns 0 on success, 4 for a command
// that names no save slot, 5 when a normal slot is taken and overwrite is false, and 2 when the
// file cannot be written.
std::int32_t SaveFlow::SaveGameData(std::int32_t command_id, bool overwrite) {
    const SlotCommandMap& ids = SaveSlotCommandMap();
    const auto found = ids.find(command_id);
    if (found == ids.end() || !IsSaveSlot(found->second))
        return 4;
    const std::int32_t slot = found->second;
    SaveSnapshot& snapshot = Snapshot(slot == kSuspendSlot ? 1 : 0);
    // The table is read before it is asked whether the slot holds a save.
    RefreshSaveSlots(false);
    // Only normal slots are protected by the overwrite flag. Autosave slots are reused in turn and
    // the suspend slot is a single one, so both are replaced without asking.
    if (!overwrite && IsNormalSlot(slot) && table_.slots[slot].valid)
        return 5;

    // The resume data are collected at the time of writing, not when the snapshot was taken. The
    // step count is kept only if the scenario resumes at a position and Flag11 is off; otherwise
    // it is 0, while the entries are stored in both cases.
    SaveResume resume;
    resume.step_count =
        scenario_.ResumeAtPosition() && !scenario_.Flag11() ? scenario_.StepCount() : 0;
    resume.entries = scenario_.ReplayEntries();
    snapshot.resume = MakeResumeBlock(resume);
    const std::int32_t file_number = SlotFileNumber(slot);
    const std::u16string path = SaveFileName(file_number);
    if (path.empty() || !WriteSaveFile(path, snapshot, true)) {
        LogPrintfW(u"%s:%s: error. %s game data(%zu) save error.", kTag, u"SaveGameData",
                   KindWord(slot), static_cast<std::size_t>(file_number));
        // Reported as a failure for every kind: the slot's entry and file 980
        // keep what they held, so a later load does not meet a save that is
        // not there.
        return 2;
    }

    if (IsAutoSaveSlot(slot)) {
        // Each autosave also becomes the global data file that LoadGlobalGameData reads. If
        // copying the new file fails, the same snapshot is written there directly; if that fails
        // too, it is only logged, because the autosave itself is already on disk.
        const std::u16string global = SaveFileName(kGlobalGameDataFileNumber);
        if (ops_.Copy(global, path) != 0 && !WriteSaveFile(global, snapshot, true)) {
            LogPrintfW(u"%s:%s: error. Global game data(%d) save error.", kTag, u"SaveGameData",
                       kGlobalGameDataFileNumber);
        }
        // The slot's old picture goes first, since the new one is only queued here and not queued
        // at all during a replay. Without this the slot would keep showing the picture of the save
        // it replaced.
        DeleteSlotThumbnail(slot, ops_);
        if (!scenario_.Replaying())
            scenario_.QueueThumbnail(slot);
    } else {
        scenario_.SaveThumbnail(slot);
    }

    // The entry is changed in place because later calls of RefreshSaveSlots without force return
    // early and would not notice the new file.
    SaveSlotInfo& entry = table_.slots[slot];
    entry.header.marker = snapshot.header.marker;
    entry.header.product_version = snapshot.header.product_version;
    entry.header.product_name = snapshot.header.product_name;
    entry.header.title = snapshot.header.title;
    entry.header.script_name = snapshot.header.script_name;
    entry.header.label = snapshot.header.label;
    entry.time = now_file_time();
    entry.valid = true;
    return 0;
}

// Restores a slot in a fixed order: read and check the file, shut the scenario down, load
// variables and document, overlay the global variables, then run the script. Returns 0 on success,
// 1 for a file that is missing or damaged, 3 when its contents are refused after the shutdown, and
// 4 for a command that names no save slot.
std::int32_t SaveFlow::LoadGameData(std::int32_t command_id) {
    const SlotCommandMap& ids = LoadSlotCommandMap();
    const auto found = ids.find(command_id);
    if (found == ids.end() || !IsSaveSlot(found->second))
        return 4;
    const std::int32_t slot = found->second;
    // Read into a local snapshot, so a refused file leaves the snapshot of the last capture
    // untouched.
    SaveSnapshot loaded;
    if (!ReadSaveFile(SaveFileName(SlotFileNumber(slot)), SaveCodePage(0), &loaded))
        return 1;
    // A damaged file is refused before anything is torn down: its "SCR "
    // block must hold together, and the document lies behind it inside the
    // data block (ParseSaveImage keeps the block list only then).
    if (loaded.DataRejected()) {
        LogPrintfW(u"%s:%s: error. the save's data are damaged. slot(%d)", kTag, u"LoadGameData",
                   slot);
        return 1;
    }

    // There is no way back from here: the returns of 3 below leave the old scenario shut down.
    // Tests that can refuse a file without harm belong above this line.
    scenario_.ShutdownScenario();

    if (!loaded.data.empty()) {
        const std::span<const std::uint8_t> block = loaded.ScriptBlock();
        if (!LoadScriptVariableBlock(GetScriptVariableTable(), block.data(), block.size())) {
            LogPrintfW(u"%S:%s: error. Script::SetData", "script", u"LoadScriptData");
            LogPrintfW(u"%s:%s: error. LoadScriptData", kTag, u"LoadGameData");
            return 3;
        }
        tavrin::sound::play(u"se001", 1.0f, 0.0f);
        SetSystemFlag(kLoadEnableFlag, true);
        SetSystemFlag(kSaveEnableFlag, true);
        SetSystemFlag(kRestartEnableFlag, true);
        StopMusic();
        scenario_.SetMusicRestart();
        SetSystemFlag(kScreenshotUploadFlag, false);
        const std::span<const std::uint8_t> document = loaded.Document();
        if (!tavrin::data::load_game_data(document.data(), document.size()))
            return 3;
    }
    // Only an accepted load replaces the snapshot of its kind.
    Snapshot(slot == kSuspendSlot ? 1 : 0) = loaded;

    // Must follow the loading of the slot's own variables. The memory variables then take their
    // values from the global file, so loading an old save does not turn them back.
    LoadGlobalGameData();

    const std::u16string script_name =
        platform::utf8_to_utf16(loaded.header.ScriptName()).value_or(u"");
    const std::u16string path = CreateFileName(GetReadKindTable(), 6, script_name.c_str());
    InitScriptEngine();
    scenario_.ResetWheelAccumulator();
    // Copied into a string of its own so that ExecScript gets a terminated text through c_str().
    const std::string label(loaded.header.Label());
    if (ScriptEngine* engine = GetScriptEngine();
        engine && !path.empty() && ExecScript(engine, path.c_str(), label.c_str())) {
        // Runs after the script has been started and before the replay, so load_init comes before
        // the saved choices and the step count are put back.
        CallScriptFunction(GetScriptEngine(), "load_init", nullptr, 0, nullptr);
        if (!loaded.resume.empty()) {
            // A resume block that cannot be parsed is passed over: the script then stays at the
            // label it was started with.
            if (const std::optional<SaveResume> resume = ParseResumeBlock(loaded.resume))
                scenario_.ReplayTo(*resume);
        }
    }

    if (slot == kSuspendSlot) {
        // Consumed: the suspend save moves to file 311 until the next start.
        // The source goes only after a good copy.
        const std::u16string source = SaveFileName(SlotFileNumber(kSuspendSlot));
        if (ops_.Copy(SaveFileName(kLoadedSuspendFileNumber), source) == 0)
            DeleteFileRetry(source, ops_);
        // The suspend file has just moved, so the table must be read again by force; its cached
        // entry would still show the slot as filled.
        RefreshSaveSlots(true);
    }
    // TakeSaveSnapshot compares these two values with the current autosave slot and the clock to
    // decide whether the next autosave stays in the slot just loaded.
    last_load_time_ = clock();
    last_loaded_slot_ = slot;
    return 0;
}

// Brings the memory variables up to the state of the global file and leaves the other script
// variables alone. The file is first loaded into a separate map, so the live table changes only
// after each test has passed; otherwise the result is false and nothing has changed.
bool SaveFlow::LoadGlobalGameData() {
    SaveSnapshot global;
    const std::u16string path = SaveFileName(kGlobalGameDataFileNumber);
    std::uint64_t time = 0;
    if (!SlotFileTime(path, &time) || !ReadSaveFile(path, SaveCodePage(0), &global) ||
        global.data.empty())
        return false;
    ScriptVariableMap values;
    const std::span<const std::uint8_t> block = global.ScriptBlock();
    if (block.empty() || !LoadScriptVariableBlock(values, block.data(), block.size()))
        return false;
    ScriptVariableMap& live = GetScriptVariableTable();
    for (const std::string& name : GetMemoryVariableNames()) {
        const auto in_file = values.find(name);
        // A listed variable that the file does not hold is set back to a default value instead of
        // keeping what the loaded slot gave it.
        live[name] = in_file != values.end() ? in_file->second : ScriptVariableValue{};
    }
    return true;
}

// Writes current variable values into the global file without taking a new snapshot. A null name
// means all memory variables, a given name just that one, and an empty name is refused. Values
// already in the file are overwritten in place, the others are added at the end of the variable
// block.
bool SaveFlow::RedefineGlobalGameData(const char* name) {
    SaveSnapshot global;
    const std::u16string path = SaveFileName(kGlobalGameDataFileNumber);
    std::uint64_t time = 0;
    if (!SlotFileTime(path, &time) || !ReadSaveFile(path, SaveCodePage(0), &global) ||
        global.data.empty())
        return false;
    std::vector<std::pair<std::string, ScriptVariableValue>> collected;
    const ScriptVariableMap& live = GetScriptVariableTable();
    const auto value_of = [&](const std::string& n) {
        // A variable that is not in the live table is written with a default value, so asking for
        // an unknown name still creates an entry in the file.
        const auto it = live.find(n);
        return it != live.end() ? it->second : ScriptVariableValue{};
    };
    if (name == nullptr) {
        for (const std::string& n : GetMemoryVariableNames())
            collected.emplace_back(n, value_of(n));
    } else {
        if (*name == 0)
            return false;
        collected.emplace_back(name, value_of(name));
    }
    if (global.data.size() < kScriptMagicSize ||
        std::memcmp(global.data.data(), kScriptMagic, kScriptMagicSize) != 0)
        return false;
    // The entries are walked only within a block that holds together.
    const std::optional<std::uint32_t> checked = CheckScriptVariableBlock(global.data);
    if (!checked)
        return false;
    std::uint32_t length = *checked;
    std::vector<bool> present(collected.size(), false);
    // An entry is a zero-terminated name followed by two 32-bit values. The walk starts behind the
    // block's header and steps by name length + 1 + 8, so an entry named "ab" takes 11 bytes.
    std::size_t at = kScriptVariableBlockHeaderSize;
    while (at < length) {
        const char* entry = reinterpret_cast<const char*>(global.data.data() + at);
        const std::size_t name_length = std::strlen(entry);
        std::uint8_t* value = global.data.data() + at + name_length + 1;
        for (std::size_t i = 0; i < collected.size(); ++i) {
            // The lengths are compared first, so "ab" does not match the beginning of "abc". The
            // search does not stop at a match, so a name that occurs twice in the block is updated
            // in both places.
            if (collected[i].first.size() == name_length &&
                std::memcmp(collected[i].first.data(), entry, name_length) == 0) {
                PutU32(value, static_cast<std::uint32_t>(collected[i].second.first));
                PutU32(value + 4, static_cast<std::uint32_t>(collected[i].second.second));
                present[i] = true;
            }
        }
        at += name_length + 1 + 8;
    }
    std::vector<std::uint8_t> appended;
    for (std::size_t i = 0; i < collected.size(); ++i) {
        if (present[i])
            continue;
        const std::string& n = collected[i].first;
        appended.insert(appended.end(), n.begin(), n.end());
        appended.push_back(0);
        std::uint8_t value[8];
        PutU32(value, static_cast<std::uint32_t>(collected[i].second.first));
        PutU32(value + 4, static_cast<std::uint32_t>(collected[i].second.second));
        appended.insert(appended.end(), value, value + 8);
    }
    // The new entries go in at the end of the variable block, not at the end of the data, because
    // the document may lie behind it.
    global.data.insert(global.data.begin() + length, appended.begin(), appended.end());
    length += static_cast<std::uint32_t>(appended.size());
    // The block's own length field, at byte 8, has to count the new entries, or a reader would
    // stop before them. A block of 100 bytes that gains one 11-byte entry gets 111.
    PutU32(global.data.data() + 8, length);
    return WriteSaveFile(path, global, true);
}

// Fills the slot table from the files on disk, once, or again when forced. The other methods rely
// on the cached table, so whoever moves or removes slot files here must call this with force.
void SaveFlow::RefreshSaveSlots(bool force) {
    if (table_.loaded && !force)
        return;
    const unsigned code_page = SaveCodePage(0);
    for (std::int32_t slot = 0; slot < kSaveSlotCount; ++slot) {
        SaveSlotInfo& entry = table_.slots[slot];
        // Blanked before the file is looked for, so a slot whose file has vanished does not keep
        // its old entry.
        entry = SaveSlotInfo{};
        const std::u16string path = SaveFileName(SlotFileNumber(slot));
        std::uint64_t time = 0;
        if (!SlotFileTime(path, &time))
            continue;
        const platform::local_buffer file = ReadWholeFileOwned(path.c_str());
        entry = ReadSlotEntry({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()},
                              time, code_page);
    }
    table_.loaded = true;
}

// Sets the autosave index to the newest valid autosave. With no valid one it stays at the last
// slot, from which the next autosave wraps round to the first.
void SaveFlow::FindNewestAutoSave() {
    autosave_index_ = kLastAutoSaveSlot;
    RefreshSaveSlots(false);
    bool any = false;
    std::uint64_t newest = 0;
    for (std::int32_t slot = kFirstAutoSaveSlot; slot <= kLastAutoSaveSlot; ++slot) {
        const SaveSlotInfo& entry = table_.slots[slot];
        // The comparison lets an equal time win, so this pass ends on the highest slot with the
        // newest time.
        if (entry.valid && (!any || entry.time >= newest)) {
            newest = entry.time;
            autosave_index_ = slot;
            any = true;
        }
    }
    if (!any)
        return;
    // Of autosaves with the same time (copied files) the last of the first
    // run from slot 100 up.
    for (std::int32_t slot = kFirstAutoSaveSlot; slot <= kLastAutoSaveSlot; ++slot) {
        const SaveSlotInfo& entry = table_.slots[slot];
        if (!entry.valid)
            continue;
        // With times 5, 5, 3, 5 in the first four slots, the pass above picks the fourth, and this
        // one stops at the 3 and leaves the second. If the first valid slot is already older than
        // the newest, the loop ends at once and the choice above stands.
        if (entry.time != newest)
            break;
        autosave_index_ = slot;
    }
}

// Undoes the move that LoadGameData makes with a suspend save. It does nothing while a suspend
// save exists, so a newer one is not replaced by the one already loaded, nor when there is no
// moved file.
void SaveFlow::RestoreSuspendSave() {
    const std::u16string suspend = SaveFileName(SlotFileNumber(kSuspendSlot));
    const std::u16string loaded = SaveFileName(kLoadedSuspendFileNumber);
    if (suspend.empty() || loaded.empty() || ops_.Exists(suspend) || !ops_.Exists(loaded))
        return;
    // File 311 goes only once file 111 holds its copy.
    if (ops_.Copy(suspend, loaded) != 0) {
        LogPrintfW(u"%s:%s: error. the suspend save could not be restored.", kTag,
                   u"RestoreSuspendSave");
        return;
    }
    DeleteFileRetry(loaded, ops_);
    DeleteSlotThumbnail(kSuspendSlot, ops_);
    // The table may have been read while the suspend slot was empty, so it is read again by force.
    RefreshSaveSlots(true);
}

// Describes the current autosave, looking for the newest one first if none is known yet. Returns
// false for a null pointer or a slot without a valid save.
bool SaveFlow::AutoSaveInfoOf(AutoSaveInfo* info) {
    if (autosave_index_ < 0)
        FindNewestAutoSave();
    const std::int32_t slot = autosave_index_;
    if (!info || slot < 0 || slot >= kSaveSlotCount)
        return false;
    RefreshSaveSlots(false);
    // The file name is set before the slot is tested, so it is filled in even when the slot holds
    // no valid save and the result is false.
    info->file = SaveFileName(SlotFileNumber(slot));
    const SaveSlotInfo& entry = table_.slots[slot];
    if (!entry.valid)
        return false;
    info->size = entry.header.image_length;
    info->version = entry.header.version;
    info->product_version = entry.header.product_version;
    info->product_name = std::string(entry.header.ProductName());
    info->script_name = std::string(entry.header.ScriptName());
    info->label = std::string(entry.header.Label());
    return true;
}

// A negative slot stands for the current autosave, looked up first if needed. A slot number past
// the table gives -1, which differs from the codes of LoadGameData; the rest goes through the same
// command path as a normal load.
std::int32_t SaveFlow::ScriptLoadGameData(std::int32_t slot) {
    if (slot < 0) {
        if (autosave_index_ < 0)
            FindNewestAutoSave();
        slot = autosave_index_;
    }
    if (slot >= kSaveSlotCount)
        return -1;
    return LoadGameData(kLoadSlotCommandFirst + slot);
}

SaveFlow& ProgramSaveFlow() {
    static SaveFlow flow(ScenarioSaveSide());
    return flow;
}

namespace {

// The program's flow as the script host's save and load port.
class ProgramSaveLoad final : public SaveLoadPort {
public:
    std::optional<std::int32_t> TakeSnapshot(const char16_t* title, const char* label,
                                             bool save_now, bool overwrite,
                                             std::int32_t kind) override {
        // A null title must stay distinct from an empty one: null keeps the header of the last
        // capture, while an empty title rebuilds the header. For the label, null and empty have
        // the same effect.
        std::optional<std::u16string> t;
        if (title)
            t = std::u16string(title);
        std::optional<std::string> l;
        if (label)
            l = std::string(label);
        return ProgramSaveFlow().TakeSaveSnapshot(t, l, save_now, overwrite, kind);
    }
    std::optional<std::int32_t> LoadSlot(std::int32_t slot) override {
        return ProgramSaveFlow().ScriptLoadGameData(slot);
    }
    std::optional<std::int32_t> NewestAutosave() override {
        SaveFlow& flow = ProgramSaveFlow();
        // The search sets an index even when there are no autosaves, so the result is a slot
        // number and no proof that the slot holds a save.
        if (flow.AutoSaveIndex() < 0)
            flow.FindNewestAutoSave();
        return flow.AutoSaveIndex();
    }
    std::string SavedLabel() override {
        const auto& label = ProgramSaveFlow().Snapshot(0).header.label;
        // The label is a character field filled up behind its text. It ends at the first zero, or
        // at the end of the field if it holds none.
        const auto end = std::find(label.begin(), label.end(), '\0');
        return std::string(label.begin(), end);
    }
    bool RedefineGlobal(const char* name) override {
        return ProgramSaveFlow().RedefineGlobalGameData(name);
    }
    bool LoadGlobal() override { return ProgramSaveFlow().LoadGlobalGameData(); }
    bool AutosaveInfo(AutoSaveInfo* info) override {
        return ProgramSaveFlow().AutoSaveInfoOf(info);
    }
};

}  // namespace

void InstallSaveFlowHooks() {
    // Static because the port is installed by address and has to outlive this call.
    static ProgramSaveLoad port;
    InstallPort<SaveLoadPort>(&port);
    // Here the picture and its text arrive as arguments, while ScenarioSide::SaveThumbnail takes
    // them from the snapshot state. Both end in the same global SaveThumbnail.
    SaveSnapshots().answer = [](std::int32_t slot, D3DTexture* picture, bool mosaic,
                                const std::u16string& text) {
        ::SaveThumbnail(slot, picture, mosaic, text.c_str());
    };
}
