// How far the reading of an image file has come, for the loading dialog's bar.
#pragma once

namespace pellox {

// Where a reader reports how far it has come (0 to 100); the loading dialog renders it on
// its progress bar.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void SetPosition(int position) = 0;
};

class NoProgress final : public ProgressSink {
public:
    void SetPosition(int) override {}
};

}  // namespace pellox
