#include "base/store/save_file.h"

#include <string>

#include "base/log.h"
#include "base/store/cfile.h"
#include "base/store/zip_block.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/local_memory.h"
#include "platform/path.h"
#include "platform/win32_types.h"

namespace {

constexpr std::uint32_t kSaveFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
constexpr std::u16string_view kTempPrefix = u"VEL";

// The target's folder: the path up to its file name, without the separator.
std::u16string_view SaveFolderOf(std::u16string_view path) {
    const std::size_t cut = path.find_last_of(u"\\/");
    return cut == std::u16string_view::npos ? std::u16string_view() : path.substr(0, cut);
}

void LogFailure(const char* text) {
    if (LogEnabled)
        WriteLogTextA(platform::CP_ACP, text, true);
}

void LogTempName(const std::u16string& temp) {
    LogPrintfW(u" + \"%s\"", platform::display_path(temp));
}

bool CallWriter(const SaveWriter& writer, _CFile& file) {
    try {
        return writer(file) != 0;
    } catch (...) {
        return false;
    }
}

}  // namespace

int StandardWriter::operator()(_CFile& file) const {
    if (!data_)
        return 1;
    std::uint32_t written = 0;
    const bool ok = file.write(data_, size_, &written);
    // A count short of the size is a failure too: the block would be cut.
    if (!ok || written != size_) {
        if (ok)
            file.set_last_error(ERROR_WRITE_FAULT);
        LogPrintf("StandardWriter:_CFile::write: error. %lu", file.last_error());
        return 0;
    }
    return 1;
}

std::size_t RemoveStaleSaveTemporaries(std::u16string_view folder) {
    const std::size_t removed = platform::remove_stale_temp_files(folder, kTempPrefix);
    if (removed > 0) {
        LogPrintfW(u"SaveFile: removed %u stale temporary file(s) from \"%s\"",
                   static_cast<std::uint32_t>(removed),
                   platform::display_path(folder.empty() ? std::u16string_view(u".") : folder));
    }
    return removed;
}

int SaveFile(std::u16string_view path, const SaveWriter& writer, bool flush) {
    // Without a writer there is nothing to save; handing that to the direct
    // write would empty the target.
    if (!writer) {
        LogFailure("SaveFile:writer: error. --");
        return 0;
    }
    const std::u16string_view folder = SaveFolderOf(path);
    // What saves killed midway left here goes first; a live writer's
    // temporary stays, as it holds its file's lock.
    RemoveStaleSaveTemporaries(folder);
    std::u16string temp;
    _CFile file;
    if (!file.create_temp(folder, kTempPrefix, &temp)) {
        // A missing folder is made here, so that the save still goes through a
        // temporary file; writing the target in place is the last resort.
        const bool retried = file.last_error() == ERROR_PATH_NOT_FOUND &&
                             platform::create_folders(folder) &&
                             file.create_temp(folder, kTempPrefix, &temp);
        if (!retried)
            return SaveFileNoTmp(path, writer, flush);
    }
    const bool written = CallWriter(writer, file);
    // Data that did not reach the disk must not replace the target.
    const bool flushed = !written || !flush || file.flush();
    // The temporary stays open, and so locked, until it has the target's name
    // or is gone: another save's cleaning must not take it for a dead one.
    if (!written || !flushed) {
        if (!written) {
            LogFailure("SaveFile:writer: error. --");
        } else {
            LogPrintf("SaveFile:_CFile::flush: error. %lu", file.last_error());
        }
        LogTempName(temp);
        platform::delete_file(temp);
        return 0;
    }
    if (!platform::replace_file(temp, path, flush)) {
        LogPrintf("SaveFile:MoveFileEx: error. %lu", platform::last_error());
        LogTempName(temp);
        platform::delete_file(temp);
        return 0;
    }
    file.close();
    return 1;
}

int SaveFileNoTmp(std::u16string_view path, const SaveWriter& writer, bool flush) {
    // Checked before the open, which would empty the target.
    if (!writer) {
        LogFailure("SaveFileNoTmp:writer: error. --");
        return 0;
    }
    _CFile file;
    if (!file.open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, kSaveFlags)) {
        LogPrintf("SaveFileNoTmp:_CFile::open: error. %lu", file.last_error());
        return 0;
    }
    const bool written = CallWriter(writer, file);
    const bool flushed = !written || !flush || file.flush();
    file.close();
    if (!written) {
        LogFailure("SaveFileNoTmp:writer: error. --");
        return 0;
    }
    if (!flushed) {
        LogPrintf("SaveFileNoTmp:_CFile::flush: error. %lu", file.last_error());
        return 0;
    }
    return 1;
}

int SaveBuffer(std::u16string_view path, const void* data, std::uint32_t size, bool flush) {
    return SaveFile(path, StandardWriter(data, size), flush);
}

int SaveZippedFile(std::u16string_view path, const void* data, std::uint32_t size, bool flush) {
    std::uint32_t total = 0;
    void* block = ByteToZip(-1, data, size, &total);
    if (!block) {
        LogFailure("SaveZippedFile:ByteToZip: error. --");
        return 0;
    }
    const int result = SaveFile(path, StandardWriter(block, total), flush);
    if (!result)
        LogFailure("SaveZippedFile:SaveFile: error. --");
    LocalFree(block);
    return result;
}
