/*
 * A handle is the address of a small heap header that points to a separately allocated buffer. The
 * header stays where it is, so a resize may move the bytes without changing the handle. Each call
 * that takes a handle first checks it through LiveBlock, and the lock count holds off a resize
 * while a caller has the data pointer.
 */
#include "base/global_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace fw {
namespace {

constexpr uint64_t kLiveMark = 0x466f6c696f486e64;  // "FolioHnd"
constexpr uint64_t kFreedMark = 0x46726565644d656d;

struct Block {
  uint64_t mark;
  std::size_t size;
  int locks;
  unsigned char* data;
};

Block* LiveBlock(GlobalHandle handle) {
  // The range test must come before the mark is read: null or a small number such as 5 would crash
  // when dereferenced.
  if (reinterpret_cast<uintptr_t>(handle) < 32) return nullptr;
  Block* block = static_cast<Block*>(handle);
  return block->mark == kLiveMark ? block : nullptr;
}

}  // namespace

GlobalHandle GlobalAlloc(std::size_t size) {
  Block* block = static_cast<Block*>(std::calloc(1, sizeof(Block)));
  if (!block) return nullptr;
  // One byte at least, so that a live block always has a distinct data pointer.
  block->data = static_cast<unsigned char*>(std::calloc(size ? size : 1, 1));
  if (!block->data) {
    std::free(block);
    return nullptr;
  }
  block->mark = kLiveMark;
  block->size = size;
  return block;
}

void* GlobalLock(GlobalHandle handle) {
  Block* block = LiveBlock(handle);
  if (!block) return nullptr;
  ++block->locks;
  return block->data;
}

bool GlobalUnlock(GlobalHandle handle) {
  Block* block = LiveBlock(handle);
  if (!block || block->locks == 0) return false;
  --block->locks;
  return true;
}

GlobalHandle GlobalReAlloc(GlobalHandle handle, std::size_t size) {
  Block* block = LiveBlock(handle);
  // A locked block is refused because realloc may move the bytes a GlobalLock caller still points
  // to.
  if (!block || block->locks != 0) return nullptr;
  unsigned char* data = static_cast<unsigned char*>(std::realloc(block->data, size ? size : 1));
  if (!data) return nullptr;
  // realloc leaves added bytes unset: growing from 10 to 16 clears the 6 bytes from offset 10.
  if (size > block->size) std::memset(data + block->size, 0, size - block->size);
  block->data = data;
  block->size = size;
  return block;
}

std::size_t GlobalSize(GlobalHandle handle) {
  Block* block = LiveBlock(handle);
  return block ? block->size : 0;
}

GlobalHandle GlobalFree(GlobalHandle handle) {
  Block* block = LiveBlock(handle);
  if (!block) return handle;
  block->mark = kFreedMark;
  std::free(block->data);
  std::free(block);
  return nullptr;
}

}  // namespace fw
