// The window program's text output (--help, --version, a bad command line, a replay's
// notes). On Windows newpellox is a window program, so that starting it from the Start menu
// or Explorer opens no console window beside it; such a program has no console of its own.
// Started from a console (cmd, PowerShell) it writes into that console, and where its output
// is redirected (a pipe, a file) it writes there. Elsewhere nothing changes.
#pragma once

namespace pellox {

// Call first thing in main, before anything is written.
void UseTheParentConsole();

}  // namespace pellox
