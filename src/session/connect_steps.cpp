/*
 * Runs a connect sequence given as table rows: for each row it builds the frame from the session
 * settings, exchanges it over the link, moves the bar and then lets the row store the reply. The
 * first row that fails ends the run, so a row is reached only when all before it succeeded. The
 * payload builders at the end match the `payload` pointer of a row; they fill the buffer RunStep
 * owns and return the length used.
 */
#include "session/connect_steps.h"

#include <algorithm>
#include <array>

#include "link/frames.h"
#include "link/link.h"
#include "session/box_session.h"
#include "session/connect.h"
#include "session/session_settings.h"

namespace pellox {

namespace {

bool RunStep(ConnectRun& run, const ConnectStep& step) {
    Link& link = run.session.link;
    const SessionSettings& s = run.session.settings;
    int frame = 0;
    if (step.exchange != StepExchange::None && step.exchange != StepExchange::Own) {
        std::array<uint8_t, kStepPayloadSize> payload{};
        const std::size_t n = step.payload ? step.payload(s, payload.data()) : 0;
        // With `count` at -1, the two bytes of GroupAndModePayload go out with count 2. A payload
        // length of 0 selects the bare command, and a `count` set in the row is then not used.
        const auto count = static_cast<uint16_t>(step.count >= 0 ? step.count : n);
        frame = n == 0 ? link.StoreCommand(step.code)
                       : link.StoreCommand(step.code, count,
                                           std::span<const uint8_t>(payload.data(), n));
    }
    switch (step.exchange) {
        case StepExchange::None:
            break;
        case StepExchange::Polled:
            if (!run.Exchange(frame, step.plan, step.failure)) return false;
            break;
        case StepExchange::Delayed:
            if (!run.Report(link.DelayedExchange(frame, step.pauseMs, step.plan.replyLength,
                                                 step.plan.status.value_or(kStatusDone)),
                            step.failure))
                return false;
            break;
        case StepExchange::Variable:
            if (!run.Report(link.VariableReply(frame, step.code, step.plan.budget, step.plan.order),
                            step.failure))
                return false;
            break;
        case StepExchange::Own:
            if (!step.own(run)) return false;
            break;
    }
    // Reached only after a successful exchange, or none. `store` comes last because it reads the
    // reply still in the link's buffer, and its result decides the row's.
    if (step.silent) run.SilentStep();
    for (int i = 0; i < step.progress; ++i) run.AdvanceProgress();
    return !step.store || step.store(run);
}

}  // namespace

bool RunConnectSteps(ConnectRun& run, std::span<const ConnectStep> steps) {
    for (const ConnectStep& step : steps) {
        if (!RunStep(run, step)) return false;
    }
    return true;
}

std::size_t GroupAndModePayload(const SessionSettings& s, uint8_t* into) {
    into[0] = s.TargetGroup;
    into[1] = s.InterfaceMode;
    return 2;
}

std::size_t BitRateHundredsPayload(const SessionSettings& s, uint8_t* into) {
    // The division drops the remainder: 115200 gives 1152, sent as 04 80.
    PutBE16(into, static_cast<uint16_t>(s.BitRate / 100));
    return 2;
}

std::size_t IdCodePayload(const SessionSettings& s, uint8_t* into) {
    // Payload functions are not told the buffer's size, so this stops the build if the ID code
    // outgrows it.
    static_assert(2 + kIdCodeSize <= kStepPayloadSize);
    PutLE16(into, s.ForgetIDCode);
    std::copy(s.IDCode.begin(), s.IDCode.end(), into + 2);
    return 2 + kIdCodeSize;
}

}  // namespace pellox
