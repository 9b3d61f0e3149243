// The soak run: Connect, Erase, Write and Disconnect, then a Load into the box's store and a
// firmware update, in a loop, through the real SerialPort, against a simulated box per
// target group on its pseudo-terminal, with faults injected at random (a fixed seed: about
// one reply in fifty spoilt, each at its own position among the cycle's replies). One Box for
// the whole run, as the window keeps one. It fails when
//   - a cycle does not end within its time (a hang),
//   - an operation reports success and the simulated flash or store does not bear it out
//     (Erase: every byte of the two blocks erased, the blocks around them unchanged; Write:
//     the flash holds the file; Load: the store holds the cycle's file at its addresses;
//     firmware: the store holds the cycle's firmware),
//   - any kind of operation was tried in fewer than a tenth of the cycles (a run that
//     proves nothing),
//   - resident memory or open descriptors grow from the end of the first hundred cycles to
//     the end of the run.
//
//   pellox_soak [--seconds N | --cycles N] [--seed S] [--group NAME] [--in-process]
//               [--late-ms N]
//
// --in-process: each box in the process behind the in-process port instead of on a
// pseudo-terminal, on the port's own clock: a run is then the same on every machine, so a seed
// that finds a fault finds it again, and far more cycles fit in the time.
// --late-ms N: each late or split reply comes 1 to N ms late (drawn), instead of 20 ms: later
// than a step's budget, as when a loaded machine leaves the box's side unscheduled.
//
// It prints the figures that docs/reliability.md gives: the faults drawn and the faults that
// reached the wire (the simulated box's count), the operations tried and succeeded. ctest
// label soak (not in the default run): ctest --preset default -L soak.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/messages.h"
#include "firmware/firmware_update.h"
#include "image/file_choice.h"
#include "link/trace_file.h"
#include "operations/block_rows.h"
#include "operations/box.h"
#include "operations/erase.h"
#include "operations/load.h"
#include "operations/operation_runner.h"
#include "operations/write.h"
#include "session/connect.h"
#include "session/discovery.h"
#include "session/family_module.h"
#include "session/wizard_choices.h"
#include "sim/pty_simulator.h"
#include "sim/target.h"
#include "support/flash_pieces.h"
#include "support/in_process_box.h"
#include "support/srecord_text.h"
#include "support/store_image.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// One reply in this many is spoilt, on average.
constexpr int kFaultOneIn = 50;
// The replies of a group's first cycle, before its own count is known.
constexpr long kRepliesFirstGuess = 30;
// A cycle that takes longer has hung: its steps' budgets add up to far less (a page's
// 5000 ticks of 1 ms is the longest).
constexpr auto kCycleLimit = std::chrono::seconds(60);
// The first cycles, after which memory and descriptors must stay where they are.
constexpr long kWarmUpCycles = 100;
// What resident memory may vary by from there on (allocator noise), in KB.
constexpr long kRssSlackKb = 1024;
constexpr std::size_t kFileBytes = 3000;
constexpr std::size_t kFirmwareBytes = 1500;
// Every kind of operation is tried in at least this fraction of the cycles (1 / N).
constexpr long kAttemptFloorDivisor = 10;

struct Group {
    const char* name;
    sim::TargetKind kind;
    uint8_t code;
    uint32_t fileAddress;  // in its code flash, across a block boundary
};

const Group kGroups[] = {
    {"RL78", sim::TargetKind::RL78, group::kRL78, 0x0001FF80},
    {"RL78G10", sim::TargetKind::RL78G10, group::kRL78G10, 0x00000380},
    {"RX1xx-RX2xx", sim::TargetKind::RX1xx, group::kRX1xx, 0xFFFEFF80},
    {"RX61x-RX64x", sim::TargetKind::RX61x, group::kRX61x, 0xFFFEFF80},
    {"RX65x-RX72x", sim::TargetKind::RX65x, group::kRX65x, 0xFFFEFF80},
    {"RA", sim::TargetKind::RA6, group::kRA6, 0x0000FF80},
};

// The simulated box of one group: on a pseudo-terminal (`simulator`), or in the process
// (`local`, with the host's side `localBox` on its port).
struct Rig {
    std::unique_ptr<sim::PtySimulator> simulator;
    std::unique_ptr<testing::InProcessBox> local;
    std::unique_ptr<Box> localBox;
    template <typename F>
    auto WithBox(F&& fn) {
        return simulator ? simulator->WithBox(std::forward<F>(fn)) : fn(local->box);
    }
    std::string Device() const {
        return simulator ? simulator->DevicePath() : std::string(SimulatedPort::kDevice);
    }
    std::vector<sim::LogEntry> Log() const {
        return simulator ? simulator->Log() : local->box.Log();
    }
    std::shared_ptr<sim::FlashTarget> target;
    std::string file;  // the Write's
    Bytes data;
    std::string loadFile, firmwareFile;  // written anew each cycle
    long replies = kRepliesFirstGuess;   // in its last cycle: where faults may fall
};

class QuietMessages final : public MessageSink {
public:
    Answer Show(const Message& message) override {
        return message.yesNo ? Answer::Yes : Answer::Ok;
    }
};

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

long OpenDescriptors() {
    long count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        ::closedir(dir);
    }
    return count - 1;  // the listing's own
}

// How often an operation was tried, and how often it reported success.
struct Tally {
    long attempted = 0, succeeded = 0;
};

struct Figures {
    long cycles = 0, faultsDrawn = 0, faultsReached = 0, frames = 0;
    Tally connect, erase, write, load, firmware;
    long falseSuccesses = 0;
};

// A success the simulated flash or store does not bear out: counted, and told.
void FalseSuccess(Figures& figures, const Group& group, const std::string& what) {
    ++figures.falseSuccesses;
    std::fprintf(stderr, "%s: %s\n", group.name, what.c_str());
}

// Runs `job` to its end: on the port's clock for a box in the process, on the machine's
// otherwise. True when it reported success.
bool RunJob(Box& box, Rig& rig, Job& job) {
    TickLoop loop;
    OperationMonitor monitor(box, loop);
    if (!monitor.Run(job)) return false;
    if (rig.local) {
        // The timer's ticks on the port's clock, 1 ms apart.
        const auto limit = OperationTimeLimit(job.Pacing(), job.Progress().total + 2);
        for (int64_t tick = 0; monitor.Running() && tick < limit.count(); ++tick) {
            monitor.TickThrough();
            box.pauser.PauseMs(1);
        }
    } else {
        RunOperation(monitor, loop, OperationTimeLimit(job.Pacing(), job.Progress().total + 2));
    }
    return job.Succeeded();
}

// The first blocks of the target (at most this many) are looked at around each Erase.
constexpr std::size_t kBlocksLookedAt = 6;

// Erase of block rows 1 and 2, filled first: every byte of them must be erased, and the
// blocks around them left as they were.
void EraseCycle(Box& box, Rig& rig, const Group& group, Figures& figures) {
    QuietMessages messages;
    const SessionSettings& s = box.settings;
    const std::size_t looked = std::min<std::size_t>(s.BlockCount, kBlocksLookedAt);
    if (looked < 3) return;
    auto span = [&s](std::size_t i) {
        const uint32_t first = std::min(s.BlockStart[i], s.BlockEnd[i]);
        return std::pair<uint32_t, std::size_t>(
            first, std::max(s.BlockStart[i], s.BlockEnd[i]) - first + 1);
    };
    std::vector<std::optional<Bytes>> before(looked);
    for (std::size_t i = 0; i < looked; ++i) {
        const auto [first, size] = span(i);
        if (i == 1 || i == 2) testing::PreloadPieces(*rig.target, first, Bytes(size, 0x00));
        before[i] = testing::ReadFlashPieces(*rig.target, first, size);
    }
    const std::vector<uint16_t> blocks{1, 2};
    if (EraseBlocksRefusal(box.settings, blocks)) return;
    ++figures.erase.attempted;
    EraseJob erase(box, blocks);
    if (!RunJob(box, rig, erase)) return;
    ++figures.erase.succeeded;
    for (std::size_t i = 0; i < looked; ++i) {
        const auto [first, size] = span(i);
        const auto after = testing::ReadFlashPieces(*rig.target, first, size);
        const bool named = i == 1 || i == 2;
        if (named ? after != Bytes(size, 0xFF) : after != before[i]) {
            FalseSuccess(figures, group,
                         "Erase reported success, block row " + std::to_string(i) +
                             (named ? " not erased" : " changed"));
        }
    }
}

// One cycle on `rig`: Connect, Erase of two blocks, Write of the file, Disconnect; then a
// Load of this cycle's file into the box's store and a firmware update with this cycle's
// firmware (each differs from cycle to cycle, so that a store left from a cycle before
// cannot pass for this one's).
void Cycle(Box& box, Rig& rig, const Group& group, Figures& figures) {
    if (RunDiscovery(std::vector<std::string>{rig.Device()}, box.link, box.programmer) !=
        DiscoveryOutcome::Ready) {
        box.port.Close();
        return;
    }
    WizardChoices choices;
    choices.group = group.code;
    choices.powerOutput = kPowerOutputOff;  // no settling pause: more cycles in the time
    ApplyWizardChoices(box.settings, choices);
    ++figures.connect.attempted;
    const ConnectResult connected = Connect(box, nullptr);
    if (connected.result.outcome == Outcome::Ok) {
        ++figures.connect.succeeded;
        EraseCycle(box, rig, group, figures);
        if (box.settings.TargetConnected) {
            // The flash where the file goes is erased first (the cycle before wrote it), so
            // that a Write that reports success without programming shows.
            testing::PreloadPieces(*rig.target, group.fileAddress, Bytes(rig.data.size(), 0xFF));
            NoProgress progress;
            const Result read = ReadImage(
                box.image,
                ImageRequest{rig.file, false, group.code, box.programmer.programmerCapacity},
                progress);
            WriteJob write(box, box.image);
            if (read.Succeeded()) {
                ++figures.write.attempted;
                if (RunJob(box, rig, write)) {
                    ++figures.write.succeeded;
                    if (testing::ReadFlashPieces(*rig.target, group.fileAddress, rig.data.size()) !=
                        rig.data)
                        FalseSuccess(figures, group, "Write reported success, flash differs");
                }
            }
        }
    }
    // As the programs end every session: Disconnect whatever happened (it cannot fail badly).
    Disconnect(box);
    if (box.port.Gone()) {
        box.port.Close();
        return;
    }

    // Load: the session the wizard's choices describe, this cycle's file.
    const Bytes loadData = testing::Pattern(rig.data.size(), static_cast<unsigned>(figures.cycles));
    std::ofstream(rig.loadFile, std::ios::trunc) << testing::SRecords(group.fileAddress, loadData);
    NoProgress progress;
    if (ReadImage(box.image,
                  ImageRequest{rig.loadFile, false, group.code, box.programmer.programmerCapacity},
                  progress)
            .Succeeded()) {
        ++figures.load.attempted;
        LoadJob load(box, box.image, box.settings);
        if (RunJob(box, rig, load)) {
            ++figures.load.succeeded;
            const bool held = rig.WithBox([&](sim::Box& b) {
                return b.Store().Load().closed &&
                       testing::StoreHolds(b.Store().Load(), group.fileAddress, loadData);
            });
            if (!held) FalseSuccess(figures, group, "Load reported success, the store differs");
        }
    }

    // The firmware update: this cycle's bytes, raw.
    Bytes firmware = testing::Pattern(kFirmwareBytes, static_cast<unsigned>(figures.cycles) + 1);
    std::ofstream(rig.firmwareFile, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(firmware.data()),
               static_cast<std::streamsize>(firmware.size()));
    if (ReadImage(
            box.image,
            ImageRequest{rig.firmwareFile, true, group.code, box.programmer.programmerCapacity},
            progress)
            .Succeeded()) {
        ++figures.firmware.attempted;
        FirmwareUpdateJob update(box, box.image);
        if (RunJob(box, rig, update)) {
            ++figures.firmware.succeeded;
            firmware.resize((firmware.size() + 255) / 256 * 256, 0xFF);
            const bool held = rig.WithBox([&](sim::Box& b) {
                return b.Store().Firmware().closed && b.Store().Firmware().Pages() == firmware;
            });
            if (!held)
                FalseSuccess(figures, group, "firmware update reported success, the store differs");
        }
    }
    box.port.Close();
}

int Main(int argc, char** argv) {
    double seconds = 120;
    long cycles = 0;
    unsigned seed = 20261217;
    std::string only;  // --group NAME: that group alone
    bool inProcess = false;
    int lateMs = 0;      // --late-ms N: late and split replies come 1 to N ms late (default 20)
    bool usage = false;  // an argument not understood, or its value missing
    for (int i = 1; i < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--in-process") {
            inProcess = true;
            --i;
        } else if (i + 1 >= argc) {
            usage = true;
        } else if (arg == "--late-ms") {
            lateMs = std::max(0, std::atoi(argv[i + 1]));
        } else if (arg == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (arg == "--cycles")
            cycles = std::atol(argv[i + 1]);
        else if (arg == "--seed")
            seed = static_cast<unsigned>(std::atol(argv[i + 1]));
        else if (arg == "--group")
            only = argv[i + 1];
        else
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr,
                     "usage: pellox_soak [--seconds N | --cycles N] [--seed S] [--group NAME] "
                     "[--in-process] [--late-ms N]\n");
        return 2;
    }

    const Group* chosen = nullptr;
    for (const Group& g : kGroups)
        if (only == g.name) chosen = &g;
    if (!only.empty() && !chosen) {
        std::fprintf(stderr, "pellox_soak: no group %s\n", only.c_str());
        return 2;
    }
    std::map<const Group*, Rig> rigs;
    for (const Group& g : kGroups) {
        Rig& rig = rigs[&g];
        if (inProcess) {
            rig.local = std::make_unique<testing::InProcessBox>();
            rig.localBox = std::make_unique<Box>(rig.local->port.Pauses(), rig.local->port);
        } else {
            rig.simulator = std::make_unique<sim::PtySimulator>();
        }
        rig.target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(g.kind));
        rig.WithBox([&](sim::Box& box) { box.AddTarget(rig.target); });
        if (rig.simulator && !rig.simulator->Start()) {
            std::fprintf(stderr, "no pseudo-terminal\n");
            return 1;
        }
        rig.data = testing::Pattern(kFileBytes, static_cast<unsigned>(g.code));
        rig.file = "/tmp/pellox_soak_" + std::to_string(::getpid()) + "_" + std::to_string(g.code) +
                   ".mot";
        std::ofstream(rig.file) << testing::SRecords(g.fileAddress, rig.data);
        rig.loadFile = rig.file + ".load.mot";
        rig.firmwareFile = rig.file + ".firmware.bin";
    }

    // A cycle that runs past its limit is a hang: the watchdog says so and ends the run.
    std::atomic<long> cycleStartedMs{0};
    std::atomic<bool> done{false};
    const auto origin = Clock::now();
    auto nowMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin).count();
    };
    std::thread watchdog([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (nowMs() - cycleStartedMs > std::chrono::milliseconds(kCycleLimit).count()) {
                std::fprintf(stderr, "soak: a cycle hung (more than %lld s)\n",
                             static_cast<long long>(kCycleLimit.count()));
                std::_Exit(1);
            }
        }
    });

    std::mt19937 random(seed);
    const sim::Fault::Kind kinds[] = {sim::Fault::Kind::NoAnswer,  sim::Fault::Kind::WrongStatus,
                                      sim::Fault::Kind::WrongMark, sim::Fault::Kind::Split,
                                      sim::Fault::Kind::Pieces,    sim::Fault::Kind::StrayBefore,
                                      sim::Fault::Kind::Delay};
    Box box;
    const std::string tracePath = "/tmp/pellox_soak_" + std::to_string(::getpid()) + ".trace";
    Figures figures;
    long rssWarm = 0, fdsWarm = 0;
    long rssStart = ResidentKb(), fdsStart = OpenDescriptors();
    while (cycles > 0 ? figures.cycles < cycles
                      : std::chrono::duration<double>(Clock::now() - origin).count() < seconds) {
        const Group& g = only.empty() ? kGroups[figures.cycles % std::size(kGroups)] : *chosen;
        Rig& rig = rigs[&g];
        Box& host = rig.localBox ? *rig.localBox : box;
        rig.WithBox([](sim::Box& b) {
            b.ClearFaults();
            b.ClearLog();  // the box's own record would grow without end
        });
        for (long position = 0; position < rig.replies; ++position) {
            if (random() % kFaultOneIn != 0) continue;
            sim::Fault fault;
            fault.kind = kinds[random() % std::size(kinds)];
            fault.after = static_cast<int>(position);  // every reply counts: this one is spoilt
            fault.times = 1;
            if (lateMs > 0) fault.pauseMs = 1 + static_cast<int>(random() % lateMs);
            rig.WithBox([&fault](sim::Box& b) { b.AddFault(fault); });
            ++figures.faultsDrawn;
        }
        const std::size_t appliedBefore =
            rig.WithBox([](sim::Box& b) { return b.FaultsApplied(); });
        cycleStartedMs = nowMs();
        // Each cycle's frames go to a trace of their own; the trace of a cycle whose success
        // the flash does not bear out is kept for the report.
        auto trace = std::make_unique<TraceFile>(FamilyCommand);
        std::string traceError;
        trace->Open(tracePath, {"soak cycle " + std::to_string(figures.cycles) + ", " + g.name, ""},
                    traceError);
        host.link.SetTrace(trace->IsOpen() ? trace.get() : nullptr);
        const long falseBefore = figures.falseSuccesses;
        Cycle(host, rig, g, figures);
        host.link.SetTrace(nullptr);
        trace.reset();  // closed before the descriptors are counted
        if (figures.falseSuccesses != falseBefore) {
            const std::string kept = tracePath + ".cycle" + std::to_string(figures.cycles);
            std::rename(tracePath.c_str(), kept.c_str());
            std::fprintf(stderr, "soak: the frames of cycle %ld are in %s\n", figures.cycles,
                         kept.c_str());
        }
        if (rig.simulator) rig.simulator->WaitUntilQuiet(2000);
        long cycleFrames = 0;
        for (const sim::LogEntry& e : rig.Log()) cycleFrames += e.fromHost ? 1 : 0;
        figures.frames += cycleFrames;
        figures.faultsReached += static_cast<long>(
            rig.WithBox([](sim::Box& b) { return b.FaultsApplied(); }) - appliedBefore);
        rig.replies = std::max(cycleFrames, kRepliesFirstGuess);
        ++figures.cycles;
        if (figures.cycles == kWarmUpCycles) {
            rssWarm = ResidentKb();
            fdsWarm = OpenDescriptors();
        }
    }
    done = true;
    watchdog.join();
    const long rssEnd = ResidentKb(), fdsEnd = OpenDescriptors();
    for (auto& [g, rig] : rigs) {
        for (const std::string* file : {&rig.file, &rig.loadFile, &rig.firmwareFile})
            std::remove(file->c_str());
    }
    std::remove(tracePath.c_str());

    std::printf(
        "soak: seed %u, %ld cycles in %.0f s (%s%s), %ld frames, %ld faults drawn, %ld "
        "reached the wire (one for every %.0f frames)\n",
        seed, figures.cycles, std::chrono::duration<double>(Clock::now() - origin).count(),
        only.empty() ? "the six groups in turn" : only.c_str(), inProcess ? ", in process" : "",
        figures.frames, figures.faultsDrawn, figures.faultsReached,
        figures.faultsReached ? static_cast<double>(figures.frames) / figures.faultsReached : 0.0);
    // Each kind of operation must have been tried often enough for the run to prove
    // anything: a run in which nothing connects passes nothing.
    const long floor = std::max<long>(1, figures.cycles / kAttemptFloorDivisor);
    const std::pair<const char*, const Tally*> tallies[] = {{"connect", &figures.connect},
                                                            {"erase", &figures.erase},
                                                            {"write", &figures.write},
                                                            {"load", &figures.load},
                                                            {"firmware", &figures.firmware}};
    std::printf("soak: tried / succeeded:");
    for (const auto& [name, tally] : tallies)
        std::printf(" %s %ld / %ld;", name, tally->attempted, tally->succeeded);
    std::printf(" each tried at least %ld times (a tenth of the cycles)\n", floor);
    std::printf("soak: successes the flash or the store did not bear out: %ld\n",
                figures.falseSuccesses);
    std::printf(
        "soak: resident memory %ld KB at start, %ld KB after %ld cycles, %ld KB at the "
        "end\n",
        rssStart, rssWarm, kWarmUpCycles, rssEnd);
    std::printf("soak: open descriptors %ld at start, %ld after %ld cycles, %ld at the end\n",
                fdsStart, fdsWarm, kWarmUpCycles, fdsEnd);
    if (inProcess) {
        // The memory above includes the simulated boxes: one whose replies come later than
        // the host waits keeps them queued, ever more of them.
        for (const auto& [g, rig] : rigs) {
            if (rig.local && rig.local->port.RepliesOnTheirWay() > 0) {
                std::printf(
                    "soak: %s: the box's replies still on their way: %zu, the last %.1f "
                    "s ahead\n",
                    g->name, rig.local->port.RepliesOnTheirWay(),
                    static_cast<double>(rig.local->port.BehindUs()) / 1e6);
            }
        }
    }

    int status = 0;
    if (figures.falseSuccesses > 0) status = 1;
    for (const auto& [name, tally] : tallies) {
        if (tally->attempted < floor) {
            std::printf("soak: %s tried %ld times, fewer than %ld\n", name, tally->attempted,
                        floor);
            status = 1;
        }
    }
    if (figures.cycles < kWarmUpCycles * 2) {
        std::printf("soak: too few cycles to compare memory (%ld; %ld at least)\n", figures.cycles,
                    kWarmUpCycles * 2);
        status = 1;
    } else {
        if (rssEnd > rssWarm + kRssSlackKb) {
            std::printf("soak: resident memory grew by %ld KB\n", rssEnd - rssWarm);
            status = 1;
        }
        if (fdsEnd != fdsWarm) {
            std::printf("soak: open descriptors went from %ld to %ld\n", fdsWarm, fdsEnd);
            status = 1;
        }
    }
    std::printf("soak: %s\n", status == 0 ? "passed" : "FAILED");
    return status;
}

}  // namespace
}  // namespace pellox

int main(int argc, char** argv) {
    return pellox::Main(argc, argv);
}
