#include <windows.h>

#include <cstdio>

#include "ui/parent_console.h"

namespace pellox {

namespace {

// True when the standard handle `which` leads somewhere: a pipe or a file that the caller
// handed over, which stays where the output goes.
bool Redirected(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void UseTheParentConsole() {
    const bool out = Redirected(STD_OUTPUT_HANDLE);
    const bool err = Redirected(STD_ERROR_HANDLE);
    if (out && err) return;
    // Started from Explorer or the Start menu there is no console to attach to, and the
    // output goes nowhere, as for any window program.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
}

}  // namespace pellox
