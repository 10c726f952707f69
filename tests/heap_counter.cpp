#include "heap_counter.h"

#include <cstdlib>
#include <new>

namespace {

bool g_Counting = false;
long g_Allocations = 0;

void CountAllocation()
{
    if (g_Counting) {
        ++g_Allocations;
    }
}

}  // namespace

void* operator new(std::size_t size)
{
    CountAllocation();
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept
{
    std::free(block);
}

// glibc lets a program replace malloc for every caller, the C library's own formatting
// included. The Windows C runtime has no such seam, so there only operator new is counted.
#if defined(__GLIBC__)
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming,readability-inconsistent-declaration-parameter-name)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) noexcept
{
    CountAllocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    CountAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) noexcept
{
    CountAllocation();
    return __libc_realloc(block, size);
}

void free(void* block) noexcept
{
    __libc_free(block);
}
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming,readability-inconsistent-declaration-parameter-name)
#endif

void StartCountingAllocations()
{
    g_Allocations = 0;
    g_Counting = true;
}

long StopCountingAllocations()
{
    g_Counting = false;
    return g_Allocations;
}
