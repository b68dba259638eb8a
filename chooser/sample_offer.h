#pragma once

namespace qx {

class Machine;

// Asks, over the setup chooser, whether the current directory, which has no setup file,
// gets the sample one. Y or ENTER write it and give true; N or ESC give false and write
// nothing.
bool offerSampleSetupFile(Machine& machine);

}  // namespace qx
