// Saving whole files on Windows, by the rules stated in os_save.h, where Windows has their
// concepts: the read-only attribute, reparse points (and what Wine shows of POSIX links),
// devices, hard links; ReplaceFile keeps the old file's attributes and permissions.
#include <windows.h>

#include <string>
#include <string_view>

#include "dos/dos_errors.h"
#include "dos/os_own_files_win32.h"
#include "dos/os_save.h"

namespace qx::os {
namespace {

// An in-place save holds the old bytes in memory to put them back.
constexpr size_t kLargestInPlace = size_t{256} << 20;

}  // namespace

struct Save::State {
    enum class Mode { Replace, InPlace };
    Mode mode = Mode::Replace;
    bool createsNew = false;
    std::filesystem::path path;
    std::filesystem::path folder;

    // Replace: the temporary file, written as bytes come.
    File temporary;
    std::filesystem::path temporaryPath;
    bool holding = false;

    // In place: the file itself, and the new bytes until finish.
    File file;
    std::string newBytes;

    ~State() { discard(); }

    void discard() {
        if (temporary.isOpen())
            CloseHandle(FileAccess::release(temporary));
        if (!temporaryPath.empty())
            DeleteFileW(temporaryPath.c_str());
        temporaryPath.clear();
        if (file.isOpen())
            CloseHandle(FileAccess::release(file));
        if (holding)
            releaseBreaks();
        holding = false;
    }

    FileFailure beginInPlace();
    FileFailure finishReplace();
    FileFailure finishInPlace();
};

Save::Save() = default;
Save::~Save() = default;

bool Save::active() const {
    return state_ != nullptr;
}

void Save::abandon() {
    state_.reset();
}

FileFailure Save::begin(const std::filesystem::path& path, SaveRules rules) {
    state_.reset();
    auto state = std::make_unique<State>();
    state->path = path;
    state->folder = path.parent_path().empty() ? std::filesystem::path(L".") : path.parent_path();

    DWORD links = 1;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return systemFailure(error, kErrorAccessDenied);
        state->createsNew = true;
    } else if (rules.newOnly) {
        return refused(systemMessage(ERROR_FILE_EXISTS), kErrorFileExists);
    } else if (isLink(path, attributes)) {
        return refused(kIsLink);
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return refused(kIsFolder);
    } else {
        HANDLE handle = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        BY_HANDLE_FILE_INFORMATION information{};
        const bool ordinary = handle != INVALID_HANDLE_VALUE && onDisk(handle) &&
                              GetFileInformationByHandle(handle, &information);
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        if (!ordinary)
            return refused(kNotOrdinary);
        links = information.nNumberOfLinks;
        // DOS's read-only attribute is Windows' own.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return refused(kIsReadOnly);
        if (!mayWrite(path))
            return lastFailure(kErrorAccessDenied);
    }

    // A file with other names keeps them only when written where it is.
    if (!state->createsNew && links > 1) {
        if (FileFailure failure = state->beginInPlace())
            return failure;
        state_ = std::move(state);
        return {};
    }

    removeLeftovers(state->folder);
    // Held from before the temporary file exists, so that no Ctrl+C falls between.
    holdBreaks();
    state->holding = true;
    const int error =
        createOwnFile(state->folder, kTemporaryPrefix, state->temporary, state->temporaryPath);
    if (error != 0) {
        state->discard();
        // A folder that takes no new file, holding a file the user may write: DOS would
        // write that file, so it is written in place.
        if (!state->createsNew && error == kErrorAccessDenied) {
            if (FileFailure failure = state->beginInPlace())
                return failure;
            state_ = std::move(state);
            return {};
        }
        return {error, systemMessage(GetLastError())};
    }
    state_ = std::move(state);
    return {};
}

FileFailure Save::State::beginInPlace() {
    mode = Mode::InPlace;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastFailure(kErrorAccessDenied);
    FileAccess::adopt(file, handle);
    LARGE_INTEGER size{};
    if (!onDisk(handle) || !GetFileSizeEx(handle, &size))
        return refused(kNotOrdinary);
    if (static_cast<uint64_t>(size.QuadPart) > kLargestInPlace)
        return refused("cannot be rewritten in place with its old bytes kept safe: larger than " +
                       std::to_string(kLargestInPlace) + " bytes");
    return {};
}

FileFailure Save::write(std::string_view bytes) {
    if (!state_)
        return refused("no save in progress", kErrorFileNotOpenForOutput);
    if (state_->mode == State::Mode::InPlace) {
        state_->newBytes += bytes;
        return {};
    }
    if (DWORD error = writeFully(FileAccess::handle(state_->temporary), bytes)) {
        state_.reset();
        return systemFailure(error, kErrorDiskWrite);
    }
    return {};
}

FileFailure Save::finish() {
    if (!state_)
        return refused("no save in progress", kErrorFileNotOpenForOutput);
    std::unique_ptr<State> state = std::move(state_);
    return state->mode == State::Mode::InPlace ? state->finishInPlace() : state->finishReplace();
}

FileFailure Save::State::finishReplace() {
    if (!FlushFileBuffers(FileAccess::handle(temporary)))
        return lastFailure(kErrorDiskWrite);
    if (!CloseHandle(FileAccess::release(temporary)))
        return lastFailure(kErrorDiskWrite);
    bool moved = false;
    DWORD failure = ERROR_SUCCESS;
    if (!createsNew) {
        // In one step that keeps the name as spelt on disk, the attributes and permissions.
        moved = ReplaceFileW(path.c_str(), temporaryPath.c_str(), nullptr,
                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        failure = moved ? ERROR_SUCCESS : GetLastError();
        if (!moved && failure == ERROR_FILE_NOT_FOUND) {
            moved = MoveFileExW(temporaryPath.c_str(), path.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
            failure = moved ? ERROR_SUCCESS : GetLastError();
        }
    } else {
        // A new file never replaces one that appeared meanwhile.
        moved = MoveFileExW(temporaryPath.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        failure = moved ? ERROR_SUCCESS : GetLastError();
    }
    if (!moved)
        return systemFailure(failure, kErrorAccessDenied);
    temporaryPath.clear();
    discard();
    return {};
}

FileFailure Save::State::finishInPlace() {
    HANDLE handle = FileAccess::handle(file);
    // The old bytes, to put back when the new ones do not fit.
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size) || !seekTo(handle, 0))
        return lastFailure(kErrorDiskRead);
    std::string oldBytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t got = 0;
    while (got < oldBytes.size()) {
        const size_t left = oldBytes.size() - got;
        DWORD n = 0;
        if (!ReadFile(handle, oldBytes.data() + got,
                      left < kMaxTransfer ? static_cast<DWORD>(left) : kMaxTransfer, &n, nullptr))
            return lastFailure(kErrorDiskRead);
        if (n == 0)
            break;
        got += n;
    }
    oldBytes.resize(got);

    holdBreaks();
    holding = true;
    // A flushed copy beside the file, when the folder takes one, for an end in the middle.
    std::filesystem::path keptPath;
    {
        File kept;
        // Named after the file it keeps, so that a person who finds it knows what it is.
        const std::wstring keeps = L"-" + path.filename().native().substr(0, 100);
        if (createOwnFile(folder, kKeptCopyPrefix, kept, keptPath, keeps) == 0) {
            const bool whole = writeFully(FileAccess::handle(kept), oldBytes) == ERROR_SUCCESS &&
                               FlushFileBuffers(FileAccess::handle(kept));
            CloseHandle(FileAccess::release(kept));
            if (!whole) {
                DeleteFileW(keptPath.c_str());
                keptPath.clear();
            }
        }
    }
    const DWORD error = rewriteWhole(handle, newBytes);
    const bool restored = error == ERROR_SUCCESS || rewriteWhole(handle, oldBytes) == ERROR_SUCCESS;
    // A kept copy whose bytes could not be put back is the one whole copy left.
    if (!keptPath.empty() && restored)
        DeleteFileW(keptPath.c_str());
    discard();
    if (error != ERROR_SUCCESS)
        return systemFailure(error, kErrorDiskWrite);
    return {};
}

FileFailure saveFile(const std::filesystem::path& path, std::string_view bytes, SaveRules rules) {
    Save save;
    if (FileFailure failure = save.begin(path, rules))
        return failure;
    if (FileFailure failure = save.write(bytes))
        return failure;
    return save.finish();
}

FileFailure writeStandardOutput(std::string_view bytes) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    // A program without a console or redirection can get a null handle, which is not an error of
    // GetStdHandle and sets no last error, so the reason is given in words.
    if (output == INVALID_HANDLE_VALUE || output == nullptr)
        return refused("there is no standard output", kErrorDiskWrite);
    if (DWORD error = writeFully(output, bytes))
        return systemFailure(error, kErrorDiskWrite);
    return {};
}

// Only a console handle has a console mode, so the call fails for a file or pipe. The mode itself
// is not used.
bool standardOutputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace qx::os
