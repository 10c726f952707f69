// Counts the heap allocations made between the two calls: every operator new, and natively
// every malloc, calloc and realloc too. Linked into a test, it replaces the allocator.
#pragma once

void StartCountingAllocations();
long StopCountingAllocations();
