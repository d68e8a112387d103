/*
 * Fixes the text form of the build record by passing it through SerializeManifest and
 * ParseManifest. A record is a head line followed by one line per file with size, time and escaped
 * name. The tests cover the way there and back, texts that must be refused with an exact message,
 * and the bound on the number of entries.
 */
#include "pipeline/build_manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace fw {
namespace {

const std::string kHead = "Folioweave build record 1\n";

TEST(BuildManifest, StoresAndReadsBackEveryName) {
  const ManifestEntries entries = {
      {"a_th.jpg", {1234, 1700000000123456789}},
      {"holiday/b_th.html", {0, -5}},  // a time before the epoch
      {"100% sure\nline\x7f"
       "break.jpg",
       {7, 8}},                          // escaped bytes
      {"caf\xc3\xa9 #1.html", {9, 10}},  // UTF-8 and spaces stay as they are
  };
  const std::string text = SerializeManifest(entries);
  // Percent sign, newline and DEL become %25, %0A and %7F, while the spaces stay. The position
  // shows that this entry comes straight after the head although it is given third: entries are
  // written in the order of their names, and "1" sorts before "a".
  EXPECT_EQ(text.find("100%25 sure%0Aline%7Fbreak.jpg"), kHead.size() + std::string("7 8 ").size());
  ManifestEntries back;
  std::string why;
  ASSERT_TRUE(ParseManifest(text, &back, &why)) << why;
  EXPECT_EQ(back, entries);
  // back still holds the entries read above, so this also shows that a successful parse replaces
  // the old contents.
  EXPECT_TRUE(ParseManifest(kHead, &back, &why));  // an empty record
  EXPECT_TRUE(back.empty());
}

// A name has one accepted spelling: %41 for a plain letter and %0a in lower case are refused
// though they could be decoded. In the row past int64 the number has 19 digits, as many as the
// largest int64, so counting digits is not enough to refuse it.
TEST(BuildManifest, RefusesWhatNoBuildWrites) {
  struct Row {
    const char* m_pszName;
    std::string m_strBytes;
    const char* m_pszWhy;
  } rows[] = {
      {"not a record", "<html>\n", "it does not begin as a build record does"},
      {"another version", "Folioweave build record 2\n", "it does not begin as a build record does"},
      {"cut short", kHead + "1 2 a.jpg", "line 2 is cut short"},
      {"no name", kHead + "1 2 \n", "line 2 is not a size, a time and a name"},
      {"no time", kHead + "1 a.jpg\n", "line 2 is not a size, a time and a name"},
      {"negative size", kHead + "-1 2 a.jpg\n", "line 2 is not a size, a time and a name"},
      {"number too long", kHead + "12345678901234567890 2 a.jpg\n",
       "line 2 is not a size, a time and a name"},
      {"number past int64", kHead + "9999999999999999999 2 a.jpg\n",
       "line 2 is not a size, a time and a name"},
      {"plus sign", kHead + "+1 2 a.jpg\n", "line 2 is not a size, a time and a name"},
      {"raw control byte", kHead + "1 2 a\tb.jpg\n", "line 2 is not a size, a time and a name"},
      {"bad escape", kHead + "1 2 a%zz.jpg\n", "line 2 is not a size, a time and a name"},
      {"escape cut", kHead + "1 2 a%4\n", "line 2 is not a size, a time and a name"},
      {"needless escape", kHead + "1 2 %41.jpg\n", "line 2 is not a size, a time and a name"},
      {"lower-case escape", kHead + "1 2 a%0a.jpg\n", "line 2 is not a size, a time and a name"},
      {"climbs out", kHead + "1 2 ../beach.html\n", "line 2 names a file outside the thumbnail folder"},
      {"climbs out inside", kHead + "1 2 a/../../b\n", "line 2 names a file outside the thumbnail folder"},
      {"absolute", kHead + "1 2 /etc/passwd\n", "line 2 names a file outside the thumbnail folder"},
      {"empty piece", kHead + "1 2 a//b\n", "line 2 names a file outside the thumbnail folder"},
      {"folder itself", kHead + "1 2 a/\n", "line 2 names a file outside the thumbnail folder"},
      {"dot", kHead + "1 2 ./a\n", "line 2 names a file outside the thumbnail folder"},
      {"NUL", kHead + "1 2 authorized_keys%00.jpg\n", "line 2 names a file outside the thumbnail folder"},
      {"twice", kHead + "1 2 a.jpg\n3 4 a.jpg\n", "line 3 names a file twice"},
      {"name too long", kHead + "1 2 " + std::string(kMaxManifestName + 1, 'a') + "\n",
       "line 2 is not a size, a time and a name"},
  };
  for (const Row& row : rows) {
    ManifestEntries entries = {{"left over", {}}};
    std::string why;
    EXPECT_FALSE(ParseManifest(row.m_strBytes, &entries, &why)) << row.m_pszName;
    EXPECT_EQ(why, row.m_pszWhy) << row.m_pszName;
  }
}

TEST(BuildManifest, RefusesMoreEntriesThanItsBound) {
  std::string text = kHead;
  // The loop includes the bound itself and so writes one entry too many. Each number serves as a
  // name of its own, so the rule against repeated names cannot refuse the record first.
  for (std::size_t i = 0; i <= kMaxManifestEntries; ++i) text += "0 0 " + std::to_string(i) + "\n";
  ManifestEntries entries;
  std::string why;
  EXPECT_FALSE(ParseManifest(text, &entries, &why));
  EXPECT_EQ(why, "it lists more than " + std::to_string(kMaxManifestEntries) + " files");
}

}  // namespace
}  // namespace fw
