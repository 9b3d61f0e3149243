/*
 * Takes a command from finding the box through connecting to disconnecting, by working the same
 * connect button for both ends. Open runs Find first and clicks only when a usable box answered;
 * needsDisconnect_ then records that a second click is owed, which Close or the destructor makes.
 * Failure texts are kept in failure_ for the JSON output.
 */
#include "cli/target_session.h"

#include <cstdio>

#include "cli/json_output.h"
#include "link/port_access.h"

namespace pellox::cli {

// messages_ must stay declared ahead of app_ and wizard_, because both are constructed with it.
TargetSession::TargetSession(const CommonOptions& common, const TargetOptions& target)
    : common_(common), app_(messages_), wizard_(target.choices, messages_) {}

TargetSession::~TargetSession() {
    Close();
}

int TargetSession::Find(bool firmwareUpdate) {
    std::string error;
    auto ports = PortsToTry(common_, simulator_, error);
    if (!error.empty()) {
        failure_ = error;
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitFailed;
    }
    // Discovery speaks only when it fails; "Pellox is OK!" is not a result of a command.
    messages_.Hold();
    // A port refused for permission is named, so that a box the user may not open is not
    // taken for a box that is missing.
    DiscoveryOutcome found = app_.Discover(ports, [](const RefusedPort& refused) {
        std::fprintf(stderr, "%s\n", RefusalText(refused).c_str());
    });
    // A box asking for new firmware counts as found only for the firmware update; other callers
    // get kExitFailed.
    const bool usable = found == DiscoveryOutcome::Ready ||
                        (firmwareUpdate && found == DiscoveryOutcome::FirmwareNotReady);
    messages_.Release(usable);
    if (!usable) {
        failure_ = DiscoveryMessage(found);
        return kExitFailed;
    }
    return kExitOk;
}

int TargetSession::Open() {
    const int found = Find();
    if (found != kExitOk) return found;

    outcome_ = ClickConnectButton(app_, wizard_);
    switch (outcome_) {
        case ConnectOutcome::Connected:
            needsDisconnect_ = true;
            return kExitOk;
        case ConnectOutcome::Failed:
            // Read before Close, whose own click may add another message and hide the reason for
            // the failure.
            if (!messages_.shown.empty()) failure_ = messages_.shown.back().text;
            needsDisconnect_ = true;
            Close();
            return kExitFailed;
        case ConnectOutcome::NotStarted:
            failure_ = wizard_.Result().error;
            break;
        case ConnectOutcome::Disconnected:
            break;
    }
    return kExitFailed;
}

int OpenForOperation(TargetSession& session, SessionNeed need, bool json) {
    const int status = need == SessionNeed::ConnectedTarget
                           ? session.Open()
                           : session.Find(need == SessionNeed::BoxForFirmware);
    if (status != kExitOk && json) PrintFailureJson(session.Failure());
    return status;
}

// The flag is cleared before the click, so a later call, such as the destructor's, returns kExitOk
// without clicking again; another click could start a new connection.
int TargetSession::Close() {
    if (!needsDisconnect_) return kExitOk;
    needsDisconnect_ = false;
    // A failed disconnect is recognized by a message added during the click.
    std::size_t before = messages_.shown.size();
    ClickConnectButton(app_, wizard_);
    return messages_.shown.size() == before ? kExitOk : kExitFailed;
}

}  // namespace pellox::cli
