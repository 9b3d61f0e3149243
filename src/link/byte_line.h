// What the link needs of the line to the box: write a frame, count the bytes queued, read
// what is queued. The serial port is one such line; a scripted line (the fuzz targets, the
// tests that count the polls of each step) is another.
#pragma once

#include <cstdint>

namespace pellox {

class ByteLine {
public:
    virtual ~ByteLine() = default;
    // At most `maximum` of the bytes queued now; never waits for bytes not yet arrived.
    virtual int Read(uint8_t* buffer, int maximum) = 0;
    // The count written; less than `count` when the line failed.
    virtual int Write(const uint8_t* buffer, int count) = 0;
    virtual int BytesWaiting() = 0;
};

}  // namespace pellox
