// pellox image: read an image file as the window would for a target group and tell
// what the image then holds.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/cli.h"
#include "cli/json_output.h"
#include "core/sha256.h"
#include "core/target_groups.h"
#include "image/elf_reader.h"
#include "image/file_choice.h"
#include "image/image_reader.h"
#include "image/record_check.h"

namespace pellox::cli {
namespace {

// Reads an image file without any box and tells what it holds, or with --check lists what is wrong
// with it. The option callbacks of DefineImage parse into a shared ImageOptions, and RunImage then
// takes one of two paths. RunCheck loads the file itself and hands the text to the ELF or the
// record checker, while the normal path fills a ProgramImage through ReadImage and prints it as
// text or JSON. Both paths end with kExitOk or kExitFailed, and wrong combinations of options
// throw UsageError before the file is opened.
constexpr uint8_t kDefaultGroup = group::kRX1xx;
constexpr uint32_t kDefaultCapacityKb = 640;

// What to read and how. The group and the capacity would come from the session and the box in a
// command that talks to one; here they are options, with defaults that hold when none is given.
struct ImageOptions {
    std::string file;
    uint8_t group = kDefaultGroup;
    uint32_t capacityKb = kDefaultCapacityKb;
    bool binary = false;
    bool check = false;
    bool json = false;
};

// "0x20" or "20", a code of the table of target groups.
bool ParseGroup(const std::string& text, uint8_t& code) {
    // The prefix is optional and does not change the base: "20" and "0x20" both mean 32. A bare
    // "0x" leaves no digits and is refused below.
    std::string digits =
        text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0 ? text.substr(2) : text;
    // Two hexadecimal digits give at most 15 * 16 + 15 = 255, so the value fits the 8-bit code.
    if (digits.empty() || digits.size() > 2) return false;
    unsigned value = 0;
    for (char c : digits) {
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    if (value > 0xFF || !FindGroup(static_cast<uint8_t>(value))) return false;
    // Written only once the table is known to hold the code; a refused text leaves the caller's
    // value as it was.
    code = static_cast<uint8_t>(value);
    return true;
}

std::string Hex8(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// " 0x10 0x11 ...": the codes of the table.
std::string GroupCodes() {
    std::string codes;
    for (const GroupInfo& g : TargetGroups()) {
        // Each code brings its own leading space, so the list can be joined straight to the words
        // of an error message.
        codes += " " + Hex8(g.code);
    }
    return codes;
}

// The --group lines of the help: each code with its name and, where the image is not laid
// out in pages, its layout.
std::string GroupHelp() {
    std::string text;
    for (const GroupInfo& g : TargetGroups()) {
        char line[96];
        const char* layout = g.layout == ImageLayout::Block  ? ", 1 KB blocks"
                             : g.layout == ImageLayout::Flat ? ", flat"
                                                             : "";
        std::snprintf(line, sizeof line, "0x%02X %s%s\n", g.code, g.label, layout);
        text += line;
    }
    return text;
}

bool ParseCapacity(const std::string& text, uint32_t& kb) {
    // Nine digits at most: 999999999 still fits 32 bits, so the sum below cannot overflow. Signs,
    // spaces and a 0x prefix are refused by the digit test, and `kb` is left alone on failure.
    if (text.empty() || text.size() > 9) return false;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    kb = value;
    return true;
}

std::string Hex32(uint64_t value) {
    char text[24];
    // Eight digits are the least, not the most: an address above 32 bits is printed in full with
    // more digits, for which the buffer has room.
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// The page list as ranges of addresses: runs of consecutive rising page numbers.
std::string PageRanges(const ProgramImage& image) {
    // Follows the list in its own order, without sorting. Pages 4, 5, 6, 9 give two lines: `j`
    // runs from 4 to 6 for a range of 3 pages, then 9 stands alone. A number that repeats or falls
    // starts a new range.
    std::ostringstream out;
    std::size_t i = 0;
    while (i < image.PageCount) {
        std::size_t j = i;
        // The last 32-bit number has no successor: adding 1 would wrap to 0, and a page 0 after it
        // would pass for the next page.
        while (j + 1 < image.PageCount && image.PageList[j] != 0xFFFFFFFF &&
               image.PageList[j + 1] == image.PageList[j] + 1) {
            ++j;
        }
        // Widened to 64 bits before the multiplication, so that the address of a high page does
        // not wrap. The end address is inclusive, hence the 1 taken off the start of the page
        // after it.
        uint64_t first = uint64_t{image.PageList[i]} * kImagePageSize;
        uint64_t last = (uint64_t{image.PageList[j]} + 1) * kImagePageSize - 1;
        out << "  " << Hex32(first) << "-" << Hex32(last) << "  (" << (j - i + 1)
            << (j == i ? " page" : " pages") << ")\n";
        i = j + 1;
    }
    return out.str();
}

// Hashes the bytes of the first PageCount pages in the buffer. Page numbers and parameters are not
// part of it, so the same bytes at other addresses give the same digest. When no digest could be
// made, the text is empty and the exit status does not change.
std::string PagesSha256(const ProgramImage& image) {
    std::string digest =
        Sha256Hex({image.ImageBuffer.data(), std::size_t{image.PageCount} * kImagePageSize});
    if (digest.empty()) std::cerr << "pellox image: libcrypto made no SHA-256 digest\n";
    return digest;
}

// Also used after a failed read, with the image as the reader left it. "message" is null when the
// reader had nothing to say, and the page list is cut to the PageCount entries in use. The
// parameters are plain numbers here: an absent one appears as the value of kNoParameter, not as
// "none".
void PrintJsonResult(const ProgramImage& image, const Result& read) {
    PrintJson({{"ok", read.Succeeded()},
               {"message", read.HasMessage() ? Json(read.Text()) : Json(nullptr)},
               {"pageCount", image.PageCount},
               {"pageList", std::vector<uint32_t>(image.PageList.begin(),
                                                  image.PageList.begin() + image.PageCount)},
               {"pl", image.PL},
               {"snAddr", image.SNAddr},
               {"snDate", image.SNDate},
               {"snStar", image.SNStar},
               {"snMax", image.SNMax},
               {"pagesSha256", PagesSha256(image)}});
}

void PrintText(const ProgramImage& image, bool binary) {
    std::cout << "Pages: " << image.PageCount << "\n";
    // A raw file is told by its size instead of its address ranges. The size is counted from the
    // pages, not taken from the length of the file.
    if (binary) {
        std::cout << "Raw binary: " << std::size_t{image.PageCount} * kImagePageSize
                  << " bytes in whole pages\n";
    } else if (image.PageCount > 0) {
        std::cout << "Page list:\n" << PageRanges(image);
    }
    auto parameter = [](const char* name, uint32_t value) {
        std::cout << name << (value == kNoParameter ? std::string("none") : Hex32(value)) << "\n";
    };
    parameter("PL:     ", image.PL);
    parameter("SNAddr: ", image.SNAddr);
    parameter("SNDate: ", image.SNDate);
    parameter("SNStar: ", image.SNStar);
    parameter("SNMax:  ", image.SNMax);
    std::cout << "SHA-256 of the pages: " << PagesSha256(image) << "\n";
}

// --check of an ELF file: one problem a line ("segment N: ..." where it concerns one
// segment), or a JSON object.
int PrintElfProblems(const std::vector<ElfProblem>& problems, bool json) {
    if (json) {
        Json list = Json::array();
        for (const ElfProblem& p : problems) {
            Json entry = {{"problem", p.result.Text()}};
            // The key is left out when the problem concerns no single segment, so a reader of the
            // JSON must not expect it in every entry.
            if (p.segment) entry["segment"] = *p.segment;
            list.push_back(std::move(entry));
        }
        PrintJson({{"ok", problems.empty()}, {"problems", std::move(list)}});
    } else if (problems.empty()) {
        std::cout << "No problems found.\n";
    } else {
        for (const ElfProblem& p : problems) {
            if (p.segment) std::cout << "segment " << *p.segment << ": ";
            std::cout << p.result.Text() << "\n";
        }
    }
    // The status depends on the problems alone and is the same for text and JSON.
    return problems.empty() ? kExitOk : kExitFailed;
}

// --check: the strict reading, one problem a line ("line N: ..."), or a JSON object.
int RunCheck(const ImageOptions& options) {
    // Binary mode keeps the bytes as they are in the file, which the offsets inside an ELF file
    // depend on.
    std::ifstream in(options.file, std::ios::binary);
    if (!in) {
        std::cerr << "pellox image: cannot open '" << options.file << "'\n";
        return kExitFailed;
    }
    std::string text;
    // Asks for one byte more than is allowed: getting it proves the file too large, while a file
    // of exactly the limit passes. A shorter file ends the read early, which is expected here;
    // gcount then gives the true length.
    text.resize(kMaxChosenFileSize + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxChosenFileSize) {
        std::cerr << "pellox image: '" << options.file << "' is larger than " << kMaxChosenFileSize
                  << " bytes\n";
        return kExitFailed;
    }
    // The content decides which checker runs, not the file's name. The group and the capacity
    // matter only to the ELF check; the record check gets nothing but the text.
    if (StartsLikeElf(text))
        return PrintElfProblems(CheckElfFile(text, options.group, options.capacityKb),
                                options.json);
    const std::vector<RecordProblem> problems = CheckRecords(text);
    if (options.json) {
        Json list = Json::array();
        for (const RecordProblem& p : problems) {
            list.push_back({{"line", p.line}, {"problem", p.problem}});
        }
        PrintJson({{"ok", problems.empty()}, {"problems", std::move(list)}});
    } else if (problems.empty()) {
        std::cout << "No problems found.\n";
    } else {
        for (const RecordProblem& p : problems) {
            std::cout << "line " << p.line << ": " << p.problem << "\n";
        }
    }
    return problems.empty() ? kExitOk : kExitFailed;
}

int RunImage(const ImageOptions& options) {
    if (options.file.empty()) throw UsageError("FILE missing");
    if (options.check && options.binary) {
        throw UsageError("--check reads records; a --binary file has none");
    }
    // Leaves before ReadImage, since the check loads the file on its own and fills no image.
    if (options.check) return RunCheck(options);
    ProgramImage image;
    NoProgress progress;
    const Result read = ReadImage(
        image, ImageRequest{options.file, options.binary, options.group, options.capacityKb},
        progress);
    // With --json a failed read prints its object on standard output too, so a script finds the
    // message there. Without it a failure goes to standard error and standard output stays empty.
    if (options.json) {
        PrintJsonResult(image, read);
    } else if (read.Succeeded()) {
        PrintText(image, options.binary);
    } else {
        std::cerr << read.Text() << "\n";
    }
    return read.Succeeded() ? kExitOk : kExitFailed;
}

std::function<int()> DefineImage(CLI::App& app, const CommandEnvironment&) {
    app.description(
        "Reads an image file (S-record or Intel HEX, with PL and SN lines, or ELF) as\n"
        "the window reads it for Load and Write, and prints the page count, the page\n"
        "list as address ranges, the parameter values, the SHA-256 of the pages and\n"
        "the reader's message. Exit status 0 when the read succeeds, 1 when it fails,\n"
        "2 for wrong usage.");
    // Held by the callbacks and by the returned function, as parsing and running both happen after
    // this function has returned.
    auto options = std::make_shared<ImageOptions>();
    // The empty group keeps FILE out of the option list of the help; the synopsis names it. It is
    // not marked as required, so RunImage tests for an empty name itself.
    app.add_option("FILE", options->file)->group("");
    app.add_option_function<std::string>(
           "-g,--group",
           [options](const std::string& text) {
               // An exception thrown here ends the parsing as a usage mistake, before RunImage is
               // reached.
               if (!ParseGroup(text, options->group))
                   throw CLI::ValidationError("--group needs one of" + GroupCodes());
           },
           "target group, one of:\n" + GroupHelp() + "(default " + Hex8(kDefaultGroup) + ")")
        ->type_name("CODE")
        ->trigger_on_parse();
    app.add_option_function<std::string>(
           "--capacity",
           [options](const std::string& text) {
               if (!ParseCapacity(text, options->capacityKb))
                   throw CLI::ValidationError("--capacity needs a number of KB");
           },
           "image capacity of the box in KB; default 640")
        ->type_name("KB")
        ->trigger_on_parse();
    app.add_flag("--binary", options->binary, "read the file as a raw firmware file");
    app.add_flag("--check", options->check,
                 "read the records strictly and list every line with a\n"
                 "bad checksum, a character that is no hexadecimal\n"
                 "digit, a wrong length, an unknown record type,\n"
                 "overlapping data or data after the end record; of an\n"
                 "ELF file, list headers cut short, segments past the\n"
                 "file's end, overlapping segments and a segment that\n"
                 "does not fit (--group, --capacity); exit status 1\n"
                 "when any was found");
    app.add_flag("-j,--json", options->json,
                 "print one JSON object: ok, message, pageCount, pageList,\n"
                 "pl, snAddr, snDate, snStar, snMax, pagesSha256");
    return [options] { return RunImage(*options); };
}

// Adds the command at start-up. The list it goes into is a static inside a function, made on first
// use, so the order in which the command files are initialized does not matter.
const Registrar registrar({"image", "FILE [options]", "read an image file and show what it holds",
                           DefineImage});

}  // namespace
}  // namespace pellox::cli
