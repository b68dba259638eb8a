#pragma once

#include <string>

namespace qx {

// The file a word of qxlevel's command line names. A path of an existing file is used as
// given. Any other word is taken as the editor takes a level name: its last part with the
// extension .QX (castle, Castle.qx and CASTLE all name CASTLE.QX), found in its folder in
// any case as DOS finds it. Gives the word itself when no such file is there, so that what
// is not found is told under the name the person typed.
std::string levelFileForWord(const std::string& word);

}  // namespace qx
