#include "erase_write_fixture.h"

#include <unistd.h>

#include <fstream>

#include "core/target_groups.h"

namespace pellox::testing {

namespace {

// The wizard's outcome for a group, given directly: the supply stays off (the simulated
// box does not need it, and Connect then skips its settle pause), FINE Mode where the group
// has only that, 115200 bps.
void ChooseGroup(SessionSettings& s, uint8_t group) {
    s.TargetFamily = FamilyOfGroup(group);
    s.TargetGroup = group;
    s.PowerOutput = kPowerOutputOff;
    const GroupInfo* g = FindGroup(group);
    s.InterfaceMode = g && g->supplyPageLast ? kInterfaceFine : kInterfaceSci;
    s.BitRate = 115200;
    s.IDCode.fill(0xFF);  // the wizard's ID code when none is typed
}

}  // namespace

bool OperationFixture::ConnectWithGroupWizard(uint8_t group) {
    // A target connected before is disconnected first, as a user would.
    if (box->settings.TargetConnected) Presenter().ClickConnect();
    ScriptedWizard groupWizard;
    groupWizard.choose = [group](SessionSettings& settings) { ChooseGroup(settings, group); };
    WizardRunner* const testWizard = wizardRunner;
    wizardRunner = &groupWizard;
    const bool connected = Presenter().ClickConnect() == ConnectOutcome::Connected;
    wizardRunner = testWizard;
    return connected;
}

bool OperationFixture::Connect(const sim::TargetConfig& config) {
    target = std::make_shared<sim::FlashTarget>(config);
    simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });
    simulator->ClearLog();
    const bool connected = ConnectWithGroupWizard(sim::GroupOf(config.kind));
    EXPECT_TRUE(connected) << messages.Last();
    connectFrames = Frames();
    simulator->ClearLog();
    return connected;
}

bool OperationFixture::AnswerTick() {
    if (!WaitForQueued(box->port, kAckLength, 3000)) return false;
    monitor->Tick();
    return true;
}

int OperationFixture::RunByHand(std::vector<int>* positions, int maxSteps) {
    int ticks = 0;
    while (monitor->Running() && ticks < maxSteps) {
        SendTick();
        ++ticks;
        if (!monitor->Running()) break;
        if (!AnswerTick()) return -1;
        ++ticks;
        if (positions && !monitor->AwaitingAnswer() && monitor->Running())
            positions->push_back(Window().progressPosition);
    }
    return ticks;
}

bool OperationFixture::RunTimed(int limitMs) {
    if (!monitor->Running()) return false;
    return loop.Run([this] { monitor->Tick(); }, [this] { return monitor->AnswerWaiting(); },
                    std::chrono::milliseconds(limitMs));
}

std::vector<Bytes> OperationFixture::Frames(std::set<uint8_t> codes) {
    std::vector<Bytes> frames;
    for (const sim::Frame& f : simulator->FramesReceived()) {
        if (codes.empty() || codes.count(f.code)) frames.push_back(f.bytes);
    }
    return frames;
}

std::string OperationFixture::WriteTempFile(const std::string& name, const std::string& content) {
    std::string path = ::testing::TempDir() + "pellox_" + std::to_string(::getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary) << content;
    tempFiles.push_back(path);
    return path;
}

}  // namespace pellox::testing
