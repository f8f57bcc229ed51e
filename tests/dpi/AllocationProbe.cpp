/*
 * Routes every global allocation through malloc and free, counting array blocks on the way in and
 * out so a test can compare live blocks before and after a call. Two atomic triggers make a chosen
 * array allocation, or the next single-object allocation, throw std::bad_alloc, and each trigger
 * disarms itself once it fires.
 */
#include "AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<int> g_failArrayIn{0};
std::atomic<bool> g_failNext{false};
std::atomic<long> g_liveArrays{0};
std::atomic<long> g_arrayAllocations{0};

void* Allocate(std::size_t size)
{
    // A zero-byte request still gets its own non-null block.
    if (void* block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}
} // namespace

namespace AllocationProbe
{
void FailArrayAllocation(int n) { g_failArrayIn = n; }
void FailNextAllocation() { g_failNext = true; }
void Disarm()
{
    g_failArrayIn = 0;
    g_failNext = false;
}
long LiveArrays() { return g_liveArrays; }
long ArrayAllocations() { return g_arrayAllocations; }
} // namespace AllocationProbe

void* operator new(std::size_t size)
{
    if (g_failNext.exchange(false))
        throw std::bad_alloc();
    return Allocate(size);
}

void* operator new[](std::size_t size)
{
    ++g_arrayAllocations;
    // Counts down once per array call while armed. With n = 2 the first call passes and the second
    // throws, leaving 0, so later calls succeed. The call is counted above even when it throws.
    if (g_failArrayIn > 0 && --g_failArrayIn == 0)
        throw std::bad_alloc();
    void* block = Allocate(size);
    ++g_liveArrays;
    return block;
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

void operator delete[](void* block) noexcept
{
    // A null pointer was never counted, so it must not lower the live count.
    if (block == nullptr)
        return;
    --g_liveArrays;
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept { operator delete[](block); }
