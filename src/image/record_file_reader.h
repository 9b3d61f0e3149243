// The lines of a record file, each handed to the reader of its form: a line that starts
// with ':' is Intel HEX, any other S-record. A file may mix the two; the first Intel HEX end
// record ends the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/outcome.h"
#include "image/image_placer.h"
#include "image/program_image.h"

namespace pellox {

class RecordFileReader {
public:
    RecordFileReader(ProgramImage& image, ImageLayout layout, uint32_t capacity,
                     uint64_t progressTotal, Result& failure, ProgressSink& progress);

    enum class LinesRead { More, EndRecord, Failed };

    // Reads the lines of `text` that end in a line end, and with `last` the rest of it as
    // the last line, up to an Intel HEX end record. `used` tells how many characters were
    // taken: a file read in pieces goes on with the rest. Failed after a failure (`failure`
    // says which).
    LinesRead ReadLines(std::string_view text, bool last, std::size_t& used);

    // Ends the read once every line has been read. False after a failure (`failure` says
    // which).
    bool Finish() { return placer_.Finish(); }

private:
    ProgramImage& image_;
    Result& failure_;
    ImagePlacer placer_;
};

}  // namespace pellox
