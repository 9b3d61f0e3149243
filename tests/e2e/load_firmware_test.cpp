// Load and the firmware update end to end: the core with the real SerialPort against the
// simulated box, whose store then holds what was sent, byte for byte.
#include <fstream>
#include <iterator>

#include "app/main_presenter.h"
#include "erase_write_fixture.h"
#include "firmware/firmware_update.h"
#include "operations/load.h"
#include "session/wizard_runner.h"
#include "sim/box_store.h"
#include "support/srecord_text.h"
#include "support/test_files.h"

namespace pellox::testing {
namespace {

uint32_t LE32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

class LoadFirmwareTest : public OperationFixture {
protected:
    void SetUp() override {
        // The wizard ends with OK on a group at 115200 bps and 12 MHz.
        wizard.choices = {.group = group::kRX1xx, .clockMhz = 12};
        OperationFixture::SetUp();
    }
    void StartLoadOf(const std::string& name, const std::string& content) {
        files.path = WriteTempFile(name, content);
        Presenter().Load();
    }
    // The Firmware button with the file chosen, and its question answered Yes; the question
    // is left out of the messages that follow.
    void StartFirmwareOf(const std::string& name, const std::string& content) {
        files.path = WriteTempFile(name, content);
        const std::size_t before = messages.shown.size();
        Presenter().Firmware();
        if (messages.shown.size() > before && messages.shown[before].yesNo) {
            messages.shown.erase(messages.shown.begin() + static_cast<std::ptrdiff_t>(before));
        }
    }
    sim::StoreTransfer LoadStore() {
        return simulator->WithBox([](sim::Box& box) { return box.Store().Load(); });
    }
    sim::StoreTransfer FirmwareStore() {
        return simulator->WithBox([](sim::Box& box) { return box.Store().Firmware(); });
    }
    int Restarts() {
        return simulator->WithBox([](sim::Box& box) { return box.Store().Restarts(); });
    }
    void AddFault(sim::Fault::Kind kind, uint8_t code, int after = 0) {
        sim::Fault fault;
        fault.kind = kind;
        fault.code = code;
        fault.after = after;
        simulator->AddFault(fault);
    }
    // The box addresses of the 0x21 (or 0x24) records on the wire, in order.
    std::vector<uint32_t> RecordAddresses(uint8_t code) {
        std::vector<uint32_t> addresses;
        for (const Bytes& f : Frames({code})) addresses.push_back(f.size() >= 8 ? LE32(f, 4) : 0);
        return addresses;
    }
    std::vector<uint8_t> Codes() {
        std::vector<uint8_t> codes;
        for (const Bytes& f : Frames()) codes.push_back(f[1]);
        return codes;
    }
    // The image pages of `count` pages as the store should hold them.
    Bytes ImagePages(std::size_t count) {
        return Bytes(box->image.ImageBuffer.begin(),
                     box->image.ImageBuffer.begin() + static_cast<std::ptrdiff_t>(count * 256));
    }
};

// One page of an RX session: the wizard first, then the records in order, each where the
// store keeps it, and the bar full after the page-list answer.
TEST_F(LoadFirmwareTest, OnePageLoadLeavesEveryRecordInTheStore) {
    const Bytes data = Pattern(16, 1);
    StartLoadOf("blink.mot", SRecords(0xFFF00040, data));
    EXPECT_EQ(wizard.runs, 1);
    ASSERT_TRUE(monitor->Running()) << messages.Last();
    std::vector<int> positions;
    ASSERT_GT(RunByHand(&positions), 0);
    EXPECT_EQ(monitor->LastOutcome(), MonitorOutcome::Completed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Load successfully completed.");
    EXPECT_EQ(messages.shown[0].caption, "INFO");
    EXPECT_EQ(messages.shown[0].icon, Icon::None);
    EXPECT_EQ(positions, (std::vector<int>{0, 0, 0, 150, 300}));
    EXPECT_FALSE(Window().progress.visible);
    EXPECT_EQ(Window().connect, (ControlState{true, true}));

    EXPECT_EQ(Codes(), (std::vector<uint8_t>{0x20, 0x21, 0x21, 0x21, 0x21, 0x21, 0x22}));
    EXPECT_EQ(RecordAddresses(0x21),
              (std::vector<uint32_t>{0xFFF48000, 0xFFF48100, 0xFFF48200, 0xFFF48300, 0xFFF4B000}));
    const sim::StoreTransfer store = LoadStore();
    EXPECT_TRUE(store.closed);
    EXPECT_FALSE(store.refused);
    ASSERT_EQ(store.records.size(), 5u);
    // What the store holds is what went out.
    const std::vector<Bytes> frames = Frames({0x21});
    for (const Bytes& f : frames) {
        const Bytes* record = store.Record(LE32(f, 4));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(*record, Bytes(f.begin() + 8, f.end()));
    }
    // The title: the file name without folder and extension, a zero byte, spaces.
    const std::string name = FileTitleOf(files.path.value());
    ASSERT_LT(name.size(), 63u);
    const Bytes& title = *store.Record(sim::kStoreTitle);
    EXPECT_EQ(std::string(title.begin(), title.begin() + name.size()), name);
    EXPECT_EQ(title[name.size()], 0);
    EXPECT_EQ(Bytes(title.begin() + name.size() + 1, title.begin() + 64),
              Bytes(63 - name.size(), 0x20));
    EXPECT_EQ(LE32(title, 112), 0xFFFFFFFFu);  // PL: no parameter lines
    const Bytes& parameters = *store.Record(sim::kStoreParameters);
    EXPECT_EQ(Bytes(parameters.begin() + 17, parameters.begin() + 25),
              (Bytes{0x04, 0x80, 0x04, 0xB0, 0x02, 0x04, 0x04, 0xC9}));
    EXPECT_EQ(LE32(parameters, 52), 1u);
    const Bytes& list = *store.Record(sim::kStorePageList);
    EXPECT_EQ(LE32(list, 0), 0xFFF00040u / 256);
    for (std::size_t k = 1; k < 64; ++k) EXPECT_EQ(LE32(list, 4 * k), 0xFFFFFFFFu) << k;
    Bytes page(256, 0xFF);
    std::copy(data.begin(), data.end(), page.begin() + 0x40);
    EXPECT_EQ(store.Pages(), page);
}

// 65 pages: both page-list records go out in one tick and take one answer.
TEST_F(LoadFirmwareTest, SixtyFivePagesSendTheirPageListInOneTick) {
    const Bytes data = Pattern(65 * 256, 2);
    StartLoadOf("big.mot", SRecords(0xFFF10000, data));
    ASSERT_TRUE(monitor->Running()) << messages.Last();
    // Three header records, the page list, 65 pages: two ticks each, then the closing tick.
    EXPECT_EQ(RunByHand(), 2 * (3 + 1 + 65) + 1);
    EXPECT_EQ(messages.Last(), "Load successfully completed.");
    std::vector<uint32_t> expected{0xFFF48000, 0xFFF48100, 0xFFF48200, 0xFFF48300, 0xFFF48400};
    for (uint32_t i = 0; i < 65; ++i) expected.push_back(0xFFF4B000 + 256 * i);
    EXPECT_EQ(RecordAddresses(0x21), expected);
    EXPECT_EQ(expected.back(), 0xFFF4F000u);
    const sim::StoreTransfer store = LoadStore();
    EXPECT_TRUE(store.closed);
    EXPECT_EQ(store.Pages(), data);
    EXPECT_EQ(LE32(*store.Record(0xFFF48400), 0), 0xFFF10000u / 256 + 64);
    EXPECT_EQ(LE32(*store.Record(0xFFF48400), 4), 0xFFFFFFFFu);
}

// A connected RL78 session loads without the wizard; the parameter lines travel along.
// The same file again after a Write is not read again, yet the whole transfer runs again.
TEST_F(LoadFirmwareTest, ConnectedRL78LoadsWithoutTheWizardAndAgainAfterAWrite) {
    Connect(sim::TargetKind::RL78);
    files.path = PELLOX_TEST_DATA_DIR "/image/params.mot";
    Presenter().Write();
    ASSERT_TRUE(RunTimed());
    ASSERT_EQ(messages.Last(), "Write successfully completed.");
    const uint16_t pages = box->image.LoadedPageCount;
    ASSERT_GT(pages, 0);
    simulator->ClearLog();

    Presenter().Load();
    EXPECT_EQ(wizard.runs, 0);
    EXPECT_EQ(loading.runs, 1);  // the Write's read is reused
    ASSERT_TRUE(RunTimed());
    EXPECT_EQ(messages.Last(), "Load successfully completed.");
    const sim::StoreTransfer store = LoadStore();
    EXPECT_EQ(store.Pages(), ImagePages(pages));
    EXPECT_EQ(LE32(*store.Record(sim::kStoreParameters), 52), pages);
    const Bytes& title = *store.Record(sim::kStoreTitle);
    EXPECT_EQ(LE32(title, 112), box->image.PL);
    EXPECT_NE(box->image.PL, kNoParameter);
    const Bytes& target = *store.Record(sim::kStoreTarget);
    EXPECT_EQ(LE32(target, 0), group::kRL78);
    EXPECT_EQ(target[8], 0);                    // the device name cleared in the record
    EXPECT_NE(box->settings.DeviceName[0], 0);  // the Load's own copy: the session keeps it
    EXPECT_TRUE(Window().erase.enabled && Window().write.enabled);
}

TEST_F(LoadFirmwareTest, CancelledWizardOrEmptyImageSendNothing) {
    wizard.ok = false;
    StartLoadOf("blink.mot", SRecords(0xFFF00000, Pattern(16, 3)));
    EXPECT_EQ(wizard.runs, 1);
    EXPECT_EQ(loading.runs, 0);
    wizard.ok = true;
    StartLoadOf("empty.mot", "S70500000000FA\n");
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Input file's format is not correct!"});
    EXPECT_EQ(messages.shown[0].caption, "INFO");
    EXPECT_EQ(messages.shown[0].icon, Icon::Warning);
    EXPECT_FALSE(monitor->Running());
    EXPECT_TRUE(Frames().empty());
}

// More pages than the page list has room for would write the list over the first page
// records: refused before anything is sent.
TEST_F(LoadFirmwareTest, ImageTooLargeForThePageListIsRefusedBeforeAnythingIsSent) {
    for (uint32_t pages : {kLoadMaxPages, kLoadMaxPages + 1}) {
        std::string text;
        // One byte in each page: one image page per box page.
        for (uint32_t p = 0; p < pages; ++p) {
            text += SRecords(0xFFE00000 + p * 256, Bytes{static_cast<uint8_t>(p)});
            text.erase(text.size() - 15);  // each block's own end record
        }
        text += "S70500000000FA\n";
        messages.shown.clear();
        simulator->ClearLog();
        StartLoadOf("pages" + std::to_string(pages) + ".mot", text);
        ASSERT_EQ(box->image.PageCount, pages);
        if (pages == kLoadMaxPages) {
            // The largest image that fits starts; its page list ends below 0xFFF4B000.
            EXPECT_TRUE(monitor->Running()) << messages.Last();
            // Stopped before its first record: nothing more goes out.
            Presenter().Stop();
            monitor->Tick();
            EXPECT_FALSE(monitor->Running());
            EXPECT_EQ(messages.Last(), "Load stopped after 0 of " + std::to_string(pages) +
                                           " pages: the box's store holds an incomplete image.");
            EXPECT_EQ(Codes(), std::vector<uint8_t>{0x20});
            continue;
        }
        EXPECT_FALSE(monitor->Running());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Image is too large for the Pellox store!");
        EXPECT_EQ(messages.shown[0].caption, "ERROR");
        EXPECT_EQ(messages.shown[0].icon, Icon::Error);
        EXPECT_TRUE(Frames().empty());
    }
}

// Every failure of Load, each from a fault of the box.
TEST_F(LoadFirmwareTest, LoadFailuresEndWithTheirMessages) {
    struct Case {
        const char* name;
        sim::Fault::Kind kind;
        uint8_t code;
        int after;
        const char* text;
        const char* caption;
        Icon icon;
        bool barVisible;
    };
    using K = sim::Fault::Kind;
    const Case cases[] = {
        {"0x20 silent", K::NoAnswer, 0x20, 0, "Target board connect is abnormal!", "INFO",
         Icon::Information, true},
        {"record refused", K::WrongStatus, 0x21, 1, "Load error!", "ERROR", Icon::Error, false},
        {"record unanswered", K::NoAnswer, 0x21, 3, "Time out error!", "ERROR", Icon::Error, true},
        {"0x22 silent", K::NoAnswer, 0x22, 0, "Target board connect is abnormal!", "INFO",
         Icon::Information, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simulator->WithBox([](sim::Box& box) { box.ClearFaults(); });
        AddFault(c.kind, c.code, c.after);
        messages.shown.clear();
        StartLoadOf("blink.mot", SRecords(0xFFF00000, Pattern(600, 4)));
        if (monitor->Running()) RunTimed(5000);
        EXPECT_FALSE(monitor->Running());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.text);
        EXPECT_EQ(messages.shown[0].caption, c.caption);
        EXPECT_EQ(messages.shown[0].icon, c.icon);
        EXPECT_EQ(Window().progress.visible, c.barVisible);
        // No dead end: Load and Connect come back.
        EXPECT_TRUE(Window().connect.visible);
        EXPECT_TRUE(Window().load.enabled);
        // Only the silent closing leaves a store the box itself closed.
        EXPECT_EQ(LoadStore().closed, c.code == 0x22);
    }
}

TEST_F(LoadFirmwareTest, AFrameThatDoesNotGoOutEndsTheLoad) {
    StartLoadOf("blink.mot", SRecords(0xFFF00000, Pattern(16, 5)));
    ASSERT_TRUE(monitor->Running());
    simulator->Unplug();
    SendTick();
    EXPECT_FALSE(monitor->Running());
    EXPECT_EQ(messages.Last(), "Programmer is broken");
    EXPECT_EQ(monitor->LastOutcome(), MonitorOutcome::WriteFailed);
}

// A 1000-byte file: four records of pages, the last padded with 0xFF, after the title; then
// the box restarts and is found again behind its port.
TEST_F(LoadFirmwareTest, FirmwareUpdateSendsTheWholeFileAndRestartsTheBox) {
    std::string content(1000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 1);
    StartFirmwareOf("pellox_fw.bin", content);
    ASSERT_TRUE(monitor->Running()) << messages.Last();
    EXPECT_FALSE(Window().firmware.visible);
    ASSERT_TRUE(RunTimed());
    EXPECT_EQ(monitor->LastOutcome(), MonitorOutcome::Completed);
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{"Firmware successfully updated.", "Pellox is OK!"}));
    EXPECT_EQ(messages.shown[0].icon, Icon::None);
    EXPECT_EQ(Codes(),
              (std::vector<uint8_t>{0x23, 0x24, 0x24, 0x24, 0x24, 0x24, 0x25, 0x26, 0x00, 0x1D}));
    EXPECT_EQ(RecordAddresses(0x24),
              (std::vector<uint32_t>{0xFFF48000, 0xFFF4B000, 0xFFF4B100, 0xFFF4B200, 0xFFF4B300}));
    const sim::StoreTransfer store = FirmwareStore();
    EXPECT_TRUE(store.closed);
    Bytes expected(content.begin(), content.end());
    expected.resize(1024, 0xFF);
    EXPECT_EQ(store.Pages(), expected);
    const std::string name = FileTitleOf(files.path.value());
    const Bytes& title = *store.Record(sim::kStoreTitle);
    EXPECT_EQ(std::string(title.begin(), title.begin() + name.size()), name);
    EXPECT_EQ(title[name.size()], 0);
    EXPECT_EQ(Bytes(title.begin() + 64, title.begin() + 68), (Bytes{0x55, 0xAA, 0x00, 0x00}));
    EXPECT_EQ(Restarts(), 1);
    EXPECT_TRUE(Window().firmware.visible);  // no target connected
    EXPECT_FALSE(Window().progress.visible);
    EXPECT_TRUE(Window().load.enabled);
    EXPECT_TRUE(box->port.IsOpen());
}

// A box that asks for new firmware says how at the start; after the update it is found
// again, ready, with no restart of the program. One that does not come back in time leaves
// a window that waits for it.
TEST_F(LoadFirmwareTest, ABoxThatAskedForFirmwareIsReadyAfterTheUpdate) {
    simulator->WithBox([](sim::Box& b) { b.Settings().firmwareReady = 0; });
    box->port.Close();
    const std::string device = simulator->DevicePath();
    EXPECT_EQ(Presenter().Discover(std::vector<std::string>{device}),
              DiscoveryOutcome::FirmwareNotReady);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].informative, kUpgradeHowText);
    EXPECT_FALSE(Window().load.enabled);
    EXPECT_NE(Presenter().WhyDisabled(WindowControl::Load).find("new firmware"), std::string::npos);
    messages.shown.clear();

    StartFirmwareOf("new.bin", std::string(600, 'n'));
    ASSERT_TRUE(RunTimed());
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{"Firmware successfully updated.", "Pellox is OK!"}));
    EXPECT_FALSE(Presenter().WaitingForBox());
    EXPECT_TRUE(Window().load.enabled);
    EXPECT_EQ(Presenter().WhyDisabled(WindowControl::Erase), "Connect a target first.");

    // The box gone for good after the next update: the window says so and waits, trying the
    // port once a watch period until the tries run out.
    messages.shown.clear();
    StartFirmwareOf("again.bin", std::string(600, 'a'));
    AddFault(sim::Fault::Kind::Unplug, 0x00, 0);
    ASSERT_TRUE(RunTimed());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Firmware successfully updated."});
    EXPECT_TRUE(Presenter().WaitingForBox());
    EXPECT_EQ(Window().statusText, kRestartingText);
    for (int i = 1; i < kRestartTries; ++i) Presenter().WatchPorts();
    EXPECT_EQ(Window().statusText, std::string(kNotBackText) + "\n" + kWaitingForBoxText);
    EXPECT_TRUE(Presenter().WaitingForBox());
    EXPECT_FALSE(Window().connect.enabled);
    EXPECT_EQ(messages.shown.size(), 1u);
}

// Among several boxes, only the updated one is looked for after its restart: another box
// found is never taken for it, and once the tries have run out it is offered to take.
TEST_F(LoadFirmwareTest, AnotherBoxIsNotTakenForTheRestartedOne) {
    sim::PtySimulator other;
    ASSERT_TRUE(other.Start());
    pauser.Watch(other);
    box->port.Close();
    const std::vector<std::string> ports{simulator->DevicePath(), other.DevicePath()};
    Presenter().SetPortLister([&ports] { return std::optional(ports); });
    ASSERT_EQ(Presenter().Discover(ports), DiscoveryOutcome::Ready);
    ASSERT_EQ(Presenter().BoxesFound(), ports);
    messages.shown.clear();

    StartFirmwareOf("gone.bin", std::string(600, 'g'));
    AddFault(sim::Fault::Kind::Unplug, 0x00, 0);
    ASSERT_TRUE(RunTimed());
    for (int i = 1; i < kRestartTries; ++i) Presenter().WatchPorts();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Firmware successfully updated."});
    EXPECT_EQ(Window().statusText, std::string(kNotBackText) + "\n" + kWaitingForBoxText);
    EXPECT_EQ(other.FramesReceived().size(), 2u);  // the probe and capacity at the start
    EXPECT_EQ(Window().boxes, (std::vector<BoxEntry>{{other.DevicePath(), false}}));

    Presenter().ChooseBox(0);
    EXPECT_EQ(messages.Last(), "Pellox is OK!");
    EXPECT_EQ(box->port.Device(), other.DevicePath());
    box->port.Close();
    pauser.StopWatching();
}

TEST_F(LoadFirmwareTest, TenFirmwarePagesMoveTheBarFromTenTo115) {
    StartFirmwareOf("ten.bin", std::string(2560, 'f'));
    std::vector<int> positions;
    ASSERT_GT(RunByHand(&positions), 0);
    EXPECT_EQ(positions, (std::vector<int>{10, 21, 31, 42, 52, 63, 73, 84, 94, 105, 115}));
}

TEST_F(LoadFirmwareTest, FirmwareFailuresEndWithTheirMessages) {
    struct Case {
        const char* name;
        sim::Fault::Kind kind;
        uint8_t code;
        int after;
        std::vector<std::string> texts;
        Icon lastIcon;
        bool barVisible;
    };
    using K = sim::Fault::Kind;
    const Case cases[] = {
        {"restart unanswered",
         K::NoAnswer,
         0x26,
         0,
         {"Firmware successfully updated.", "Reset The Pellox GUI!", "Pellox is OK!"},
         Icon::Information,
         false},
        {"closing unanswered",
         K::NoAnswer,
         0x25,
         0,
         {"Target board connect is abnormal!"},
         Icon::Information,
         true},
        {"record refused", K::WrongStatus, 0x24, 2, {"Frimware error!"}, Icon::Error, false},
        {"record unanswered", K::NoAnswer, 0x24, 1, {"Time out error!"}, Icon::Error, true},
        {"0x23 silent",
         K::NoAnswer,
         0x23,
         0,
         {"Target board connect is abnormal!"},
         Icon::Information,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simulator->WithBox([](sim::Box& box) { box.ClearFaults(); });
        AddFault(c.kind, c.code, c.after);
        messages.shown.clear();
        StartFirmwareOf("fw.bin", std::string(700, 'f'));
        if (monitor->Running()) RunTimed(8000);
        EXPECT_FALSE(monitor->Running());
        EXPECT_EQ(messages.Texts(), c.texts);
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown.back().icon, c.lastIcon);
        EXPECT_EQ(Window().progress.visible, c.barVisible);
        // The time-out keeps the position the title record's answer gave.
        if (c.code == 0x24 && c.kind == K::NoAnswer) {
            EXPECT_EQ(Window().progressPosition, 35);
        }
    }
}

// The box's firmware is not replaced without a question that names the file and its size and
// says that the box restarts; No (also the default) sends nothing.
TEST_F(LoadFirmwareTest, TheFirmwareIsReplacedOnlyAfterAYes) {
    files.path = WriteTempFile("new_fw.bin", std::string(1500, 'f'));
    const WindowModel before = Window();
    messages.answers = {Answer::No};
    Presenter().Firmware();
    ASSERT_EQ(messages.shown.size(), 1u);
    const Message& question = messages.shown[0];
    EXPECT_NE(question.text.find("new_fw.bin (1500 bytes)"), std::string::npos) << question.text;
    EXPECT_NE(question.text.find("The Pellox restarts afterwards."), std::string::npos);
    EXPECT_TRUE(question.yesNo);
    EXPECT_TRUE(question.defaultNo);
    EXPECT_FALSE(monitor->Running());
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(Window().firmware, before.firmware);
    EXPECT_EQ(Window().connect, before.connect);
    EXPECT_EQ(Window().progress, before.progress);

    messages.answers = {Answer::Yes};
    Presenter().Firmware();
    ASSERT_TRUE(monitor->Running());
    ASSERT_TRUE(RunTimed(8000));
    EXPECT_EQ(messages.shown.at(messages.shown.size() - 2).text, "Firmware successfully updated.");
    EXPECT_EQ(messages.Last(), "Pellox is OK!");
}

// Page d goes to box address 0xFFF4B000 + 256 x d: 2896 pages reach 0xFFFFFFFF; a file of
// one byte more is refused before anything is sent, rather than wrapped to address 0.
TEST_F(LoadFirmwareTest, FirmwareBeyondTheBoxAddressesIsRefusedBeforeAnythingIsSent) {
    ASSERT_EQ(kFirmwareMaxPages, 2896u);
    const WindowModel before = Window();
    StartFirmwareOf("over.bin", std::string(741377, 'f'));
    EXPECT_FALSE(monitor->Running());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Firmware file is too large for the Pellox: 741376 bytes at most!");
    EXPECT_EQ(messages.shown[0].caption, "ERROR");
    EXPECT_EQ(messages.shown[0].icon, Icon::Error);
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(Window().firmware, before.firmware);
    EXPECT_EQ(Window().progress, before.progress);
    EXPECT_EQ(Window().connect, before.connect);

    // The largest file that fits: its last page at the top of the box's addresses.
    messages.shown.clear();
    std::string largest(741376, 'f');
    largest.replace(largest.size() - 4, 4, "last");
    StartFirmwareOf("largest.bin", largest);
    ASSERT_TRUE(monitor->Running()) << messages.Last();
    ASSERT_TRUE(RunTimed(60000));
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{"Firmware successfully updated.", "Pellox is OK!"}));
    const sim::StoreTransfer store = FirmwareStore();
    EXPECT_EQ(store.records.size(), 1u + 2896u);
    const Bytes* last = store.Record(0xFFFFFF00);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(Bytes(last->end() - 4, last->end()), (Bytes{'l', 'a', 's', 't'}));
    EXPECT_EQ(store.Record(0x00000000), nullptr);
}

// Only a connected RL78 target (RL78 or RL78G10) is taken as it is; with any other target
// connected the wizard runs first, and a wizard left without OK sends nothing.
TEST_F(LoadFirmwareTest, AConnectedTargetOtherThanRL78GoesThroughTheWizardFirst) {
    struct Case {
        sim::TargetKind kind;
        bool wizardFirst;
    } cases[] = {{sim::TargetKind::RL78, false}, {sim::TargetKind::RL78G10, false},
                 {sim::TargetKind::RX1xx, true}, {sim::TargetKind::RX61x, true},
                 {sim::TargetKind::RX65x, true}, {sim::TargetKind::RA4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(sim::TargetKindName(c.kind));
        TearDown();
        SetUp();
        messages.shown.clear();
        loading.runs = 0;
        ASSERT_TRUE(Connect(c.kind));
        wizard.runs = 0;
        wizard.choices->group = group::kRX61x;
        wizard.ok = false;
        files.path = WriteTempFile("load.mot", SRecords(0x800, Pattern(16, 2)));
        Presenter().Load();
        if (c.wizardFirst) {
            EXPECT_EQ(wizard.runs, 1);
            EXPECT_EQ(loading.runs, 0);
            EXPECT_FALSE(monitor->Running());
            EXPECT_TRUE(messages.shown.empty()) << messages.Last();
            EXPECT_TRUE(Frames().empty());
            // With OK the Load runs with the wizard's session.
            wizard.ok = true;
            Presenter().Load();
            EXPECT_EQ(wizard.runs, 2);
        } else {
            EXPECT_EQ(wizard.runs, 0);
        }
        ASSERT_TRUE(monitor->Running()) << messages.Last();
        ASSERT_TRUE(RunTimed());
        EXPECT_EQ(messages.Last(), "Load successfully completed.");
        const sim::StoreTransfer store = LoadStore();
        const Bytes* record = store.Record(sim::kStoreTarget);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ((*record)[0], c.wizardFirst ? group::kRX61x : sim::GroupOf(c.kind));
    }
}

TEST_F(LoadFirmwareTest, EmptyFirmwareFileIsRefused) {
    StartFirmwareOf("empty.bin", "");
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Input file's format is not correct!"});
    EXPECT_EQ(messages.shown[0].caption, "INFO");
    EXPECT_EQ(messages.shown[0].icon, Icon::Warning);
    EXPECT_TRUE(Frames().empty());
}

// The window's buttons: Load and Firmware through the presenter.
TEST_F(LoadFirmwareTest, LoadAndFirmwareButtonsRunThroughThePresenter) {
    target = std::make_shared<sim::FlashTarget>(sim::TargetConfig::Default(sim::TargetKind::RL78));
    simulator->WithBox([this](sim::Box& box) { box.AddTarget(target); });
    wizard.choices->group = group::kRL78;
    MainPresenter& controller = Presenter();
    auto run = [&] {
        return loop.Run([&] { controller.Tick(); },
                        [&] { return controller.Monitor().AnswerWaiting(); },
                        std::chrono::seconds(30));
    };
    files.path = PELLOX_TEST_DATA_DIR "/image/objcopy_s1.mot";
    controller.Load();
    EXPECT_EQ(wizard.runs, 1);  // not connected: the wizard first
    ASSERT_TRUE(run());
    EXPECT_EQ(messages.Last(), "Load successfully completed.");
    EXPECT_EQ(LoadStore().Pages(), ImagePages(box->image.LoadedPageCount));

    files.path = PELLOX_TEST_DATA_DIR "/image/sample.bin";
    controller.Firmware();
    ASSERT_TRUE(run());
    EXPECT_EQ(messages.Last(), "Pellox is OK!");
    Bytes sample = testing::ReadFileBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
    sample.resize(1536, 0xFF);
    EXPECT_EQ(FirmwareStore().Pages(), sample);
    // Each button asked the file dialog for its own purpose.
    ASSERT_EQ(files.requests.size(), 2u);
    EXPECT_EQ(files.requests[0].purpose, FilePurpose::Load);
    EXPECT_EQ(files.requests[1].purpose, FilePurpose::Firmware);
}

}  // namespace
}  // namespace pellox::testing
