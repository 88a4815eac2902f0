// Sections of the demo's tour written beside the program. Each one is called
// only when its source file is part of the build (see tools/CMakeLists.txt).
#pragma once

#include <iosfwd>

void tour_values(std::ostream& os);
void tour_tokens(std::ostream& os);
