#pragma once

#include <cstddef>

namespace fw {

// Movable memory blocks reached through handles, as TWAIN hands a native transfer over: the block is
// allocated by one module (the manager) and locked, read and freed by another (the application). A handle
// stays the same when its block is reallocated; a pointer from GlobalLock is valid until GlobalUnlock.
//
// The layout of a block is fixed by this file alone, so every module built from it (the library and the
// manager link their own copies) reads the others' handles; all use the process's one malloc. A handle that
// did not come from GlobalAlloc, or was freed, is refused where it can be told apart (null, below 32 or
// without the block mark); an arbitrary pointer cannot always be.
//
// No locking between threads: a block is used by one thread at a time.
using GlobalHandle = void*;

// A zero-initialised block of `size` bytes; null when it cannot be allocated.
GlobalHandle GlobalAlloc(std::size_t size);
// The block's bytes, counting one lock more; null for a handle that is not a live block.
void* GlobalLock(GlobalHandle handle);
// Counts one lock less; false when the block was not locked.
bool GlobalUnlock(GlobalHandle handle);
// Changes the block's size, keeping its bytes (new bytes are zero) and its handle. Refused (null) while the
// block is locked or when the memory cannot be had; the block is then unchanged.
GlobalHandle GlobalReAlloc(GlobalHandle handle, std::size_t size);
// The block's size in bytes; 0 for a handle that is not a live block.
std::size_t GlobalSize(GlobalHandle handle);
// Frees the block; null on success, else the handle.
GlobalHandle GlobalFree(GlobalHandle handle);

}  // namespace fw
