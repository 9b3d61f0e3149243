// Pictures of the real windows, drawn offscreen with QWidget::grab(): the main window after
// each outcome of the discovery (against simulated boxes), its message boxes, the about
// box, the window menu and every wizard page.
#pragma once

#include <string>

namespace pellox {

// Writes the PNG files into `dir` (created if missing); the program's exit status.
int TakeScreenshots(const std::string& dir);

}  // namespace pellox
