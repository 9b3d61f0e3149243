#include "image/intel_hex_reader.h"

#include "image/parameter_lines.h"

namespace pellox {

RecordLine ReadIntelHexLine(std::string_view line, ProgramImage& image, ImagePlacer& placer,
                            Result& failure) {
    std::string_view mark = Field(line, 1, 2);
    if (mark == "PL") {
        return HandlePLLine(image, line, LineForm::IntelHex, failure) ? RecordLine::Next
                                                                      : RecordLine::Failed;
    }
    if (mark == "SN") {
        HandleSNLine(image, line, LineForm::IntelHex);
        return RecordLine::Next;
    }
    std::string_view type = Field(line, 7, 2);
    if (type == "00") {
        auto count = static_cast<uint16_t>(FieldValue(line, 1, 2));
        uint32_t start = image.AddressOffset + static_cast<uint32_t>(FieldValue(line, 3, 4));
        return placer.Put(start, count, HexDigits{line, 9}) ? RecordLine::Next : RecordLine::Failed;
    }
    if (type == "01") return RecordLine::EndRecord;
    if (type == "02" || type == "04") {
        int64_t base = FieldValue(line, 9, 4) * (type == "02" ? 16 : 65536);
        image.AddressOffset = static_cast<uint32_t>(base + FieldValue(line, 3, 4));
    }
    return RecordLine::Next;
}

}  // namespace pellox
