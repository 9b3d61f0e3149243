/*
 * Turns a layout into an executable by writing each segment's bytes to a raw file, generating a
 * linker script that places them, and running the linker; a separate step converts the result to
 * S-records. Segment contents come from a seeded generator, so a layout has the same bytes on each
 * run. The input files and the script stay in the directory beside the result.
 */
#include "support/elf_files.h"

#include <cstdio>
#include <fstream>
#include <utility>

#include "support/process.h"

namespace pellox::testing {
namespace {

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// `error` may be null and is left untouched on success, so a caller must go by the return value
// and not by the text.
bool Run(const std::string& program, const std::vector<std::string>& args, std::string* error) {
    ProcessResult result = RunProcess(program, args);
    if (result.exitCode == 0) return true;
    if (error)
        *error = program + " failed (" + std::to_string(result.exitCode) + "): " + result.err;
    return false;
}

}  // namespace

std::string MakeElf(const std::string& dir, const std::string& name, const ElfLayout& layout,
                    std::string* error) {
    // Each segment's bytes are a raw input file (ld -b binary), whose one section .data
    // the script places in an output section of its own, in a PT_LOAD segment of its own;
    // a NOLOAD section after it adds memory that is only zero-filled.
    std::string phdrs = "PHDRS {";
    std::string sections = "SECTIONS {\n";
    // The options `-b binary` come last because they apply to the input files that follow them,
    // which the loop appends.
    std::vector<std::string> args = {
        "-m", "elf_i386",       "--oformat", layout.format, "-T", dir + "/" + name + ".ld",
        "-o", dir + "/" + name, "-b",        "binary"};
    for (std::size_t i = 0; i < layout.segments.size(); ++i) {
        const ElfSegmentLayout& s = layout.segments[i];
        const std::string n = std::to_string(i);
        const std::string blob = name + ".segment" + n + ".bin";
        std::ofstream(dir + "/" + blob, std::ios::binary)
            .write(reinterpret_cast<const char*>(s.bytes.data()),
                   static_cast<std::streamsize>(s.bytes.size()));
        args.push_back(dir + "/" + blob);
        phdrs += " s" + n + " PT_LOAD;";
        // A zero run address means "same as the load address", so a segment loaded elsewhere
        // cannot be linked to run at 0.
        const uint32_t run = s.runAddress ? s.runAddress : s.address;
        // The address before the colon is where the section runs and AT is where it loads: the
        // first segment of TwoAreas gets 0xFE0000 : AT(0x1F80). The star lets the pattern match
        // the blob's name behind its directory.
        sections += "  .s" + n + " " + Hex(run) + " : AT(" + Hex(s.address) + ") { *" + blob +
                    "(.data) } :s" + n + "\n";
        if (s.zeroFill) {
            // Moving the location counter reserves the memory without file bytes: 0x600 bytes with
            // a fill of 0x300 occupy 0x900 in memory.
            sections += "  .z" + n + " (NOLOAD) : { . += " + Hex(s.zeroFill) + "; } :s" + n + "\n";
        }
    }
    sections += "  /DISCARD/ : { *(*) }\n}\n";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the linker reads it.
    std::ofstream(dir + "/" + name + ".ld") << phdrs << " }\n" << sections;
    if (!Run(PELLOX_LD_PATH, args, error)) return {};
    return dir + "/" + name;
}

bool ElfToSRecords(const std::string& elf, const std::string& srec, std::string* error) {
    return Run(PELLOX_OBJCOPY_PATH, {"-O", "srec", elf, srec}, error);
}

std::vector<uint8_t> KnownBytes(std::size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes on every machine, and
    // a shorter run is a prefix of a longer one.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the byte is taken from
        // bits 16 to 23.
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

ElfLayout TwoAreas(const std::string& format) {
    return {
        format,
        {{0x00001F80, KnownBytes(0x600, 1), 0x300, 0x00FE0000}, {0x000F1000, KnownBytes(0x40, 2)}}};
}

ElfLayout PastTheFlatImage() {
    return {"elf32-little", {{0x00300000, KnownBytes(16, 3)}}};
}

ElfLayout Rl78CodeAndDataFlash() {
    return {"elf32-i386",
            {{0x00000, KnownBytes(0x3C0, 1), 0x200}, {0xF1000, KnownBytes(0x40, 2), 0, 0xFE900}}};
}

ElfLayout Rx65xToTheLastAddress() {
    // The second segment ends at 0xFFFFFFFF: 0xFFFFFF80 + 0x80 is 2^32, which wraps to 0 in 32
    // bits.
    return {"elf32-big",
            {{0xFFFF8000, KnownBytes(0x300, 3), 0x400}, {0xFFFFFF80, KnownBytes(0x80, 4)}}};
}

ElfLayout Ra6DataBeforeCode() {
    return {"elf64-x86-64",
            {{0x08000000, KnownBytes(0x80, 6), 0, 0x20000000}, {0x00000000, KnownBytes(0x500, 5)}}};
}

ElfLayout Ra6ZeroFilled() {
    return {"elf64-big", {{0x00010000, KnownBytes(0x123, 7), 0x180}}};
}

std::vector<ElfLayout> EveryTestLayout() {
    std::vector<ElfLayout> layouts;
    for (const char* format :
         {"elf32-i386", "elf64-x86-64", "elf32-big", "elf64-big", "elf32-little", "elf64-little"}) {
        layouts.push_back(TwoAreas(format));
    }
    // The elements of an initializer list are const, so the loop takes a copy, and that copy is
    // what gets moved.
    for (ElfLayout layout : {PastTheFlatImage(), Rl78CodeAndDataFlash(), Rx65xToTheLastAddress(),
                             Ra6DataBeforeCode(), Ra6ZeroFilled()}) {
        layouts.push_back(std::move(layout));
    }
    return layouts;
}

}  // namespace pellox::testing
