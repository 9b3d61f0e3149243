// pellox load and pellox firmware as a user runs them, against a simulated box of this test
// whose store the test reads back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "sim/box_store.h"
#include "support/cli_box.h"
#include "support/false_success.h"
#include "support/test_files.h"

namespace pellox {
namespace {

using testing::Has;
using testing::RunProcess;
using Bytes = std::vector<uint8_t>;

class CliStoreTest : public testing::CliBoxTest {
protected:
    // A box without a target: Load and the firmware update speak to the box alone.
    void Start(sim::BoxSettings settings = {}) { CliBoxTest::Start(std::nullopt, settings); }
    sim::StoreTransfer Store(bool firmware) {
        return simulator->WithBox([firmware](sim::Box& box) {
            return firmware ? box.Store().Firmware() : box.Store().Load();
        });
    }
};

TEST_F(CliStoreTest, LoadTakesTheSessionFromTheTargetOptions) {
    Start();
    auto r = Run({"load", PELLOX_TEST_DATA_DIR "/image/params.mot", "--group", "rx1xx", "--clock",
                  "12", "--bit-rate", "115200", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "\"ok\":true,\"message\":\"Load successfully completed.\"")) << r.out;
    const sim::StoreTransfer store = Store(false);
    ASSERT_TRUE(store.closed);
    const Bytes* target = store.Record(sim::kStoreTarget);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ((*target)[0], 0x20);  // the group
    const Bytes* parameters = store.Record(sim::kStoreParameters);
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(Bytes(parameters->begin() + 17, parameters->begin() + 25),
              (Bytes{0x04, 0x80, 0x04, 0xB0, 0x02, 0x04, 0x04, 0xC9}));
    // PL=00012345 of the file, packed, at bytes 112-115 of the title record's body.
    const Bytes* title = store.Record(sim::kStoreTitle);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(Bytes(title->begin() + 112, title->begin() + 116), (Bytes{0x45, 0x23, 0x01, 0x00}));
}

// A box that asks for new firmware takes it, and the command ends once the box answers
// again, ready; a restart it does not acknowledge fails the command after the update itself
// completed.
TEST_F(CliStoreTest, FirmwareUpdateOfABoxAskingForItAndAnUnacknowledgedRestart) {
    sim::BoxSettings settings;
    settings.firmwareReady = 0;
    Start(settings);
    auto r = Run({"firmware", PELLOX_TEST_DATA_DIR "/image/sample.bin"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "Firmware successfully updated.\nPellox is OK!")) << r.err;
    const std::vector<sim::Frame> frames = simulator->FramesReceived();
    const auto probes = std::count_if(frames.begin(), frames.end(), [](const sim::Frame& f) {
        return f.code == sim::kCodeProbe;
    });
    EXPECT_EQ(probes, 2);  // found before the update and after the restart
    Bytes sample = testing::ReadFileBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
    sample.resize(1536, 0xFF);
    EXPECT_EQ(Store(true).Pages(), sample) << testing::kFalseSuccess;

    sim::Fault silent;
    silent.code = sim::kCodeRestart;
    simulator->AddFault(silent);
    r = Run({"firmware", PELLOX_TEST_DATA_DIR "/image/sample.bin", "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "Firmware successfully updated.")) << r.err;
    EXPECT_TRUE(Has(r.out, "\"ok\":false,\"message\":\"Reset The Pellox GUI!\"")) << r.out;
}

// A firmware file whose last page would have no box address is refused before anything is
// sent to the box, with its message and exit status 1.
TEST_F(CliStoreTest, FirmwareBeyondTheBoxAddressesIsRefused) {
    Start();
    const std::string path =
        ::testing::TempDir() + "pellox_firmware_" + std::to_string(::getpid()) + ".bin";
    std::ofstream(path, std::ios::binary) << std::string(741377, '\xFF');
    auto r = Run({"firmware", path, "--json"});
    std::remove(path.c_str());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.out,
                    "\"ok\":false,\"message\":\"Firmware file is too large for the Pellox: "
                    "741376 bytes at most!\""))
        << r.out;
    for (const sim::Frame& f : simulator->FramesReceived())
        EXPECT_TRUE(f.code == 0x00 || f.code == 0x1D) << "only discovery: " << int(f.code);
    EXPECT_FALSE(Store(true).started);
}

TEST_F(CliStoreTest, BadUsage) {
    Start();
    EXPECT_EQ(Run({"load"}).exitCode, 2);
    EXPECT_EQ(Run({"firmware"}).exitCode, 2);
    EXPECT_EQ(Run({"firmware", "/nonexistent/fw.bin"}).exitCode, 2);
    EXPECT_EQ(
        Run({"firmware", PELLOX_TEST_DATA_DIR "/image/sample.bin", "--group", "rl78"}).exitCode, 2);
    EXPECT_EQ(Run({"load", "--help"}).exitCode, 0);
    EXPECT_TRUE(simulator->FramesReceived().empty());
}

}  // namespace
}  // namespace pellox
