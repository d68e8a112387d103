#include "pipeline/convert_thumbnails.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "base/file_stamp.h"
#include "bmp_fixture.h"
#include "document/folioweave_doc.h"
#include "jpeg_fixture.h"
#include "pipeline/build_job.h"
#include "pipeline/build_manifest.h"
#include "pipeline/build_outputs.h"
#include "pipeline/thumbnail_task.h"
#include "pipeline_fixtures.h"
#include "test_support.h"

namespace fw {
namespace {

// The job points at the fixture's document and host. Tests replace the host by assigning to it,
// which keeps its address, so the job's pointer stays valid. Tests that run several passes on the
// one job expect its counts to be those of the latest pass.
class ConvertThumbnailsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The photos lie one level below the temporary directory, which leaves room beside them for
    // images outside the image directory.
    doc.m_strImageDir = dir / "photos/";
    doc.m_strThumbDir = dir / "photos/thumbs/";
    job.m_pDoc = &doc;
    job.m_pProgress = &host;
  }
  bool Run() { return ConvertThumbnails(job); }
  std::string Photo(const std::string& name) const { return dir / ("photos/" + name); }
  std::string Thumb(const std::string& name) const { return dir / ("photos/thumbs/" + name); }

  test::TempDir dir;
  CFolioweaveDoc doc;
  test::FakeHost host;
  BuildJob job;
};

TEST_F(ConvertThumbnailsTest, EmptyListCreatesTheThumbnailDirectoryOnly) {
  doc.m_strThumbDir = dir / "a/b/thumbs/";
  doc.m_pictures.resize(3);
  doc.m_groups = {"old"};
  EXPECT_TRUE(Run());
  EXPECT_TRUE(test::FileExists(dir / "a/b/thumbs"));
  EXPECT_TRUE(doc.m_pictures.empty());
  EXPECT_TRUE(doc.m_groups.empty());
  EXPECT_EQ(doc.GroupCount(), 0);
  EXPECT_TRUE(host.m_events.empty());
  EXPECT_FALSE(doc.IsBuildRunning());
}

TEST_F(ConvertThumbnailsTest, NamesSizesAndDirectoriesOfEachRecord) {
  test::MakeJpeg(Photo("a.jpg"), 1024, 768);
  test::MakeBmp(Photo("holiday/b.bmp"), 800, 533);
  test::MakeJpeg(dir / "elsewhere/c.jpg", 64, 10);
  test::MakeJpeg(dir / "d.jpg", 100, 100);
  doc.m_images = {{"a.jpg", "A", ""},
                  {"holiday\\b.bmp", "", ""},         // stored with Windows separators
                  {dir / "elsewhere/c.jpg", "", ""},  // outside the image directory
                  {"../d.jpg", "", ""}};              // climbs out: kept inside the thumbnail directory
  EXPECT_TRUE(Run());
  ASSERT_EQ(doc.m_pictures.size(), 4u);
  // The record keeps the backslash of the stored name in its paths, while the file on disk lies in
  // a real holiday folder, so the expected file is given separately. The sizes follow from a width
  // of 64: 800 x 533 gives 64 * 533 / 800 = 42.64, cut to 42.
  struct Row {
    std::string picture, thumbRel, pageRel, file;
    int cx, cy, tx, ty;
  } rows[] = {
      {Photo("a.jpg"), "a_th.jpg", "a_th.html", Thumb("a_th.jpg"), 1024, 768, 64, 48},
      {Photo("holiday\\b.bmp"), "holiday\\b_th.jpg", "holiday\\b_th.html", Thumb("holiday/b_th.jpg"), 800,
       533, 64, 42},
      {dir / "elsewhere/c.jpg", "c_th.jpg", "c_th.html", Thumb("c_th.jpg"), 64, 10, 64, 10},
      {Photo("../d.jpg"), "d_th.jpg", "d_th.html", Thumb("d_th.jpg"), 100, 100, 64, 64},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const PictureRecord& r = doc.m_pictures[i];
    EXPECT_EQ(r.m_strPicturePath, rows[i].picture);
    EXPECT_EQ(r.m_strThumbRel, rows[i].thumbRel);
    EXPECT_EQ(r.m_strPageRel, rows[i].pageRel);
    EXPECT_EQ(std::make_pair(r.m_nPictureCx, r.m_nPictureCy), std::make_pair(rows[i].cx, rows[i].cy)) << i;
    EXPECT_EQ(std::make_pair(r.m_nThumbCx, r.m_nThumbCy), std::make_pair(rows[i].tx, rows[i].ty)) << i;
    EXPECT_EQ(test::ImageSize(rows[i].file), std::make_pair(rows[i].tx, rows[i].ty)) << rows[i].file;
    // Without separate pages all images belong to the one group, index 0.
    EXPECT_EQ(r.m_nGroup, 0);
  }
  // This is where "../d_th.jpg" would land if it were simply appended to the thumbnail directory.
  EXPECT_FALSE(test::FileExists(dir / "photos/d_th.jpg"));
  EXPECT_EQ(host.m_nSteps, 4);
  // The default layout needs no picture pages.
  EXPECT_FALSE(test::FileExists(Thumb("a_th.html")));
}

TEST_F(ConvertThumbnailsTest, ASuffixThatClimbsOutStaysInTheThumbnailDirectory) {
  test::MakeJpeg(Photo("sub/a.jpg"), 40, 40);
  doc.m_images = {{"sub/a.jpg", "", ""}};
  // Appended to thumbs/sub/a, the three steps up would leave a, sub and thumbs in turn, so the
  // file would end as photos/escaped.jpg.
  doc.m_strThumbSuffix = "/../../../escaped";
  EXPECT_TRUE(Run());
  // The folder part "sub/" is dropped and each slash of the suffix becomes an underscore, which
  // leaves a plain file name with no step up in it.
  EXPECT_EQ(doc.m_pictures[0].m_strThumbRel, "a_.._.._.._escaped.jpg");
  EXPECT_TRUE(test::FileExists(Thumb("a_.._.._.._escaped.jpg")));
  EXPECT_FALSE(test::FileExists(Photo("escaped.jpg")));

  // Dots that are part of a name climb nowhere.
  test::MakeJpeg(Photo("sub/...jpg"), 40, 40);
  doc.m_images = {{"sub/...jpg", "", ""}};
  // Without a suffix the thumbnail is again named "...jpg": a stem of two dots and an extension. A
  // check that looked for two dots anywhere in the path would wrongly drop "sub/".
  doc.m_strThumbSuffix = "";
  EXPECT_TRUE(Run());
  EXPECT_EQ(doc.m_pictures[0].m_strThumbRel, "sub/...jpg");
}

TEST_F(ConvertThumbnailsTest, NeverWritesOntoOneOfTheGallerysImages) {
  struct Row {
    const char* m_pszName;
    std::string m_strThumbDir, m_strSuffix;
    bool m_bFrames;
  } rows[] = {
      {"thumbnails beside the photos, no suffix", dir / "photos/", "", false},
      {"the same with picture pages", dir / "photos/", "", true},
      {"the same folder spelt another way", dir / "photos/./sub/../", "", false},
  };
  for (const Row& r : rows) {
    // Both photos are made again for each row, so that damage done in one row cannot hide in the
    // next. Making sub/b.jpg also creates the folder that the third spelling passes through.
    test::MakeJpeg(Photo("a.jpg"), 100, 80);
    test::MakeJpeg(Photo("sub/b.jpg"), 100, 80);
    ::unlink(Photo("a.html").c_str());
    const std::string a = test::ReadFile(Photo("a.jpg"));
    const std::string b = test::ReadFile(Photo("sub/b.jpg"));
    doc.m_images = {{"a.jpg", "", ""}, {"sub/b.jpg", "", ""}};
    doc.m_strThumbDir = r.m_strThumbDir;
    doc.m_strThumbSuffix = r.m_strSuffix;
    doc.m_bFrames = r.m_bFrames;
    host = test::FakeHost();
    host.m_answers = {OverwriteAnswer::kYesToAll};  // whatever the answer
    EXPECT_TRUE(Run());
    EXPECT_EQ(test::ReadFile(Photo("a.jpg")), a) << r.m_pszName;
    EXPECT_EQ(test::ReadFile(Photo("sub/b.jpg")), b) << r.m_pszName;
    EXPECT_EQ(host.Count("error Cannot write file "), 2) << r.m_pszName;
    // The message gives the directory as the setting spells it, so even the roundabout spelling
    // appears unchanged. The comparison with the photo therefore cannot be one of path strings.
    EXPECT_EQ(
        host.Count("error Cannot write file " + r.m_strThumbDir + "a.jpg: it is one of the gallery's images"),
        1)
        << r.m_pszName;
    // A refused write counts as a failed file, not as a failed image: both photos were readable
    // and both keep their records.
    EXPECT_EQ(job.m_failedFiles.size(), 2u);
    EXPECT_EQ(job.m_nFailedImages, 0);
    EXPECT_EQ(doc.m_pictures.size(), 2u);
    EXPECT_EQ(test::FileExists(Photo("a.html")), r.m_bFrames);  // the picture page is no image
  }

  // A thumbnail's place that is a link to a photograph, or a page's place that is a photograph.
  test::TempDir d;
  doc.m_strImageDir = d / "";
  doc.m_strThumbDir = d / "t/";
  doc.m_strThumbSuffix = "_th";
  doc.m_bFrames = 1;
  test::MakeJpeg(d / "a.jpg", 100, 80);
  // This file is a JPEG despite its name, and it is listed as the third image below. It stands
  // exactly where the picture page of b.jpg would be written.
  test::MakeJpeg(d / "t/b_th.html", 100, 80);  // an image named like b's picture page
  test::MakeJpeg(d / "b.jpg", 100, 80);
  const std::string a = test::ReadFile(d / "a.jpg");
  const std::string page = test::ReadFile(d / "t/b_th.html");
  // Writing through this link would replace a.jpg itself, although the two paths differ. The check
  // has to see the file the link leads to.
  ASSERT_EQ(::symlink((d / "a.jpg").c_str(), (d / "t/a_th.jpg").c_str()), 0);
  doc.m_images = {{"a.jpg", "", ""}, {"b.jpg", "", ""}, {"t/b_th.html", "", ""}};
  host = test::FakeHost();
  host.m_answers = {OverwriteAnswer::kYesToAll};
  EXPECT_TRUE(Run());
  EXPECT_EQ(test::ReadFile(d / "a.jpg"), a);
  EXPECT_EQ(test::ReadFile(d / "t/b_th.html"), page);
  EXPECT_EQ(host.Count("error Cannot write file " + d / "t/a_th.jpg: it is one of the gallery's images"), 1);
  EXPECT_EQ(host.Count("error Cannot write file " + d / "t/b_th.html: it is one of the gallery's images"), 1);
  // Only the picture page of b.jpg is refused; its thumbnail is an ordinary file and is written as
  // usual.
  EXPECT_TRUE(test::FileExists(d / "t/b_th.jpg"));
}

TEST_F(ConvertThumbnailsTest, ImagesThatShareAThumbnailNameGetNumberedNames) {
  test::MakeJpeg(Photo("a.jpg"), 100, 50);
  // The five sources have different shapes where it matters, so the size of each thumbnail tells
  // which photo it was made from.
  test::MakeBmp(Photo("a.bmp"), 60, 60);
  test::MakeJpeg(dir / "elsewhere/a.jpg", 50, 100);
  test::MakeJpeg(Photo("a_2.jpg"), 80, 80);  // owns a_2_th.jpg by right
  test::MakeJpeg(Photo("b.jpg"), 80, 80);
  doc.m_images = {{"a.jpg", "", ""},
                  {"a.bmp", "", ""},
                  {dir / "elsewhere/a.jpg", "", ""},
                  {"a_2.jpg", "", ""},
                  {"b.jpg", "", ""}};
  doc.m_bFrames = 1;
  EXPECT_TRUE(Run());
  // a.jpg comes first and keeps a_th. For a.bmp the next name would be a_2_th, but that belongs to
  // a_2.jpg, so it gets a_3_th, and the third "a" gets a_4_th. Since a_2.jpg stands later in the
  // list, the names that images own by right must be known before any number is given out.
  const std::vector<std::pair<std::string, std::pair<int, int>>> expected = {{"a_th", {64, 32}},
                                                                             {"a_3_th", {64, 64}},
                                                                             {"a_4_th", {64, 128}},
                                                                             {"a_2_th", {64, 64}},
                                                                             {"b_th", {64, 64}}};
  ASSERT_EQ(doc.m_pictures.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(doc.m_pictures[i].m_strThumbRel, expected[i].first + ".jpg");
    EXPECT_EQ(doc.m_pictures[i].m_strPageRel, expected[i].first + ".html");
    EXPECT_EQ(test::ImageSize(Thumb(expected[i].first + ".jpg")), expected[i].second) << expected[i].first;
  }
  // Said once per build, and no write failed.
  EXPECT_EQ(host.Count("error Images share the thumbnail " + Thumb("a_th.jpg") +
                       "; each later one gets a numbered name, such as " + Thumb("a_3_th.jpg")),
            1);
  EXPECT_EQ(host.Count("error"), 1);
  EXPECT_TRUE(job.m_failedFiles.empty());
}

TEST_F(ConvertThumbnailsTest, AKeptThumbnailThatIsNotWholeIsMadeAgain) {
  for (const char* name : {"a.jpg", "b.jpg"}) test::MakeJpeg(Photo(name), 200, 100);
  doc.m_images = {{"a.jpg", "", ""}, {"b.jpg", "", ""}};
  for (int format : {1, 0}) {
    doc.m_nThumbFormat = format;
    const std::string ext = format == 1 ? ".jpg" : ".bmp";
    host = test::FakeHost();
    // This first pass writes whole thumbnails, which serve as the pattern for the repaired ones.
    // No answers are needed, because the new extension has no files yet.
    EXPECT_TRUE(Run());
    const std::string whole = test::ReadFile(Thumb("a_th" + ext));
    test::WriteFile(Thumb("a_th" + ext), whole.substr(0, whole.size() / 2));  // a build killed half-way
    test::MakeJpeg(Thumb("b_th.jpg"), 10, 7);                                 // an older, whole one
    // In the second round the thumbnails are bitmaps, so the older file must be a .bmp to stand in
    // the way.
    if (format == 0) test::MakeBmp(Thumb("b_th.bmp"), 10, 7);
    host = test::FakeHost();
    host.m_answers = {OverwriteAnswer::kNoToAll};
    EXPECT_TRUE(Run());
    // "No to all" protects only thumbnails that decode in full. The halved one is made again and
    // must match the first result byte for byte, while the whole 10 x 7 one stays and gives its
    // own size to the record.
    EXPECT_EQ(test::ReadFile(Thumb("a_th" + ext)), whole) << ext;
    EXPECT_EQ(std::make_pair(doc.m_pictures[0].m_nThumbCx, doc.m_pictures[0].m_nThumbCy),
              std::make_pair(64, 32));
    EXPECT_EQ(std::make_pair(doc.m_pictures[1].m_nThumbCx, doc.m_pictures[1].m_nThumbCy),
              std::make_pair(10, 7));
  }
}

// A rebuild that keeps everything reads a kept thumbnail's header only when the gallery's record says
// the file is just as a build wrote it; shown by damage that only a whole decode would see, made
// behind the record's back (size and time as recorded).
TEST_F(ConvertThumbnailsTest, AThumbnailAsTheRecordSaysIsKeptByItsHeader) {
  test::MakeJpeg(Photo("a.jpg"), 200, 100);
  test::MakeJpeg(Photo("b.jpg"), 200, 100);
  doc.m_images = {{"a.jpg", "", ""}, {"b.jpg", "", ""}};
  // This pass writes both thumbnails and the record of them that the second pass compares with.
  EXPECT_TRUE(Run());
  for (const char* name : {"a_th.jpg", "b_th.jpg"}) {
    std::string bytes = test::ReadFile(Thumb(name));
    // The second half of the pixels (after the start-of-scan marker and its header), not the header.
    const std::size_t scan = bytes.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    // The two bytes after the marker hold the length of the scan header, high byte first, and that
    // length includes the two bytes themselves. Adding it to the position just after the marker
    // gives the first byte of pixel data.
    const std::size_t data =
        scan + 2 +
        (static_cast<unsigned char>(bytes[scan + 2]) << 8 | static_cast<unsigned char>(bytes[scan + 3]));
    // Filling starts midway through the pixel data and stops two bytes before the end, where the
    // end-of-image marker stands. The bytes are replaced in place, so the file size does not
    // change.
    for (std::size_t i = (data + bytes.size()) / 2; i < bytes.size() - 2; ++i) bytes[i] = '\xFF';
    struct stat before {};
    ASSERT_EQ(::stat(Thumb(name).c_str(), &before), 0);
    test::WriteFile(Thumb(name), bytes);
    // Only a_th.jpg gets its old times back. b_th.jpg keeps its recorded size but has a new
    // modification time, and that alone must be enough to have it decoded.
    if (std::string(name) == "a_th.jpg") {
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, Thumb(name).c_str(), times, 0), 0);
    }
  }
  const std::string keptA = test::ReadFile(Thumb("a_th.jpg"));
  const std::string damagedB = test::ReadFile(Thumb("b_th.jpg"));
  host = test::FakeHost();
  host.m_answers = {OverwriteAnswer::kNoToAll};
  EXPECT_TRUE(Run());
  EXPECT_EQ(test::ReadFile(Thumb("a_th.jpg")), keptA);     // as recorded: trusted, by its header
  EXPECT_NE(test::ReadFile(Thumb("b_th.jpg")), damagedB);  // changed since: decoded, found cut, remade
  // The size read from the header still reaches the record: 200 x 100 at width 64 is 64 x 32.
  EXPECT_EQ(std::make_pair(doc.m_pictures[0].m_nThumbCx, doc.m_pictures[0].m_nThumbCy),
            std::make_pair(64, 32));
}

// A rebuild that keeps its thumbnails takes what the record noted of a photo and of its thumbnail
// while each file is still the one noted (stamp, inode and change time), and reads it otherwise. Seen
// through notes changed to say sizes the files do not have: a noted size in the pictures means the
// file was not read. The photo a.jpg is 200 x 100 (thumbnail 64 x 32); b.jpg is never touched.
TEST_F(ConvertThumbnailsTest, AKeptRebuildTakesTheNotesOfFilesThatAreStillTheOnesNoted) {
  const std::string record = Thumb(kManifestName);
  auto later = [](const std::string& path) {  // a new time, the same size
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += 10;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  struct Row {
    const char* name;
    bool changed;    // --overwrite=changed, else none
    bool forgeThumb;  // the thumbnail's note says 66 x 33 (in changed mode that would be stale)
    std::function<void()> alter;
    std::vector<int> a;  // a's picture and thumbnail sizes in its record
    bool remadeA;
  } rows[] = {
      {"nothing changed: nothing is read", false, true, [] {}, {400, 200, 66, 33}, false},
      {"nothing changed, changed mode: nothing read or remade", true, false, [] {}, {400, 200, 64, 32}, false},
      {"the photo touched: its header is read, its thumbnail kept unread", false, true,
       [&] { later(Photo("a.jpg")); }, {200, 100, 66, 33}, false},
      {"the photo touched, changed mode: remade, and only it", true, false, [&] { later(Photo("a.jpg")); },
       {200, 100, 64, 32}, true},
      {"the thumbnail replaced by other bytes of its size, its time put back", false, true,
       [&] {
         struct stat st {};
         ASSERT_EQ(::stat(Thumb("a_th.jpg").c_str(), &st), 0);
         test::WriteFile(Thumb("a_th.jpg"), std::string(static_cast<std::size_t>(st.st_size), 'x'));
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, Thumb("a_th.jpg").c_str(), times, 0), 0);
       },
       {200, 100, 64, 32}, true},
      {"the same in changed mode", true, false,
       [&] { test::WriteFile(Thumb("a_th.jpg"), std::string(test::ReadFile(Thumb("a_th.jpg")).size(), 'x')); },
       {200, 100, 64, 32}, true},
      {"a record of the first version: headers read as before", false, true,
       [&] {
         ManifestEntries files;
         std::string why;
         ASSERT_TRUE(ParseManifest(test::ReadFile(record), &files, &why)) << why;
         std::string text = "Folioweave build record 1\n";
         for (const auto& [name, stamp] : files)
           text += std::to_string(stamp.m_nSize) + " " + std::to_string(stamp.m_nModifiedNs) + " " + name + "\n";
         test::WriteFile(record, text);
       },
       {200, 100, 64, 32}, false},
      {"a damaged record: its notes are not used", false, true,
       [&] {
         std::string text = test::ReadFile(record);
         const std::size_t at = text.find(" 66 33 a_th.jpg");
         ASSERT_NE(at, std::string::npos);
         test::WriteFile(record, text.replace(at, 6, " 66 34"));
       },
       {200, 100, 64, 32}, false},
  };
  for (const Row& row : rows) {
    std::filesystem::remove_all(dir / "photos");
    test::MakeJpeg(Photo("a.jpg"), 200, 100);
    test::MakeJpeg(Photo("b.jpg"), 200, 100);
    doc.m_images = {{"a.jpg", "", ""}, {"b.jpg", "", ""}};
    job.m_bRemakeChanged = false;
    host = test::FakeHost();
    ASSERT_TRUE(Run());
    Manifest manifest;
    std::string why;
    ASSERT_TRUE(ParseManifest(test::ReadFile(record), &manifest, &why)) << why;
    ASSERT_EQ(manifest.m_photos.count("a_th.jpg"), 1u) << row.name;
    ASSERT_EQ(manifest.m_images.count("a_th.jpg"), 1u) << row.name;
    manifest.m_photos["a_th.jpg"].m_nWidth = 400;
    manifest.m_photos["a_th.jpg"].m_nHeight = 200;
    if (row.forgeThumb) manifest.m_images["a_th.jpg"].m_nWidth = 66, manifest.m_images["a_th.jpg"].m_nHeight = 33;
    test::WriteFile(record, SerializeManifest(manifest));
    row.alter();
    const PathFacts a = LookAt(Thumb("a_th.jpg"), false);
    const PathFacts b = LookAt(Thumb("b_th.jpg"), false);

    job.m_bRemakeChanged = row.changed;
    host = test::FakeHost();
    host.m_answers = {OverwriteAnswer::kNoToAll};
    ASSERT_TRUE(Run()) << row.name;
    ASSERT_EQ(doc.m_pictures.size(), 2u);
    const PictureRecord& pa = doc.m_pictures[0];
    EXPECT_EQ(std::vector<int>({pa.m_nPictureCx, pa.m_nPictureCy, pa.m_nThumbCx, pa.m_nThumbCy}), row.a) << row.name;
    const PictureRecord& pb = doc.m_pictures[1];
    EXPECT_EQ(std::vector<int>({pb.m_nPictureCx, pb.m_nPictureCy, pb.m_nThumbCx, pb.m_nThumbCy}),
              std::vector<int>({200, 100, 64, 32}))
        << row.name;
    EXPECT_EQ(!(LookAt(Thumb("a_th.jpg"), false).m_identity == a.m_identity), row.remadeA) << row.name;
    EXPECT_EQ(LookAt(Thumb("b_th.jpg"), false).m_identity, b.m_identity) << row.name;
    EXPECT_EQ(test::ImageSize(Thumb("a_th.jpg")), std::make_pair(64, 32)) << row.name;
    EXPECT_EQ(host.Count("error"), 0) << row.name;
    // What this build found is noted for the next one, in the present version.
    ASSERT_TRUE(ParseManifest(test::ReadFile(record), &manifest, &why)) << why;
    EXPECT_EQ(test::ReadFile(record).rfind("Folioweave build record 2\n", 0), 0u) << row.name;
    EXPECT_EQ(std::vector<int>({manifest.m_photos["a_th.jpg"].m_nWidth, manifest.m_photos["a_th.jpg"].m_nHeight,
                                manifest.m_images["a_th.jpg"].m_nWidth, manifest.m_images["a_th.jpg"].m_nHeight}),
              row.a)
        << row.name;
  }
}

TEST(ThumbnailSize, FollowsTheFlagsInUnsignedArithmetic) {
  struct Row {
    int useWidth, useHeight, width, height;  // settings
    int w, h;                                // picture
    int tw, th;                              // thumbnail
  } rows[] = {
      {1, 0, 64, 64, 1024, 768, 64, 48},
      {1, 0, 64, 64, 800, 533, 64, 42},  // 42.64 truncated
      {0, 1, 64, 50, 1000, 500, 100, 50},
      {1, 1, 30, 40, 1000, 500, 30, 40},        // the aspect ratio is not kept
      {0, 0, 64, 64, 321, 123, 321, 123},       // no scaling at all
      {1, 0, 64, 64, 5000, 20, 64, 1},          // a side of 0 becomes 1
      {1, 0, 64, 64, 1, 170000, 64, 10000},     // the derived side stops at the height's largest setting
      {0, 1, 64, 100, 170000, 1, 10000, 100},   // and the width's
      {0, 1, 64, 100, 10000, 100, 10000, 100},  // exactly the largest is kept
      {1, 1, 64, 64, 1, 170000, 64, 64},        // both set: nothing is derived
  };
  for (const Row& r : rows) {
    CFolioweaveDoc doc;
    doc.m_bUseWidth = r.useWidth;
    doc.m_bUseHeight = r.useHeight;
    doc.m_nThumbWidth = r.width;
    doc.m_nThumbHeight = r.height;
    ImageSize size = ComputeThumbnailSize(r.w, r.h, doc);
    EXPECT_EQ(std::make_pair(size.m_nWidth, size.m_nHeight), std::make_pair(r.tw, r.th)) << r.w << "x" << r.h;
  }
}

// Fit inside the box: the picture is scaled, up or down, until one side meets the box and the other
// lies within it; Use Width and Use Height are set aside.
TEST(ThumbnailSize, FitsInsideTheBoxKeepingTheShape) {
  struct Row {
    const char* what;
    int useWidth, useHeight, boxW, boxH;  // settings
    int w, h;                             // picture
    int tw, th;                           // thumbnail
  } rows[] = {
      {"landscape", 1, 1, 200, 200, 1024, 768, 200, 150},
      {"portrait", 1, 1, 200, 200, 768, 1024, 150, 200},
      {"square", 1, 1, 200, 200, 500, 500, 200, 200},
      {"truncated like the other sides", 1, 1, 200, 200, 800, 533, 200, 133},
      {"wide box, wider photo: the width meets it", 1, 1, 200, 100, 1000, 400, 200, 80},
      {"wide box, squarer photo: the height meets it", 1, 1, 200, 100, 1000, 600, 166, 100},
      {"tall sliver", 1, 1, 200, 200, 1, 170000, 1, 200},
      {"wide sliver", 1, 1, 200, 200, 170000, 1, 200, 1},
      {"a side below 1 becomes 1", 1, 1, 200, 200, 5000, 20, 200, 1},
      {"a small photo is enlarged, as Use Width does", 1, 1, 200, 200, 50, 40, 200, 160},
      {"a photo of the box's size stays", 1, 1, 200, 150, 200, 150, 200, 150},
      {"neither Use flag: still the box", 0, 0, 100, 100, 400, 200, 100, 50},
      {"only Use Width: still the box", 1, 0, 100, 100, 200, 400, 50, 100},
      {"past 32 bits the wide side still wins", 1, 1, 10000, 10000, 429497, 1, 10000, 1},
      {"a box side of 0 from a hand-written file counts as 1", 1, 1, 0, 64, 1000, 500, 1, 1},
      {"a box side past the range counts as its largest", 1, 1, 64, 2000000, 100, 100000, 10, 10000},
  };
  for (const Row& r : rows) {
    CFolioweaveDoc doc;
    doc.m_bFitInBox = 1;
    doc.m_bUseWidth = r.useWidth;
    doc.m_bUseHeight = r.useHeight;
    doc.m_nThumbWidth = r.boxW;
    doc.m_nThumbHeight = r.boxH;
    ImageSize size = ComputeThumbnailSize(r.w, r.h, doc);
    EXPECT_EQ(std::make_pair(size.m_nWidth, size.m_nHeight), std::make_pair(r.tw, r.th)) << r.what;
  }
}

// Only images that already have a thumbnail raise a question, so c never does. An answer "to all"
// settles b along with a, while a plain "no" leaves b to be asked about separately.
TEST_F(ConvertThumbnailsTest, OverwriteAnswersLastForThePass) {
  struct Row {
    const char* name;
    std::vector<OverwriteAnswer> answers;
    int questions;
    std::vector<bool> replaced;  // of the three images; the third has no thumbnail yet
  } rows[] = {
      {"yes to all", {OverwriteAnswer::kYesToAll}, 1, {true, true, true}},
      {"no to all", {OverwriteAnswer::kNoToAll}, 1, {false, false, true}},
      {"no, yes", {OverwriteAnswer::kNo, OverwriteAnswer::kYes}, 2, {false, true, true}},
  };
  for (const Row& r : rows) {
    // A new directory for each row, since the row before has left a thumbnail for c.
    test::TempDir d;
    doc.m_strImageDir = d / "";
    doc.m_strThumbDir = d / "t/";
    doc.m_images.clear();
    for (const char* name : {"a", "b", "c"}) {
      test::MakeJpeg(d / (std::string(name) + ".jpg"), 200, 100);
      doc.m_images.push_back({std::string(name) + ".jpg", "", ""});
    }
    // The 200 x 100 photos scale to 64 x 32, so a size of 10 x 7 shows that the old file is still
    // there.
    test::MakeJpeg(d / "t/a_th.jpg", 10, 7);
    test::MakeJpeg(d / "t/b_th.jpg", 10, 7);
    host = test::FakeHost();
    host.m_answers = r.answers;
    EXPECT_TRUE(Run());
    EXPECT_EQ(host.Count("ask Warning: Overwrite " + d / "t/"), r.questions) << r.name;
    for (int i = 0; i < 3; ++i) {
      std::string thumb = d / ("t/" + std::string(1, "abc"[i]) + "_th.jpg");
      auto expected = r.replaced[i] ? std::make_pair(64, 32) : std::make_pair(10, 7);
      EXPECT_EQ(test::ImageSize(thumb), expected) << r.name << " " << thumb;
      // A kept thumbnail gives its own size to the record.
      EXPECT_EQ(std::make_pair(doc.m_pictures[i].m_nThumbCx, doc.m_pictures[i].m_nThumbCy), expected)
          << r.name;
    }
  }
}

// The one switch behind both overwrite questions: a standing answer asks nothing, and only the "to
// all" answers stand.
TEST(MayOverwrite, AsksOnlyWhileTheAnswerIsAskAndKeepsOnlyTheToAllAnswers) {
  struct Row {
    OverwriteMode before;
    OverwriteAnswer answer;
    bool replace;
    OverwriteMode after;
    int questions;
  } rows[] = {
      {OverwriteMode::kAll, OverwriteAnswer::kNo, true, OverwriteMode::kAll, 0},
      {OverwriteMode::kNone, OverwriteAnswer::kYes, false, OverwriteMode::kNone, 0},
      {OverwriteMode::kAsk, OverwriteAnswer::kYes, true, OverwriteMode::kAsk, 1},
      {OverwriteMode::kAsk, OverwriteAnswer::kNo, false, OverwriteMode::kAsk, 1},
      {OverwriteMode::kAsk, OverwriteAnswer::kYesToAll, true, OverwriteMode::kAll, 1},
      {OverwriteMode::kAsk, OverwriteAnswer::kNoToAll, false, OverwriteMode::kNone, 1},
  };
  for (const Row& r : rows) {
    test::FakeHost host;
    host.m_answers = {r.answer};
    OverwriteMode mode = r.before;
    EXPECT_EQ(MayOverwrite(host, "Overwrite x?", mode), r.replace) << static_cast<int>(r.answer);
    EXPECT_EQ(mode, r.after) << static_cast<int>(r.answer);
    EXPECT_EQ(host.Count("ask Warning: Overwrite x?"), r.questions) << static_cast<int>(r.answer);
  }
}

TEST_F(ConvertThumbnailsTest, UndecodableSourceIsReportedAfterTheQuestionAndSkipped) {
  // PHOTO.BMP has no old thumbnail, so its error comes without a question. broken.jpg has one, so
  // the question comes first and the source is found unreadable only after the "yes".
  test::WriteFile(Photo("PHOTO.BMP"), "BM cut inside its header");
  test::WriteFile(Photo("broken.jpg"), "not a jpeg at all");
  test::MakeJpeg(Photo("ok.jpg"), 64, 64);
  test::WriteFile(Thumb("broken_th.jpg"), "old");
  doc.m_images = {{"PHOTO.BMP", "", ""}, {"broken.jpg", "", ""}, {"ok.jpg", "", ""}};
  doc.m_bFrames = 1;  // would write picture pages
  host.m_answers = {OverwriteAnswer::kYes};
  EXPECT_TRUE(Run());
  // The old thumbnail is a file no build recorded: the question says so.
  std::vector<std::string> expected = {"step",
                                       "error Cannot open image file " + Photo("PHOTO.BMP"),
                                       "step",
                                       "ask Warning: " + ForeignOverwriteText(Thumb("broken_th.jpg")),
                                       "error Cannot open image file " + Photo("broken.jpg"),
                                       "step"};
  EXPECT_EQ(host.m_events, expected);
  // -1 in all four sizes marks a record whose picture could not be read. The record itself stays,
  // so the positions still match the image list.
  for (int i = 0; i < 2; ++i) {
    const PictureRecord& r = doc.m_pictures[i];
    EXPECT_EQ(std::vector<int>({r.m_nPictureCx, r.m_nPictureCy, r.m_nThumbCx, r.m_nThumbCy}),
              std::vector<int>({-1, -1, -1, -1}));
  }
  EXPECT_FALSE(test::FileExists(Thumb("PHOTO_th.jpg")));
  EXPECT_FALSE(test::FileExists(Thumb("PHOTO_th.html")));
  // Even after a "yes" the old file is untouched, because nothing is written until the source has
  // been decoded.
  EXPECT_EQ(test::ReadFile(Thumb("broken_th.jpg")), "old");
  EXPECT_TRUE(test::FileExists(Thumb("ok_th.html")));
  EXPECT_EQ(job.m_nFailedImages, 2);
}

// A kept thumbnail needs only the picture's size, which a JPEG's header gives: a source that is damaged
// only past its first scan keeps its thumbnail, while one whose header does not read is reported in
// either build.
TEST_F(ConvertThumbnailsTest, AKeptThumbnailReadsOnlyItsSourcesHeader) {
  const std::vector<uint8_t> good = test::ReadBytes(test::DataPath("jpeg_progressive_colour_24x16.jpg"));
  std::vector<uint8_t> laterScan = good;
  // The offsets below belong to this one data file. These two checks stop the test if the file
  // changes and the second scan no longer starts here.
  ASSERT_EQ(laterScan[268], 0xFF);
  ASSERT_EQ(laterScan[269], 0xDA);
  laterScan[276] = 80;  // the second scan ends past coefficient 63
  const std::vector<uint8_t> noScan(good.begin(), good.begin() + 224);
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    // Whether the source is good enough when its thumbnail is kept. When the thumbnail has to be
    // made, all three sources fail, since that needs the whole picture.
    bool keptDecodes;
  } rows[] = {
      {"not a JPEG", {'n', 'o'}, false},
      {"cut before its first scan", noScan, false},
      {"a later scan broken", laterScan, true},
  };
  doc.m_bFrames = 1;
  for (const Row& r : rows) {
    test::WriteBytes(Photo("p.jpg"), r.bytes);
    doc.m_images = {{"p.jpg", "", ""}};
    for (bool keep : {false, true}) {
      // The round before may have left a thumbnail. Removing it makes sure that the round with
      // keep off really has to decode the source.
      std::filesystem::remove(Thumb("p_th.jpg"));
      // Its size of 10 x 7 in the record shows that the thumbnail was kept, next to the 24 x 16
      // read from the source's header.
      if (keep) test::MakeJpeg(Thumb("p_th.jpg"), 10, 7);
      host = test::FakeHost();
      host.m_answers = {OverwriteAnswer::kNoToAll};
      EXPECT_TRUE(Run());
      const bool decodes = keep && r.keptDecodes;
      EXPECT_EQ(host.Count("error Cannot open image file " + Photo("p.jpg")), decodes ? 0 : 1)
          << r.name << keep;
      const PictureRecord& p = doc.m_pictures.at(0);
      EXPECT_EQ(std::vector<int>({p.m_nPictureCx, p.m_nPictureCy, p.m_nThumbCx, p.m_nThumbCy}),
                decodes ? std::vector<int>({24, 16, 10, 7}) : std::vector<int>({-1, -1, -1, -1}))
          << r.name << keep;
      // The picture page follows the source, not the thumbnail: a kept thumbnail with an
      // unreadable source gets no page and does not count as kept.
      EXPECT_EQ(test::FileExists(Thumb("p_th.html")), decodes) << r.name << keep;
      EXPECT_EQ(job.m_nKeptThumbnails, decodes ? 1 : 0) << r.name << keep;
    }
  }
}

TEST_F(ConvertThumbnailsTest, FormatsAndDepths) {
  test::MakeJpeg(Photo("grey.jpg"), 128, 64, 1);
  test::MakeBmp(Photo("colour.bmp"), 128, 64);
  doc.m_images = {{"grey.jpg", "", ""}, {"colour.bmp", "", ""}};
  // The two formats use different extensions, so the second pass does not meet the thumbnails of
  // the first.
  for (int format : {1, 0}) {
    doc.m_nThumbFormat = format;
    EXPECT_TRUE(Run());
    std::string ext = format == 1 ? ".jpg" : ".bmp";
    // A black-and-white photograph gets a scaled thumbnail like any other.
    EXPECT_EQ(test::ImageSize(Thumb("grey_th" + ext)), std::make_pair(64, 32)) << ext;
    EXPECT_EQ(test::ImageSize(Thumb("colour_th" + ext)), std::make_pair(64, 32)) << ext;
    EXPECT_EQ(doc.m_pictures[0].m_strThumbRel, "grey_th" + ext);
  }
}

// The first bytes decide the reader, whatever the name's letter case or extension says.
TEST_F(ConvertThumbnailsTest, EachSourceIsReadAsWhatItsFirstBytesShow) {
  // Two names have upper-case extensions and two have the extension of the other format. The sizes
  // differ so that a mix-up would show: 96 x 64 at width 64 gives 42.67, cut to 42.
  test::MakeBmp(Photo("PHOTO.BMP"), 128, 64);
  test::MakeBmp(Photo("bitmap.jpg"), 96, 64);
  test::MakeJpeg(Photo("jpeg.bmp"), 64, 64);
  test::MakeJpeg(Photo("SHOUT.JPEG"), 128, 128);
  doc.m_images = {
      {"PHOTO.BMP", "", ""}, {"bitmap.jpg", "", ""}, {"jpeg.bmp", "", ""}, {"SHOUT.JPEG", "", ""}};
  EXPECT_TRUE(Run());
  EXPECT_EQ(job.m_nFailedImages, 0);
  EXPECT_EQ(host.Count("error"), 0);
  EXPECT_EQ(test::ImageSize(Thumb("PHOTO_th.jpg")), std::make_pair(64, 32));
  EXPECT_EQ(test::ImageSize(Thumb("bitmap_th.jpg")), std::make_pair(64, 42));
  EXPECT_EQ(test::ImageSize(Thumb("jpeg_th.jpg")), std::make_pair(64, 64));
  EXPECT_EQ(test::ImageSize(Thumb("SHOUT_th.jpg")), std::make_pair(64, 64));
}

// Sources that would cost gigabytes are refused with words saying so; a photo cut short still gets
// its thumbnail, and is reported as damaged and counted, so that the build does not claim success.
TEST_F(ConvertThumbnailsTest, BombsAreRefusedAndDamagedPhotosReported) {
  // The refusal has to come before the pixels are decoded, as its message is about the memory that
  // decoding would need.
  test::WriteBytes(Photo("bomb.jpg"), test::ProgressiveJpegBomb(26000, 26000, 3, 1));
  test::MakeJpeg(Photo("cut.jpg"), 640, 480);
  std::vector<uint8_t> whole = test::ReadBytes(Photo("cut.jpg"));
  // Keeps 29 percent of the bytes, enough for the header and part of the picture.
  whole.resize(whole.size() * 29 / 100);
  test::WriteBytes(Photo("cut.jpg"), whole);
  // RLE8, 1 x 170000: every row one pixel and an end of line, so the file is honest about its size.
  test::BmpParts tall;
  tall.width = 1;
  // At width 64 the height would be 64 * 170000, so it is held at 10000. A tall picture alone is
  // no reason to refuse: this one is small once decoded and raises no error.
  tall.height = 170000;
  tall.compression = 1;
  tall.table = test::CountingTable(256);
  for (int y = 0; y < tall.height; ++y) tall.pixels.insert(tall.pixels.end(), {1, 7, 0, 0});
  test::WriteBytes(Photo("tall.bmp"), test::MakeBmp(tall));
  test::MakeJpeg(Photo("fine.jpg"), 64, 48);
  doc.m_images = {{"bomb.jpg", "", ""}, {"cut.jpg", "", ""}, {"tall.bmp", "", ""}, {"fine.jpg", "", ""}};
  EXPECT_TRUE(Run());
  const std::vector<std::string> errors = {
      "error Cannot open image file " + Photo("bomb.jpg") +
          ": Decoding its 26000 x 26000 pixels needs 3.8 GB of memory, more than the 2.0 GB one photo may "
          "use",
      "error The image file " + Photo("cut.jpg") +
          " is damaged (Premature end of JPEG file); its thumbnail shows what could be read"};
  std::vector<std::string> seen;
  // Steps are left out, but the errors keep their order, which is that of the image list.
  for (const std::string& event : host.m_events)
    if (event.rfind("error", 0) == 0) seen.push_back(event);
  EXPECT_EQ(seen, errors);
  EXPECT_EQ(job.m_nFailedImages, 1);
  // A damaged photo has a counter of its own and is not also counted as failed. Its thumbnail has
  // the full 64 x 48, because the header still gives 640 x 480.
  EXPECT_EQ(job.m_nDamagedImages, 1);
  EXPECT_FALSE(test::FileExists(Thumb("bomb_th.jpg")));
  EXPECT_EQ(test::ImageSize(Thumb("cut_th.jpg")), std::make_pair(64, 48));
  EXPECT_EQ(test::ImageSize(Thumb("tall_th.jpg")), std::make_pair(64, 10000));
  EXPECT_EQ(test::ImageSize(Thumb("fine_th.jpg")), std::make_pair(64, 48));
}

TEST_F(ConvertThumbnailsTest, GroupIndicesFollowFirstAppearance) {
  for (const char* name : {"a", "b", "c", "d"}) test::MakeJpeg(Photo(std::string(name) + ".jpg"), 8, 8);
  doc.m_images = {
      {"a.jpg", "", "Birds"}, {"b.jpg", "", ""}, {"c.jpg", "", "Flowers"}, {"d.jpg", "", "Birds"}};
  struct Row {
    int separate;
    std::vector<int> groups;
    GroupTable table;
  } rows[] = {
      {0, {0, 0, 0, 0}, {""}},
      {1, {0, 1, 2, 0}, {"Birds", "", "Flowers"}},
  };
  for (const Row& r : rows) {
    doc.m_bSeparatePages = r.separate;
    EXPECT_TRUE(Run());
    std::vector<int> groups;
    for (const PictureRecord& p : doc.m_pictures) groups.push_back(p.m_nGroup);
    EXPECT_EQ(groups, r.groups);
    EXPECT_EQ(doc.m_groups, r.table);
    EXPECT_EQ(doc.GroupCount(), static_cast<int>(r.table.size()));
  }
}

TEST_F(ConvertThumbnailsTest, CancelFinishesTheCurrentImageAndStops) {
  for (const char* name : {"a", "b", "c", "d"}) {
    test::MakeJpeg(Photo(std::string(name) + ".jpg"), 100, 100);
    doc.m_images.push_back({std::string(name) + ".jpg", "", ""});
  }
  host.m_pCancelJob = &job;
  // The cancel arrives during the step call for b, which comes before b is worked on. b is
  // therefore finished, and the pass stops before c.
  host.m_nCancelAtStep = 2;
  EXPECT_FALSE(Run());
  EXPECT_EQ(host.m_nSteps, 2);
  // The records end with the last finished image, so after a cancel they are fewer than the
  // entries of the image list.
  EXPECT_EQ(doc.m_pictures.size(), 2u);
  EXPECT_TRUE(test::FileExists(Thumb("b_th.jpg")));
  EXPECT_FALSE(test::FileExists(Thumb("c_th.jpg")));
  // A cancelled pass must give up its claim as well, or no later build of this document could
  // begin.
  EXPECT_FALSE(doc.IsBuildRunning());
}

TEST_F(ConvertThumbnailsTest, DoesNothingWhileAnotherBuildRuns) {
  test::MakeJpeg(Photo("a.jpg"), 10, 10);
  doc.m_images = {{"a.jpg", "", ""}};
  ASSERT_TRUE(doc.BeginBuild());
  // The result is true although nothing was done: false stands for a cancel, so a caller cannot
  // tell a refused pass by this value.
  EXPECT_TRUE(Run());
  EXPECT_TRUE(doc.IsBuildRunning());  // the other build's claim stays
  doc.EndBuild();
  EXPECT_EQ(host.m_nSteps, 0);
  // The claim is tried before anything touches the disk, so not even the directory is created.
  EXPECT_FALSE(test::FileExists(doc.m_strThumbDir));
}

}  // namespace
}  // namespace fw
