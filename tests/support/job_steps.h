// Jobs run from a state a test has set: the job's steps on the monitor without its start
// (which would set the state afresh), and a listener that tells how each job ended as the
// window does.
#pragma once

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

}  // namespace pellox::testing
