#include "image/record_file_reader.h"

#include <algorithm>
#include <cstring>

#include "image/intel_hex_reader.h"
#include "image/srecord_reader.h"

namespace pellox {

RecordFileReader::RecordFileReader(ProgramImage& image, ImageLayout layout, uint32_t capacity,
                                   uint64_t progressTotal, Result& failure, ProgressSink& progress)
    : image_(image),
      failure_(failure),
      placer_(image, layout, capacity, progressTotal, failure, progress) {}

RecordFileReader::LinesRead RecordFileReader::ReadLines(std::string_view text, bool last,
                                                        std::size_t& used) {
    const char* data = text.data();
    std::size_t size = text.size();
    std::size_t pos = 0;
    LinesRead outcome = LinesRead::More;
    while (pos < size) {
        const void* newline = std::memchr(data + pos, '\n', size - pos);
        if (!newline && !last) break;
        std::size_t end = newline ? static_cast<const char*>(newline) - data : size;
        std::string_view line(data + pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = end + 1;
        if (line.empty()) continue;
        RecordLine result = line[0] == ':' ? ReadIntelHexLine(line, image_, placer_, failure_)
                                           : ReadSRecordLine(line, image_, placer_, failure_);
        if (result == RecordLine::Failed) return LinesRead::Failed;
        if (result == RecordLine::EndRecord) {
            outcome = LinesRead::EndRecord;
            break;
        }
    }
    used = std::min(pos, size);
    return outcome;
}

}  // namespace pellox
