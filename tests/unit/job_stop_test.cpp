// A stop asked for at any moment is kept until the job's next safe point: before its start
// exchanges, after them, before each step. The frames that reached the simulated box show
// what a stop at each point let out: nothing of a job stopped before it began.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "image/file_choice.h"
#include "image/image_reader.h"
#include "operations/box.h"
#include "operations/load.h"
#include "operations/operation_monitor.h"
#include "session/discovery.h"
#include "session/wizard_choices.h"
#include "sim/box_store.h"
#include "support/in_process_box.h"
#include "support/job_steps.h"
#include "support/srecord_text.h"

namespace pellox {
namespace {

// Stops when `when` says so, asked by the monitor at each safe point.
class StopWhen final : public JobListener {
public:
    explicit StopWhen(std::function<bool()> when) : when_(std::move(when)) {}
    bool StopRequested() override { return when_(); }

private:
    std::function<bool()> when_;
};

class JobStopTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(RunDiscovery(std::vector<std::string>{SimulatedPort::kDevice}, app.link,
                               app.programmer),
                  DiscoveryOutcome::Ready);
        WizardChoices choices;
        choices.group = group::kRL78;
        ApplyWizardChoices(app.settings, choices);
        file = ::testing::TempDir() + "pellox_job_stop_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".mot";
        std::ofstream(file) << testing::SRecords(0x1000, testing::Pattern(1500, 3));
        NoProgress progress;
        ASSERT_TRUE(
            ReadImage(app.image,
                      ImageRequest{file, false, group::kRL78, app.programmer.programmerCapacity},
                      progress)
                .Succeeded());
        far.Received();  // discovery's frames
    }
    void TearDown() override { std::remove(file.c_str()); }

    // The codes of the frames the box has taken since discovery.
    std::vector<uint8_t> Codes() {
        std::vector<uint8_t> codes;
        for (const sim::Frame& frame : far.box.FramesReceived()) codes.push_back(frame.code);
        codes.erase(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(discoveryFrames));
        return codes;
    }
    bool BoxTook(uint8_t code) {
        const std::vector<uint8_t> codes = Codes();
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    // Runs the Load to its end, each tick 1 ms of the port's time apart.
    void RunLoad(LoadJob& load) {
        discoveryFrames = far.box.FramesReceived().size();
        if (monitor.Run(load)) {
            for (int i = 0; i < 100000 && monitor.Running(); ++i) {
                monitor.TickThrough();
                far.port.Pauses().PauseMs(1);
            }
        }
        ASSERT_FALSE(monitor.Running());
    }

    testing::InProcessBox far;
    Box app{far.port.Pauses(), far.port};
    testing::ArmedTicker ticker;
    OperationMonitor monitor{app, ticker};
    std::string file;
    std::size_t discoveryFrames = 0;
};

TEST_F(JobStopTest, AStopIsHonouredAtTheNextSafePointAndNothingLeavesAJobStoppedBeforeItBegan) {
    using sim::kCodeLoadRecord;
    using sim::kCodeLoadStart;
    const struct {
        const char* point;
        // Asked before the run (Cancel), or asked of the listener once this says so.
        bool beforeRun;
        std::function<bool(JobStopTest&)> raised;
        std::vector<uint8_t> frames;
        const char* text;
    } cases[] = {
        {"before Run", true, nullptr, {}, "Load stopped before it began: nothing of it was sent."},
        {"during the start exchanges",
         false,
         [](JobStopTest& t) { return t.BoxTook(kCodeLoadStart); },
         {kCodeLoadStart},
         "Load stopped after 0 of "},
        {"after the first step",
         false,
         [](JobStopTest& t) { return t.BoxTook(kCodeLoadRecord); },
         {kCodeLoadStart, kCodeLoadRecord},
         "Load stopped after 0 of "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        LoadJob load(app, app.image, app.settings);
        StopWhen listener([&] { return c.raised && c.raised(*this); });
        monitor.SetListener(&listener);
        if (c.beforeRun) load.Cancel();
        RunLoad(load);
        monitor.SetListener(nullptr);
        EXPECT_EQ(monitor.LastOutcome(), MonitorOutcome::Stopped);
        EXPECT_EQ(load.EndResult().outcome, Outcome::Stopped);
        EXPECT_NE(load.EndResult().Text().find(c.text), std::string::npos)
            << load.EndResult().Text();
        EXPECT_EQ(Codes(), c.frames);
        // The request is used up: the same job runs in full the next time.
        if (c.beforeRun) {
            RunLoad(load);
            EXPECT_TRUE(load.Succeeded()) << load.EndResult().Text();
        }
    }
}

}  // namespace
}  // namespace pellox
