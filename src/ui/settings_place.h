// Where the window keeps what it remembers (QSettings: the folders of the last files chosen):
// under the organisation and application name NewPellox, in the platform's settings place.
#pragma once

namespace pellox {

// Names the program for QSettings, and takes over the settings an earlier version kept under
// a generated organisation name when there are none under the program's own yet.
void UseTheSettingsPlace();

}  // namespace pellox
