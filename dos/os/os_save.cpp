// The writers of dos/os_save.h, the same on every system, over each system's steps
// (os_save_steps.h): what is refused before anything is written, the order of a save's
// steps, and what a file of records does when a record does not fit.
#include "dos/os/os_save.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_errors.h"
#include "dos/os/os_read.h"
#include "dos/os/os_save_steps.h"
#include "dos/os/save_file_names.h"

namespace qx::os {
namespace {

// An in-place save holds the old bytes in memory to put them back; a larger file is
// refused rather than rewritten without that safety.
constexpr size_t kLargestInPlace = size_t{256} << 20;

// What the rules refuse at an existing entry before anything is written; nothing when it
// may be.
FileFailure refusedForWriting(const Entry& entry) {
    switch (entry.kind) {
        case Entry::Kind::Link:
            return refused(kIsLink);
        case Entry::Kind::Folder:
            return refused(kIsFolder);
        case Entry::Kind::Special:
            return refused(kNotOrdinary);
        case Entry::Kind::Ordinary:
            break;
    }
    if (entry.readOnly)
        return refused(kIsReadOnly);
    return {};
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

}  // namespace

FileFailure refused(std::string_view reason, int dosError) {
    return {dosError, std::string(reason)};
}

namespace {

// Makes the kept copy of a file named name in folder: filled under a temporary name, on
// the disk, and only then given its kept name, made of the temporary name's process id
// and random part, and the name of the file it keeps.
FileFailure makeKeptCopy(const std::filesystem::path& folder, const std::filesystem::path& name,
                         const std::function<FileFailure(File&)>& fill,
                         const std::function<void(File&)>& finish, std::filesystem::path& kept) {
    File file;
    std::filesystem::path temporary;
    bool folderRefuses = false;
    if (FileFailure failure = createTemporary(folder, false, file, temporary, folderRefuses))
        return failure;
    FileFailure failure = fill(file);
    if (!failure) {
        finish(file);
        failure = flushFile(file);
    }
    if (FileFailure closed = closeFile(file); !failure)
        failure = closed;
    const std::string unique = utf8FromPath(temporary.filename()).substr(kSaveFilePrefix.size());
    // Named after the file it keeps, so that a person who finds it knows what it is.
    std::filesystem::path keptPath =
        folder / pathFromUtf8(std::string(kKeptCopyPrefix) + unique + "-");
    keptPath += std::filesystem::path(name.native().substr(0, 100));
    if (!failure)
        failure = moveToFreeName(temporary, keptPath);
    if (failure) {
        removeName(temporary);
        return failure;
    }
    flushFolder(folder);
    kept = keptPath;
    return {};
}

// Copies the first length bytes of the file open in from to the end of to.
FileFailure copyStart(File& from, int64_t length, File& to) {
    std::string piece(64 * 1024, '\0');
    for (int64_t done = 0; done < length;) {
        size_t got = 0;
        const size_t want = static_cast<size_t>(std::min<int64_t>(length - done, piece.size()));
        if (int error = readAt(from, done, piece.data(), want, got))
            return {error, "cannot be read: " + lastFailureReason()};
        if (got == 0)
            return refused("is shorter than the bytes to keep", kErrorDiskRead);
        if (FileFailure failure = writeWhole(to, std::string_view(piece.data(), got)))
            return failure;
        done += static_cast<int64_t>(got);
    }
    return {};
}

}  // namespace

struct Save::State {
    enum class Mode { Replace, InPlace };
    Mode mode = Mode::Replace;
    bool createsNew = false;
    std::filesystem::path path;
    std::filesystem::path folder;
    Entry old;

    // Replace: the temporary file, written as bytes come.
    File temporary;
    std::filesystem::path temporaryPath;
    bool holding = false;

    // In place: the file itself, the new bytes until finish and the old ones it holds.
    File file;
    std::string newBytes;
    std::string oldBytes;

    // Once the new file has taken its place: where the old one is kept until the save is
    // over (a set's save puts it back when another file of the set fails).
    bool placed = false;
    std::filesystem::path keptOld;

    ~State() { discard(); }

    void discard() {
        if (temporary.isOpen())
            (void)closeFile(temporary);
        if (!temporaryPath.empty())
            removeName(temporaryPath);
        temporaryPath.clear();
        if (file.isOpen())
            (void)closeFile(file);
        if (holding)
            releaseEnds();
        holding = false;
    }

    FileFailure beginInPlace();
    // Everything but the last step: the new file whole and flushed under its temporary
    // name, or, in place, the old bytes read to be put back.
    FileFailure ready();
    // The last step: the new file in the old one's place. With keepOld the old file stays
    // kept until forgetOld, so that putBack can return it.
    FileFailure takePlace(bool keepOld);
    FileFailure putBack();
    void forgetOld();
    std::filesystem::path keepCopy(std::string_view bytes);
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
    state->folder = folderOf(path);

    // Nothing at the name is the one failure to look that a save goes on from.
    const FileFailure looked = lookAt(path, state->old);
    if (looked && looked.dosError != kErrorFileNotFound)
        return looked;
    state->createsNew = static_cast<bool>(looked);
    if (!state->createsNew) {
        if (rules.newOnly)
            return nameTaken();
        if (FileFailure failure = refusedForWriting(state->old))
            return failure;
        if (FileFailure failure = mayWrite(path))
            return failure;
    }

    removeLeftovers(state->folder);
    const bool emptyFileToFill = rules.fillEmptyFileInPlace && !state->createsNew &&
                                 state->old.size == 0 && state->old.ownedByUser &&
                                 state->old.names == 1;
    // A file with other names keeps them only when written where it is.
    if (!state->createsNew && (state->old.names > 1 || emptyFileToFill)) {
        if (FileFailure failure = state->beginInPlace())
            return failure;
        state_ = std::move(state);
        return {};
    }

    // Held from before the temporary file exists, so that nothing ends the program between.
    holdEnds();
    state->holding = true;
    bool folderRefuses = false;
    if (FileFailure failure = createTemporary(state->folder, state->createsNew, state->temporary,
                                              state->temporaryPath, folderRefuses)) {
        state->discard();
        // A folder that takes no new file, holding a file the user may write: DOS would
        // write that file, so it is written in place.
        if (!state->createsNew && folderRefuses) {
            if (FileFailure inPlace = state->beginInPlace())
                return inPlace;
            state_ = std::move(state);
            return {};
        }
        return failure;
    }
    if (!state->createsNew && !takeIdentity(state->temporary, path, state->old)) {
        state->discard();
        if (FileFailure failure = state->beginInPlace())
            return failure;
    }
    state_ = std::move(state);
    return {};
}

FileFailure Save::State::beginInPlace() {
    mode = Mode::InPlace;
    if (FileFailure failure = openInPlace(path, old, file))
        return failure;
    if (static_cast<uint64_t>(old.size) > kLargestInPlace)
        return refused("cannot be rewritten in place with its old bytes kept safe: larger than " +
                       std::to_string(kLargestInPlace) + " bytes");
    return {};
}

FileFailure Save::write(std::string_view bytes) {
    if (!state_)
        return refused("no save in progress", kErrorFileNotOpenForOutput);
    if (endIsWaiting()) {
        state_.reset();
        return refused("the program is being ended", kErrorDiskWrite);
    }
    if (state_->mode == State::Mode::InPlace) {
        state_->newBytes += bytes;
        return {};
    }
    if (FileFailure failure = writeWhole(state_->temporary, bytes)) {
        state_.reset();
        return failure;
    }
    return {};
}

FileFailure Save::finish() {
    if (!state_)
        return refused("no save in progress", kErrorFileNotOpenForOutput);
    std::unique_ptr<State> state = std::move(state_);
    if (FileFailure failure = state->ready())
        return failure;
    FileFailure failure = state->takePlace(false);
    if (!failure)
        state->forgetOld();
    state->discard();
    if (!failure)
        removeKeptLeftovers(state->folder, state->path.filename());
    return failure;
}

FileFailure Save::State::ready() {
    if (mode == Mode::InPlace)
        return readOldBytes(file, old, oldBytes);
    if (FileFailure failure = flushFile(temporary))
        return failure;
    return closeFile(temporary);
}

FileFailure Save::State::takePlace(bool keepOld) {
    if (mode == Mode::InPlace) {
        if (!holding)
            holdEnds();
        holding = true;
        keptOld = keepCopy(oldBytes);
        FileFailure failure = rewriteWhole(file, newBytes);
        const bool restored = !failure || !rewriteWhole(file, oldBytes);
        clearSetIds(file, old);
        if (failure) {
            // A kept copy whose bytes could not be put back is the one whole copy left.
            if (restored)
                forgetOld();
            keptOld.clear();
            return failure;
        }
        placed = true;
        return {};
    }
    // A new file never replaces one that appeared meanwhile.
    FileFailure moved = keepOld && !createsNew
                            ? moveIntoPlaceKeepingOld(temporaryPath, path, folder, keptOld)
                            : moveIntoPlace(temporaryPath, path, createsNew);
    if (moved)
        return moved;
    temporaryPath.clear();
    placed = true;
    flushFolder(folder);
    return storeFinished(path);
}

FileFailure Save::State::putBack() {
    if (!placed)
        return {};
    placed = false;
    if (mode == Mode::InPlace) {
        FileFailure failure = rewriteWhole(file, oldBytes);
        clearSetIds(file, old);
        if (failure)
            keptOld.clear();  // the one whole copy of the old bytes: it stays
        return failure;
    }
    if (createsNew) {
        const int removed = removeFile(path);
        flushFolder(folder);
        return removed == 0 ? FileFailure{} : refused("could not be removed again", removed);
    }
    if (keptOld.empty())
        return refused("its old bytes were not kept");
    FileFailure failure = moveIntoPlace(keptOld, path, false);
    keptOld.clear();  // put back, or, when it could not be, the one copy of the old file
    if (failure)
        return failure;
    flushFolder(folder);
    return storeFinished(path);
}

void Save::State::forgetOld() {
    if (!keptOld.empty())
        removeName(keptOld);
    keptOld.clear();
}

// A flushed copy of the old bytes beside the file, when the folder takes one, for an end in
// the middle of writing them over; its name, or nothing when none was kept.
std::filesystem::path Save::State::keepCopy(std::string_view bytes) {
    std::filesystem::path keptPath;
    if (makeKeptCopy(
            folder, path.filename(), [&](File& kept) { return writeWhole(kept, bytes); },
            [](File&) {}, keptPath)) {
        return {};
    }
    return keptPath;
}

namespace {

// What a save would be refused for at path, which holds something (found as entry), or, with
// nothing there, what whenMissing says.
FileFailure refusalOfSave(const std::filesystem::path& path,
                          const std::function<FileFailure()>& whenMissing) {
    Entry entry;
    if (FileFailure looked = lookAt(path, entry))
        return looked.dosError == kErrorFileNotFound ? whenMissing() : looked;
    if (FileFailure failure = refusedForWriting(entry))
        return failure;
    return mayWrite(path);
}

}  // namespace

FileFailure checkSaveable(const std::filesystem::path& path) {
    return refusalOfSave(path, [&] { return mayCreateIn(folderOf(path)); });
}

FileFailure refusalToRewrite(const std::filesystem::path& path) {
    return refusalOfSave(path, [] { return FileFailure{}; });
}

FileFailure KeptCopy::make(const std::filesystem::path& path, int64_t length) {
    discard();
    Entry entry;
    if (FileFailure failure = lookAt(path, entry))
        return failure;
    File from;
    if (FileFailure failure = openRegularFile(path, from))
        return failure;
    bool identity = false;
    const FileFailure failure = makeKeptCopy(
        folderOf(path), path.filename(), [&](File& to) { return copyStart(from, length, to); },
        [&](File& to) { identity = takeIdentity(to, path, entry) && entry.names == 1; }, kept_);
    if (failure)
        return failure;
    path_ = path;
    sameIdentity_ = identity;
    return {};
}

FileFailure KeptCopy::putBack() {
    if (!active())
        return {};
    holdEnds();
    FileFailure failure;
    if (sameIdentity_) {
        failure = moveIntoPlace(kept_, path_, false);
        if (!failure) {
            flushFolder(folderOf(path_));
            kept_.clear();
            failure = storeFinished(path_);
        }
    } else {
        std::string bytes;
        File copy;
        FileKind kind = FileKind::Regular;
        Entry keptEntry;
        Entry old;
        File file;
        if (int error = openForReading(kept_, copy, kind))
            failure = {error, "the kept copy cannot be read"};
        if (!failure)
            failure = lookAt(kept_, keptEntry);
        if (!failure)
            failure = readOldBytes(copy, keptEntry, bytes);
        if (!failure)
            failure = lookAt(path_, old);
        if (!failure)
            failure = openInPlace(path_, old, file);
        if (!failure) {
            failure = rewriteWhole(file, bytes);
            // What did not fit is cut off again: the file stays the whole records it had.
            if (failure && !cutFile(file, old.size))
                (void)flushFile(file);
        }
        if (file.isOpen())
            (void)closeFile(file);
        if (!failure) {
            removeName(kept_);
            kept_.clear();
            failure = storeFinished(path_);
        }
    }
    releaseEnds();
    return failure;
}

void KeptCopy::discard() {
    if (active())
        removeName(kept_);
    kept_.clear();
}

FileFailure refusalToAddFiles(const std::filesystem::path& folder) {
    Entry entry;
    if (FileFailure looked = lookAt(folder, entry))
        return looked;
    // A link to a folder is a way to it; the folder it leads to is what is written.
    if (entry.kind != Entry::Kind::Folder && entry.kind != Entry::Kind::Link)
        return refused(kNotOrdinary);
    return mayCreateIn(folder);
}

FileFailure saveFile(const std::filesystem::path& path, std::string_view bytes, SaveRules rules) {
    Save save;
    if (FileFailure failure = save.begin(path, rules))
        return failure;
    if (FileFailure failure = save.write(bytes))
        return failure;
    return save.finish();
}

SetFailure saveFileSet(const std::vector<SetFile>& files) {
    if (files.empty())
        return {};
    SetLock lock;
    lockSet(files.front().path, lock);

    // Every file whole under its temporary name first; a failure here leaves every old
    // file untouched, and the saves' ends remove every temporary.
    std::vector<Save> saves(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (FileFailure failure = saves[i].begin(files[i].path))
            return {failure, i};
        if (FileFailure failure = saves[i].write(files[i].bytes))
            return {failure, i};
        if (FileFailure failure = saves[i].state_->ready())
            return {failure, i};
    }
    // Then each takes its name, its old file kept until all have: a file that fails
    // puts every one before it back.
    for (size_t i = 0; i < files.size(); ++i) {
        FileFailure failure = saves[i].state_->takePlace(true);
        if (!failure)
            continue;
        for (size_t j = i + 1; j-- > 0;) {
            if (FileFailure back = saves[j].state_->putBack()) {
                failure.reason += "; " + utf8FromPath(files[j].path.filename()) +
                                  " could not be put back: " + back.reason;
            }
            saves[j].state_->forgetOld();
        }
        return {failure, i};
    }
    for (Save& save : saves) {
        save.state_->forgetOld();
        save.state_->discard();
        removeKeptLeftovers(save.state_->folder, save.state_->path.filename());
    }
    return {};
}

RecordFile::RecordFile() = default;

RecordFile::~RecordFile() {
    // A program that ends by unwinding (Ctrl-Break, an error) keeps what it wrote.
    if (file_.isOpen() && waiting_)
        (void)flushNow();
    if (file_.isOpen())
        flushOnEndingSignals(nullptr);
    if (!unnamed_.empty()) {
        if (file_.isOpen())
            (void)closeFile(file_);
        removeName(unnamed_);
    }
}

FileFailure RecordFile::create(const std::filesystem::path& path) {
    if (file_.isOpen())
        (void)close();
    Entry entry;
    if (!lookAt(path, entry))
        return nameTaken();
    const std::filesystem::path folder = folderOf(path);
    removeLeftovers(folder);
    std::filesystem::path unnamed;
    bool folderRefuses = false;
    if (FileFailure failure = createTemporary(folder, true, file_, unnamed, folderRefuses))
        return failure;
    // Every record goes after the last, even after a cut back.
    appendOnly(file_);
    path_ = path;
    unnamed_ = unnamed;
    length_ = 0;
    waiting_ = false;
    flushed_ = {};
    flushOnEndingSignals(&file_);
    return {};
}

// Gives the file create made its name, now that it holds its first record; a file that
// appeared under that name meanwhile is never replaced.
FileFailure RecordFile::name() {
    if (FileFailure failure = moveToFreeName(unnamed_, path_)) {
        (void)closeFile(file_);
        removeName(unnamed_);
        unnamed_.clear();
        return failure;
    }
    unnamed_.clear();
    return {};
}

FileFailure RecordFile::openAtEnd(const std::filesystem::path& path) {
    if (file_.isOpen())
        (void)close();
    Entry entry;
    if (FileFailure failure = lookAt(path, entry))
        return failure;
    if (FileFailure failure = refusedForWriting(entry))
        return failure;
    int64_t length = 0;
    if (FileFailure failure = openForAppending(path, entry, file_, length))
        return failure;
    path_ = path;
    unnamed_.clear();
    length_ = length;
    waiting_ = false;
    flushed_ = {};
    flushOnEndingSignals(&file_);
    return {};
}

FileFailure RecordFile::append(std::string_view record) {
    if (!file_.isOpen())
        return refused("not open", kErrorFileNotOpenForOutput);
    if (FileFailure failure = writeWhole(file_, record)) {
        // Nothing of a record that did not fit stays; a file made here that never held a
        // record gets no name.
        if (!unnamed_.empty()) {
            (void)closeFile(file_);
            removeName(unnamed_);
            unnamed_.clear();
        } else {
            (void)cutBack(length_);
        }
        return failure;
    }
    if (!unnamed_.empty()) {
        if (FileFailure failure = name())
            return failure;
    }
    // The record lasts before the program goes on; one that cannot is taken back, and a
    // first record takes its file's name with it.
    if (FileFailure failure = storeFinished(path_)) {
        (void)cutFile(file_, length_);
        if (length_ == 0) {
            (void)closeFile(file_);
            (void)removeFile(path_);
        }
        return failure;
    }
    length_ += static_cast<int64_t>(record.size());
    waiting_ = true;
    return keepDurable();
}

bool RecordFile::changedElsewhere() {
    int64_t size = 0;
    return file_.isOpen() && unnamed_.empty() && fileSize(file_, size) == 0 && size != length_;
}

FileFailure RecordFile::keepDurable() {
    if (!waiting_ || std::chrono::steady_clock::now() - flushed_ < std::chrono::seconds(1))
        return {};
    return flushNow();
}

FileFailure RecordFile::flushNow() {
    if (!file_.isOpen())
        return {};
    if (FileFailure failure = flushData(file_))
        return failure;
    // The file's name, given when its first record was in it, lasts as well.
    if (flushed_ == std::chrono::steady_clock::time_point{})
        flushFolder(folderOf(path_));
    waiting_ = false;
    flushed_ = std::chrono::steady_clock::now();
    return {};
}

FileFailure RecordFile::cutBack(int64_t length) {
    if (!file_.isOpen())
        return refused("not open", kErrorFileNotOpenForOutput);
    if (FileFailure failure = cutFile(file_, length))
        return failure;
    length_ = length;
    if (FileFailure failure = flushNow())
        return failure;
    return storeFinished(path_);
}

FileFailure RecordFile::close() {
    if (!file_.isOpen())
        return {};
    flushOnEndingSignals(nullptr);
    FileFailure failure = waiting_ ? flushNow() : FileFailure{};
    if (FileFailure closed = closeFile(file_); !failure)
        failure = closed;
    // Made but never written: no file of that name.
    if (!unnamed_.empty()) {
        removeName(unnamed_);
        unnamed_.clear();
    }
    return failure;
}

}  // namespace qx::os
