// AllocateFilledAtOnce on Windows: the ordinary heap (Windows maps its pages as they are
// written; large pages need a privilege that a user rarely has).
#include <new>

#include "core/page_memory.h"

namespace pellox {

void* AllocateFilledAtOnce(std::size_t bytes) {
    return ::operator new(bytes);
}

void FreeFilledAtOnce(void* memory, std::size_t) {
    ::operator delete(memory);
}

}  // namespace pellox
