// Every fault the simulated box can inject, on the replies of the exchange a row names, for
// the target group it names, run through the pellox program as a user runs it. The cases are
// the table of docs/reliability.md, read whole: each row is a test of its own, so a row added
// to the page runs without a change here, and the page and the test cannot drift apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "sim/box_store.h"
#include "sim/pty_simulator.h"
#include "sim/target.h"
#include "support/flash_pieces.h"
#include "support/process.h"
#include "support/srecord_text.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;

struct Row {
    std::size_t line = 0;  // in the page, for the test's name
    std::string target, fault;
    int reply = -1;  // the command code whose replies the fault spoils
    std::string operation;
    int after = 0;
    std::string message;
    int exitCode = 0;
    int withinSeconds = 0;
};

std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    auto e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

constexpr const char* kHeader = "| target | fault | reply | operation |";

// The rows of the table whose header begins with kHeader. A row that cannot be read keeps
// its place with an empty fault, so that its test fails and names it.
std::vector<Row> ReadTable(const std::string& path) {
    std::ifstream in(path);
    std::vector<Row> rows;
    std::string line;
    bool inTable = false;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        if (line.rfind(kHeader, 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        if (line.empty() || line[0] != '|') break;
        if (line.rfind("|---", 0) == 0) continue;
        std::vector<std::string> cells;
        std::stringstream cut(line.substr(1));
        std::string cell;
        while (std::getline(cut, cell, '|')) cells.push_back(Trim(cell));
        Row row;
        row.line = number;
        try {
            if (cells.size() < 8) throw std::invalid_argument("8 cells");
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

// A row in a test's name and messages: where it stands in the page.
void PrintTo(const Row& row, std::ostream* out) {
    *out << "docs/reliability.md line " << row.line;
}

const std::vector<Row>& Table() {
    static const std::vector<Row> rows = ReadTable(PELLOX_DOCS_DIR "/reliability.md");
    return rows;
}

// The faults of the table's first column.
std::optional<sim::Fault> FaultOf(const std::string& name) {
    using K = sim::Fault::Kind;
    sim::Fault fault;
    static const std::map<std::string, K> kinds{
        {"silent", K::NoAnswer},   {"status", K::WrongStatus}, {"mark", K::WrongMark},
        {"split", K::Split},       {"pieces", K::Pieces},      {"cut", K::Split},
        {"stray", K::StrayBefore}, {"delay", K::Delay},        {"gone", K::Unplug}};
    auto it = kinds.find(name);
    if (it == kinds.end()) return std::nullopt;
    fault.kind = it->second;
    if (name == "pieces") {  // as a USB device hands on a long reply: 8 bytes every 2 ms
        fault.splitAt = 8;
        fault.pauseMs = 2;
    }
    if (name == "cut") {  // the head and one byte, and the rest never comes
        fault.splitAt = 5;
        fault.cutAfter = 5;
    }
    return fault;
}

// The targets of the table: the simulated target, the options that describe it to pellox,
// and where the file of Write and Load lies in its code flash (across a block boundary).
struct Target {
    sim::TargetKind kind;
    std::vector<std::string> options;
    uint32_t fileAddress;
};

const std::map<std::string, Target>& Targets() {
    static const std::map<std::string, Target> targets{
        {"RL78", {sim::TargetKind::RL78, {"--group", "rl78"}, 0x0001FF80}},
        {"RL78G10", {sim::TargetKind::RL78G10, {"--group", "rl78g10"}, 0x00000380}},
        {"RX1xx-RX2xx", {sim::TargetKind::RX1xx, {"--group", "rx1xx"}, 0xFFFEFF80}},
        {"RX61x-RX64x", {sim::TargetKind::RX61x, {"--group", "rx61x"}, 0xFFFEFF80}},
        {"RX65x-RX72x", {sim::TargetKind::RX65x, {"--group", "rx65x"}, 0xFFFEFF80}},
        {"RA", {sim::TargetKind::RA6, {"--group", "ra6"}, 0x0000FF80}},
    };
    return targets;
}

const std::vector<std::string> kOperations = {"probe", "Connect", "Erase",
                                              "Write", "Load",    "Firmware"};

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file of 3000 bytes that differ from page to page (as many pages as the RL78 file of
// the first table had, give or take one).
constexpr std::size_t kFileBytes = 3000;

TEST(FaultTable, EveryRowNamesATargetAFaultAndAnOperation) {
    std::map<std::string, int> perTarget;
    ASSERT_FALSE(Table().empty());
    for (const Row& row : Table()) {
        SCOPED_TRACE("line " + std::to_string(row.line));
        EXPECT_TRUE(FaultOf(row.fault)) << row.fault;
        EXPECT_TRUE(Targets().count(row.target)) << row.target;
        EXPECT_NE(std::find(kOperations.begin(), kOperations.end(), row.operation),
                  kOperations.end())
            << row.operation;
        EXPECT_GE(row.reply, 0x00);
        EXPECT_LE(row.reply, 0xFF);
        ++perTarget[row.target];
    }
    for (const auto& [name, target] : Targets()) EXPECT_GT(perTarget[name], 0) << name;
}

class FaultMatrix : public ::testing::TestWithParam<Row> {
protected:
    void TearDown() override {
        for (const std::string& path : files) std::remove(path.c_str());
    }
    std::string File(const std::string& name, const std::string& content) {
        const std::string path =
            ::testing::TempDir() + "pellox_fault_" + std::to_string(::getpid()) + "_" + name;
        std::ofstream(path, std::ios::binary) << content;
        files.push_back(path);
        return path;
    }
    std::vector<std::string> files;
};

TEST_P(FaultMatrix, Row) {
    const Row& row = GetParam();
    const auto fault = FaultOf(row.fault);
    ASSERT_TRUE(fault) << "line " << row.line << " cannot be read";
    ASSERT_TRUE(Targets().count(row.target)) << "unknown target " << row.target;
    const Target& t = Targets().at(row.target);

    auto target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(t.kind));
    sim::PtySimulator simulator;
    simulator.WithBox([&](sim::Box& box) { box.AddTarget(target); });
    sim::Fault injected = *fault;
    injected.code = static_cast<uint8_t>(row.reply);
    injected.after = row.after;
    simulator.AddFault(injected);
    ASSERT_TRUE(simulator.Start());
    // For an erase every block holds data, so that it shows which blocks were reached; the
    // other operations find the flash erased, as a Write needs it.
    if (row.operation == "Erase") {
        for (const sim::SimBlock& b : target->Blocks()) {
            const uint32_t first = std::min(b.start, b.end), last = std::max(b.start, b.end);
            target->Preload(first, Bytes(last - first + 1, 0x00));
        }
    }

    const Bytes data = testing::Pattern(kFileBytes, 7);
    const Bytes firmware = ReadBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
    ASSERT_FALSE(firmware.empty());
    std::vector<std::string> args;
    if (row.operation == "probe") args = {"probe"};
    if (row.operation == "Connect") args = {"info"};
    if (row.operation == "Erase") args = {"erase", "--blocks", "1,2"};
    if (row.operation == "Write" || row.operation == "Load") {
        const std::string file = File("image.mot", testing::SRecords(t.fileAddress, data));
        args = {row.operation == "Write" ? "write" : "load", file};
    }
    if (row.operation == "Firmware") args = {"firmware", PELLOX_TEST_DATA_DIR "/image/sample.bin"};
    ASSERT_FALSE(args.empty()) << "unknown operation " << row.operation;
    if (args[0] != "probe" && args[0] != "firmware")
        args.insert(args.end(), t.options.begin(), t.options.end());
    args.insert(args.end(), {"--port", simulator.DevicePath()});

    const auto started = std::chrono::steady_clock::now();
    const auto r = testing::RunProcess(PELLOX_CLI_PATH, args, 60000);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_EQ(r.exitCode, row.exitCode) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(row.message), std::string::npos) << r.out << r.err;
    EXPECT_LT(seconds, row.withinSeconds);
    if (row.fault == "gone") {
        EXPECT_TRUE(simulator.Unplugged());
    }
    if (r.exitCode != 0) return;

    // Never a success that the target or the box's store does not bear out.
    if (row.operation == "Write") {
        EXPECT_EQ(testing::ReadFlashPieces(*target, t.fileAddress, data.size()), data);
    }
    if (row.operation == "Erase") {
        int erased = 0;
        for (const sim::SimBlock& b : target->Blocks()) {
            const uint32_t first = std::min(b.start, b.end), last = std::max(b.start, b.end);
            const auto bytes = target->ReadFlash(first, last - first + 1);
            erased += bytes && std::all_of(bytes->begin(), bytes->end(),
                                           [](uint8_t v) { return v == 0xFF; });
        }
        EXPECT_EQ(erased, 2);
    }
    if (row.operation == "Load") {
        // The store's pages, in the rising order of their addresses, hold the file.
        const sim::StoreTransfer store =
            simulator.WithBox([](sim::Box& box) { return box.Store().Load(); });
        EXPECT_TRUE(store.closed);
        const Bytes pages = store.Pages();
        EXPECT_NE(std::search(pages.begin(), pages.end(), data.begin(), data.end()), pages.end());
    }
    if (row.operation == "Firmware") {
        const sim::StoreTransfer store =
            simulator.WithBox([](sim::Box& box) { return box.Store().Firmware(); });
        EXPECT_TRUE(store.closed);
        Bytes padded = firmware;
        padded.resize((firmware.size() + 255) / 256 * 256, 0xFF);
        EXPECT_EQ(store.Pages(), padded);
    }
}

// "line_57_RX61x_64x_pieces_0x0B_Connect"
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    char reply[8];
    std::snprintf(reply, sizeof reply, "0x%02X", info.param.reply & 0xFF);
    std::string name = "line_" + std::to_string(info.param.line) + "_" + info.param.target + "_" +
                       info.param.fault + "_" + reply + "_" + info.param.operation;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(Table()), RowName);

}  // namespace
}  // namespace pellox
