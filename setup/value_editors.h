#pragma once

namespace qx {

struct SetupState;
struct ValueScreen;

// The three value editor screens. Each changes its values in memory at once and returns
// when ESC is read, with that ESC consumed.
void editStartValues(SetupState& state);
void editOptions(SetupState& state);
void editWeaponCosts(SetupState& state);

}  // namespace qx
