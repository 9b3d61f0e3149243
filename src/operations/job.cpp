#include "operations/job.h"

#include "image/program_image.h"
#include "link/link.h"
#include "operations/box.h"

namespace pellox {

Result EnterProgramEraseState(Box& box, int polls) {
    if (box.settings.ProgramStateEntered != 0) return Outcome::Ok;
    Result entered = ExchangeOutcome(
        box.link.PolledExchange(box.link.StoreCommand(cmd::kRXProgramEraseState), AckPoll(polls)),
        Outcome::ConnectAbnormal);
    if (entered.Succeeded()) box.settings.ProgramStateEntered = 1;
    return entered;
}

Result ImageReady(const ProgramImage& image) {
    return image.PageCount == 0 ? Result(Outcome::ImageFormat) : Result(Outcome::Ok);
}

std::string StoppedAfter(const char* name, unsigned done, unsigned total, const char* unit,
                         const char* consequence) {
    return std::string(name) + " stopped after " + std::to_string(done) + " of " +
           std::to_string(total) + " " + unit + ": " + consequence;
}

}  // namespace pellox
