// A bare pseudo-terminal for tests of SerialPort itself: the test writes and reads the
// master side directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pellox::testing {

class RawPty {
public:
    RawPty();
    ~RawPty();
    bool ok() const { return master_ >= 0; }
    const std::string& DevicePath() const { return path_; }
    void Send(const std::vector<uint8_t>& bytes);
    // What the host side wrote, waiting up to `timeoutMs` for `count` bytes.
    std::vector<uint8_t> Receive(std::size_t count, int timeoutMs = 1000);

private:
    int master_ = -1;
    std::string path_;
};

// Line settings of a terminal as seen through its own descriptor.
struct LineSettings {
    int outputRate = 0;
    bool eightDataBits = false;
    bool twoStopBits = false;
    bool canonical = true;
    bool echo = true;
    bool parity = false;
    bool softwareFlowControl = true;  // IXON, IXOFF or IXANY
    bool parityMarking = true;        // PARMRK or INPCK
};
LineSettings ReadLineSettings(const std::string& device);

// Open descriptors of this process.
int CountOpenDescriptors();

}  // namespace pellox::testing
