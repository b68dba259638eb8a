#pragma once

namespace qx {

// Makes the system's own Ctrl+Break key call onBreak, where SDL does not report it as
// Ctrl+Pause. Windows gives Ctrl+Break a key of its own (VK_CANCEL), which SDL passes on as
// Num Lock or Scroll Lock; elsewhere SDL reports Ctrl+Pause, which the key translation
// turns into Ctrl-Break, and nothing is done here.
void watchBreakKey(void (*onBreak)());

}  // namespace qx
