/*
 * Reads the fault table from the documentation page, turns a row into a simulated fault, a target,
 * an input file and a command line, and afterwards compares the program's outcome with the row.
 * Constructing a FaultRun never reports a bad row; it leaves members unset, so Problem must come
 * back empty before the run and before Check, which dereferences the target. Check looks at the
 * exit status, output and time first, and compares the flash or the store only when the program
 * claimed success.
 */
#include "support/fault_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/false_success.h"
#include "support/flash_pieces.h"
#include "support/srecord_text.h"
#include "support/store_image.h"
#include "support/test_files.h"

namespace pellox::testing {
namespace {

constexpr const char* kHeader = "| target | fault | reply | operation |";

std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    auto e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Rows are taken from the first table whose header starts with kHeader. A page that cannot be
// opened gives an empty list, not an error.
std::vector<FaultRow> ReadTable(const std::string& path) {
    std::ifstream in(path);
    std::vector<FaultRow> rows;
    std::string line;
    bool inTable = false;
    // The count starts at 1 and includes the lines outside the table, because it becomes the row's
    // line in the page.
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        if (line.rfind(kHeader, 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        // The first line that does not begin with a bar ends the table and the reading, so later
        // tables are ignored.
        if (line.empty() || line[0] != '|') break;
        if (line.rfind("|---", 0) == 0) continue;
        std::vector<std::string> cells;
        // Dropping the leading bar keeps an empty cell from appearing in front and shifting each
        // column by one.
        std::stringstream cut(line.substr(1));
        std::string cell;
        while (std::getline(cut, cell, '|')) cells.push_back(Trim(cell));
        FaultRow row;
        // Set before parsing so that a row that fails below can still be named by its line.
        row.line = number;
        try {
            if (cells.size() < 8) throw std::invalid_argument("8 cells");
            // The whole row is built before it is assigned, so a throwing stoi leaves only the
            // line number set. Base 16 accepts a 0x prefix: "0x0B" becomes 11.
            row = {number,
                   cells[0],
                   cells[1],
                   std::stoi(cells[2], nullptr, 16),
                   cells[3],
                   std::stoi(cells[4]),
                   cells[5],
                   std::stoi(cells[6]),
                   std::stoi(cells[7])};
        } catch (const std::exception&) {
            row.fault.clear();
        }
        rows.push_back(row);
    }
    return rows;
}

struct TargetInfo {
    sim::TargetKind kind;
    const char* group;     // --group
    uint32_t fileAddress;  // where the file of Write and Load lies in the code flash
};

const std::map<std::string, TargetInfo>& Targets() {
    // Each file address lies 128 bytes below a round boundary, such as 0x1FF80 below 0x20000, so
    // the file starts in the middle of a 256-byte page and crosses that boundary.
    static const std::map<std::string, TargetInfo> targets{
        {"RL78", {sim::TargetKind::RL78, "rl78", 0x0001FF80}},
        {"RL78G10", {sim::TargetKind::RL78G10, "rl78g10", 0x00000380}},
        {"RX1xx-RX2xx", {sim::TargetKind::RX1xx, "rx1xx", 0xFFFEFF80}},
        {"RX61x-RX64x", {sim::TargetKind::RX61x, "rx61x", 0xFFFEFF80}},
        {"RX65x-RX72x", {sim::TargetKind::RX65x, "rx65x", 0xFFFEFF80}},
        {"RA", {sim::TargetKind::RA6, "ra6", 0x0000FF80}},
    };
    return targets;
}

// Not a multiple of 256: after the first 128 bytes come 11 full pages and 56 bytes, so the last
// page is partly filled too.
constexpr std::size_t kFileBytes = 3000;

}  // namespace

const std::vector<FaultRow>& FaultTable() {
    static const std::vector<FaultRow> rows = ReadTable(PELLOX_DOCS_DIR "/reliability.md");
    return rows;
}

void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << "docs/reliability.md line " << row.line;
}

std::string FaultRowName(const FaultRow& row) {
    char reply[8];
    // The mask keeps the code to two digits, so the text fits the buffer even for the default of
    // -1, which prints as 0xFF.
    std::snprintf(reply, sizeof reply, "0x%02X", row.reply & 0xFF);
    std::string name = "line_" + std::to_string(row.line) + "_" + row.target + "_" + row.fault +
                       "_" + reply + "_" + row.operation;
    // Test names may hold only letters, digits and underscores: "RX61x-RX64x" becomes
    // "RX61x_RX64x". The line number keeps the names distinct after this.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

std::optional<sim::Fault> FaultOf(const FaultRow& row) {
    using K = sim::Fault::Kind;
    // "split" and "cut" share one kind; only the fields set below for "cut" tell them apart.
    static const std::map<std::string, K> kinds{
        {"silent", K::NoAnswer},   {"status", K::WrongStatus}, {"mark", K::WrongMark},
        {"split", K::Split},       {"pieces", K::Pieces},      {"cut", K::Split},
        {"stray", K::StrayBefore}, {"delay", K::Delay},        {"gone", K::Unplug}};
    auto it = kinds.find(row.fault);
    // An unreadable row ends here as well, since its fault name is empty.
    if (it == kinds.end()) return std::nullopt;
    sim::Fault fault;
    fault.kind = it->second;
    if (row.fault == "pieces") {  // as a USB device hands on a long reply: 8 bytes every 2 ms
        fault.splitAt = 8;
        fault.pauseMs = 2;
    }
    if (row.fault == "cut") {  // the head and one byte, and the rest never comes
        fault.splitAt = 5;
        fault.cutAfter = 5;
    }
    fault.code = static_cast<uint8_t>(row.reply);
    fault.after = row.after;
    return fault;
}

std::optional<sim::TargetKind> TargetKindOf(const std::string& target) {
    auto it = Targets().find(target);
    if (it == Targets().end()) return std::nullopt;
    return it->second.kind;
}

const std::vector<std::string>& TableOperations() {
    static const std::vector<std::string> operations = {"probe", "Connect", "Erase",
                                                        "Write", "Load",    "Firmware"};
    return operations;
}

// The row is kept by reference and must outlive this object; the rows of FaultTable do, being
// static.
FaultRun::FaultRun(const FaultRow& row, const std::string& folder)
    : fault(FaultOf(row)), row_(row) {
    const auto found = Targets().find(row.target);
    if (found == Targets().end()) return;
    const TargetInfo& t = found->second;
    target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(t.kind));
    fileAddress_ = t.fileAddress;
    if (row.operation == "Erase") {
        for (const sim::SimBlock& b : target->Blocks()) {
            // A block's two addresses are put in order first, and both belong to the block, hence
            // the + 1. The fill is 0x00 because erased flash is expected to read 0xFF, so an
            // erased block stands out.
            const uint32_t first = std::min(b.start, b.end), last = std::max(b.start, b.end);
            target->Preload(first, sim::Bytes(last - first + 1, 0x00));
        }
    }
    data_ = Pattern(kFileBytes, 7);
    if (row.operation == "probe") args = {"probe"};
    if (row.operation == "Connect") args = {"info"};
    // These block numbers must match the ones that Check expects to find erased.
    if (row.operation == "Erase") args = {"erase", "--blocks", "1,2"};
    if (row.operation == "Write" || row.operation == "Load") {
        // `folder` is prepended as it stands, so it needs its trailing separator. The process id
        // and line keep test processes that run side by side from overwriting each other's files.
        const std::string file = folder + "pellox_fault_" + std::to_string(::getpid()) + "_" +
                                 std::to_string(row.line) + ".mot";
        std::ofstream(file, std::ios::binary) << SRecords(t.fileAddress, data_);
        files_.push_back(file);
        args = {row.operation == "Write" ? "write" : "load", file};
    }
    if (row.operation == "Firmware") args = {"firmware", PELLOX_TEST_DATA_DIR "/image/sample.bin"};
    // Only info, erase, write and load are given the target's group.
    if (!args.empty() && args[0] != "probe" && args[0] != "firmware")
        args.insert(args.end(), {"--group", t.group});
    if (!args.empty()) args.push_back("--json");
}

std::string FaultRun::Problem() const {
    // Tested first because an unreadable row has an empty target and operation too, and the line
    // number is the useful thing to report.
    if (!fault) return "line " + std::to_string(row_.line) + " cannot be read";
    if (!target) return "unknown target " + row_.target;
    if (args.empty()) return "unknown operation " + row_.operation;
    return {};
}

FaultRun::~FaultRun() {
    for (const std::string& path : files_) std::remove(path.c_str());
}

// Expectations let the later checks go on, while assertions stop where the next step needs the
// value. `box` must be the one the program talked to, since its fault count and store are read
// here.
void FaultRun::Check(int exitCode, const std::string& out, const std::string& err, double seconds,
                     const sim::Box& box) const {
    const FaultRow& row = row_;
    EXPECT_EQ(exitCode, row.exitCode) << out << err;
    EXPECT_NE((out + err).find(row.message), std::string::npos) << out << err;
    EXPECT_LT(seconds, row.withinSeconds);
    // A row whose fault never reached the wire tests nothing.
    EXPECT_GE(box.FaultsApplied(), 1u) << "the fault never reached the wire";
    // What a script reads agrees with the exit status.
    std::string text = out;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // The JSON result is the last line of the output; anything printed before it is skipped.
    const std::size_t lineStart = text.rfind('\n');
    // Parsing without exceptions yields a discarded value for bad text, which then fails the
    // is_object test below.
    const nlohmann::json json = nlohmann::json::parse(
        lineStart == std::string::npos ? text : text.substr(lineStart + 1), nullptr, false);
    ASSERT_TRUE(json.is_object() && json.contains("ok")) << "no JSON result: " << out;
    EXPECT_EQ(json["ok"].get<bool>(), exitCode == 0) << out;

    // A run that reported failure makes no claim about the contents, so they are not compared.
    if (exitCode != 0) return;
    if (row.operation == "Write") {
        EXPECT_EQ(ReadFlashPieces(*target, fileAddress_, data_.size()), data_)
            << kFalseSuccess << "the flash does not hold the file";
    }
    if (row.operation == "Erase") {
        // Blocks 1 and 2 erased whole, every other block as it was.
        const std::vector<sim::SimBlock>& blocks = target->Blocks();
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const uint32_t first = std::min(blocks[i].start, blocks[i].end);
            const uint32_t last = std::max(blocks[i].start, blocks[i].end);
            const auto bytes = target->ReadFlash(first, last - first + 1);
            ASSERT_TRUE(bytes) << "block " << i;
            // Blocks count from 0, so block 0 and those from 3 on must still hold the 0x00 that
            // the constructor loaded.
            const uint8_t expected = (i == 1 || i == 2) ? 0xFF : 0x00;
            EXPECT_TRUE(std::all_of(bytes->begin(), bytes->end(),
                                    [expected](uint8_t v) { return v == expected; }))
                << kFalseSuccess << "block " << i << " is not "
                << (expected ? "erased" : "as it was");
        }
    }
    if (row.operation == "Load") {
        const sim::StoreTransfer& load = box.Store().Load();
        EXPECT_TRUE(load.closed) << kFalseSuccess << "the store's transfer was not closed";
        // The bytes must also lie at the right addresses, so the file's start address goes into
        // the comparison.
        EXPECT_TRUE(StoreHolds(load, fileAddress_, data_))
            << kFalseSuccess << "the store does not hold the file at its addresses";
    }
    if (row.operation == "Firmware") {
        const sim::StoreTransfer& store = box.Store().Firmware();
        EXPECT_TRUE(store.closed) << kFalseSuccess << "the firmware transfer was not closed";
        std::vector<uint8_t> padded =
            testing::ReadFileBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
        // An empty file would give an empty expectation, which a store that received nothing could
        // match.
        ASSERT_FALSE(padded.empty());
        // The expected image is rounded up to whole 256-byte pages with 0xFF: 1000 bytes become
        // 1024, while 512 stay 512.
        padded.resize((padded.size() + 255) / 256 * 256, 0xFF);
        EXPECT_EQ(store.Pages(), padded) << kFalseSuccess << "the store does not hold the firmware";
    }
}

}  // namespace pellox::testing
