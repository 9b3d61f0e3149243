// Setting an arbitrary bit rate needs the kernel's termios2, whose header cannot share
// a translation unit with <termios.h>; it lives in its own file.
#pragma once

namespace pellox {

// Sets input and output rate of an open terminal; false when the driver refuses.
bool SetSerialBitRate(int fd, int bitRate);

}  // namespace pellox
