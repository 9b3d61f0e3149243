// Qt ends the program with an abort (and a core dump) when the application object cannot
// open a display. While a DisplayGuard lives, Qt's messages are held back instead: a fatal
// one becomes a single line on standard error and exit status 1; the others are passed on
// when the guard ends.
#pragma once

#include <QtGlobal>

namespace pellox {

class DisplayGuard {
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

private:
    QtMessageHandler previous_;
};

}  // namespace pellox
