// Every fault the simulated box can inject against probe, Connect, Erase and Write, run
// through the pellox program as a user runs it. The cases are the table of
// docs/reliability.md, so the page and the test cannot drift apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "sim/box_store.h"
#include "sim/pty_simulator.h"
#include "sim/target.h"
#include "support/process.h"

namespace pellox {
namespace {

using Bytes = std::vector<uint8_t>;

struct Row {
    std::string fault, operation;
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

// The rows of the table whose header begins "| fault | operation |".
std::vector<Row> ReadTable(const std::string& path) {
    std::ifstream in(path);
    std::vector<Row> rows;
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        if (line.rfind("| fault | operation |", 0) == 0) {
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
        if (cells.size() < 6) continue;
        rows.push_back({cells[0], cells[1], std::stoi(cells[2]), cells[3], std::stoi(cells[4]),
                        std::stoi(cells[5])});
    }
    return rows;
}

std::optional<sim::Fault::Kind> KindOf(const std::string& name) {
    using K = sim::Fault::Kind;
    static const std::map<std::string, K> kinds{
        {"silent", K::NoAnswer}, {"status", K::WrongStatus}, {"mark", K::WrongMark},
        {"split", K::Split},     {"stray", K::StrayBefore},  {"delay", K::Delay},
        {"gone", K::Unplug}};
    auto it = kinds.find(name);
    return it == kinds.end() ? std::nullopt : std::optional<K>(it->second);
}

struct Operation {
    std::vector<std::string> args;
    uint8_t code;  // the replies the fault spoils
};

const std::map<std::string, Operation>& Operations() {
    static const std::map<std::string, Operation> operations{
        {"probe", {{"probe"}, 0x00}},
        {"Connect", {{"info"}, 0x60}},
        {"Erase", {{"erase", "--blocks", "3,7"}, 0x61}},
        {"Write", {{"write", PELLOX_TEST_DATA_DIR "/image/objcopy.hex"}, 0x62}},
        {"Load", {{"load", PELLOX_TEST_DATA_DIR "/image/objcopy.hex"}, 0x21}},
        {"Firmware", {{"firmware", PELLOX_TEST_DATA_DIR "/image/sample.bin"}, 0x24}},
    };
    return operations;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::vector<Row>& Table() {
    static const std::vector<Row> rows = ReadTable(PELLOX_DOCS_DIR "/reliability.md");
    return rows;
}

TEST(FaultMatrix, TheTableCoversEveryFaultAndOperation) {
    std::map<std::string, int> perOperation;
    for (const Row& row : Table()) {
        EXPECT_TRUE(KindOf(row.fault)) << row.fault;
        EXPECT_TRUE(Operations().count(row.operation)) << row.operation;
        ++perOperation[row.operation];
    }
    for (const auto& [name, operation] : Operations()) EXPECT_EQ(perOperation[name], 7) << name;
}

// The rows of one operation (one test each, so that each stays well inside its time-out).
void RunRows(const std::string& operationName) {
    std::vector<Row> rows;
    std::copy_if(Table().begin(), Table().end(), std::back_inserter(rows),
                 [&](const Row& r) { return r.operation == operationName; });
    ASSERT_FALSE(rows.empty());
    const Bytes sample = ReadBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
    ASSERT_FALSE(sample.empty());
    const sim::TargetConfig rl78 = sim::TargetConfig::Default(sim::TargetKind::RL78);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault + " / " + row.operation);
        auto kind = KindOf(row.fault);
        ASSERT_TRUE(kind) << "unknown fault";
        ASSERT_TRUE(Operations().count(row.operation)) << "unknown operation";
        const Operation& operation = Operations().at(row.operation);

        auto target = std::make_shared<sim::FlashTarget>(rl78);
        sim::PtySimulator simulator;
        simulator.WithBox([&](sim::Box& box) { box.AddTarget(target); });
        sim::Fault fault;
        fault.kind = *kind;
        fault.code = operation.code;
        fault.after = row.after;
        simulator.AddFault(fault);
        ASSERT_TRUE(simulator.Start());
        const auto blocks = target->Blocks();
        for (std::size_t b : {3, 7}) {
            ASSERT_TRUE(
                target->Preload(blocks[b].start, Bytes(blocks[b].end - blocks[b].start + 1, 0x00)));
        }

        std::vector<std::string> args = operation.args;
        args.insert(args.end(), {"--port", simulator.DevicePath()});
        const auto started = std::chrono::steady_clock::now();
        auto r = testing::RunProcess(PELLOX_CLI_PATH, args, 60000);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        EXPECT_EQ(r.exitCode, row.exitCode) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(row.message), std::string::npos) << r.out << r.err;
        EXPECT_LT(seconds, row.withinSeconds);
        // Never a success the target does not bear out.
        if (r.exitCode == 0 && row.operation == "Write") {
            EXPECT_EQ(target->ReadFlash(0x1FF80, sample.size()), sample);
        }
        if (r.exitCode == 0 && row.operation == "Erase") {
            for (std::size_t b : {3, 7}) {
                const std::size_t size = blocks[b].end - blocks[b].start + 1;
                EXPECT_EQ(target->ReadFlash(blocks[b].start, size), Bytes(size, 0xFF)) << b;
            }
        }
        if (r.exitCode == 0 && row.operation == "Load") {
            // The store's pages, put at the box pages its page list names, hold the file.
            const sim::StoreTransfer store =
                simulator.WithBox([](sim::Box& box) { return box.Store().Load(); });
            EXPECT_TRUE(store.closed);
            const Bytes pages = store.Pages();
            const Bytes* list = store.Record(sim::kStorePageList);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(pages.size(), 12u * 256);
            std::map<uint32_t, uint8_t> memory;
            for (std::size_t i = 0; i < 12; ++i) {
                const uint32_t page =
                    (*list)[4 * i] | ((*list)[4 * i + 1] << 8) | ((*list)[4 * i + 2] << 16);
                for (std::size_t k = 0; k < 256; ++k) memory[page * 256 + k] = pages[i * 256 + k];
            }
            for (std::size_t k = 0; k < sample.size(); ++k) {
                ASSERT_EQ(memory[0x1FF80 + static_cast<uint32_t>(k)], sample[k]) << k;
            }
        }
        if (r.exitCode == 0 && row.operation == "Firmware") {
            const sim::StoreTransfer store =
                simulator.WithBox([](sim::Box& box) { return box.Store().Firmware(); });
            EXPECT_TRUE(store.closed);
            Bytes padded = sample;
            padded.resize(1536, 0xFF);
            EXPECT_EQ(store.Pages(), padded);
        }
        if (row.fault == "gone") EXPECT_TRUE(simulator.Unplugged());
    }
}

TEST(FaultMatrix, Probe) {
    RunRows("probe");
}
TEST(FaultMatrix, Connect) {
    RunRows("Connect");
}
TEST(FaultMatrix, Erase) {
    RunRows("Erase");
}
TEST(FaultMatrix, Write) {
    RunRows("Write");
}
TEST(FaultMatrix, Load) {
    RunRows("Load");
}
TEST(FaultMatrix, Firmware) {
    RunRows("Firmware");
}

}  // namespace
}  // namespace pellox
