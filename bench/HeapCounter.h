#pragma once
// Counts the heap the program takes through operator new (every C++ allocation of the process, those of
// the core library included): the bytes held now and the most held at any moment since counting began,
// by the allocator's usable size of each block. Blocks taken before counting began and freed while it
// runs count negative, so the figures are those of the work done while counting.

#include <cstdint>

namespace HeapCounter
{
// Starts counting from zero.
void Start();
// Stops counting; the figures keep their values.
void Stop();
// Bytes held now, net of what was freed since Start.
std::int64_t Held();
// The largest value Held took since Start.
std::int64_t Peak();
// Sets the peak to the bytes held now, so that a later phase's own peak can be read.
void ResetPeak();
} // namespace HeapCounter
