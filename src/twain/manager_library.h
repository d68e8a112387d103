#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

// Whether a file looks like a shared library this process can map: an ELF object of our word size and
// byte order whose program headers, and every segment the loader maps, lie inside the file. dlopen maps
// segments without checking them against the file's size, so a truncated library would fault (SIGBUS) on
// first touch instead of failing.
//
// `head` holds the file's first bytes (at least the ELF header and its program-header table), `fileSize`
// the whole file's size. On false, *why says what is wrong in plain words.
bool ElfSegmentsFit(std::string_view head, uint64_t fileSize, std::string* why);

// The same for a file on disk: a regular file, read through its first 64 KiB.
bool IsLoadableLibrary(const std::string& path, std::string* why);

}  // namespace fw
