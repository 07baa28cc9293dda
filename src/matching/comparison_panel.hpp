#pragma once
// Comparison mode's side of the status panel: what the panel is drawn from, and the Now line that the loop
// refreshes once a second from the real-time clock into the log row's time and date.

#include "matching/comparison_state.hpp"
#include "screen/comparison_screen.hpp"

namespace matching {

// The panel's contents as the run stands: settings, remarks, counts, the start stamp and the Now line (stamped
// from the clock when the panel draws it), and the restart of the DC estimate from the manager's mean.
screen::PanelContents panelContents(ComparisonContext& context);

// Once a second: the seconds digits when only they changed, minutes and seconds when the minutes did, and the
// whole time and the date when the hour did; each into the log row's cells and onto the panel.
void refreshNowLine(ComparisonContext& context);

}  // namespace matching
