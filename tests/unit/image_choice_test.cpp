// Choosing the file: dialogs, the size limit, the repeated-choice shortcut, titles and
// the reading mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <utility>

#include "image/file_choice.h"
#include "unit/image_fixture.h"

namespace pellox::testing {
namespace {

class FakeFileDialog final : public FileDialog {
public:
    std::optional<std::string> Open(const OpenFileRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<std::optional<std::string>> answers;  // nullopt: the user cancels
    std::vector<OpenFileRequest> requests;
};

class FakeLoadingRunner final : public LoadingRunner {
public:
    bool Run(const ImageRead& read) override {
        ++runs;
        return read(progress);
    }
    int runs = 0;
    RecordingProgress progress;
};

class ImageChoice : public ::testing::Test {
protected:
    bool ChooseImage(std::optional<std::string> path, uint32_t capacity = kCapacity640) {
        files.answers.push_back(std::move(path));
        return Told(
            ChooseImageFile(*image, FilePurpose::Write, group::kRX1xx, capacity, files, loading));
    }
    bool ChooseFirmware(std::optional<std::string> path) {
        files.answers.push_back(std::move(path));
        return Told(ChooseImageFile(*image, FilePurpose::Firmware, group::kRX1xx, kCapacity640,
                                    files, loading));
    }
    // The choice's result as the window tells it.
    bool Told(const std::optional<Result>& result) {
        if (result && result->HasMessage()) messages.Show(MessageOf(*result));
        return result && result->Succeeded();
    }
    // Sets the modification time of a file, seconds since the epoch.
    static void SetTime(const std::string& path, time_t seconds) {
        std::error_code ec;
        std::filesystem::last_write_time(
            path,
            std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(seconds)), ec);
        ASSERT_FALSE(ec) << ec.message();
    }

    std::unique_ptr<ProgramImage> image = std::make_unique<ProgramImage>();
    FakeFileDialog files;
    FakeLoadingRunner loading;
    RecordingMessages messages;
    TempDir dir;
};

// Each purpose asks with its own title. An image is offered first under every pattern of
// every kind the reader takes, then kind by kind, then as any file; the firmware as a raw
// *.bin file, then as any file.
TEST_F(ImageChoice, DialogsAskWithTheirFiltersAndTitle) {
    const std::vector<FileFilter> imageFilters{
        {"Image files",
         {"*.mot", "*.srec", "*.s19", "*.s28", "*.s37", "*.hex", "*.ihex", "*.elf", "*.abs",
          "*.axf"}},
        {"Motorola S-record", {"*.mot", "*.srec", "*.s19", "*.s28", "*.s37"}},
        {"Intel HEX", {"*.hex", "*.ihex"}},
        {"ELF", {"*.elf", "*.abs", "*.axf"}},
        {"All files", {"*"}}};
    const std::vector<FileFilter> firmwareFilters{{"Pellox firmware", {"*.bin"}},
                                                  {"All files", {"*"}}};
    struct Case {
        FilePurpose purpose;
        const char* title;
        const std::vector<FileFilter>& filters;
    };
    const Case cases[] = {{FilePurpose::Write, "Choose the image to write", imageFilters},
                          {FilePurpose::Load, "Choose the image to load", imageFilters},
                          {FilePurpose::Firmware, "Choose the box's firmware", firmwareFilters}};
    for (const Case& c : cases) {
        files.answers.push_back(std::nullopt);
        EXPECT_FALSE(
            ChooseImageFile(*image, c.purpose, group::kRX1xx, kCapacity640, files, loading));
        ASSERT_FALSE(files.requests.empty());
        const OpenFileRequest& asked = files.requests.back();
        EXPECT_EQ(asked.purpose, c.purpose);
        EXPECT_EQ(asked.title, c.title);
        EXPECT_EQ(asked.filters, c.filters) << c.title;
        EXPECT_EQ(asked.Firmware(), c.purpose == FilePurpose::Firmware);
    }
    EXPECT_EQ(loading.runs, 0);
}

// The dialog's filters only help to find files: a file is read as its content says, under
// whatever name it has. Each file gives the same image under a name of another kind.
TEST_F(ImageChoice, TheContentTellsTheKindWhateverTheName) {
    const std::pair<const char*, const char*> cases[] = {
        {"objcopy.hex", "blink.s19"}, {"objcopy_s3.mot", "blink.hex"}, {"srec_cat.mot", "blink"}};
    for (const auto& [fixture, name] : cases) {
        ASSERT_TRUE(ChooseImage(DataDir() + fixture)) << fixture;
        const uint16_t pages = image->PageCount;
        const std::vector<uint8_t> bytes(image->ImageBuffer.begin(),
                                         image->ImageBuffer.begin() + pages * kImagePageSize);
        ASSERT_TRUE(ChooseImage(dir.File(name, ReadWhole(DataDir() + fixture)))) << name;
        EXPECT_EQ(image->PageCount, pages) << name;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image->ImageBuffer.begin())) << name;
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ImageChoice, ReadsTheChosenFileInTheLoadingDialog) {
    std::string path = dir.File("blink.test.mot", SRecord('1', 0x100, {1, 2, 3}));
    ASSERT_TRUE(ChooseImage(path));
    EXPECT_EQ(loading.runs, 1);
    EXPECT_EQ(image->FilePath, path);
    EXPECT_EQ(image->FileTitle, "blink.test");
    EXPECT_EQ(image->BinaryMode, 0);
    EXPECT_EQ(image->PageCount, 1);
    EXPECT_EQ(image->Page(0)[0], 1);
    EXPECT_EQ(loading.progress.positions.front(), 0);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ImageChoice, FileTitleDropsFolderAndLastExtension) {
    struct Case {
        const char* path;
        const char* title;
    } cases[] = {
        {"C:\\work\\blink.test.mot", "blink.test"},
        {"/home/u/blink.test.mot", "blink.test"},
        {"/a.b/firmware", "firmware"},
        {"app.hex", "app"},
        {"/x/.mot", ".mot"},
        {"/x/name.", "name"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileTitleOf(c.path), c.title) << c.path;
}

TEST_F(ImageChoice, CancelledDialogs) {
    std::string bin = dir.File("fw.bin", std::string(512, '\x01'));
    ASSERT_TRUE(ChooseFirmware(bin));
    EXPECT_EQ(image->BinaryMode, 1);

    // A cancelled choice of either kind leaves the image as it was: the mode is the mode of
    // the file the image holds.
    EXPECT_FALSE(ChooseFirmware(std::nullopt));
    EXPECT_EQ(image->BinaryMode, 1);
    EXPECT_FALSE(ChooseImage(std::nullopt));
    EXPECT_EQ(image->BinaryMode, 1);
    EXPECT_EQ(loading.runs, 1);
    EXPECT_EQ(image->FilePath, bin);
}

// 3,000,000 bytes is the largest file accepted.
TEST_F(ImageChoice, SizeLimit) {
    for (auto [size, accepted] : {std::pair{3000000, true}, std::pair{3000001, false}}) {
        SCOPED_TRACE(size);
        messages.shown.clear();
        std::string path = dir.File("big" + std::to_string(size) + ".mot", "");
        std::error_code ec;
        std::filesystem::resize_file(path, size, ec);  // NUL bytes: one line, not a record
        ASSERT_FALSE(ec) << ec.message();
        int runsBefore = loading.runs;
        EXPECT_EQ(ChooseImage(path), accepted);
        EXPECT_EQ(loading.runs - runsBefore, accepted ? 1 : 0);
        EXPECT_EQ(image->FilePath, path);  // set even when refused
        EXPECT_EQ(image->FileTitle, "big" + std::to_string(size));
        if (!accepted) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, "Selected file is too large!");
            EXPECT_EQ(messages.shown[0].caption, "ERROR");
            EXPECT_EQ(messages.shown[0].icon, Icon::Error);
        }
    }
}

TEST_F(ImageChoice, SameFileTwiceIsReadOnceAndRestoresThePageCount) {
    std::string path = dir.File("app.mot", SRecord('1', 0x000, {1}) + SRecord('1', 0x100, {2}));
    ASSERT_TRUE(ChooseImage(path));
    ASSERT_EQ(loading.runs, 1);
    image->PageCount = 0;      // Write counted it down
    image->Page(0)[0] = 0x77;  // proves that nothing was read again
    ASSERT_TRUE(ChooseImage(path));
    EXPECT_EQ(loading.runs, 1);
    EXPECT_EQ(image->PageCount, 2);
    EXPECT_EQ(image->Page(0)[0], 0x77);
}

TEST_F(ImageChoice, TouchedFileIsReadAgain) {
    std::string path = dir.File("app.mot", SRecord('1', 0x000, {1}));
    SetTime(path, 1700000000);
    ASSERT_TRUE(ChooseImage(path));
    SetTime(path, 1700000001);
    ASSERT_TRUE(ChooseImage(path));
    EXPECT_EQ(loading.runs, 2);
}

// Size and time stamp are not enough to tell two files apart, nor is the file the same
// image when read in the other mode: both are read again.
TEST_F(ImageChoice, OtherFileOrOtherModeIsReadAgain) {
    std::string a = dir.File("a.mot", SRecord('1', 0x000, {0xAA}));
    std::string b = dir.File("b.mot", SRecord('1', 0x000, {0xBB}));
    SetTime(a, 1700000000);
    SetTime(b, 1700000000);
    ASSERT_TRUE(ChooseImage(a));
    ASSERT_TRUE(ChooseImage(b));
    EXPECT_EQ(loading.runs, 2);
    EXPECT_EQ(image->Page(0)[0], 0xBB);

    ASSERT_TRUE(ChooseFirmware(b));
    EXPECT_EQ(loading.runs, 3);
    EXPECT_EQ(image->ImageBuffer[0], 'S');  // raw bytes of the file
}

// A failed read leaves part of its file in the buffer: neither it nor the file read
// before may then count as read already.
TEST_F(ImageChoice, FailedReadIsNeverTakenAsLoaded) {
    std::string good = dir.File("good.mot", SRecord('1', 0x000, {0x11}));
    std::string tooBig;
    for (uint32_t p = 0; p < 8; ++p) tooBig += SRecord('1', p * 256, {0x22});
    std::string bad = dir.File("bad.mot", tooBig);

    ASSERT_TRUE(ChooseImage(good, /*capacity=*/1));
    EXPECT_FALSE(ChooseImage(bad, /*capacity=*/1));
    EXPECT_EQ(messages.Last(), "CodeSize Over!");
    EXPECT_EQ(image->Page(0)[0], 0x22);

    ASSERT_TRUE(ChooseImage(good, /*capacity=*/1));
    EXPECT_EQ(loading.runs, 3);
    EXPECT_EQ(image->Page(0)[0], 0x11);

    EXPECT_FALSE(ChooseImage(bad, /*capacity=*/1));
    EXPECT_FALSE(ChooseImage(bad, /*capacity=*/1));
    EXPECT_EQ(loading.runs, 5);
}

TEST_F(ImageChoice, FirmwareFileIsReadAsRawBytes) {
    std::string content(1000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    std::string path = dir.File("pellox_fw.bin", content);
    ASSERT_TRUE(ChooseFirmware(path));
    EXPECT_EQ(image->BinaryMode, 1);
    EXPECT_EQ(image->FileTitle, "pellox_fw");
    EXPECT_EQ(image->PageCount, 4);  // the last page partial, padded with 0xFF
    EXPECT_EQ(0, std::memcmp(image->ImageBuffer.data(), content.data(), content.size()));
}

TEST_F(ImageChoice, MissingFileIsReportedByTheReader) {
    EXPECT_FALSE(ChooseImage(dir.Path() + "/gone.mot"));
    EXPECT_EQ(loading.runs, 1);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Can not open file!"});
}

}  // namespace
}  // namespace pellox::testing
