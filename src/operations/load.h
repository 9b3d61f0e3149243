// Load: copies the program image into the box's own store with a description of the
// session and the file's parameter values. The button's sequence (the wizard, the file
// choice, the start command 0x20) and the steps the monitor runs: the title, target and
// parameter records, the page list, the image pages one by one, and the closing 0x22.
#pragma once

#include <cstdint>

#include "operations/operation_monitor.h"

namespace pellox {

class ImageChooser;
class OperationContext;
class WizardRunner;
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

// The monitor's steps of operation code 2.
class LoadOperation final : public MonitoredOperation {
public:
    explicit LoadOperation(OperationContext& app) : app_(app) {}
    StepOutcome SendStep() override;
    void AcknowledgeStep() override;

private:
    OperationContext& app_;
};

// The Load button.
void StartLoad(OperationContext& app, OperationMonitor& monitor, WizardRunner& wizard,
               ImageChooser& chooser);

}  // namespace pellox
