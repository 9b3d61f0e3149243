/*
 * Reads the rate through termios2 in its own unit, because asm/termbits.h and termios.h define
 * clashing types.
 */
#include "support/line_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace pellox::testing {
int ReadOutputRate(int fd) {
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0) return -1;
    return static_cast<int>(tio.c_ospeed);
}
}  // namespace pellox::testing
