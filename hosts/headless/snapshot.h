#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "hosts/common/guides.h"
#include "pc/adapter.h"
#include "pc/program_status.h"

namespace qx {

// Makes sure snapshots can be written into directory: creates it (and its parents) when
// missing and tries a file in it. Gives a message saying what failed, or nothing.
std::optional<std::string> prepareShotsDirectory(const std::filesystem::path& directory);

// Writes the snapshot NAME of the adapter's screen into directory:
//   NAME.png   the screen as a person sees it (320x200 or 720x400), blinking text and the
//              cursor in their visible phase
//   NAME.dac   the 256 colour registers: red, green, blue, 6-bit values, 768 bytes
//   NAME.vga   graphics mode only: the 64,000 frame-buffer bytes
//   NAME.txt   text mode only: 25 lines of 80 characters, UTF-8, LF-ended
//   NAME.attr  text mode only: 25 lines of 80 attributes as two upper-case hex digits
// Files of the other mode left by an earlier snapshot of the same name are removed, so the
// folder never mixes two screens under one name. name is a plain file name. Each file is
// written new beside its place and then moved there, so a link of that name is replaced and
// what it points to is never written. Gives false and a message when a file could not be
// written.
bool writeSnapshot(const Adapter& adapter, const std::filesystem::path& directory,
                   const std::string& name, std::string& error);

// How many times larger than the screen NAME.guides.png is, in each direction.
inline constexpr int kGuidesSnapshotScale = 3;

// Writes NAME.guides.png into directory, what a window shows with the guides: in graphics
// mode the screen kGuidesSnapshotScale times as large (960x600, square pixels) with the
// guides of status drawn over it. In text mode there are no guides, and a NAME.guides.png
// of an earlier snapshot is removed. Written as writeSnapshot writes its files.
bool writeGuidesSnapshot(const Adapter& adapter, const ProgramStatus& status, GuideMode mode,
                         const std::filesystem::path& directory, const std::string& name,
                         std::string& error);

}  // namespace qx
