// Trace files are outside input (a user's, sent with a report): the simulated box's reading of
// a trace, and the replay of what it read, must never read or write past a buffer, loop
// without end or crash, whatever the text. The input is the trace; the replay then takes the
// frames the trace holds (each once as it is, the masked bytes given as 00) and one frame of
// the input's own first bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/box.h"
#include "sim/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    auto run = std::make_shared<pellox::sim::RecordedRun>();
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!pellox::sim::ReadRecordedRun(text, *run, error)) {
        if (error.empty()) std::abort();  // a refusal says why
        return 0;
    }
    for (const pellox::sim::TraceFrame& frame : run->frames) {
        if (frame.bytes.empty() || frame.bytes.size() > pellox::sim::kLongestTraceLineBytes)
            std::abort();
    }
    pellox::sim::Box box;
    box.Replay(run, {.speed = 1.0, .firstPieceAtOnce = true});
    for (const pellox::sim::TraceFrame& frame : run->frames) {
        std::vector<uint8_t> bytes;
        for (int b : frame.bytes) bytes.push_back(b == pellox::sim::kMaskedByte ? 0 : uint8_t(b));
        for (const pellox::sim::Output& out : box.Receive(bytes.data(), bytes.size()))
            if (out.pauseBeforeUs < 0) std::abort();
    }
    box.Receive(data, std::min<std::size_t>(size, 16));
    (void)box.ReplayAsksStop();
    return 0;
}
