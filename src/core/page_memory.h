// Memory for a large buffer that a program fills whole at once, such as the 2 MB image
// buffer: where the system can, it comes in large pages and mapped at once, which costs a
// whole-process command such as `pellox image` far less than a page fault for each 4 KB
// page. One implementation a system: page_memory_linux.cpp, page_memory_win32.cpp.
#pragma once

#include <cstddef>

namespace pellox {

// `bytes` of memory (not initialised), or throws std::bad_alloc; freed by FreeFilledAtOnce
// with the same size.
void* AllocateFilledAtOnce(std::size_t bytes);
void FreeFilledAtOnce(void* memory, std::size_t bytes);

// The allocator of such a buffer, for a std::vector.
template <class T>
struct FilledAtOnceAllocator {
    using value_type = T;
    FilledAtOnceAllocator() = default;
    template <class U>
    FilledAtOnceAllocator(const FilledAtOnceAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateFilledAtOnce(n * sizeof(T))); }
    void deallocate(T* memory, std::size_t n) { FreeFilledAtOnce(memory, n * sizeof(T)); }
    template <class U>
    bool operator==(const FilledAtOnceAllocator<U>&) const {
        return true;
    }
};

}  // namespace pellox
