// Reading the largest image file accepted (3,000,000 bytes) of 32-byte records, S3 and
// Intel HEX, in each layout.
//
//   image_reader_bench                      run the benchmarks
//   image_reader_bench --write-files=DIR    only write the two files into DIR (to time
//                                           other tools on the very same files)
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/messages.h"
#include "image/image_reader.h"
#include "session/session_settings.h"

namespace {

using namespace pellox;

constexpr std::size_t kFileSize = 3000000;
constexpr std::size_t kRecordBytes = 32;
constexpr uint32_t kCapacityKb = 2048;  // the files hold about 1.2 MB of data

// Appends one record: `prefix` (":" or "S3"), then the bytes in hex, then the checksum
// (Intel HEX: two's complement of the sum; S-record: one's complement).
void AppendRecord(std::string& out, const char* prefix, const uint8_t* bytes, std::size_t n,
                  bool intel) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += prefix;
    uint8_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
        sum += bytes[i];
    }
    uint8_t check = intel ? static_cast<uint8_t>(-sum) : static_cast<uint8_t>(~sum);
    out += kDigits[check >> 4];
    out += kDigits[check & 0xF];
    out += '\n';
}

uint8_t DataByte(uint32_t address) {
    return static_cast<uint8_t>(address * 2654435761u >> 24);
}

// S3 records of 32 bytes from address 0, ended by S7; an S0 record in front pads the
// file to exactly kFileSize bytes. All line lengths are odd, so the count of data
// records is kept even.
std::string MakeS3File() {
    const std::size_t recordLine = 4 + 8 + 2 * kRecordBytes + 2 + 1;  // 79
    const std::size_t endLine = 15;                                   // S70500000000FA
    const std::size_t headerBase = 11;                                // S0 with no data
    std::size_t records = (kFileSize - endLine - headerBase) / recordLine;
    if (records % 2) --records;
    std::size_t headerData = (kFileSize - endLine - headerBase - records * recordLine) / 2;
    if (headerData > 252) throw std::logic_error("S0 padding too long");
    std::string out;
    out.reserve(kFileSize);
    std::vector<uint8_t> header{static_cast<uint8_t>(headerData + 3), 0, 0};
    for (std::size_t i = 0; i < headerData; ++i) header.push_back('-');
    AppendRecord(out, "S0", header.data(), header.size(), false);
    for (std::size_t r = 0; r < records; ++r) {
        uint32_t address = static_cast<uint32_t>(r * kRecordBytes);
        uint8_t bytes[5 + kRecordBytes] = {
            static_cast<uint8_t>(kRecordBytes + 5), static_cast<uint8_t>(address >> 24),
            static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
            static_cast<uint8_t>(address)};
        for (std::size_t i = 0; i < kRecordBytes; ++i) bytes[5 + i] = DataByte(address + i);
        AppendRecord(out, "S3", bytes, sizeof bytes, false);
    }
    const uint8_t end[] = {5, 0, 0, 0, 0};
    AppendRecord(out, "S7", end, sizeof end, false);
    if (out.size() != kFileSize) throw std::logic_error("S3 file of the wrong size");
    return out;
}

// Intel HEX records of 32 bytes from address 0 with a type 04 record at every 64 KB,
// a shorter last data record to fill exactly kFileSize bytes, and the end record. All
// line lengths are even, as is kFileSize.
std::string MakeIntelHexFile() {
    const std::size_t recordLine = 1 + 8 + 2 * kRecordBytes + 2 + 1;  // 76
    const std::size_t baseLine = 16;                                  // :02000004XXXXcc
    const std::size_t endLine = 12;                                   // :00000001FF
    const std::size_t shortestLine = 14;                              // one data byte
    std::string out;
    out.reserve(kFileSize);
    uint32_t address = 0;
    auto appendData = [&](std::size_t n) {
        if ((address & 0xFFFF) == 0) {
            const uint8_t base[] = {2,
                                    0,
                                    0,
                                    4,
                                    static_cast<uint8_t>(address >> 24),
                                    static_cast<uint8_t>(address >> 16)};
            AppendRecord(out, ":", base, sizeof base, true);
        }
        uint8_t bytes[4 + 255] = {static_cast<uint8_t>(n), static_cast<uint8_t>(address >> 8),
                                  static_cast<uint8_t>(address), 0};
        for (std::size_t i = 0; i < n; ++i)
            bytes[4 + i] = DataByte(address + static_cast<uint32_t>(i));
        AppendRecord(out, ":", bytes, 4 + n, true);
        address += static_cast<uint32_t>(n);
    };
    auto room = [&] { return kFileSize - endLine - out.size(); };
    auto baseNeeded = [&] { return (address & 0xFFFF) == 0 ? baseLine : 0; };
    // Full records while a short one (and a base record) can still fill the rest.
    while (room() >= recordLine + baseNeeded() + shortestLine + baseLine) appendData(kRecordBytes);
    appendData((room() - baseNeeded() - 12) / 2);
    out += ":00000001FF\n";
    if (out.size() != kFileSize) throw std::logic_error("Intel HEX file of the wrong size");
    return out;
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary).write(content.data(), content.size());
}

struct Files {
    std::string dir, s3, hex;
    Files() {
        char pattern[] = "/tmp/pellox-image-bench-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        dir = pattern;
        s3 = dir + "/records_s3.mot";
        hex = dir + "/records.hex";
        WriteFile(s3, MakeS3File());
        WriteFile(hex, MakeIntelHexFile());
    }
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

Files& TheFiles() {
    static Files files;
    return files;
}

void ReadFile(benchmark::State& state, const std::string& path, uint8_t group) {
    auto image = std::make_unique<ProgramImage>();
    image->FilePath = path;
    NoProgress progress;
    for (auto _ : state) {
        bool ok = ReadImageFile(*image, group, kCapacityKb, progress).Succeeded();
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("read failed");
    }
    state.counters["pages"] = image->PageCount;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_ReadS3(benchmark::State& state) {
    ReadFile(state, TheFiles().s3, static_cast<uint8_t>(state.range(0)));
}
void BM_ReadIntelHex(benchmark::State& state) {
    ReadFile(state, TheFiles().hex, static_cast<uint8_t>(state.range(0)));
}

// One group of each layout: RX1xx the page layout, RL78 the block layout, RL78G10 the flat one.
BENCHMARK(BM_ReadS3)
    ->Arg(group::kRX1xx)
    ->Arg(group::kRL78)
    ->Arg(group::kRL78G10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIntelHex)
    ->Arg(group::kRX1xx)
    ->Arg(group::kRL78)
    ->Arg(group::kRL78G10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const char* kWrite = "--write-files=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kWrite, std::strlen(kWrite)) == 0) {
            std::string dir = argv[i] + std::strlen(kWrite);
            WriteFile(dir + "/records_s3.mot", MakeS3File());
            WriteFile(dir + "/records.hex", MakeIntelHexFile());
            std::printf("%s/records_s3.mot\n%s/records.hex\n", dir.c_str(), dir.c_str());
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
