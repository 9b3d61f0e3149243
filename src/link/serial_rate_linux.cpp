/*
 * Replaces only the rate in the terminal's current settings, so the raw mode set up earlier on the
 * descriptor stays in force.
 */
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "link/serial_rate.h"

namespace pellox {

bool SetSerialBitRate(int fd, int bitRate) {
    if (bitRate <= 0) return false;
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0) return false;
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD);
    // BOTHER makes the kernel take the plain numbers below as the rate.
    tio.c_cflag |= BOTHER;
    tio.c_ispeed = static_cast<speed_t>(bitRate);
    tio.c_ospeed = static_cast<speed_t>(bitRate);
    return ::ioctl(fd, TCSETS2, &tio) == 0;
}

}  // namespace pellox
