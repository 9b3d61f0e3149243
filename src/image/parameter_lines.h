// PL and SN lines: parameter values that an image file carries beside its data. The
// reader hands each such line here; the values travel to the box with a Load.
#pragma once

#include <string_view>

#include "core/outcome.h"
#include "image/program_image.h"

namespace pellox {

// Intel HEX lines carry a leading ':', S-record lines none.
enum class LineForm { IntelHex, SRecord };

// A line whose characters after the prefix begin with "PL": eight decimal digits, with or
// without "=" before them, stored as packed BCD in `image.PL`. A digit field holding a
// letter A-F breaks the digit rule: `failure` says so (BcdFormatErrorHex or
// BcdFormatErrorSRecord) and the result is false (the read ends). Other characters pass the
// rule and make the value 0xFFFFFFFF.
bool HandlePLLine(ProgramImage& image, std::string_view line, LineForm form, Result& failure);

// A line whose characters after the prefix begin with "SN": sets SerialPagePending and,
// for the keys ADDR, DATE, STAR and "MAX ", the value of eight hexadecimal digits.
void HandleSNLine(ProgramImage& image, std::string_view line, LineForm form);

}  // namespace pellox
