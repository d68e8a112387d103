// Captions from a photo's metadata, from a table of files tagged by ExifTool (skipped without it).
#include "image/metadata_caption.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "test_support.h"

namespace fw {
namespace {

bool Have(const char* tool) {
  // The shell's exit status is 0 only when it finds the tool. The name goes into the command
  // unquoted, so it must be a plain word.
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(ImageMetadataCaption, ParsesTheFourChoices) {
  for (CaptionSource s :
       {CaptionSource::kNone, CaptionSource::kDescription, CaptionSource::kTitle, CaptionSource::kDate}) {
    // Each choice must survive the trip to its name and back.
    CaptionSource back = CaptionSource::kNone;
    ASSERT_TRUE(ParseCaptionSource(CaptionSourceName(s), &back));
    EXPECT_EQ(back, s);
  }
  // Starts from a value other than kNone, so the last check shows that a failed parse leaves the
  // output untouched. The capital D shows that names are matched by case.
  CaptionSource source = CaptionSource::kTitle;
  EXPECT_FALSE(ParseCaptionSource("Description", &source));
  EXPECT_FALSE(ParseCaptionSource("", &source));
  EXPECT_EQ(source, CaptionSource::kTitle);
}

TEST(ImageMetadataCaption, TableOfTaggedFiles) {
  if (!Have("exiftool") || !Have("convert")) GTEST_SKIP() << "exiftool or ImageMagick is not installed";
  struct Row {
    const char* name;
    const char* ext;
    // Pasted into a shell command as it stands, so the quotes here are the shell's. They keep
    // spaces, angle brackets and ampersands inside one argument.
    const char* tags;  // exiftool arguments
    CaptionSource source;
    // The caption is expected with markup characters escaped as entities; an empty string means
    // that no caption was found.
    const char* caption;
  } rows[] = {
      {"UTF-8 EXIF description", "jpg", "-ImageDescription='Café au lait'", CaptionSource::kDescription,
       "Café au lait"},
      {"Latin-1 EXIF description", "jpg", "-charset exif=latin -ImageDescription='Crème brûlée'",
       CaptionSource::kDescription, "Crème brûlée"},
      {"XMP description when EXIF has none", "jpg", "-XMP-dc:Description='Harbour at dusk'",
       CaptionSource::kDescription, "Harbour at dusk"},
      {"IPTC caption, Latin-1", "jpg", "-charset iptc=latin -IPTC:Caption-Abstract='Zürich'",
       CaptionSource::kDescription, "Zürich"},
      {"an EXIF description of spaces is none", "jpg",
       "-ImageDescription='   ' -XMP-dc:Description='From XMP'", CaptionSource::kDescription, "From XMP"},
      {"a camera's placeholder is none", "jpg", "-ImageDescription='OLYMPUS DIGITAL CAMERA'",
       CaptionSource::kDescription, ""},
      {"no tags at all", "jpg", "-Artist=Someone", CaptionSource::kDescription, ""},
      {"markup and line breaks from a file stay text", "jpg", "-ImageDescription='<b>Sun</b> & sea' ",
       CaptionSource::kDescription, "&lt;b&gt;Sun&lt;/b&gt; &amp; sea"},
      {"XMP title", "jpg", "-XMP-dc:Title='Old town' -XMP-dc:Description='not this'", CaptionSource::kTitle,
       "Old town"},
      {"IPTC object name as the title", "jpg", "-IPTC:ObjectName='Bridge'", CaptionSource::kTitle, "Bridge"},
      {"date taken", "jpg", "-DateTimeOriginal='2023:07:14 18:32:05'", CaptionSource::kDate, "2023-07-14"},
      {"a camera without a clock has no date", "jpg", "-n -DateTimeOriginal='    :  :     :  :  '",
       CaptionSource::kDate, ""},
      {"XMP creation date", "jpg", "-XMP-xmp:CreateDate='2021-03-02T10:00:00'", CaptionSource::kDate,
       "2021-03-02"},
      {"none reads nothing", "jpg", "-ImageDescription='Here'", CaptionSource::kNone, ""},
      {"PNG with an XMP description", "png", "-XMP-dc:Description='Screenshot of the map'",
       CaptionSource::kDescription, "Screenshot of the map"},
      {"TIFF description", "tif", "-ImageDescription='Scanned slide'", CaptionSource::kDescription,
       "Scanned slide"},
  };
  test::TempDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows with the same extension share one path. convert writes a fresh picture there each time,
    // so tags from an earlier row cannot reach a later one.
    const std::string path = dir / (std::string("x.") + row.ext);
    const std::string make = "convert -size 8x8 xc:gray " + path + " && exiftool -q -q -overwrite_original " +
                             row.tags + " " + path;
    // The parentheses make the redirection cover both commands, and && keeps exiftool from running
    // when convert fails. A fixture that cannot be made ends the test, since its caption would
    // mean nothing.
    ASSERT_EQ(std::system(("(" + make + ") >/dev/null 2>&1").c_str()), 0) << make;
    EXPECT_EQ(ReadMetadataCaption(path, row.source), row.caption);
  }
  // A long description is cut at a character's edge.
  const std::string path = dir / "long.jpg";
  // printf repeats its format for each of the 700 arguments, and %.0s prints none of the argument
  // itself, which leaves 700 accented letters. At two bytes each in UTF-8 that is 1400 bytes. The
  // double quotes let the shell expand the command inside the tag.
  ASSERT_EQ(std::system(("convert -size 8x8 xc:gray " + path +
                         " && exiftool -q -q -overwrite_original "
                         "-XMP-dc:Description=\"$(printf 'é%.0s' $(seq 1 700))\" " +
                         path + " >/dev/null 2>&1")
                            .c_str()),
            0);
  const std::string caption = ReadMetadataCaption(path, CaptionSource::kDescription);
  // Sizes here are bytes, not characters: 1400 bytes are cut to 1000, which is 500 whole letters,
  // and the first four bytes hold two of them.
  EXPECT_EQ(caption.size(), 1000u);
  EXPECT_EQ(caption.substr(0, 4), "éé");
}

TEST(ImageMetadataCaption, DamagedOrMissingFilesGiveNone) {
  test::TempDir dir;
  // The length is given because the text contains a zero byte, where a plain C string would end.
  // After the JPEG start comes an APP1 segment whose length field says 16, counting its own two
  // bytes; it promises 14 bytes of content and only 8 follow.
  test::WriteFile(dir / "junk.jpg", std::string("\xFF\xD8\xFF\xE1\x00\x10junkjunk", 14));
  EXPECT_EQ(ReadMetadataCaption(dir / "junk.jpg", CaptionSource::kDescription), "");
  EXPECT_EQ(ReadMetadataCaption(dir / "absent.jpg", CaptionSource::kTitle), "");
  // The overload for bytes in memory takes empty input as a picture without a caption.
  EXPECT_EQ(ReadMetadataCaption(nullptr, 0, CaptionSource::kDate), "");
}

// The date taken that sorting reads, to the second, from the same tags as the date caption.
TEST(ImageMetadataCaption, DateTakenForSorting) {
  if (!Have("exiftool") || !Have("convert")) GTEST_SKIP() << "exiftool or ImageMagick is not installed";
  struct Row {
    const char* name;
    const char* tags;
    // Seconds since 1970, with the tag's clock time read as if it were UTC: 1999:12:31 23:59:59
    // gives 946684799, one second before 2000. Missing seconds count as 0. Dates before 1970 are
    // negative, so no number can stand for "no date" and nullopt does.
    std::optional<std::int64_t> seconds;
  } rows[] = {
      {"EXIF original, to the second", "-DateTimeOriginal='2023:07:14 18:32:05'", 1689359525},
      {"digitized when there is no original", "-ExifIFD:CreateDate='1999:12:31 23:59:59'", 946684799},
      {"XMP creation date without seconds", "-XMP-xmp:CreateDate='2021-03-02T10:00'", 1614679200},
      {"before 1970", "-DateTimeOriginal='1969:12:31 23:59:00'", -60},
      {"a camera without a clock", "-n -DateTimeOriginal='0000:00:00 00:00:00'", std::nullopt},
      {"a day that is not in its month", "-n -DateTimeOriginal='2023:02:30 10:00:00'", std::nullopt},
      {"no date at all", "-ImageDescription='Here'", std::nullopt},
  };
  test::TempDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir / "x.jpg";
    const std::string make = "convert -size 8x8 xc:gray " + path + " && exiftool -q -q -overwrite_original " +
                             row.tags + " " + path;
    ASSERT_EQ(std::system(("(" + make + ") >/dev/null 2>&1").c_str()), 0) << make;
    // A malformed or impossible date must give nullopt, not a neighbouring day: 30 February does
    // not roll over into March.
    EXPECT_EQ(ReadDateTaken(path), row.seconds);
  }
  // A missing file and empty memory give the same answer as a picture without a date, so a caller
  // cannot tell these cases apart by the result.
  EXPECT_EQ(ReadDateTaken(dir / "absent.jpg"), std::nullopt);
  EXPECT_EQ(ReadDateTaken(nullptr, 0), std::nullopt);
}

}  // namespace
}  // namespace fw
