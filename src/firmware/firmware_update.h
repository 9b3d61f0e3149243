// The box's firmware update from a raw binary file: its records and the job that sends
// them.
#pragma once

#include <cstdint>

#include "operations/operation_monitor.h"
#include "session/operation_state.h"

namespace pellox {

struct ProgramImage;

// The title record (sub-step 0) into `frame`; returns its length, 264.
int BuildFirmwareTitleRecord(const ProgramImage& image, uint8_t* frame);
// The record of firmware page `page` into `frame`; returns 264, or 0 for a page outside
// the image buffer.
int BuildFirmwarePageRecord(const ProgramImage& image, uint32_t page, uint8_t* frame);

// The firmware update: the title record, the file page by page, the closing 0x25 with its
// end poll and, once it has completed, the restart 0x26 (ResetGui when the box does not
// acknowledge it).
class FirmwareUpdateJob : public Job {
public:
    using Job::Job;
    uint8_t Code() const override { return op::kFirmware; }
    const char* Name() const override { return "Firmware update"; }
    Result Ready() const override;
    Result Start() override;
    StepOutcome SendStep() override;
    void AcknowledgeStep() override;
    Result AfterCompletion() override;
    JobProgress Progress() const override;
    std::string StoppedText() const override;
};

}  // namespace pellox
