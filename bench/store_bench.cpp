// Load and the firmware update of 1024 pages (256 KB) into the simulated box's store through
// the real SerialPort and a pseudo-terminal, run as `pellox load` and `pellox firmware` run
// them: timer 102 at its real 10 ms period, each answer taken as soon as it is queued and
// the next record sent at once.
//
//   store_bench --benchmark_counters_tabular=true
//
// Arguments: firmware (0: Load; 1: the firmware update), paced (0: the simulator answers at
// once; 1: replies leave no sooner than the wire at 1,000,000 bit/s would carry the record
// and its answer). Counter ms_per_page: wall time of the operation per page.
#include <benchmark/benchmark.h>

#include <chrono>

#include "firmware/firmware_update.h"
#include "operations/load.h"
#include "operations/operation_runner.h"
#include "sim/pty_simulator.h"
#include "transfer_rig.h"

namespace pellox {
namespace {

using bench::kPages;
using bench::kWireBitRate;

void BM_Store1024Pages(benchmark::State& state) {
    const bool firmware = state.range(0) != 0;
    const bool paced = state.range(1) != 0;
    sim::BoxSettings box;
    box.pacedBitRate = paced ? kWireBitRate : 0;
    sim::PtySimulator simulator(box);
    if (!simulator.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    Box app;
    if (!app.port.Open(simulator.DevicePath(), Port::kBoxBitRate)) {
        state.SkipWithError("cannot open the simulated port");
        return;
    }
    bench::FillPages(app.image);
    app.image.FileTitle = "bench";

    // The session a Load describes: an RL78 target at 115200 bps.
    app.settings.TargetFamily = family::kRL78;
    app.settings.TargetGroup = group::kRL78;
    app.settings.BitRate = 115200;

    TickLoop loop;
    OperationMonitor monitor(app, loop);
    LoadJob load(app, app.image, app.settings);
    FirmwareUpdateJob update(app, app.image);
    Job& job = firmware ? static_cast<Job&>(update) : load;
    double seconds = 0;
    for (auto _ : state) {
        simulator.ClearLog();
        const auto start = std::chrono::steady_clock::now();
        bench::ChooseSameImage(app.image);
        monitor.Run(job);
        RunOperation(monitor, loop, OperationTimeLimit(job.Pacing(), kPages + 4));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (monitor.LastOutcome() != MonitorOutcome::Completed) {
            state.SkipWithError(("the operation failed: " + bench::EndText(job)).c_str());
            return;
        }
        const double s = std::chrono::duration<double>(elapsed).count();
        state.SetIterationTime(s);
        seconds += s;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ms_per_page"] = seconds * 1000.0 / (kPages * iterations);
    if (paced) {
        state.counters["wire_ms_per_page"] = bench::kWireMsPerPage;
    }
}

BENCHMARK(BM_Store1024Pages)
    ->ArgNames({"firmware", "paced"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pellox

BENCHMARK_MAIN();
