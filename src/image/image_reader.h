// The file reader: fills the program image from a Motorola S-record file, an Intel HEX
// file, an ELF file or a raw binary firmware file. It tells the forms apart and hands the
// file to the reader of its form (srecord_reader, intel_hex_reader, elf_reader); each of
// them puts its bytes through the one ImagePlacer.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/outcome.h"
#include "core/target_groups.h"
#include "image/file_status.h"
#include "image/program_image.h"
#include "image/progress_sink.h"

namespace pellox {

// How addresses share image pages is a column of the table of target groups
// (LayoutForGroup).

// Reads image.FilePath: as raw bytes when image.BinaryMode is 1, otherwise as a record
// file laid out for `targetGroup`. Ok when the image is ready; otherwise why not (a file
// that does not open or read, CodeSizeOver, ...), and the last-read record (FileSize,
// FileTimeStamp, LoadedPageCount, LoadedFilePath) matches no file. The file is opened for
// reading only, in both modes.
Result ReadImageFile(ProgramImage& image, uint8_t targetGroup, uint32_t programmerCapacity,
                     ProgressSink& progress);

// The same read over a file's content already in memory; `status` stands for the file's
// size and time stamp.
Result ReadImageData(ProgramImage& image, std::string_view content, const FileStatus& status,
                     uint8_t targetGroup, uint32_t programmerCapacity, ProgressSink& progress);

}  // namespace pellox
