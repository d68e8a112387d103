#include "base/ascii_case.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(AsciiLower, LowersAsciiLettersAndLeavesEveryOtherByte) {
  struct Row {
    const char* text;
    const char* lower;
  } rows[] = {
      {"", ""},
      {"JPEG", "jpeg"},
      {".JpG", ".jpg"},
      {"Yes To All", "yes to all"},
      {"m_nThumbWidth", "m_nthumbwidth"},
      {"@[`{", "@[`{"},                            // the neighbours of A-Z and a-z
      {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},  // UTF-8 "ÉTÉ": only the T changes
      {"\xC9", "\xC9"},                            // a Latin-1 byte, as a single-byte locale would lower
  };
  for (const Row& r : rows) EXPECT_EQ(AsciiLower(r.text), r.lower) << r.text;
}

}  // namespace
}  // namespace fw
