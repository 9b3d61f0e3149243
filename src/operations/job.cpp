/*
 * Supplies the default texts of a job, the wording shared by the stop messages, and the check that
 * an image holds at least one page.
 */
#include "operations/job.h"

#include "image/program_image.h"

namespace pellox {

std::string Job::StepName() const {
    // Progress counts acknowledged steps from 0, so the step about to be sent is one higher.
    return std::string(Name()) + " step " + std::to_string(Progress().done + 1);
}

std::string Job::NotStartedText() const {
    return std::string(Name()) + " stopped before it began: nothing of it was sent.";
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
