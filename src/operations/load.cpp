/*
 * Sends the image and a description of the session to the box as 264-byte records, each carrying
 * its own box address. SendHeadRecord covers the title, target and parameter records and the page
 * list; BuildPage then supplies the image pages one at a time. Start must come before the records
 * are built, because it clears the start of the device name and fills the bit-rate bytes in the
 * job's own session copy, which the target and parameter records read.
 */
#include "operations/load.h"

#include <algorithm>
#include <cstring>

#include "core/target_groups.h"
#include "image/program_image.h"
#include "image/title_field.h"
#include "link/link.h"
#include "session/box_session.h"
#include "session/family_module.h"

namespace pellox {

namespace {

constexpr uint16_t kRecordCount = 0x0104;  // 4 address bytes + 256 record bytes
// The body starts at byte 8 and takes 256 bytes. The count above covers 260 of the 264, leaving
// out the 4 bytes ahead of the address.
constexpr int kRecordFrame = 264;
constexpr std::size_t kBody = 8;
constexpr uint32_t kRecordSize = 256;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

// Where the fields sit in the frame of each record.
namespace title_at {
constexpr std::size_t kSNAddr = 88;
constexpr std::size_t kSNDate = 96;
constexpr std::size_t kSNStar = 104;
constexpr std::size_t kSNMax = 112;
constexpr std::size_t kPL = 120;
constexpr std::size_t kForgetIDCode = 134;
constexpr std::size_t kIDCode = kTitleRecordIdCodeAt;  // where a trace hides it
}  // namespace title_at
namespace target_at {
constexpr std::size_t kGroup = 8;
constexpr std::size_t kPower = 12;
constexpr std::size_t kNameLength = 16;
constexpr std::size_t kName = 17;
constexpr std::size_t kInterfaceMode = 120;
}  // namespace target_at
namespace parameter_at {
constexpr std::size_t kOne = 8;
constexpr std::size_t kZero = 12;
constexpr std::size_t kSeven = 24;
constexpr std::size_t kBitRateParams = 25;
constexpr std::size_t kBlockCount = 56;
constexpr std::size_t kPageCount = 60;
}  // namespace parameter_at

// Fixed bytes 4-7 of BitRateParams for the groups that take the external clock.
constexpr uint8_t kClockParams[] = {0x02, 0x04, 0x04, 0xC9};
constexpr uint32_t kBitRateUnit = 100;
constexpr uint32_t kClockUnit = 100;

// Lays down what the records have in common. It must run before any field is stored, since the
// 0xFF fill covers the whole body; whatever a builder does not store afterwards goes out as 0xFF.
void StoreRecordHead(uint8_t* frame, uint32_t address) {
    StoreFrameHead(frame, cmd::kLoadRecord, kRecordCount);
    PutLE32(frame + 4, address);
    std::memset(frame + kBody, 0xFF, kRecordSize);
}

}  // namespace

void BuildBitRateParams(SessionSettings& s) {
    // Clearing first leaves the clock bytes at zero for groups that take no external clock, even
    // if an earlier call had filled them.
    s.BitRateParams.fill(0);
    // Stored in units of 100, high byte first: 115200 becomes 1152, which is 0x0480, so the bytes
    // are 04 80.
    PutBE16(s.BitRateParams.data(), s.BitRate / kBitRateUnit);
    const FamilyModule* module = ModuleOf(s.TargetGroup);
    if (module && module->loadClockParams) {
        PutBE16(s.BitRateParams.data() + 2, static_cast<uint16_t>(s.ExternalClock * kClockUnit));
        std::memcpy(s.BitRateParams.data() + 4, kClockParams, sizeof kClockParams);
    }
}

int BuildLoadTitleRecord(const SessionSettings& s, const ProgramImage& image, uint8_t* frame) {
    StoreRecordHead(frame, box_address::kTitleRecord);
    StoreTitleField(frame + kBody, image.FileTitle);
    PutLE32(frame + title_at::kSNAddr, image.SNAddr);
    PutLE32(frame + title_at::kSNDate, image.SNDate);
    PutLE32(frame + title_at::kSNStar, image.SNStar);
    PutLE32(frame + title_at::kSNMax, image.SNMax);
    PutLE32(frame + title_at::kPL, image.PL);
    PutLE16(frame + title_at::kForgetIDCode, s.ForgetIDCode);
    static_assert(kIdCodeSize == kIdCodeBytes, "the trace hides the whole code");
    std::memcpy(frame + title_at::kIDCode, s.IDCode.data(), s.IDCode.size());
    return kRecordFrame;
}

int BuildLoadTargetRecord(const SessionSettings& s, uint8_t* frame) {
    StoreRecordHead(frame, box_address::kTargetRecord);
    PutLE32(frame + target_at::kGroup, s.TargetGroup);
    PutLE32(frame + target_at::kPower, s.PowerOutput);
    // The first byte of DeviceName is its length and the characters follow it. The cap keeps a
    // larger length byte from carrying the copy past kDeviceNameCapacity characters.
    const std::size_t n = std::min<std::size_t>(s.DeviceName[0], kDeviceNameCapacity);
    frame[target_at::kNameLength] = s.DeviceName[0];
    // Without a connected target the name area keeps its 0xFF fill. It also does in a started
    // LoadJob, where Start has set the length to 0 and nothing is copied.
    if (s.TargetConnected) std::memcpy(frame + target_at::kName, s.DeviceName.data() + 1, n);
    frame[target_at::kInterfaceMode] = s.InterfaceMode;
    return kRecordFrame;
}

int BuildLoadParameterRecord(const SessionSettings& s, const ProgramImage& image, uint8_t* frame) {
    StoreRecordHead(frame, box_address::kParameterRecord);
    PutLE32(frame + parameter_at::kOne, 1);
    PutLE32(frame + parameter_at::kZero, 0);
    frame[parameter_at::kSeven] = 7;
    std::memcpy(frame + parameter_at::kBitRateParams, s.BitRateParams.data(),
                s.BitRateParams.size());
    PutLE32(frame + parameter_at::kBlockCount, s.BlockCount);
    PutLE32(frame + parameter_at::kPageCount, image.PageCount);
    return kRecordFrame;
}

int BuildPageListRecord(const ProgramImage& image, uint32_t record, uint8_t* frame) {
    // A record beyond the room would be addressed into the area of the page records.
    if (record >= kPageListRecordRoom) return 0;
    StoreRecordHead(frame, box_address::kPageListRecords + record * kRecordSize);
    for (uint32_t k = 0; k < kPageListEntriesPerRecord; ++k) {
        const uint32_t entry = record * kPageListEntriesPerRecord + k;
        // The last record is padded to 64 entries. With 70 pages, record 1 holds entries 64 to 69
        // and its other 58 places get kNoEntry. The second test keeps the read inside PageList
        // when that is shorter than PageCount.
        const bool used = entry < image.PageCount && entry < image.PageList.size();
        PutLE32(frame + kBody + 4 * k, used ? image.PageList[entry] : kNoEntry);
    }
    return kRecordFrame;
}

int BuildLoadPageRecord(const ProgramImage& image, uint32_t page, uint8_t* frame) {
    // The buffer must hold the page to its last byte: page 2 needs 3 * kImagePageSize bytes.
    if (page >= kImagePages || (page + 1) * kImagePageSize > image.ImageBuffer.size()) return 0;
    // The name in box_address is the address of the first page record; the plain kImagePages
    // tested above is a limit on the page number.
    StoreRecordHead(frame, box_address::kImagePages + page * kRecordSize);
    std::memcpy(frame + kBody, image.Page(page), kImagePageSize);
    return kRecordFrame;
}

namespace {

constexpr StreamFrames kLoadStream{"Load", cmd::kLoadStart, cmd::kLoadEnd, kProgressFactor,
                                   Outcome::LoadError};

}  // namespace

LoadJob::LoadJob(BoxSession& box, const ProgramImage& image, const SessionSettings& session)
    : PageStreamJob(box, image, kLoadStream), session_(session) {}

JobPacing LoadJob::Pacing() const {
    return {kSlowTickPeriodMs, kLoadBudgetTicks, Outcome::LoadCompleted, Outcome::LoadError, false};
}

// The limit is 45 records of 64 entries, so 2880 pages pass and 2881, which would need a 46th
// record, are refused. An image without pages is answered first, with ImageFormat.
Result LoadJob::Ready() const {
    if (image_.PageCount == 0) return ImageReady(image_);
    // The page list would run into the page records: refuse before anything is sent.
    if (image_.PageCount > kLoadMaxPages) return Outcome::LoadTooLarge;
    return Outcome::Ok;
}

Result LoadJob::Start() {
    // The length byte and the first characters of the device name: a Load describes the
    // session, not the target met last.
    std::fill_n(session_.DeviceName.begin(), 10, uint8_t{0});
    // Needed before the parameter record is built, which copies these bytes as they stand. Only
    // the job's copy changes, not the session the caller passed in.
    BuildBitRateParams(session_);
    return PageStreamJob::Start();
}

std::string LoadJob::HeadRecordName(unsigned record) const {
    static constexpr const char* kNames[kHeadRecords] = {"title record", "target record",
                                                         "parameter record", "page list"};
    return record < kHeadRecords ? kNames[record] : "record";
}

StepOutcome LoadJob::SendHeadRecord(unsigned record) {
    uint8_t* frame = box_.link.Frame();
    int length = 0;
    // Cases 0 to 2 only build a frame, which is sent once below the switch. The page list is one
    // step made of several frames, so it sends them itself and returns from inside the switch.
    switch (record) {
        case 0:
            length = BuildLoadTitleRecord(session_, image_, frame);
            break;
        case 1:
            length = BuildLoadTargetRecord(session_, frame);
            break;
        case 2:
            length = BuildLoadParameterRecord(session_, image_, frame);
            break;
        default: {
            // The whole page list back to back; one answer follows the last record. The
            // answer to the list may come early (a refusal of its first record): only the
            // first record drops what waits on the line.
            const uint32_t records = PageListRecords(image_.PageCount);
            // For 130 pages this sends 3 records in a single step. A record that cannot be built
            // or written ends the step at once, and the records after it are not sent.
            for (uint32_t r = 0; r < records; ++r) {
                length = BuildPageListRecord(image_, r, frame);
                if (length == 0) return StepOutcome::Failed(Outcome::LoadError);
                const bool sent =
                    r == 0 ? box_.link.SendFrame(length) : box_.link.SendFollowingFrame(length);
                if (!sent) return StepOutcome::WriteFailed();
            }
            return StepOutcome::Sent();
        }
    }
    if (length == 0) return StepOutcome::Failed(Outcome::LoadError);
    return box_.link.SendFrame(length) ? StepOutcome::Sent() : StepOutcome::WriteFailed();
}

// Passes on the 0 of a page outside the image, so the caller has to check the length before
// sending.
int LoadJob::BuildPage(uint32_t page, uint8_t* frame) const {
    return BuildLoadPageRecord(image_, page, frame);
}

std::string LoadJob::StoppedText() const {
    const JobProgress p = Progress();
    return StoppedAfter("Load", p.done, p.total, "pages",
                        "the box's store holds an incomplete image.");
}

bool ConnectedRL78Session(const SessionSettings& settings) {
    const FamilyModule* module = ModuleOf(settings.TargetGroup);
    // A group may have no module, so the pointer is tested before its flag is read. The flag
    // belongs to the family, which keeps group numbers out of this rule.
    return settings.TargetConnected && module && module->loadTakesConnectedSession;
}

}  // namespace pellox
