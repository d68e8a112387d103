#include "twain/manager_library.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "test_support.h"
#include "twain/twain_session.h"

namespace fw {
namespace {

std::string FakeManagerBytes() { return test::ReadFile(FAKE_DSM_PATH); }

// Copies with memcpy because an offset into a string need not be aligned for T. The caller keeps
// offset plus sizeof(T) within the bytes.
template <class T>
T Read(const std::string& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}
// Overwrites in place and does not lengthen the string, so the field has to lie inside it already.
template <class T>
void Write(std::string& bytes, std::size_t offset, const T& value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

// The offset of the first PT_LOAD program header of a 64-bit ELF file.
std::size_t FirstLoadHeader(const std::string& bytes) {
  const auto eh = Read<Elf64_Ehdr>(bytes, 0);
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    const std::size_t at = eh.e_phoff + i * sizeof(Elf64_Phdr);
    if (Read<Elf64_Phdr>(bytes, at).p_type == PT_LOAD) return at;
  }
  // The ELF header itself sits at 0, so 0 can mean that no such program header was found.
  return 0;
}

// Where the last part the loader maps ends; past it come sections the loader never reads (debug data).
std::size_t MappedEnd(const std::string& bytes) {
  const auto eh = Read<Elf64_Ehdr>(bytes, 0);
  std::size_t end = 0;
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    const auto ph = Read<Elf64_Phdr>(bytes, eh.e_phoff + i * sizeof(Elf64_Phdr));
    // Taking the maximum makes the order of the segments irrelevant. p_filesz is used, not
    // p_memsz, because a zero-filled tail in memory has no bytes in the file: offset 0x1000 with
    // 0x200 file bytes ends at 0x1200.
    if (ph.p_type == PT_LOAD) end = std::max<std::size_t>(end, ph.p_offset + ph.p_filesz);
  }
  return end;
}

TEST(ManagerLibrary, DamagedLibrariesAreRefusedWithAReason) {
  const std::string good = FakeManagerBytes();
  // The rows cut and patch at places that exist only in a 64-bit file of some size, so anything
  // else stops the test here.
  ASSERT_GT(good.size(), 4096u);
  ASSERT_EQ(good[EI_CLASS], ELFCLASS64);
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    // A fragment looked up inside the message, so the words around it may change freely.
    const char* reason;  // empty: loadable
  } cases[] = {
      {"the library as built", [](std::string&) {}, ""},
      {"cut in half", [](std::string& b) { b.resize(MappedEnd(b) / 2); }, "cut short"},
      {"one byte short", [](std::string& b) { b.resize(MappedEnd(b) - 1); }, "cut short"},
      {"without what the loader never reads", [](std::string& b) { b.resize(MappedEnd(b)); }, ""},
      {"only its header", [](std::string& b) { b.resize(sizeof(Elf64_Ehdr)); }, "outside the file"},
      {"shorter than a header", [](std::string& b) { b.resize(20); }, "too short"},
      {"empty", [](std::string& b) { b.clear(); }, "too short"},
      {"no ELF magic", [](std::string& b) { b[0] = 'M'; }, "not a library"},
      {"32-bit", [](std::string& b) { b[EI_CLASS] = ELFCLASS32; }, "another kind"},
      {"big-endian", [](std::string& b) { b[EI_DATA] = ELFDATA2MSB; }, "another kind"},
      {"a program, not a library",
       [](std::string& b) { Write<uint16_t>(b, offsetof(Elf64_Ehdr, e_type), ET_EXEC); }, "not a shared"},
      {"no program headers", [](std::string& b) { Write<uint16_t>(b, offsetof(Elf64_Ehdr, e_phnum), 0); },
       "damaged"},
      {"program headers past the end",
       [](std::string& b) { Write<uint64_t>(b, offsetof(Elf64_Ehdr, e_phoff), b.size() - 8); },
       "outside the file"},
      // Found by the fuzzer: the offset plus the table's size wrapped to a small number.
      {"program headers whose end wraps around",
       [](std::string& b) { Write<uint64_t>(b, offsetof(Elf64_Ehdr, e_phoff), ~uint64_t{0} - 0x41); },
       "outside the file"},
      {"a segment whose end wraps around",
       [](std::string& b) {
         // The offset becomes 2^64 - 17. Adding a file size of 256 would wrap to 239, which looks
         // well inside the file unless the check allows for overflow.
         Write<uint64_t>(b, FirstLoadHeader(b) + offsetof(Elf64_Phdr, p_offset), ~uint64_t{0} - 16);
       },
       "cut short"},
      {"a segment larger than the file",
       [](std::string& b) {
         // One byte more than the whole file, so the segment cannot fit whatever its offset is.
         Write<uint64_t>(b, FirstLoadHeader(b) + offsetof(Elf64_Phdr, p_filesz), b.size() + 1);
       },
       "cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row damages a fresh copy, so the changes do not add up.
    std::string bytes = good;
    c.damage(bytes);
    std::string why;
    const bool loadable = ElfSegmentsFit(bytes, bytes.size(), &why);
    EXPECT_EQ(loadable, *c.reason == '\0') << why;
    if (*c.reason) {
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    // The path-taking check reads the same bytes from disk.
    test::TempDir dir;
    test::WriteFile(dir / "manager.so", bytes);
    EXPECT_EQ(IsLoadableLibrary(dir / "manager.so", nullptr), loadable);
  }
}

TEST(ManagerLibrary, ATruncatedManagerIsNoManagerAndNoCrash) {
  // Loading this with dlopen faults (SIGBUS) when the loader touches the missing pages.
  test::TempDir dir;
  const std::string bytes = FakeManagerBytes();
  test::WriteFile(dir / "truncated.so", bytes.substr(0, MappedEnd(bytes) / 2));
  TwainSession session;
  session.SetManagerPath(dir / "truncated.so");
  int window = 0;
  EXPECT_FALSE(session.Initialize(TwainSession::ApplicationIdentity(), &window, nullptr));
  EXPECT_FALSE(session.IsSourceAvailable());
  EXPECT_FALSE(session.IsManagerLoaded());
  session.AcquireCommand();
  session.SelectSourceCommand();
  EXPECT_FALSE(session.IsManagerOpen());
}

TEST(ManagerLibrary, NonRegularFilesAreRefused) {
  test::TempDir dir;
  std::string why;
  EXPECT_FALSE(IsLoadableLibrary(dir.path(), &why));
  EXPECT_FALSE(IsLoadableLibrary(dir / "missing.so", &why));
  // The same string served the directory before, so this also shows that the second call replaced
  // its text.
  EXPECT_EQ(why, "The library cannot be opened.");
}

}  // namespace
}  // namespace fw
