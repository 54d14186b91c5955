#pragma once
// Blocks of the C heap handed over by code outside the program (the plug-ins' "local memory"):
// allocated there with malloc, released here with free. The usable size of a block stands for
// the size the platform's local-memory functions report, so that what the block's own header
// claims can be checked against what was really allocated.

#include <cstddef>
#include <cstdint>

namespace platform {

// Bytes that may be read from a block malloc returned; 0 for null. Never less than was asked for.
size_t HeapBlockBytes(const void* block);

// free for a block that came from malloc; null is allowed.
void FreeHeapBlock(void* block);

// False for a size that is beyond the machine's physical memory (or the address space): a
// picture claiming it is refused before anything is allocated for it.
bool CouldAllocate(uint64_t bytes);

}  // namespace platform
