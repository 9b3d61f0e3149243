// The lines of an Intel HEX file (each starting with ':'): data records (type 00) at the
// base address that the extended segment (02) and linear (04) address records set, the
// end record (01), and the PL and SN parameter lines written as ":PL..." and ":SN...".
// Other record types are passed over.
#pragma once

#include <string_view>

#include "core/outcome.h"
#include "image/image_placer.h"
#include "image/program_image.h"
#include "image/record_fields.h"

namespace pellox {

// Reads one line (without its line end): its data into `placer`, its parameters and base
// address into `image`. EndRecord at the end record; Failed when the placement or a PL line
// fails (`failure` says why).
RecordLine ReadIntelHexLine(std::string_view line, ProgramImage& image, ImagePlacer& placer,
                            Result& failure);

}  // namespace pellox
