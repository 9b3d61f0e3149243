// AllocateFilledAtOnce on Linux: an anonymous mapping aligned to the 2 MB of a transparent
// huge page and advised to use them (MADV_HUGEPAGE), then populated for writing at once
// (MADV_POPULATE_WRITE, Linux 5.14 on). Where the kernel refuses either, the pages come as
// they are written. Under AddressSanitizer the memory comes from the allocator it watches,
// so that it still finds an access past the buffer's end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

#include "core/page_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define PELLOX_WATCHED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLOX_WATCHED_HEAP 1
#endif
#endif

namespace pellox {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The size of the mapping: whole pages of the system.
std::size_t MappedSize(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

}  // namespace

void* AllocateFilledAtOnce(std::size_t bytes) {
#ifdef PELLOX_WATCHED_HEAP
    return ::operator new(bytes);
#else
    const std::size_t size = MappedSize(bytes);
    // A huge page more than needed, to cut a run starting on a huge page's boundary out of it.
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    if (const uintptr_t tail = start + kHugePage - aligned) {
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    }
    auto* memory = reinterpret_cast<void*>(aligned);
    // Huge pages where they fit whole, small ones for the rest; all mapped now.
    if (const std::size_t whole = size / kHugePage * kHugePage) {
        ::madvise(memory, whole, MADV_HUGEPAGE);
    }
#ifdef MADV_POPULATE_WRITE
    ::madvise(memory, size, MADV_POPULATE_WRITE);
#endif
    return memory;
#endif
}

void FreeFilledAtOnce(void* memory, std::size_t bytes) {
#ifdef PELLOX_WATCHED_HEAP
    (void)bytes;
    ::operator delete(memory);
#else
    ::munmap(memory, MappedSize(bytes));
#endif
}

}  // namespace pellox
