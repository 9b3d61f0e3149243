// Write of 1024 pages (256 KB) to a simulated RL78 target through the real SerialPort and
// a pseudo-terminal, with timer 102 ticking at a real 1 ms period.
//
//   write_bench --benchmark_counters_tabular=true
//
// Arguments: paced (0: the simulator answers at once; 1: replies leave no sooner than the
// wire at 1,000,000 bit/s would carry frame and reply), early (0: answers are taken only
// on the 1 ms ticks; 1: an answer tick comes as soon as a whole answer is queued, as
// `pellox write` runs it). Counter ms_per_page: wall time of the operation per page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "core/clock.h"
#include "operations/operation_runner.h"
#include "operations/write.h"
#include "sim/pty_simulator.h"
#include "sim/target.h"
#include "transfer_rig.h"

namespace pellox {
namespace {

using bench::kPages;
using bench::kWireBitRate;

void BM_Write1024Pages(benchmark::State& state) {
    const bool paced = state.range(0) != 0;
    const bool early = state.range(1) != 0;
    sim::BoxSettings box;
    box.pacedBitRate = paced ? kWireBitRate : 0;
    sim::PtySimulator simulator(box);
    auto target =
        std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
    simulator.WithBox([&](sim::Box& b) { b.AddTarget(target); });
    if (!simulator.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    Box app;
    if (!app.port.Open(simulator.DevicePath(), Port::kBoxBitRate)) {
        state.SkipWithError("cannot open the simulated port");
        return;
    }
    const uint8_t connect[] = {group::kRL78, kInterfaceSci};
    if (app.link.PolledExchange(app.link.StoreCommand(cmd::kConnectTarget, 2, connect),
                                AckPoll(500)) != ExchangeResult::Ok) {
        state.SkipWithError("the simulated target did not connect");
        return;
    }
    app.settings.TargetFamily = family::kRL78;
    app.settings.TargetGroup = group::kRL78;
    app.settings.TargetConnected = true;
    bench::FillPages(app.image);

    TickLoop loop;
    OperationMonitor monitor(app, loop);
    WriteJob write(app, app.image);
    long ticks = 0, earlyTicks = 0;
    double seconds = 0;
    for (auto _ : state) {
        simulator.ClearLog();
        const auto start = std::chrono::steady_clock::now();
        bench::ChooseSameImage(app.image);
        monitor.Run(write);
        if (early) {
            RunOperation(monitor, loop, OperationTimeLimit(write.Pacing(), kPages));
        } else {
            loop.Run([&] { monitor.Tick(); }, {}, OperationTimeLimit(write.Pacing(), kPages));
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (monitor.LastOutcome() != MonitorOutcome::Completed) {
            state.SkipWithError(("write failed: " + bench::EndText(write)).c_str());
            return;
        }
        const double s = std::chrono::duration<double>(elapsed).count();
        state.SetIterationTime(s);
        seconds += s;
        ticks += loop.Ticks();
        earlyTicks += loop.EarlyTicks();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ms_per_page"] = seconds * 1000.0 / (kPages * iterations);
    state.counters["ticks_per_page"] = static_cast<double>(ticks) / (kPages * iterations);
    state.counters["early_ticks_per_page"] =
        static_cast<double>(earlyTicks) / (kPages * iterations);
    if (paced) {
        state.counters["wire_ms_per_page"] = bench::kWireMsPerPage;
    }
}

BENCHMARK(BM_Write1024Pages)
    ->ArgNames({"paced", "early"})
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
