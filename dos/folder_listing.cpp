/*
 * Lists a folder for a chooser and answers questions about folder paths. Errors of the file system
 * come back as plain results, such as readable set to false, and not as exceptions. The path
 * functions let a caller climb from folder to folder until the top, where parentFolder gives back
 * what it was given.
 */
#include "dos/folder_listing.h"

#include <algorithm>
#include <system_error>

#include "dos/os/os_files.h"

namespace qx {
namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folders first, then files, each in the order of their names.
bool comesBefore(const FolderEntry& a, const FolderEntry& b) {
    // Comparing names only within one kind keeps folders and files in two separate blocks.
    if (a.isFolder != b.isFolder)
        return a.isFolder;
    return listedBefore(a.name, b.name);
}

}  // namespace

// Names in the order a person looks for them: case aside, then as spelt.
bool listedBefore(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::string left = os::utf8FromPath(a);
    const std::string right = os::utf8FromPath(b);
    const auto lessIgnoringCase = [](char x, char y) { return lowerAscii(x) < lowerAscii(y); };
    if (std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                     lessIgnoringCase))
        return true;
    // Neither name is before the other only when they are equal but for case. Then the bytes
    // decide, so "B.QX" comes before "b.qx" and the order stays the same on every listing.
    if (std::lexicographical_compare(right.begin(), right.end(), left.begin(), left.end(),
                                     lessIgnoringCase))
        return false;
    return left < right;
}

FolderListing listFolder(const std::filesystem::path& folder) {
    FolderListing listing;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        listing.readable = false;
        return listing;
    }
    // A failed increment makes the iterator equal to the end, so the loop stops and the error is
    // seen after it.
    for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        const std::filesystem::path name = it->path().filename();
        if (os::utf8FromPath(name).starts_with('.'))
            continue;
        std::error_code typeError;
        // This follows links, so a link to a folder is listed as a folder. An entry whose type
        // cannot be read is listed as a file.
        const bool isFolder = it->is_directory(typeError);
        listing.entries.push_back({name, isFolder && !typeError});
    }
    // A listing that broke off is emptied, so that a part is not taken for the whole.
    if (error) {
        listing.entries.clear();
        listing.readable = false;
        return listing;
    }
    std::sort(listing.entries.begin(), listing.entries.end(), comesBefore);
    return listing;
}

std::filesystem::path parentFolder(const std::filesystem::path& folder) {
    return isTopFolder(folder) ? folder : folder.parent_path();
}

bool isTopFolder(const std::filesystem::path& folder) {
    // An empty path counts as a top as well, since it has no relative part.
    return folder == folder.root_path() || !folder.has_relative_path();
}

std::filesystem::path plainFolderPath(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (error)
        absolute = folder;
    // This works on the text alone: "/games/./levels/.." becomes "/games/" without asking the
    // disk, and the step below takes off the last slash.
    absolute = absolute.lexically_normal();
    // "/games/levels/" and "/games/levels" are one folder.
    if (absolute.has_relative_path() && !absolute.has_filename())
        absolute = absolute.parent_path();
    return absolute;
}

bool isExistingFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace qx
