// The state of one box as the jobs see it: the box session and the program image that
// Write, Load and the firmware update send.
#pragma once

#include "image/program_image.h"
#include "session/box_session.h"

namespace pellox {

class Box : public BoxSession {
public:
    using BoxSession::BoxSession;

    ProgramImage image;
};

}  // namespace pellox
