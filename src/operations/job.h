// A long operation as an object: Erase, Write, Load and the firmware update each are a
// Job. A job is made with what it works on (the image, the blocks) and never changes it; it
// owns its own counters. It runs its start exchanges when the monitor starts it, then gives
// the monitor one step a tick (a frame, then its acknowledgement) until nothing is left. It
// says how it is paced, how far it has come, how it ended, and it can be asked to stop: the
// step in flight ends first, then no further frame goes out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/outcome.h"

namespace pellox {

class BoxSession;
struct ProgramImage;

// Timer periods the jobs are paced with.
inline constexpr int kFastTickPeriodMs = 1;   // Erase and Write
inline constexpr int kSlowTickPeriodMs = 10;  // Load and firmware update

// Ticks without an answer after a sent step before "Time out error!".
inline constexpr int32_t kEraseBudgetTicks = 200;
inline constexpr int32_t kWriteBudgetTicks = 5000;
inline constexpr int32_t kLoadBudgetTicks = 100;
inline constexpr int32_t kFirmwareBudgetTicks = 200;

// Progress factors of the acknowledged steps (the bar shows values above 100 as full).
inline constexpr uint32_t kProgressFactor = 150;          // Erase, Write, Load
inline constexpr uint32_t kFirmwareProgressFactor = 105;  // firmware update

// How the monitor paces a job, and what it says of the job's end.
struct JobPacing {
    int periodMs = kFastTickPeriodMs;  // the ticker's period
    int32_t budgetTicks = 0;           // ticks without an answer before "Time out error!"
    Outcome completed = Outcome::Ok;   // a job that ran through
    Outcome refused = Outcome::Ok;     // an answer that is not an acknowledgement
    // A time-out takes the progress bar back to 0 (Erase and Write; Load and the firmware
    // update leave it where it stood).
    bool resetBarOnTimeOut = false;
};

// The bar's position after `steps` of `total` steps at `factor` (a total of 0 counts as 1).
inline int BarPosition(unsigned steps, unsigned total, uint32_t factor) {
    return static_cast<int>(uint64_t{steps} * factor / (total ? total : 1));
}

// How far a job has come: steps acknowledged of the steps it will send (pages, blocks),
// and the position of the progress bar (0 to 100; above 100 shows full).
struct JobProgress {
    unsigned done = 0;
    unsigned total = 0;
    int position = 0;
};

// What one send step did.
struct StepOutcome {
    enum class Kind {
        Sent,         // the step's frames went out: the answer phase follows
        WriteFailed,  // a frame was not written in full: "Programmer is broken"
        Finished,     // nothing was left to send: the job completes
        Failed,       // the step ended the job with `result` (e.g. a failed end poll)
    };
    Kind kind = Kind::Sent;
    Result result;

    static StepOutcome Sent() { return {Kind::Sent, {}}; }
    static StepOutcome WriteFailed() { return {Kind::WriteFailed, {}}; }
    static StepOutcome Finished() { return {Kind::Finished, {}}; }
    static StepOutcome Failed(Result result) { return {Kind::Failed, std::move(result)}; }
};

class Job {
public:
    explicit Job(BoxSession& box) : box_(box) {}
    virtual ~Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // What the job is called in the texts that tell of it ("Write").
    virtual const char* Name() const = 0;
    virtual JobPacing Pacing() const = 0;

    // Whether the job can start with what it was given (the image, the erase list): a
    // refusal here comes before anything is shown or sent.
    virtual Result Ready() const { return Outcome::Ok; }
    // Sets its counters to the start and runs the start exchanges (the family's preparation
    // frames, the start command). Ok: the monitor paces the steps from here; anything else
    // ends the job before a step was sent.
    virtual Result Start() = 0;
    // Sends the next step's frame (or frames), or reports that nothing is left.
    virtual StepOutcome SendStep() = 0;
    // What the next SendStep sends, in words, for a trace of the frames: "Write page 5 of 12
    // at 0x0001FF00", "Erase end marker", "Load page list". By default the job's name and
    // the number of the step.
    virtual std::string StepName() const;
    // Counts the acknowledged step.
    virtual void AcknowledgeStep() = 0;
    // Runs once the job has completed; may add a second result (the firmware update's
    // restart that the box did not acknowledge).
    virtual Result AfterCompletion() { return Outcome::Ok; }
    virtual JobProgress Progress() const = 0;
    // What the steps of Progress() count, in words: "pages" or "blocks".
    virtual const char* StepUnit() const { return "pages"; }
    // What a stop leaves behind, in words: "Write stopped after 412 of 1024 pages: the
    // target's flash is incomplete."
    virtual std::string StoppedText() const = 0;
    // What a stop that came before the job began leaves behind: "Write stopped before it
    // began: nothing of it was sent."
    std::string NotStartedText() const;
    // True when a stop of this job must be followed by a Disconnect (a target in the middle
    // of programming is taken out of boot mode).
    virtual bool DisconnectAfterStop() const { return false; }
    // True when the box restarts once the job has completed (the firmware update): the
    // front end looks for it again.
    virtual bool RestartsTheBox() const { return false; }

    // Asks the job to stop: the step in flight ends (its answer is taken, or its budget runs
    // out), then nothing more is sent and the job ends with Stopped. Asked before the job
    // runs, it is kept: the run then ends at once, with nothing of the job sent. The request
    // is used up when the job ends.
    void Cancel() { cancelRequested_ = true; }
    bool CancelRequested() const { return cancelRequested_; }

    bool Ended() const { return result_.has_value(); }
    // How the job ended: its main result, and what came after a completion.
    const Result& EndResult() const { return *result_; }
    const Result& FollowUp() const { return followUp_; }
    // True when the job did all it was asked and nothing after it failed.
    bool Succeeded() const {
        return result_ && result_->Succeeded() && followUp_.outcome == Outcome::Ok;
    }

    // Called by the monitor.
    void End(Result result) {
        result_ = std::move(result);
        cancelRequested_ = false;
    }
    void SetFollowUp(Result result) { followUp_ = std::move(result); }
    // Forgets how the job ended before, ahead of a new run; a stop asked for meanwhile
    // stays asked.
    void Reset() {
        result_.reset();
        followUp_ = Result();
    }

protected:
    BoxSession& box_;

private:
    std::optional<Result> result_;
    Result followUp_;
    bool cancelRequested_ = false;
};

// Ready for the jobs that send an image: ImageFormat when it holds no page.
Result ImageReady(const ProgramImage& image);

// "Write stopped after 412 of 1024 pages: the target's flash is incomplete."
std::string StoppedAfter(const char* name, unsigned done, unsigned total, const char* unit,
                         const char* consequence);

}  // namespace pellox
