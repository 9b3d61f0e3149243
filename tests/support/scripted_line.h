// A line to the box that the test plays: every write is kept as one frame, the replies the
// host reads are queued by the test (in advance, or not at all), one for each frame: a reply
// queued arrives as the next frame not yet answered is written, as a box answers. A pauser
// counts each pause against the frame written last, without sleeping. With the replies
// queued in advance a read-first poll takes its reply without a pause and a pause-first poll
// after one; with no reply every poll of the budget pauses once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "link/byte_line.h"

namespace pellox::testing {

class ScriptedLine final : public ByteLine {
public:
    // The reply to the next frame written that has none yet.
    void Queue(const std::vector<uint8_t>& bytes) { replies_.push_back(bytes); }

    int Read(uint8_t* buffer, int maximum) override {
        const int n = std::min<int>(maximum, static_cast<int>(queued_.size()));
        std::copy_n(queued_.begin(), n, buffer);
        queued_.erase(queued_.begin(), queued_.begin() + n);
        return n;
    }
    int Write(const uint8_t* buffer, int count) override {
        frames.emplace_back(buffer, buffer + count);
        if (!replies_.empty()) {
            queued_.insert(queued_.end(), replies_.front().begin(), replies_.front().end());
            replies_.pop_front();
        }
        return count;
    }
    int BytesWaiting() override { return static_cast<int>(queued_.size()); }

    // The command codes of the frames written, in order.
    std::vector<uint8_t> Codes() const {
        std::vector<uint8_t> codes;
        for (const auto& f : frames) codes.push_back(f.size() > 1 ? f[1] : 0);
        return codes;
    }

    std::vector<std::vector<uint8_t>> frames;

private:
    std::deque<std::vector<uint8_t>> replies_;  // not yet sent: one for each frame to come
    std::deque<uint8_t> queued_;                // sent, not yet read
};

class FramePauser final : public Pauser {
public:
    explicit FramePauser(const ScriptedLine& line) : line_(line) {}
    void PauseMs(int milliseconds) override {
        const int code = line_.frames.empty() ? -1 : line_.frames.back().at(1);
        pauses.push_back({code, milliseconds});
    }
    // The lengths of the pauses taken while `code` was the frame written last.
    std::vector<int> After(uint8_t code) const {
        std::vector<int> lengths;
        for (const auto& [c, ms] : pauses)
            if (c == code) lengths.push_back(ms);
        return lengths;
    }

    std::vector<std::pair<int, int>> pauses;  // frame code, milliseconds

private:
    const ScriptedLine& line_;
};

}  // namespace pellox::testing
