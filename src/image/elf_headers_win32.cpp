// Windows: no ELF reading. libelf (elfutils) is written for POSIX systems and no build of it
// for MinGW-w64 is maintained; rather than a reader of our own, the user is told how the
// toolchain converts the file into one this build reads.
#include "image/elf_headers.h"

namespace pellox {

ElfHeaders ReadElfHeaders(std::string_view) {
    ElfHeaders headers;
    headers.failure = ElfProblem{
        std::nullopt,
        Result(Outcome::ElfNotRead,
               "Convert the file into an S-record file with the objcopy of its toolchain, e.g. "
               "objcopy -O srec app.elf app.mot, and choose that file.")};
    return headers;
}

}  // namespace pellox
