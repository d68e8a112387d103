#include "twain/manager_library.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace fw {
namespace {

#if UINTPTR_MAX > 0xffffffffu
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
constexpr unsigned char kClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
constexpr unsigned char kClass = ELFCLASS32;
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kData = ELFDATA2LSB;
#else
constexpr unsigned char kData = ELFDATA2MSB;
#endif

// Program headers are read only from the file's start; real libraries keep them right after the header.
constexpr std::size_t kHeadBytes = 64 * 1024;

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

bool ElfSegmentsFit(std::string_view head, uint64_t fileSize, std::string* why) {
  if (head.size() < sizeof(Ehdr) || fileSize < head.size())
    return Fail(why, "The file is too short to be a library.");
  Ehdr eh;
  std::memcpy(&eh, head.data(), sizeof(eh));
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
    return Fail(why, "The file is not a library (no ELF header).");
  if (eh.e_ident[EI_CLASS] != kClass || eh.e_ident[EI_DATA] != kData)
    return Fail(why, "The library is built for another kind of computer.");
  if (eh.e_type != ET_DYN) return Fail(why, "The file is not a shared library.");
  if (eh.e_phentsize != sizeof(Phdr) || eh.e_phnum == 0 || eh.e_phnum == PN_XNUM)
    return Fail(why, "The library's program headers are damaged.");
  // e_phoff + the table's size may wrap in a hostile file; compare without adding past the size.
  const uint64_t tableSize = uint64_t{eh.e_phnum} * sizeof(Phdr);
  if (eh.e_phoff < sizeof(Ehdr) || eh.e_phoff > head.size() || tableSize > head.size() - eh.e_phoff)
    return Fail(why, "The library's program headers lie outside the file.");
  bool loads = false;
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    Phdr ph;
    std::memcpy(&ph, head.data() + eh.e_phoff + i * sizeof(Phdr), sizeof(ph));
    if (ph.p_type != PT_LOAD && ph.p_type != PT_DYNAMIC) continue;
    loads = loads || ph.p_type == PT_LOAD;
    // p_offset + p_filesz may wrap in a hostile file; compare without adding past the size.
    if (ph.p_offset > fileSize || ph.p_filesz > fileSize - ph.p_offset)
      return Fail(why, "The library is cut short: a part the loader maps lies beyond its end.");
  }
  if (!loads) return Fail(why, "The library has nothing to load.");
  return true;
}

bool IsLoadableLibrary(const std::string& path, std::string* why) {
  // O_NONBLOCK so that a FIFO put in the library's place cannot stall start-up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail(why, "The library cannot be opened.");
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(why, "The library is not a regular file.");
  }
  std::vector<char> head(static_cast<std::size_t>(std::min<uint64_t>(st.st_size, kHeadBytes)));
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got < head.size()) return Fail(why, "The library cannot be read.");
  return ElfSegmentsFit(std::string_view(head.data(), head.size()), static_cast<uint64_t>(st.st_size), why);
}

}  // namespace fw
