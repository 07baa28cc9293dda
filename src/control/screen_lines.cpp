/*
 * Writes the title into row 0 as two texts; the version's four characters fill columns 76 to 79.
 */
#include "control/screen_lines.hpp"

#include "screen/colours.hpp"
#include "screen/text_output.hpp"

namespace control {

void writeScreenTitle(const screen::ScreenState& screen) {
  screen::writeText(screen, 0, 23, screen::colourLightBlue, "*** ORVANNE ***");
  screen::writeText(screen, 0, 76, screen::colourLightBlue, "v6.1");
}

}  // namespace control
