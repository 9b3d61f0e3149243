// Jobs run from a state a test has set: the job's steps on the monitor without its start
// (which would set the state afresh), a listener that tells how each job ended as the
// window does, and the monitor's timers as the test ticks them by hand.
#pragma once

#include <map>

#include "core/clock.h"
#include "core/outcome.h"
#include "operations/operation_monitor.h"
#include "support/recording_messages.h"

namespace pellox::testing {

// `J`'s steps from the operation state as it stands.
template <class J>
class FromState final : public J {
public:
    using J::J;
    Result Ready() const override { return Outcome::Ok; }
    Result Start() override { return Outcome::Ok; }
};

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

// The timers a monitor arms and stops, by id with their period; nothing ticks them (the test
// calls the monitor's tick itself).
class ArmedTimers final : public TimerService {
public:
    void Start(int id, int periodMs) override { armed[id] = periodMs; }
    void Stop(int id) override { armed.erase(id); }
    bool Armed() const { return armed.count(kMonitorTimerId) != 0; }
    std::map<int, int> armed;
};

}  // namespace pellox::testing
