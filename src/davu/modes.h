// The modes of the davu program: the window, the headless export, and whatever
// other form the command line offers. Each is one entry of the table.
#pragma once

#include "davu/commandline.h"

namespace davu {

// The program's modes, in the order --help lists them; the first is the window.
const std::vector<cli::Mode>& programModes();

}  // namespace davu
