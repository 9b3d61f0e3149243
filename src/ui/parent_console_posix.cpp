#include "ui/parent_console.h"

namespace pellox {

// A program here writes to the terminal it was started from as it is.
void UseTheParentConsole() {}

}  // namespace pellox
