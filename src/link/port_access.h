// Why a serial port could not be had, told in words a user can act on. The window skips
// such ports silently; the command line names them, since on Linux a missing group
// membership is the first thing a new user of the box meets.
#pragma once

#include <optional>
#include <string>

namespace pellox {

// A port that did not open for a reason its user can change: no permission (EACCES,
// EPERM) or in use by another program (EBUSY).
struct RefusedPort {
    std::string device;
    int error = 0;  // an errno value
};

// True for the open errors worth telling the user about; a device that is missing or is
// no terminal is just not a candidate.
bool IsUserFixable(int openError);

// One line naming the device, the reason and the cure, e.g. "/dev/ttyACM0: permission
// denied: add your user to the 'dialout' group (sudo usermod -aG dialout $USER), then
// log in again".
std::string RefusalText(const RefusedPort& refused);

// The error opening `device` for reading and writing would give this user because of its
// access rights (EACCES), checked without opening it; nullopt when the rights allow it (and
// always on Windows, which gives every user its COM ports).
std::optional<int> AccessProblem(const std::string& device);

// The group that owns `device`, when the system has such groups and can name it; empty
// otherwise.
std::string OwningGroup(const std::string& device);

}  // namespace pellox
