#include "operations/job.h"

#include "image/program_image.h"

namespace pellox {

Result ImageReady(const ProgramImage& image) {
    return image.PageCount == 0 ? Result(Outcome::ImageFormat) : Result(Outcome::Ok);
}

std::string StoppedAfter(const char* name, unsigned done, unsigned total, const char* unit,
                         const char* consequence) {
    return std::string(name) + " stopped after " + std::to_string(done) + " of " +
           std::to_string(total) + " " + unit + ": " + consequence;
}

}  // namespace pellox
