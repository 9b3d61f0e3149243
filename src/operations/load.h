// Load: copies the program image into the box's own store with a description of the
// session and the file's parameter values: the records and the job that sends them.
#pragma once

#include <cstdint>
#include <string>

#include "link/frames.h"
#include "operations/page_stream.h"
#include "session/session_settings.h"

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
// one, and the closing 0x22 with its end poll (a page stream). It describes `session` as the
// wizard (or the command line's options) left it; a connected RL78 target is described as it
// is (see ConnectedRL78Session). The job keeps its own copy of the session, whose device
// name and bit-rate parameters it fills for its records.
class LoadJob : public PageStreamJob {
public:
    LoadJob(BoxSession& box, const ProgramImage& image, const SessionSettings& session);
    JobPacing Pacing() const override;
    Result Ready() const override;
    Result Start() override;
    std::string StoppedText() const override;

protected:
    unsigned HeadRecords() const override { return kHeadRecords; }
    std::string HeadRecordName(unsigned record) const override;
    StepOutcome SendHeadRecord(unsigned record) override;
    int BuildPage(uint32_t page, uint8_t* frame) const override;

private:
    // Title, target and parameter records, then the page list.
    static constexpr unsigned kHeadRecords = 4;
    SessionSettings session_;
};

// True when a Load takes the session as it stands, without the wizard: a connected RL78
// target.
bool ConnectedRL78Session(const SessionSettings& settings);

}  // namespace pellox
