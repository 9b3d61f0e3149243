// ELF executables made at test time by this machine's own linker from known bytes at
// chosen addresses, as a toolchain's linker makes them from a program; and their S-record
// twins, made by objcopy from the same file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pellox::testing {

// One loadable segment: `bytes` at the physical (load) address `address`, linked for
// `runAddress` (0: the same) and followed in memory by `zeroFill` bytes that are only
// zero-filled (memory size above file size).
struct ElfSegmentLayout {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
    uint32_t zeroFill = 0;
    uint32_t runAddress = 0;
};

// `format` is the linker's output format: elf32-i386 and elf64-x86-64 (little-endian, of
// this machine), elf32-big and elf64-big (big-endian), elf32-little, elf64-little.
struct ElfLayout {
    std::string format;
    std::vector<ElfSegmentLayout> segments;
};

// Links the segments into `dir`/`name` with ld and a linker script of one PT_LOAD segment
// each, in the order given; the path of the file, or "" (with the linker's complaint in
// `error`) when it fails.
std::string MakeElf(const std::string& dir, const std::string& name, const ElfLayout& layout,
                    std::string* error = nullptr);

// objcopy -O srec of `elf` into `srec`; false (with the complaint in `error`) when it fails.
bool ElfToSRecords(const std::string& elf, const std::string& srec, std::string* error = nullptr);

// `size` bytes that differ from each other and from `seed` to `seed`.
std::vector<uint8_t> KnownBytes(std::size_t size, uint32_t seed);

// The layouts that the tests link, kept here so that the ELF reader's check against an
// independent decoder (unit/image_elf_oracle_linux_test.cpp) covers every one of them.
//
// Two segments in different areas, the first linked to run elsewhere (data copied to RAM at
// start) and followed by zero-filled memory.
ElfLayout TwoAreas(const std::string& format);
// One segment at 0x300000, past the flat image.
ElfLayout PastTheFlatImage();
// The command line's cases: RL78 code and data flash (elf32-i386); RX65x code flash to the
// last 32-bit address (elf32-big); RA6 data flash before code flash in the file
// (elf64-x86-64); RA6 with zero-filled memory (elf64-big).
ElfLayout Rl78CodeAndDataFlash();
ElfLayout Rx65xToTheLastAddress();
ElfLayout Ra6DataBeforeCode();
ElfLayout Ra6ZeroFilled();
// Every layout above, TwoAreas in each format the linker writes.
std::vector<ElfLayout> EveryTestLayout();

}  // namespace pellox::testing
