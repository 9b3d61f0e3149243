// What the operations work on: the session (settings, window, link, messages) and the
// program image that Write sends.
#pragma once

#include "image/program_image.h"
#include "session/session_context.h"

namespace pellox {

class OperationContext : public SessionContext {
public:
    using SessionContext::SessionContext;

    ProgramImage image;
};

}  // namespace pellox
