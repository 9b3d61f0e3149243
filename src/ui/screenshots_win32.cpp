#include <cstdio>

#include "ui/screenshots.h"

namespace pellox {

// The pictures are taken against simulated boxes, which answer on pseudo-terminals; Windows
// has none.
int TakeScreenshots(const std::string&) {
    std::fputs(
        "newpellox: --screenshots: the pictures are taken against the simulated box, which "
        "answers on a pseudo-terminal that Windows does not have; it is not available here\n",
        stderr);
    return 2;
}

}  // namespace pellox
