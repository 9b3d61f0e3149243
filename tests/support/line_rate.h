#pragma once
namespace pellox::testing {
// Output bit rate of a terminal as the kernel holds it (termios2), or -1.
int ReadOutputRate(int fd);
}  // namespace pellox::testing
