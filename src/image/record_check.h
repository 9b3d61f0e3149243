// The strict reading of an image file: everything the lenient reader lets pass, told line
// by line, for people who want to know what is wrong with a file. It changes nothing in how
// the window or the commands read files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellox {

struct RecordProblem {
    std::size_t line = 0;  // from 1
    std::string problem;   // what is wrong and what was expected
};

// Checks every line of an S-record or Intel HEX text: characters that are no hexadecimal
// digits, lengths that disagree with the byte count, checksums, unknown record types, data
// that overlaps data of an earlier line, data after the end record, and lines that are no
// record at all. PL and SN parameter lines and empty lines pass. The problems come in line
// order; at most `limit` of them (a note closes a longer list).
std::vector<RecordProblem> CheckRecords(std::string_view text, std::size_t limit = 1000);

}  // namespace pellox
