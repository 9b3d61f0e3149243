/*
 * Sends a stream whose position is a single counter of acknowledged records: first the records
 * before the pages, then the pages, then the closing command. Start resets the counter and must
 * run first. The monitor asks for a step's name, has it sent, and moves the counter only once the
 * answer is in, so name and frame belong to the same index.
 */
#include "operations/page_stream.h"

#include <algorithm>

#include "image/program_image.h"
#include "link/link.h"
#include "operations/operation_monitor.h"
#include "session/box_session.h"

namespace pellox {

Result PageStreamJob::Start() {
    acknowledged_ = 0;
    pages_ = image_.PageCount;
    return ExchangeOutcome(box_.link.RetriedStart(frames_.startCommand), Outcome::ConnectAbnormal);
}

StepOutcome PageStreamJob::SendStep() {
    const unsigned head = HeadRecords();
    if (acknowledged_ < head) return SendHeadRecord(acknowledged_);
    const unsigned page = acknowledged_ - head;
    if (page < pages_) {
        const int length = BuildPage(page, box_.link.Frame());
        if (length == 0) return StepOutcome::Failed(frames_.recordFailure);
        return box_.link.SendFrame(length) ? StepOutcome::Sent() : StepOutcome::WriteFailed();
    }
    // Every page went out: close, and let the box confirm.
    if (!box_.link.SendFrame(box_.link.StoreCommand(frames_.endCommand))) {
        return StepOutcome::WriteFailed();
    }
    // The closing answer is polled for here, inside the tick, and the step never returns Sent, so
    // the monitor does not await a second answer.
    if (!EndPoll(box_.link)) return StepOutcome::Failed(Outcome::ConnectAbnormal);
    return StepOutcome::Finished();
}

std::string PageStreamJob::StepName() const {
    const unsigned head = HeadRecords();
    const std::string name = frames_.name;
    if (acknowledged_ < head) return name + " " + HeadRecordName(acknowledged_);
    const unsigned page = acknowledged_ - head;
    if (page >= pages_) return name + " end";
    return name + " page " + std::to_string(page + 1) + " of " + std::to_string(pages_);
}

void PageStreamJob::AcknowledgeStep() {
    ++acknowledged_;
}

JobProgress PageStreamJob::Progress() const {
    // The first step the bar counts is the answer to the last record before the pages.
    const unsigned head = HeadRecords();
    // With 3 records before 10 pages, 3 acknowledged give counted 1 and done 0; 4 give counted 2
    // and done 1. Comparing before subtracting keeps the unsigned value from wrapping.
    const unsigned counted = acknowledged_ + 1 > head ? acknowledged_ + 1 - head : 0;
    const unsigned done = counted > 0 ? counted - 1 : 0;
    return {std::min(done, pages_), pages_, BarPosition(counted, pages_, frames_.barFactor)};
}

}  // namespace pellox
