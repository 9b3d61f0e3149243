/*
 * Puts simulated boxes behind pseudo-terminals, lets discovery search them, and compares the
 * result with what a table expects. A row describes the ports and the expected end state; RunCase
 * turns the ports into simulators and paths, hands the paths to the presenter, then checks the
 * message, the window, the port left open and the ports that received bytes. Port numbers are
 * positions in the row's list, so the simulators and paths are kept in step with it. A second test
 * calls the discovery function without a presenter, to look at the exact bytes sent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/main_presenter.h"
#include "link/serial_port.h"
#include "operations/tick_loop.h"
#include "sim/pty_simulator.h"
#include "support/recording_messages.h"
#include "support/sim_pauser.h"
#include "support/test_dialogs.h"

namespace pellox {
namespace {

// One port in a discovery case.
struct PortSpec {
    enum Kind { Missing, Box, Busy } kind = Box;  // Busy: a box another program holds open
    sim::BoxSettings settings{};
    // Runs on the simulated box before the simulator starts, so a fault is in place for the very
    // first probe. An empty function is skipped.
    std::function<void(sim::Box&)> setup{};
};

PortSpec Missing() {
    return {PortSpec::Missing};
}
PortSpec Busy() {
    return {PortSpec::Busy};
}
PortSpec GoodBox(uint16_t capacity = 2048) {
    PortSpec p;
    p.settings.capacityKb = capacity;
    return p;
}
PortSpec BoxWith(std::function<void(sim::Box&)> setup) {
    PortSpec p;
    p.setup = std::move(setup);
    return p;
}
// Without a code the fault already hits the first probe, so NoAnswer ends as "no box". With code
// 0x1D the probe is still answered and only the capacity query fails.
sim::Fault FaultOf(sim::Fault::Kind kind, std::optional<uint8_t> code = {}) {
    sim::Fault f;
    f.kind = kind;
    f.code = code;
    f.cutAfter = 3;  // Split: only the first piece ever comes
    return f;
}

struct Expected {
    DiscoveryOutcome outcome;
    // Counts missing and busy ports too: in the list missing, good, good the first good box is 1.
    int openedPort;  // index of the port left open, -1 for none
    bool loadEnabled;
    bool connectEnabled;
    bool firmwareShown;
    std::string statusText;  // "{N}" stands for the path of port N
    uint32_t capacity;
    // Searched with std::find, so the order does not matter. A missing port has no simulator and
    // is not checked against this list.
    std::vector<int> probedPorts;  // ports that received a probe
};

struct Case {
    const char* name;
    // nullopt means that no list could be had, an empty vector that the list holds no ports. The
    // two end in different outcomes.
    std::optional<std::vector<PortSpec>> ports;
    Expected expected;
};

void RunCase(const Case& c) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<sim::PtySimulator>> sims;
    std::optional<std::vector<std::string>> paths;
    // Keeps the busy ports open until RunCase returns. Declared after the simulators, so the
    // holders close first.
    std::vector<std::unique_ptr<SerialPort>> holders;
    if (c.ports) {
        paths.emplace();
        for (const auto& port : *c.ports) {
            if (port.kind == PortSpec::Missing) {
                // The empty entry keeps sims[i] and paths[i] on the same port.
                sims.push_back(nullptr);
                paths->push_back("/dev/pellox-missing-port");
                continue;
            }
            auto s = std::make_unique<sim::PtySimulator>(port.settings);
            if (port.setup)
                s->WithBox([&](sim::Box& b) {
                    port.setup(b);
                    return 0;
                });
            // A failed ASSERT leaves only RunCase; the remaining rows still run.
            ASSERT_TRUE(s->Start());
            paths->push_back(s->DevicePath());
            // The simulator behind a busy port runs and could answer, so an expected list without
            // this port shows that no probe got through.
            if (port.kind == PortSpec::Busy) {
                holders.push_back(std::make_unique<SerialPort>());
                ASSERT_TRUE(holders.back()->Open(s->DevicePath(), Port::kBoxBitRate));
            }
            sims.push_back(std::move(s));
        }
    }
    testing::RecordingMessages messages;
    // Declared before the app that receives its address, so it is destroyed after it.
    testing::SimPauser pauser;
    for (auto& s : sims) {
        if (s) pauser.Watch(*s);
    }
    Box app(&pauser);
    testing::ScriptedWizard wizard;
    testing::ScriptedBlocks blocks;
    testing::PathDialog files;
    testing::InstantLoading loading;
    TickLoop loop;
    MainPresenter presenter(app, {wizard, blocks, files, loading, messages}, loop);
    const Expected& e = c.expected;
    EXPECT_EQ(presenter.Discover(paths), e.outcome);

    // Stops here on a wrong count, since shown[0] is read below. Every outcome gives exactly one
    // message, success included.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, Result(OutcomeOf(e.outcome)).Text());
    EXPECT_EQ(messages.shown[0].caption, "INFO");
    EXPECT_EQ(messages.shown[0].icon, Icon::Information);
    // A box that asks for new firmware: the message says how.
    EXPECT_EQ(messages.shown[0].informative,
              e.outcome == DiscoveryOutcome::FirmwareNotReady ? kUpgradeHowText : "");

    EXPECT_EQ(app.port.IsOpen(), e.openedPort >= 0);
    if (e.openedPort >= 0) {
        // Reads paths without a test, so a row without a port list must have openedPort -1.
        EXPECT_EQ(app.port.Device(), (*paths)[static_cast<std::size_t>(e.openedPort)]);
    }
    EXPECT_EQ(presenter.Window().load.enabled, e.loadEnabled);
    EXPECT_EQ(presenter.Window().connect.enabled, e.connectEnabled);
    EXPECT_EQ(presenter.Window().firmware.visible, e.firmwareShown);
    // Holds for every row: finding a box is not enough to allow Erase or Write.
    EXPECT_FALSE(presenter.Window().erase.enabled);
    EXPECT_FALSE(presenter.Window().write.enabled);
    std::string status = e.statusText;
    // Replaces the first mark of each port: "Pellox in use: {1}" gets the device path of port 1.
    // Without a port list the loop does not run.
    for (std::size_t i = 0; paths && i < paths->size(); ++i) {
        const std::string mark = "{" + std::to_string(i) + "}";
        if (const std::size_t at = status.find(mark); at != std::string::npos)
            status.replace(at, mark.size(), (*paths)[i]);
    }
    EXPECT_EQ(presenter.Window().statusText, status);
    EXPECT_EQ(app.programmer.programmerCapacity, e.capacity);

    for (std::size_t i = 0; i < sims.size(); ++i) {
        if (!sims[i]) continue;
        // One received frame is enough, even if the box stayed silent or sent half an answer.
        bool probed = !sims[i]->FramesReceived().empty();
        bool expected = std::find(e.probedPorts.begin(), e.probedPorts.end(),
                                  static_cast<int>(i)) != e.probedPorts.end();
        EXPECT_EQ(probed, expected) << "port " << i;
    }
}

TEST(Discovery, OutcomesFromPortLists) {
    using K = sim::Fault::Kind;
    using O = DiscoveryOutcome;
    sim::BoxSettings wrongSignature;
    wrongSignature.wrongSignature = true;
    sim::BoxSettings needsFirmware;
    needsFirmware.firmwareReady = 0;

    const std::string kWaiting = kWaitingForBoxText;
    // A wrong signature at port 0 wins over the good box at port 1: both are probed, yet no port
    // stays open and the capacity stays 0. The status text is empty where just one box answered,
    // even beside a busy port. Only firmware that is not ready leaves a port open without enabling
    // Load.
    const Case cases[] = {
        {"no port list",
         std::nullopt,
         {O::NoPortList, -1, false, false, false, "Can not find USB device!\n" + kWaiting, 0, {}}},
        {"empty list",
         std::vector<PortSpec>{},
         {O::NoBox, -1, false, false, false, "Can not find Pellox!\n" + kWaiting, 0, {}}},
        {"missing, silent and short ports are skipped",
         std::vector<PortSpec>{Missing(),
                               BoxWith([&](sim::Box& b) { b.AddFault(FaultOf(K::NoAnswer)); }),
                               BoxWith([&](sim::Box& b) { b.AddFault(FaultOf(K::Split)); })},
         {O::NoBox, -1, false, false, false, "Can not find Pellox!\n" + kWaiting, 0, {1, 2}}},
        // The ports after the box in use are probed too, each closed again: the status text
        // names the box in use where there are several.
        {"the first box wins",
         std::vector<PortSpec>{Missing(), GoodBox(), GoodBox(1024)},
         {O::Ready, 1, true, true, true, "Pellox in use: {1}", 2048, {1, 2}}},
        {"a port another program holds is skipped",
         std::vector<PortSpec>{Busy(), GoodBox()},
         {O::Ready, 1, true, true, true, "", 2048, {1}}},
        {"a wrong answer decides the outcome",
         std::vector<PortSpec>{PortSpec{PortSpec::Box, wrongSignature}, GoodBox()},
         {O::WrongSignature, -1, false, true, false, "Pellox in use: {0}", 0, {0, 1}}},
        {"reply 00 06 fails the signature test",
         std::vector<PortSpec>{BoxWith([&](sim::Box& b) { b.AddFault(FaultOf(K::WrongMark)); })},
         {O::WrongSignature, -1, false, true, false, "", 0, {0}}},
        {"firmware not ready keeps the port open and asks no capacity",
         std::vector<PortSpec>{PortSpec{PortSpec::Box, needsFirmware}},
         {O::FirmwareNotReady, 0, false, true, true, "", 0, {0}}},
        {"capacity query unanswered",
         std::vector<PortSpec>{
             BoxWith([&](sim::Box& b) { b.AddFault(FaultOf(K::NoAnswer, 0x1D)); })},
         {O::CapacityFailed, -1, false, true, false, "", 0, {0}}},
        {"capacity 256 is raised to 640",
         std::vector<PortSpec>{GoodBox(256)},
         {O::Ready, 0, true, true, true, "", 640, {0}}},
    };
    for (const auto& c : cases) RunCase(c);
}

// The table can tell only that a port was probed; this test counts the frames and so proves that
// nothing follows the probe.
TEST(Discovery, FirmwareNotReadySendsNoCapacityQuery) {
    sim::BoxSettings settings;
    settings.firmwareReady = 0;
    sim::PtySimulator box(settings);
    ASSERT_TRUE(box.Start());
    testing::RecordingMessages messages;
    testing::SimPauser pauser(box);
    Box app(&pauser);
    RunDiscovery(std::vector<std::string>{box.DevicePath()}, app.link, app.programmer);
    auto frames = box.FramesReceived();
    // A capacity query would be a second frame.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, (sim::Bytes{0xAA, 0x00}));
    EXPECT_EQ(app.programmer.firmwareReady, 0u);
}

}  // namespace
}  // namespace pellox
