// Load sends its page list as records back to back, and the box answers once. An answer that
// comes before the last record (a box that refuses the list at its first record) is the one
// the Load reads: it is not dropped as left over when the next record goes out.
#include <gtest/gtest.h>

#include <vector>

#include "link/frames.h"
#include "operations/box.h"
#include "operations/load.h"
#include "operations/operation_monitor.h"
#include "support/job_steps.h"
#include "support/scripted_line.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kAck{0x55, 0x06, 0x00, 0x00, 0x00, 0x00};
const Bytes kRefusal{0x55, 0x15, 0x00, 0x00, 0x00, 0x00};

TEST(LoadPageListAnswer, ARefusalBeforeTheLastRecordIsRead) {
    testing::ScriptedLine line;
    testing::FramePauser pauser{line};
    Box app{pauser, line};
    testing::ArmedTicker ticker;
    OperationMonitor monitor{app, ticker};
    // Three page-list records' worth of pages.
    const uint16_t pages = 2 * kPageListEntriesPerRecord + 1;
    app.image.PageCount = pages;
    for (uint16_t i = 0; i < pages; ++i) app.image.PageList[i] = i;

    // The start, the title, target and parameter records are answered; the first page-list
    // record is refused at once.
    for (int i = 0; i < 4; ++i) line.Queue(kAck);
    line.Queue(kRefusal);
    LoadJob load(app, app.image, app.settings);
    ASSERT_TRUE(monitor.Run(load));
    for (int tick = 0; tick < 1000 && monitor.Running(); ++tick) monitor.TickThrough();
    ASSERT_FALSE(monitor.Running());

    const std::vector<uint8_t> codes = line.Codes();
    ASSERT_EQ(codes.size(), 4u + 3u);  // start, three records, the whole page list
    EXPECT_EQ(codes.back(), cmd::kLoadRecord);
    EXPECT_EQ(load.EndResult().outcome, Outcome::LoadError) << load.EndResult().Text();
}

}  // namespace
}  // namespace pellox
