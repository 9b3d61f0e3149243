#include "image/srecord_reader.h"

#include "image/parameter_lines.h"

namespace pellox {

RecordLine ReadSRecordLine(std::string_view line, ProgramImage& image, ImagePlacer& placer,
                           Result& failure) {
    std::string_view mark = Field(line, 0, 2);
    if (mark.size() < 2) return RecordLine::Next;
    if (mark[0] == 'S' && mark[1] >= '1' && mark[1] <= '3') {
        // S1, S2, S3: 4, 6 or 8 address digits; the count covers address and checksum.
        uint32_t addressBytes = static_cast<uint32_t>(mark[1] - '1') + 2;
        std::size_t digits = 2 * addressBytes;
        auto count =
            static_cast<uint16_t>(FieldValue(line, 2, 2) - static_cast<int64_t>(addressBytes) - 1);
        auto start = static_cast<uint32_t>(FieldValue(line, 4, digits));
        return placer.Put(start, count, HexDigits{line, 4 + digits}) ? RecordLine::Next
                                                                     : RecordLine::Failed;
    }
    if (mark == "PL") {
        return HandlePLLine(image, line, LineForm::SRecord, failure) ? RecordLine::Next
                                                                     : RecordLine::Failed;
    }
    if (mark == "SN") HandleSNLine(image, line, LineForm::SRecord);
    return RecordLine::Next;
}

}  // namespace pellox
