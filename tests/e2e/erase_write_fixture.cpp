#include "erase_write_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "core/target_groups.h"
#include "core/window_model.h"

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

std::shared_ptr<sim::FlashTarget> OperationFixture::Connect(const sim::TargetConfig& config) {
    target = std::make_shared<sim::FlashTarget>(config);
    simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });

    SessionSettings& s = box->settings;
    if (sim::IsRL78(config.kind) || config.kind == sim::TargetKind::RX65x ||
        sim::IsRA(config.kind)) {
        // The program's own Connect reads the flash map from the target.
        EXPECT_TRUE(ConnectWithGroupWizard(sim::GroupOf(config.kind))) << messages.Last();
        simulator->ClearLog();
        return target;
    }

    // The RX1xx-RX2xx and RX61x-RX64x connect sequence is not part of the program yet: the
    // box connects the target with its group frame, and the session takes the map the
    // target describes.
    s.TargetGroup = sim::GroupOf(config.kind);
    s.TargetFamily = FamilyOfGroup(s.TargetGroup);
    s.InterfaceMode = kInterfaceSci;
    const uint8_t payload[] = {s.TargetGroup, s.InterfaceMode};
    EXPECT_EQ(box->link.PolledExchange(box->link.StoreCommand(cmd::kConnectTarget, 2, payload),
                                       AckPoll(500)),
              ExchangeResult::Ok);
    s.AreaCount = 0;
    s.CodeFlashStart = 0xFFFFFFFF;
    s.CodeFlashEnd = 0;
    for (const sim::SimArea& a : config.areas) {
        if (s.AreaCount < kMaxAreas) s.Areas[s.AreaCount++] = {a.type, a.start, a.end, a.blockSize};
        if (a.type == sim::sim_area::kCode) {
            s.CodeFlashStart = std::min(s.CodeFlashStart, a.start);
            s.CodeFlashEnd = std::max(s.CodeFlashEnd, a.end);
        }
    }
    s.BlockUnit = 1;
    s.RXBlockInfoForm = config.kind == sim::TargetKind::RX1xx ? kRXBlockInfoUniform : 0;
    // The RX65x-RX72x and RA connects end in the program and erase state.
    s.ProgramStateEntered = config.kind == sim::TargetKind::RX65x || sim::IsRA(config.kind);
    const auto& table = target->Blocks();
    s.BlockCount = static_cast<uint16_t>(std::min<std::size_t>(table.size(), kMaxBlocks));
    for (std::size_t i = 0; i < s.BlockCount; ++i) {
        s.BlockStart[i] = table[i].start;
        s.BlockEnd[i] = table[i].end;
    }
    s.TargetConnected = 1;
    ShowConnected(Window(), "");
    simulator->ClearLog();
    return target;
}

bool OperationFixture::ConnectByProgram(const sim::TargetConfig& config) {
    target = std::make_shared<sim::FlashTarget>(config);
    simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });
    const bool ok = ConnectWithGroupWizard(sim::GroupOf(config.kind));
    simulator->ClearLog();
    return ok;
}

bool OperationFixture::AnswerTick() {
    if (!WaitForQueued(box->port, kAckLength, 3000)) return false;
    monitor->Tick(kMonitorTimerId);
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
        if (positions && box->operation.awaitingReply == 0 && monitor->Running())
            positions->push_back(Window().progressPosition);
    }
    return ticks;
}

bool OperationFixture::RunTimed(int limitMs) {
    if (!monitor->Running()) return false;
    return loop.Run(
        kMonitorTimerId, [this](int id) { monitor->Tick(id); },
        [this] { return monitor->AnswerWaiting(); }, std::chrono::milliseconds(limitMs));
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
