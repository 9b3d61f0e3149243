// The lines of a Motorola S-record file: S1, S2 and S3 data records, and the PL and SN
// parameter lines written without a prefix. Other lines (S0, S5, S7-S9, anything else)
// carry nothing the image needs and are passed over.
#pragma once

#include <string_view>

#include "core/outcome.h"
#include "image/image_placer.h"
#include "image/program_image.h"
#include "image/record_fields.h"

namespace pellox {

// Reads one line (without its line end): its data into `placer`, its parameters into
// `image`. Failed when the placement or a PL line fails (`failure` says why).
RecordLine ReadSRecordLine(std::string_view line, ProgramImage& image, ImagePlacer& placer,
                           Result& failure);

}  // namespace pellox
