#pragma once

#include <string_view>

namespace qx {

// The colour capabilities of a terminfo entry.
struct TerminfoColors {
    int colors = 0;            // the "colors" number, 0 when absent
    bool directColor = false;  // the extended "RGB" or "Tc" flag
};

// Parses a compiled terminfo entry (the legacy and the 32-bit number formats, with or
// without extended capabilities); a malformed entry gives nothing.
TerminfoColors parseTerminfoColors(std::string_view entry);

// Reads the entry of terminal type term from $TERMINFO, ~/.terminfo, $TERMINFO_DIRS and
// the system folders, as the terminfo library looks for it. An unknown type gives nothing.
TerminfoColors readTerminfoColors(std::string_view term);

}  // namespace qx
