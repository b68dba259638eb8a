#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qx {

// One entry of a folder as a chooser lists it.
struct FolderEntry {
    std::filesystem::path name;  // the entry's name, without a folder part
    bool isFolder = false;
};

// The visible entries of a folder: its subfolders and files, each kind in the order of
// their names, case aside. Hidden entries (names starting with ".") are left out. readable
// is false when the folder could not be read (missing, not a folder, no permission); the
// entries are then empty.
struct FolderListing {
    std::vector<FolderEntry> entries;
    bool readable = true;
};

FolderListing listFolder(const std::filesystem::path& folder);

// True when the name a comes before b in a listing: case aside, then as spelt.
bool listedBefore(const std::filesystem::path& a, const std::filesystem::path& b);

// The folder above folder, or folder itself at the top of its file system.
std::filesystem::path parentFolder(const std::filesystem::path& folder);

// True when folder is the top of its file system ("/", "C:\"), which has no folder above.
bool isTopFolder(const std::filesystem::path& folder);

// folder made absolute and without "." and ".." parts, as a person reads it.
std::filesystem::path plainFolderPath(const std::filesystem::path& folder);

// True when path names an existing folder.
bool isExistingFolder(const std::filesystem::path& path);

}  // namespace qx
