// The build banner both libraries carry, and their CHECKINGVERSIONS export.
#pragma once

namespace yeb::shared {

// Copies the banner lines through a work text and reads "/VER"; has no observable effect.
void check_versions();

}  // namespace yeb::shared
