// Load: copies the program image into the box's own store with a description of the
// session and the file's parameter values: the records and the job that sends them.
#pragma once

#include <cstdint>
#include <string>

#include "operations/operation_monitor.h"
#include "session/operation_state.h"

namespace pellox {

struct ProgramImage;
struct SessionSettings;

// The page list goes into 64-entry records from its box address up to the first page
// record, so it has room for this many records, and a Load for this many pages.
inline constexpr uint32_t kPageListEntriesPerRecord = 64;
inline constexpr uint32_t kPageListRecordRoom =
    (box_address::kImagePages - box_address::kPageListRecords) / 256;  // 45
inline constexpr uint32_t kLoadMaxPages = kPageListRecordRoom * kPageListEntriesPerRecord;

inline constexpr const char* kLoadTooLargeText = "Image is too large for the Pellox store!";

// Fills BitRateParams for the session's bit rate and, for the groups whose connect takes
// the external clock, the clock and its fixed bytes.
void BuildBitRateParams(SessionSettings& settings);

// Number of page-list records for `pageCount` pages.
inline uint32_t PageListRecords(uint32_t pageCount) {
    return (pageCount + kPageListEntriesPerRecord - 1) / kPageListEntriesPerRecord;
}

// Each record into `frame` (room for 264 bytes); each returns 264, or 0 for a record
// outside the image or the page list's room.
int BuildLoadTitleRecord(const SessionSettings& settings, const ProgramImage& image,
                         uint8_t* frame);
int BuildLoadTargetRecord(const SessionSettings& settings, uint8_t* frame);
int BuildLoadParameterRecord(const SessionSettings& settings, const ProgramImage& image,
                             uint8_t* frame);
int BuildPageListRecord(const ProgramImage& image, uint32_t record, uint8_t* frame);
int BuildLoadPageRecord(const ProgramImage& image, uint32_t page, uint8_t* frame);

// Load: the title, target and parameter records, the page list, the image pages one by
// one, and the closing 0x22 with its end poll. The session it describes is the box's
// session settings as the wizard (or the command line's options) left them; a connected
// RL78 target is described as it is (see ConnectedRL78Session).
class LoadJob : public Job {
public:
    using Job::Job;
    uint8_t Code() const override { return op::kLoad; }
    const char* Name() const override { return "Load"; }
    Result Ready() const override;
    Result Start() override;
    StepOutcome SendStep() override;
    std::string StepName() const override;
    void AcknowledgeStep() override;
    JobProgress Progress() const override;
    std::string StoppedText() const override;
};

// True when a Load takes the session as it stands, without the wizard: a connected RL78
// target.
bool ConnectedRL78Session(const SessionSettings& settings);

// The start of a Load or firmware update: the whole image goes, page by page, after the
// start frame `startCommand` (retried as the box asks); the operation state starts anew.
Result StartPageStream(Box& box, uint8_t operationCode, uint8_t startCommand);

// The pages of a Load or firmware update acknowledged so far: their first acknowledgement
// is the one of the record before the first page.
JobProgress PagesAfterTitle(const OperationState& state, const ProgramImage& image);

}  // namespace pellox
