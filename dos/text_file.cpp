/*
 * Reads and writes DOS text files for a program, ending the program on any failure. Reading loads
 * the start of the file into memory at reset and takes numbers and lines from there. Writing
 * gathers text in pending_ and hands it on in one of two ways chosen by mode_: to records_, which
 * appends to a file, or to save_, whose new file replaces the old one at close. A name must be
 * assigned before a file is opened, and state_ decides which calls are accepted after that.
 */
#include "dos/text_file.h"

#include <algorithm>
#include <string>

#include "dos/dos_names.h"
#include "dos/escaped_text.h"
#include "dos/os/os_read.h"
#include "dos/program_end.h"
#include "pc/machine.h"

namespace qx {
namespace {

constexpr char kCtrlZ = 26;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Line ends count as separators too, so a run of numbers may go on over several lines.
bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

TextFile::TextFile(Machine& machine) : machine_(machine) {}

// Text still in pending_ is lost here: only flushToOs hands it on, and close has to be called for
// that.
TextFile::~TextFile() = default;

// The name is checked only at the next opening. A file that is already open stays tied to the path
// it was opened with.
void TextFile::assign(std::string_view name) {
    name_ = std::string(name);
    assigned_ = true;
}

void TextFile::fail(int errorNumber) {
    fail(os::FileFailure{errorNumber, {}});
}

// Never returns, since runtimeError throws; callers rely on that and go on without a return of
// their own. Everything is therefore put in the closed state before the report.
void TextFile::fail(const os::FileFailure& failure) {
    // An unfinished save never takes the old file's place; a file of records keeps its
    // whole records.
    save_.abandon();
    (void)records_.close();
    pending_.clear();
    state_ = State::Closed;
    runtimeError(machine_, failure.dosError, name_, failure.reason);
}

// Opening an open file closes it first, which also completes a write in progress, and only then is
// the name judged.
void TextFile::closeAndCheckName() {
    if (!assigned_)
        fail(kErrorFileNotAssigned);
    if (state_ != State::Closed)
        close();
    if (int invalid = checkDosName(name_))
        fail(invalid);
}

std::filesystem::path TextFile::closeAndFindExisting() {
    closeAndCheckName();
    const EntrySearch search = searchEntry(machine_, name_);
    if (!search.entry) {
        os::FileFailure failure;
        failure.dosError = missingEntryError(search, failure.reason);
        fail(failure);
    }
    return *search.entry;
}

void TextFile::reset() {
    const std::filesystem::path entry = closeAndFindExisting();
    if (os::FileFailure failure = os::readFileStart(entry, kTextFileReadLimit, text_, cut_))
        fail(failure);
    // A Ctrl-Z ends the readable text.
    if (size_t end = text_.find(kCtrlZ); end != std::string::npos) {
        text_.resize(end);
        // The end of the text is now known, so running out of it is an ordinary end even if the
        // file was longer than the limit.
        cut_ = false;
    }
    position_ = 0;
    state_ = State::Reading;
}

// With Exclusive the name must be free and the text goes through records_; otherwise an old file
// may exist and stays as it is until close finishes the save.
void TextFile::rewrite(CreateMode mode, bool writeThrough) {
    closeAndCheckName();
    if (isDosDeviceName(name_))
        fail(kErrorAccessDenied);
    mode_ = mode;
    writeThrough_ = writeThrough;
    pending_.clear();

    auto existing = findEntry(machine_, name_);
    const std::filesystem::path path = resolveForWriting(machine_, name_);
    if (mode == CreateMode::Exclusive) {
        if (existing)
            fail(kErrorFileExists);
        if (os::FileFailure failure = records_.create(path))
            fail(failure);
    } else if (os::FileFailure failure = save_.begin(path)) {
        fail(failure);
    }
    // Set last, so that a failed opening leaves the file closed.
    state_ = State::Writing;
}

int64_t TextFile::append(bool writeThrough) {
    const std::filesystem::path entry = closeAndFindExisting();
    if (os::FileFailure failure = records_.openAtEnd(entry))
        fail(failure);
    // The file existed already; Exclusive here selects the records_ path in flushToOs and close.
    mode_ = CreateMode::Exclusive;
    writeThrough_ = writeThrough;
    pending_.clear();
    state_ = State::Writing;
    return records_.length();
}

void TextFile::truncate(int64_t length) {
    if (state_ != State::Writing || mode_ != CreateMode::Exclusive)
        fail(kErrorFileNotOpenForOutput);
    // Pending text has to be in the file before the cut, or it would be added after it. With 100
    // bytes in the file and 20 pending, truncate(100) writes to 120 and cuts back to 100.
    flushToOs();
    if (os::FileFailure failure = records_.cutBack(length))
        fail(failure);
}

bool TextFile::changedElsewhere() {
    return state_ == State::Writing && mode_ == CreateMode::Exclusive &&
           records_.changedElsewhere();
}

// Does nothing for a file being read, closed or saved whole, where truncate would fail.
void TextFile::keepDurable() {
    if (state_ != State::Writing || mode_ != CreateMode::Exclusive)
        return;
    if (os::FileFailure failure = records_.keepDurable())
        fail(failure);
}

// All text since the last flush goes out in one call, so for records_ it forms a single record.
void TextFile::flushToOs() {
    if (pending_.empty())
        return;
    os::FileFailure failure =
        mode_ == CreateMode::Exclusive ? records_.append(pending_) : save_.write(pending_);
    if (failure)
        fail(failure);
    pending_.clear();
}

void TextFile::close() {
    if (state_ == State::Closed)
        fail(kErrorFileNotOpen);
    if (state_ == State::Writing) {
        flushToOs();
        // A file made new and closed with nothing in it is there, empty, as DOS makes it.
        if (mode_ == CreateMode::Exclusive) {
            // Called directly because flushToOs skips empty text. After earlier records it adds no
            // bytes.
            if (os::FileFailure failure = records_.append({}))
                fail(failure);
        }
        os::FileFailure failure =
            mode_ == CreateMode::Exclusive ? records_.close() : save_.finish();
        if (failure)
            fail(failure);
    }
    text_.clear();
    position_ = 0;
    state_ = State::Closed;
}

void TextFile::writeText(std::string_view text) {
    if (state_ != State::Writing)
        fail(kErrorFileNotOpenForOutput);
    pending_ += text;
}

void TextFile::writeChar(uint8_t character) {
    if (state_ != State::Writing)
        fail(kErrorFileNotOpenForOutput);
    pending_ += static_cast<char>(character);
}

void TextFile::writeInt(int32_t value) {
    writeText(std::to_string(value));
}

// With writeThrough_ each finished line is passed on at once: "12" and its line end make one
// record of four bytes.
void TextFile::writeLineEnd() {
    writeText("\r\n");
    if (writeThrough_)
        flushToOs();
}

// For a whole save this feeds only the unfinished new file; the old one is still replaced at
// close.
void TextFile::flush() {
    if (state_ != State::Writing)
        fail(kErrorFileNotOpenForOutput);
    if (!pending_.empty())
        flushToOs();
}

// Leaves the separator after the number unread, so a following skipLine still finds the end of the
// same line. At the end of the text the result is 0.
int32_t TextFile::readInt() {
    if (state_ != State::Reading)
        fail(kErrorFileNotOpenForInput);
    while (position_ < text_.size() && isSeparator(text_[position_]))
        ++position_;
    if (position_ >= text_.size()) {
        if (cut_)
            failReadingPastTheLimit();
        return 0;
    }
    size_t start = position_;
    while (position_ < text_.size() && !isSeparator(text_[position_]))
        ++position_;
    // A word that touches the limit may be only the front of a longer one, such as 12 out of 1234,
    // so it is not used.
    if (position_ >= text_.size() && cut_)
        failReadingPastTheLimit();
    std::string_view word(text_.data() + start, position_ - start);
    const std::string_view wholeWord = word;

    bool negative = false;
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    int64_t value = 0;
    // A sign with no digits after it.
    if (word.empty())
        failNumber(start, wholeWord, false);
    for (char c : word) {
        if (c < '0' || c > '9')
            failNumber(start, wholeWord, false);
        value = value * 10 + (c - '0');
        // Checked after each digit, which keeps the next multiplication far inside 64 bits.
        // 2147483648 itself passes, because with a minus sign it is the smallest valid value;
        // without one the range check below refuses it.
        if (value > int64_t{2147483648})
            failNumber(start, wholeWord, true);
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        failNumber(start, wholeWord, true);
    return static_cast<int32_t>(value);
}

void TextFile::failNumber(size_t start, std::string_view word, bool tooLarge) {
    // Lines end with LF, CR LF or a CR alone, as the words are read.
    int64_t line = 1;
    for (size_t i = 0; i < start; ++i) {
        if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 == start || text_[i + 1] != '\n')))
            ++line;
    }
    std::string detail = name_ + ":" + std::to_string(line) + ": \"" + escapedExcerpt(word) +
                         "\" is " + (tooLarge ? "too large a number" : "not a number");
    // The mark's bytes are no separators, so they stick to the first word and make it fail as a
    // number.
    if (start == 0 && text_.starts_with(kUtf8ByteOrderMark))
        detail += ": the file begins with a UTF-8 byte-order mark, which the game does not skip";
    // word points into text_, so the detail has to be complete before this.
    text_.clear();
    state_ = State::Closed;
    runtimeError(machine_, kErrorInvalidNumericFormat, name_, {}, detail);
}

// Keeps a text cut at the limit from being taken for one that ended there, which would read as 0.
void TextFile::failReadingPastTheLimit() {
    text_.clear();
    state_ = State::Closed;
    runtimeError(
        machine_, kErrorDiskRead, name_,
        "the text goes on past its first " + std::to_string(kTextFileReadLimit) + " bytes");
}

// Only a CR ends a line here, together with an LF right after it; an LF alone is passed over.
// Reaching the limit is not reported here but by the next readInt.
void TextFile::skipLine() {
    if (state_ != State::Reading)
        fail(kErrorFileNotOpenForInput);
    while (position_ < text_.size() && text_[position_] != '\r')
        ++position_;
    if (position_ < text_.size())
        ++position_;
    if (position_ < text_.size() && text_[position_] == '\n')
        ++position_;
}

}  // namespace qx
