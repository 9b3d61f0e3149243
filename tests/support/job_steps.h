// What the tests of jobs share: a listener that tells how each job ended as the window
// does, and the monitor's ticker as the test ticks by hand.
#pragma once

#include "core/clock.h"
#include "core/outcome.h"
#include "operations/operation_monitor.h"
#include "support/recording_messages.h"

namespace pellox::testing {

// Records the message each job ended with, and its follow-up.
class TellingListener final : public JobListener {
public:
    explicit TellingListener(RecordingMessages& messages) : messages_(messages) {}
    void JobEnded(Job& job) override {
        if (job.EndResult().HasMessage()) messages_.Show(MessageOf(job.EndResult()));
        if (job.FollowUp().HasMessage()) messages_.Show(MessageOf(job.FollowUp()));
    }

private:
    RecordingMessages& messages_;
};

// The ticker a monitor arms and stops, with its period; nothing ticks it (the test calls the
// monitor's tick itself).
class ArmedTicker final : public Ticker {
public:
    void Start(int periodMs) override { period = periodMs; }
    void Stop() override { period = 0; }
    bool Armed() const { return period != 0; }
    int period = 0;  // 0 while stopped
};

}  // namespace pellox::testing
