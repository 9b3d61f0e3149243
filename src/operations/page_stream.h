// The stream of records that a Load and a firmware update send into the box: the start frame
// (sent again as the box asks), the records before the pages (each answered once: a Load's
// title, target and parameter records and its page list; the firmware's title record), the
// image's pages one record each, and the closing frame with its end poll. Load and the
// firmware update are each a thin job over it: they say which records come before the pages
// and how a page record is made.
#pragma once

#include <cstdint>
#include <string>

#include "operations/job.h"

namespace pellox {

struct ProgramImage;

// How one kind of stream is framed.
struct StreamFrames {
    const char* name;       // "Load": in the step names and the texts that tell of it
    uint8_t startCommand;   // sent before the first record
    uint8_t endCommand;     // sent after the last page, then the end poll
    uint32_t barFactor;     // the bar's position: steps counted × factor / pages
    Outcome recordFailure;  // a record that cannot be built
};

class PageStreamJob : public Job {
public:
    const char* Name() const override { return frames_.name; }
    Result Start() override;
    StepOutcome SendStep() override;
    std::string StepName() const override;
    void AcknowledgeStep() override;
    // The pages acknowledged: the bar counts from the answer to the last record before the
    // pages on, so that it moves before the first page.
    JobProgress Progress() const override;

protected:
    PageStreamJob(BoxSession& box, const ProgramImage& image, const StreamFrames& frames)
        : Job(box), image_(image), frames_(frames) {}

    // The records before the pages: how many, each one's name ("title record"), and its
    // sending (one frame, or a run of frames the box answers once).
    virtual unsigned HeadRecords() const = 0;
    virtual std::string HeadRecordName(unsigned record) const = 0;
    virtual StepOutcome SendHeadRecord(unsigned record) = 0;
    // The record of image page `page` into `frame`; its length, 0 when it cannot be made.
    virtual int BuildPage(uint32_t page, uint8_t* frame) const = 0;

    const ProgramImage& image_;

private:
    const StreamFrames& frames_;
    unsigned pages_ = 0;         // the image's pages, from Start
    unsigned acknowledged_ = 0;  // records acknowledged; the next step's index
};

}  // namespace pellox
