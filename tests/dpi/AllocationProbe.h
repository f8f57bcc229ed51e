// Replacement global operator new/delete for this test executable only: counts
// array blocks still held and fails a chosen allocation on request.
#pragma once

namespace AllocationProbe
{
// The n-th operator new[] from now (1: the next) throws std::bad_alloc; 0 disarms.
void FailArrayAllocation(int n);
// The next single-object operator new (as a growing std::vector makes) throws std::bad_alloc.
void FailNextAllocation();
void Disarm();

// Blocks from operator new[] not yet given back, and operator new[] calls so far.
long LiveArrays();
long ArrayAllocations();
} // namespace AllocationProbe
