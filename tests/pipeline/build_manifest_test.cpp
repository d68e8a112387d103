#include "pipeline/build_manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace fw {
namespace {

const std::string kHead = "Folioweave build record 1\n";
const std::string kHead2 = "Folioweave build record 2\n";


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
  EXPECT_EQ(text.find("100%25 sure%0Aline%7Fbreak.jpg"), kHead2.size() + std::string("f 7 8 ").size());
  ManifestEntries back;
  std::string why;
  ASSERT_TRUE(ParseManifest(text, &back, &why)) << why;
  EXPECT_EQ(back, entries);
  EXPECT_TRUE(ParseManifest(kHead, &back, &why));  // an empty record
  EXPECT_TRUE(back.empty());
  EXPECT_TRUE(ParseManifest(kHead2, &back, &why));
  EXPECT_TRUE(back.empty());
}

// A large gallery writes more files than the floors allow; its record must still be read back, and
// a small gallery's record may not grow past them.
TEST(BuildManifest, TheLimitsGrowWithTheGallery) {
  EXPECT_EQ(ManifestLimitsFor(0).m_nEntries, kMaxManifestEntries);
  EXPECT_EQ(ManifestLimitsFor(0).m_nBytes, kMaxManifestBytes);
  EXPECT_EQ(ManifestLimitsFor(100000).m_nEntries, 100000 * kManifestEntriesPerImage);
  EXPECT_GE(ManifestLimitsFor(100000).m_nBytes, 100000 * kManifestEntriesPerImage * 64);
  EXPECT_EQ(ManifestLimitsFor(SIZE_MAX).m_nEntries, (std::size_t{1} << 32) * kManifestEntriesPerImage);

  std::string text = kHead;
  for (std::size_t i = 0; i <= kMaxManifestEntries; ++i) text += "1 2 p" + std::to_string(i) + "_th.jpg\n";
  Manifest manifest;
  std::string why;
  EXPECT_FALSE(ParseManifest(text, &manifest, &why));
  EXPECT_EQ(why, "it lists more than " + std::to_string(kMaxManifestEntries) + " files");
  EXPECT_TRUE(manifest.m_files.empty());
  ASSERT_TRUE(ParseManifest(text, &manifest, &why, ManifestLimitsFor(kMaxManifestEntries / 6))) << why;
  EXPECT_EQ(manifest.m_files.size(), kMaxManifestEntries + 1);
}

TEST(BuildManifest, ReadsTheFirstVersionAsFilesWithoutNotes) {
  Manifest manifest;
  std::string why;
  ASSERT_TRUE(ParseManifest(kHead + "1252 1700000000000000001 a b_th.jpg\n0 -5 c.html\n", &manifest, &why)) << why;
  const ManifestEntries files = {{"a b_th.jpg", {1252, 1700000000000000001}}, {"c.html", {0, -5}}};
  EXPECT_EQ(manifest.m_files, files);
  EXPECT_TRUE(manifest.m_images.empty());
  EXPECT_TRUE(manifest.m_photos.empty());
  // Stored again, it is a record of the present version with the same files.
  Manifest again;
  ASSERT_TRUE(ParseManifest(SerializeManifest(manifest), &again, &why)) << why;
  EXPECT_EQ(again, manifest);
}

TEST(BuildManifest, NotesTravelWithTheirCheckAndAreDroppedWithoutIt) {
  Manifest manifest;
  manifest.m_files = {{"a_th.jpg", {1252, 1700000000000000001}}, {"a.html", {90, 3}}, {"b_th.jpg", {7, -8}}};
  manifest.m_images = {{"a_th.jpg", {{18446744073709551615u, -1}, 100, 75}}};
  manifest.m_photos = {{"a_th.jpg", {ImageFormat::kJpeg, 640, 480, {116225, 1699999999000000000}, {42, 1699999999500000000}}},
                       {"gone_th.jpg", {ImageFormat::kHeif, 1, 2147483647, {0, 0}, {1, 0}}}};
  const std::string text = SerializeManifest(manifest);
  EXPECT_NE(text.find("\ni 1252 1700000000000000001 18446744073709551615 -1 100 75 a_th.jpg\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\np jpeg 640 480 116225 1699999999000000000 42 1699999999500000000 a_th.jpg\n"),
            std::string::npos)
      << text;
  Manifest back;
  std::string why;
  ASSERT_TRUE(ParseManifest(text, &back, &why)) << why;
  EXPECT_EQ(back, manifest);

  // A record changed anywhere but in its check, or without the check, keeps its files and loses its
  // notes: it can only cost reading again.
  const std::string damaged[] = {
      std::string(text).replace(text.find(" 100 75 "), 8, " 100 76 "),
      text.substr(0, text.find("check ")),
      std::string(text).replace(text.size() - 2, 1, text[text.size() - 2] == '0' ? "1" : "0"),
  };
  for (const std::string& bytes : damaged) {
    ASSERT_TRUE(ParseManifest(bytes, &back, &why)) << why;
    EXPECT_EQ(back.m_files, manifest.m_files);
    EXPECT_TRUE(back.m_images.empty()) << bytes;
    EXPECT_TRUE(back.m_photos.empty()) << bytes;
  }
  // A note of a file that is not listed is not written.
  manifest.m_images["b.html"] = {{1, 1}, 1, 1};
  ASSERT_TRUE(ParseManifest(SerializeManifest(manifest), &back, &why)) << why;
  EXPECT_EQ(back.m_images.count("b.html"), 0u);
}

TEST(BuildManifest, TheSampleRecordsReadWithTheirNotes) {
  Manifest manifest;
  std::string why;
  ASSERT_TRUE(ParseManifest(test::ReadFile(test::DataPath("build_record.manifest")), &manifest, &why)) << why;
  EXPECT_EQ(manifest.m_files.size(), 4u);
  const std::string notes = test::ReadFile(test::DataPath("build_record_notes.manifest"));
  ASSERT_TRUE(ParseManifest(notes, &manifest, &why)) << why;
  EXPECT_EQ(manifest.m_files.size(), 4u);
  ASSERT_EQ(manifest.m_images.size(), 2u);
  EXPECT_EQ(manifest.m_images["holiday/caf\xc3\xa9 100%\n_th.jpg"], (ImageNote{{77, -1}, 64, 48}));
  ASSERT_EQ(manifest.m_photos.size(), 2u);
  EXPECT_EQ(manifest.m_photos["a_th.jpg"].m_format, ImageFormat::kJpeg);
  EXPECT_EQ(SerializeManifest(manifest), notes);
}

TEST(BuildManifest, RefusesWhatNoBuildWrites) {
  struct Row {
    const char* m_pszName;
    std::string m_strBytes;
    const char* m_pszWhy;
  } rows[] = {
      {"not a record", "<html>\n", "it does not begin as a build record does"},
      {"a later version", "Folioweave build record 3\n", "it does not begin as a build record does"},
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
      {"a second version line in the first", kHead + "f 1 2 a.jpg\n", "line 2 is not a size, a time and a name"},
      {"unknown kind", kHead2 + "x 1 2 a.jpg\n", "line 2 is not a file or photo line"},
      {"first version line in the second", kHead2 + "1 2 a.jpg\n", "line 2 is not a file or photo line"},
      {"file without time", kHead2 + "f 1 a.jpg\n", "line 2 is not a file or photo line"},
      {"image note short", kHead2 + "i 1 2 3 4 5 a.jpg\n", "line 2 is not a file or photo line"},
      {"inode 0", kHead2 + "i 1 2 0 4 5 6 a.jpg\n", "line 2 is not a file or photo line"},
      {"inode past 64 bits", kHead2 + "i 1 2 18446744073709551616 4 5 6 a.jpg\n",
       "line 2 is not a file or photo line"},
      {"width 0", kHead2 + "i 1 2 3 4 0 6 a.jpg\n", "line 2 is not a file or photo line"},
      {"height past int", kHead2 + "i 1 2 3 4 5 2147483648 a.jpg\n", "line 2 is not a file or photo line"},
      {"unknown format", kHead2 + "p gif 1 1 1 2 3 4 a.jpg\n", "line 2 is not a file or photo line"},
      {"format in capitals", kHead2 + "p JPEG 1 1 1 2 3 4 a.jpg\n", "line 2 is not a file or photo line"},
      {"photo without name", kHead2 + "p jpeg 1 1 1 2 3 4 \n", "line 2 is not a file or photo line"},
      {"photo climbs out", kHead2 + "p jpeg 1 1 1 2 3 4 ../a.jpg\n",
       "line 2 names a file outside the thumbnail folder"},
      {"image climbs out", kHead2 + "i 1 2 3 4 5 6 /a.jpg\n", "line 2 names a file outside the thumbnail folder"},
      {"file twice as file and image", kHead2 + "f 1 2 a.jpg\ni 1 2 3 4 5 6 a.jpg\n", "line 3 names a file twice"},
      {"photo twice", kHead2 + "p jpeg 1 1 1 2 3 4 a.jpg\np png 1 1 1 2 3 4 a.jpg\n", "line 3 names a photo twice"},
      {"check before the end", kHead2 + "check 0000000000000000\nf 1 2 a.jpg\n",
       "line 2 is a check before the last line"},
      {"check cut short", kHead2 + "f 1 2 a.jpg\ncheck 00", "line 3 is cut short"},
      {"check in the middle", kHead2 + "f 1 2 a.jpg\ncheck 0000000000000000\nf 3 4 b.jpg\n",
       "line 3 is a check before the last line"},
  };
  for (const Row& row : rows) {
    ManifestEntries entries = {{"left over", {}}};
    std::string why;
    EXPECT_FALSE(ParseManifest(row.m_strBytes, &entries, &why)) << row.m_pszName;
    EXPECT_EQ(why, row.m_pszWhy) << row.m_pszName;
    EXPECT_TRUE(entries.empty()) << row.m_pszName << ": nothing of a refused record is kept";
  }
}

TEST(BuildManifest, RefusesMoreEntriesThanItsBound) {
  std::string text = kHead;
  for (std::size_t i = 0; i <= kMaxManifestEntries; ++i) text += "0 0 " + std::to_string(i) + "\n";
  ManifestEntries entries;
  std::string why;
  EXPECT_FALSE(ParseManifest(text, &entries, &why));
  EXPECT_EQ(why, "it lists more than " + std::to_string(kMaxManifestEntries) + " files");

  text = kHead2;
  for (std::size_t i = 0; i <= kMaxManifestEntries; ++i) text += "p png 1 1 0 0 1 0 " + std::to_string(i) + "\n";
  Manifest manifest;
  EXPECT_FALSE(ParseManifest(text, &manifest, &why));
  EXPECT_EQ(why, "it lists more than " + std::to_string(kMaxManifestEntries) + " photos");
  EXPECT_TRUE(manifest.m_photos.empty());
}

}  // namespace
}  // namespace fw
