/*
 * Splits the text into lines and gathers a list of problems, with one checker object carrying its
 * state from line to line. A line is sorted by its first characters and its digits are decoded to
 * bytes; the length is tested before the checksum and the fields whose positions depend on it.
 * Data records then hand their address range to a map that finds overlaps. The Intel HEX base
 * address, the written ranges and the end mark persist between calls, so lines must be fed in file
 * order.
 */
#include "image/record_check.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>

namespace pellox {

namespace {

// Both cases of letter count as digits. The -1 is what lets `Bytes` tell a bad character from the
// digit 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// `digits` is a minimum width, filled with zeros; a larger value is printed in full. "0x", 16
// digits and the terminating zero take 19 bytes, so any 64-bit value fits the buffer at the widths
// used here.
std::string Hex(uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// The address ranges written so far, each with the line that wrote it.
class WrittenRanges {
public:
    // The line of an earlier record that wrote any of [start, end], or 0.
    std::size_t Overlap(uint64_t start, uint64_t end, uint64_t& at) const {
        // `upper_bound` gives the first range that begins after `start`, so the one before it
        // begins at or before `start` and overlaps if it reaches that far. Otherwise the range
        // found overlaps if it begins no later than `end`. Ends are inclusive.
        auto it = ranges_.upper_bound(start);
        if (it != ranges_.begin()) {
            auto before = std::prev(it);
            if (before->second.end >= start) {
                at = start;
                return before->second.line;
            }
        }
        if (it != ranges_.end() && it->first <= end) {
            at = it->first;
            return it->second.line;
        }
        return 0;
    }
    void Add(uint64_t start, uint64_t end, std::size_t line) {
        // Join a range that ends right before this one, as consecutive records do.
        auto it = ranges_.lower_bound(start);
        if (it != ranges_.begin()) {
            auto before = std::prev(it);
            // With inclusive ends, 0x0000-0x000F followed by 0x0010-0x001F meets this test (0x0F +
            // 1 == 0x10) and becomes one range, 0x0000-0x001F.
            if (before->second.end + 1 == start) {
                before->second.end = end;
                return;
            }
        }
        ranges_[start] = {end, line};
    }

private:
    struct Range {
        uint64_t end;
        std::size_t line;
    };
    std::map<uint64_t, Range> ranges_;
};

class Checker {
public:
    Checker(std::size_t limit) : limit_(limit) {}

    void Line(std::size_t number, std::string_view line) {
        // Set before any test, since `Report`, `Data` and `End` take the line number from here.
        line_ = number;
        if (line.empty()) return;
        if (line[0] == ':') {
            // Parameter lines must leave before `IntelHex`, which would report the 'P' or 'S' as
            // no hexadecimal digit.
            if (line.substr(1, 2) == "PL" || line.substr(1, 2) == "SN") return;
            IntelHex(line);
        } else if (line[0] == 'S' && line.size() >= 2 && line[1] >= '0' && line[1] <= '9') {
            SRecord(line);
        } else if (line.substr(0, 2) == "PL" || line.substr(0, 2) == "SN") {
            return;
        } else {
            Report(
                "not a record: an S-record line begins with S0 to S9, an Intel HEX line "
                "with ':'");
        }
    }

    // Callable only on an rvalue, because it moves the list out and leaves the checker spent.
    std::vector<RecordProblem> Problems() && { return std::move(problems_); }

private:
    void Report(std::string problem) {
        // The list grows to `limit_` problems plus one closing note. The note makes the size
        // `limit_` + 1, so neither branch matches again and later problems are dropped, though
        // checking goes on.
        if (problems_.size() < limit_) {
            problems_.push_back({line_, std::move(problem)});
        } else if (problems_.size() == limit_) {
            problems_.push_back({line_, "more problems follow; the list ends here"});
        }
    }

    // The bytes of the hexadecimal digits from `from`; nullopt (and a report) when a
    // character is no digit or the digits are odd in number.
    std::optional<std::vector<uint8_t>> Bytes(std::string_view line, std::size_t from) {
        // All characters are checked before any is decoded, so the loop that builds the bytes
        // never meets a -1. `from` must not exceed the line's length, or the subtraction below
        // would wrap.
        for (std::size_t i = from; i < line.size(); ++i) {
            if (HexDigit(line[i]) < 0) {
                Report("column " + std::to_string(i + 1) + ": '" + std::string(1, line[i]) +
                       "' is no hexadecimal digit");
                return std::nullopt;
            }
        }
        if ((line.size() - from) % 2 != 0) {
            Report("an odd number of hexadecimal digits (" + std::to_string(line.size() - from) +
                   ")");
            return std::nullopt;
        }
        std::vector<uint8_t> bytes;
        for (std::size_t i = from; i + 1 < line.size(); i += 2) {
            bytes.push_back(static_cast<uint8_t>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1])));
        }
        return bytes;
    }

    void Data(uint64_t start, std::size_t size) {
        // An empty record writes nothing, and its inclusive end would lie before its start.
        if (size == 0) return;
        if (ended_) {
            Report("data after the end record of line " + std::to_string(endLine_));
        }
        const uint64_t end = start + size - 1;
        uint64_t at = 0;
        // The lookup has to precede `Add`; otherwise the record would find its own range.
        if (std::size_t earlier = written_.Overlap(start, end, at)) {
            Report("data at " + Hex(at, 8) + " overlaps data of line " + std::to_string(earlier));
        }
        written_.Add(start, end, line_);
    }

    void End() {
        // The first end record is the one that counts: a later one leaves `endLine_` as it is.
        if (!ended_) {
            ended_ = true;
            endLine_ = line_;
        }
    }

    void SRecord(std::string_view line) {
        const int type = line[1] - '0';
        // Address bytes by record type; 4 is no type.
        static constexpr int kAddressBytes[10] = {2, 2, 3, 4, -1, 2, 3, 4, 3, 2};
        const int addressBytes = kAddressBytes[type];
        if (addressBytes < 0) {
            Report("unknown record type S" + std::to_string(type));
            return;
        }
        auto bytes = Bytes(line, 2);
        if (!bytes) return;
        if (bytes->empty()) {
            Report("no byte count");
            return;
        }
        const std::size_t count = (*bytes)[0];
        // The count covers address, data and checksum but not itself. On a mismatch the line is
        // given up, as the last byte can't be relied on to be the checksum.
        if (count != bytes->size() - 1) {
            Report("length: the count says " + std::to_string(count) +
                   " bytes follow, the line "
                   "holds " +
                   std::to_string(bytes->size() - 1));
            return;
        }
        // Guarantees that the address bytes exist and that the data size computed below, `count -
        // addressBytes - 1`, doesn't wrap. An S1 record with count 19 carries 19 - 2 - 1 = 16 data
        // bytes.
        if (count < static_cast<std::size_t>(addressBytes) + 1) {
            Report("length: an S" + std::to_string(type) + " record needs at least " +
                   std::to_string(addressBytes + 1) + " bytes after the count");
            return;
        }
        unsigned sum = 0;
        for (std::size_t i = 0; i + 1 < bytes->size(); ++i) sum += (*bytes)[i];
        // The checksum is the ones' complement of the low byte of the sum. For S9030000FC the sum
        // is 0x03 and the complement 0xFC. A wrong checksum is reported without returning, so the
        // record's data still enters the overlap check.
        const auto expected = static_cast<uint8_t>(~sum);
        if (bytes->back() != expected) {
            Report("checksum " + Hex(bytes->back(), 2) + ", expected " + Hex(expected, 2));
        }
        uint64_t address = 0;
        for (int i = 0; i < addressBytes; ++i) address = address * 256 + (*bytes)[1 + i];
        if (type >= 1 && type <= 3) Data(address, count - addressBytes - 1);
        if (type >= 7) End();
    }

    void IntelHex(std::string_view line) {
        auto bytes = Bytes(line, 1);
        if (!bytes) return;
        if (bytes->size() < 5) {
            Report("length: a record holds at least 5 bytes (count, address, type, checksum)");
            return;
        }
        const std::size_t count = (*bytes)[0];
        if (count + 5 != bytes->size()) {
            Report("length: the count says " + std::to_string(count) +
                   " data bytes, the line "
                   "holds " +
                   std::to_string(bytes->size() - 5));
            return;
        }
        unsigned sum = 0;
        for (std::size_t i = 0; i + 1 < bytes->size(); ++i) sum += (*bytes)[i];
        // The two's complement makes all bytes of the record add up to 0 modulo 256. For
        // :00000001FF the sum is 1, giving 0xFF; a sum whose low byte is 0 gives 0x100, which the
        // cast turns into 0.
        const auto expected = static_cast<uint8_t>(0x100 - (sum & 0xFF));
        if (bytes->back() != expected) {
            Report("checksum " + Hex(bytes->back(), 2) + ", expected " + Hex(expected, 2));
        }
        const uint32_t offset = (*bytes)[1] * 256u + (*bytes)[2];
        const uint8_t type = (*bytes)[3];
        switch (type) {
            case 0x00:
                Data(base_ + offset, count);
                return;
            case 0x01:
                End();
                return;
            case 0x02:
            case 0x04:
                if (count != 2) {
                    Report("length: a type " + Hex(type, 2) + " record holds 2 data bytes");
                    return;
                }
                // Replaces the base for all data records that follow. Data bytes 10 00 give
                // 0x10000 in a type 02 record; 08 00 give 0x08000000 in a type 04 record.
                base_ = ((*bytes)[4] * 256u + (*bytes)[5]) * (type == 0x02 ? 16u : 65536u);
                return;
            case 0x03:
            case 0x05:
                return;
            default:
                Report("unknown record type " + Hex(type, 2) + " (00 to 05)");
                return;
        }
    }

    std::size_t limit_;
    std::size_t line_ = 0;
    std::vector<RecordProblem> problems_;
    WrittenRanges written_;
    uint64_t base_ = 0;  // Intel HEX: the extended segment or linear address
    bool ended_ = false;
    std::size_t endLine_ = 0;
};

}  // namespace

std::vector<RecordProblem> CheckRecords(std::string_view text, std::size_t limit) {
    Checker checker(limit);
    std::size_t number = 0, at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // Without this, the '\r' of a CRLF file would be reported as a bad character on each
        // record line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        checker.Line(++number, line);
        // Steps over the newline. After a last line without one, `at` passes the end of the text
        // and the loop stops; a final newline adds no extra empty line.
        at = end + 1;
    }
    return std::move(checker).Problems();
}

}  // namespace pellox
