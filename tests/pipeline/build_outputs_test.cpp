#include "pipeline/build_outputs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/file_stamp.h"
#include "document/folioweave_doc.h"
#include "pipeline/build_gallery.h"
#include "pipeline/build_job.h"
#include "pipeline/build_manifest.h"
#include "pipeline_fixtures.h"
#include "test_support.h"

namespace fw {
namespace {

class BuildOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.m_strImageDir = dir / "photos/";
    doc.m_strThumbDir = dir / "photos/thumbs/";
  }
  BuildStatus Build(std::vector<OverwriteAnswer> answers = {}, bool bRemakeChanged = false,
                    bool bClean = false, ExistingThumbnails existing = ExistingThumbnails::kAsk) {
    host = test::FakeHost();
    host.m_answers = std::move(answers);
    job = std::make_unique<BuildJob>();
    job->m_pDoc = &doc;
    job->m_pProgress = &host;
    job->m_bRemakeChanged = bRemakeChanged;
    job->m_bClean = bClean;
    job->m_existing = existing;
    if (existing == ExistingThumbnails::kRemakeChanged) job->m_bRemakeChanged = true;
    return BuildGallery(*job);
  }
  ManifestEntries Record() const {
    ManifestEntries entries;
    std::string why;
    EXPECT_TRUE(ParseManifest(test::ReadFile(doc.m_strThumbDir + kManifestName), &entries, &why)) << why;
    return entries;
  }
  std::vector<std::string> Asked() const {
    std::vector<std::string> asked;
    for (const std::string& e : host.m_events)
      if (e.rfind("ask ", 0) == 0) asked.push_back(e);
    return asked;
  }
  std::string Thumb(const std::string& name) const { return doc.m_strThumbDir + name; }

  test::TempDir dir;
  CFolioweaveDoc doc;
  test::FakeHost host;
  std::unique_ptr<BuildJob> job;
};

// A downloaded project whose thumbnail folder is a folder of the user's own (here given outright; a
// climbing relative folder reaches the same): its picture page and BMP thumbnail share the names of
// the user's beach.html and beach.bmp.
TEST_F(BuildOutputsTest, AStrangersProjectReplacesNoneOfTheUsersFilesUnlessTheySaySo) {
  struct Row {
    const char* m_pszName;
    std::vector<OverwriteAnswer> m_answers;
    bool m_bRemakeChanged;
    bool m_bReplaced;
    std::vector<std::string> m_left;  // names below home
  } rows[] = {
      {"asked, answered No", {OverwriteAnswer::kNo, OverwriteAnswer::kNo}, false, false, {"beach.html"}},
      {"none (and ask without a terminal)", {OverwriteAnswer::kNoToAll}, false, false, {"beach.html"}},
      // The user's BMP is whole but not thumbnail-sized: changed would remake it, were it ours.
      {"changed", {OverwriteAnswer::kNoToAll}, true, false, {"beach.bmp", "beach.html"}},
      {"all (the explicit yes)", {OverwriteAnswer::kYesToAll}, false, true, {}},
  };
  for (const Row& row : rows) {
    test::TempDir d;
    const std::string home = d / "home/";
    test::WriteFile(home + "beach.html", "<p>my own page</p>\n");
    test::MakeBmp(home + "beach.bmp", 300, 200);
    const std::string page = test::ReadFile(home + "beach.html");
    const std::string picture = test::ReadFile(home + "beach.bmp");
    doc.m_strImageDir = d / "download/photos/";
    doc.m_strThumbDir = home;
    doc.m_strThumbSuffix = "";
    doc.m_nThumbFormat = 0;
    doc.m_bFrames = 1;
    test::MakeJpeg(d / "download/photos/beach.jpg", 640, 480);
    doc.m_images = {{"beach.jpg", "", ""}};

    EXPECT_EQ(Build(row.m_answers, row.m_bRemakeChanged), BuildStatus::kCompleted) << row.m_pszName;
    EXPECT_EQ(Asked().front(), "ask Warning: Overwrite " + home + "beach.bmp? This gallery did not write it.")
        << row.m_pszName;
    if (row.m_bReplaced) {
      EXPECT_EQ(test::ImageSize(home + "beach.bmp"), std::make_pair(64, 48)) << row.m_pszName;
      EXPECT_EQ(test::ReadFile(home + "beach.html").rfind("<!-- File: beach.html -->\r\n", 0), 0u);
      EXPECT_EQ(Record().count("beach.bmp"), 1u);
    } else {
      EXPECT_EQ(test::ReadFile(home + "beach.html"), page) << row.m_pszName;
      EXPECT_EQ(test::ReadFile(home + "beach.bmp"), picture) << row.m_pszName;
      EXPECT_EQ(Record().count("beach.bmp") + Record().count("beach.html"), 0u) << row.m_pszName;
    }
    std::vector<std::string> left;
    for (const std::string& name : row.m_left) left.push_back(home + name);
    std::sort(job->m_leftFiles.begin(), job->m_leftFiles.end());
    EXPECT_EQ(job->m_leftFiles, left) << row.m_pszName;
    const int said = host.Count("error Left " + std::to_string(left.size()));
    EXPECT_EQ(said, left.empty() ? 0 : 1) << row.m_pszName;
    EXPECT_TRUE(job->m_failedFiles.empty()) << row.m_pszName;
  }
}

TEST_F(BuildOutputsTest, TheRecordListsWhatEachBuildWroteAndKeeps) {
  test::MakeJpeg(dir / "photos/a.jpg", 200, 100);
  test::MakeJpeg(dir / "photos/b.jpg", 100, 100);
  doc.m_images = {{"a.jpg", "", ""}, {"b.jpg", "", ""}};
  ASSERT_EQ(Build(), BuildStatus::kCompleted);
  EXPECT_TRUE(Asked().empty());
  ManifestEntries first = Record();
  ASSERT_EQ(first.size(), 3u);
  for (const char* name : {"a_th.jpg", "b_th.jpg", "gallery.html"}) {
    FileStamp stamp;
    ASSERT_TRUE(StampRegularFile(Thumb(name), &stamp)) << name;
    EXPECT_EQ(first.at(name), stamp) << name;
  }

  // Second build, keeping: the gallery's own thumbnails get the plain question, a file someone put
  // where a new photo's thumbnail goes gets the other one and stays; the kept ones stay listed.
  test::MakeJpeg(dir / "photos/c.jpg", 100, 100);
  test::WriteFile(Thumb("c_th.jpg"), "someone's notes");
  doc.m_images.push_back({"c.jpg", "", ""});
  ASSERT_EQ(Build({OverwriteAnswer::kNoToAll, OverwriteAnswer::kNoToAll}), BuildStatus::kCompleted);
  EXPECT_EQ(Asked(), (std::vector<std::string>{"ask Warning: Overwrite " + Thumb("a_th.jpg") + "?",
                                               "ask Warning: " + ForeignOverwriteText(Thumb("c_th.jpg"))}));
  EXPECT_EQ(test::ReadFile(Thumb("c_th.jpg")), "someone's notes");
  EXPECT_EQ(job->m_leftFiles, std::vector<std::string>{Thumb("c_th.jpg")});  // not whole: would be remade
  EXPECT_EQ(
      host.Count("error Left 1 file as it was, since this gallery did not write it: " + Thumb("c_th.jpg")),
      1);
  ManifestEntries second = Record();
  EXPECT_EQ(second.at("a_th.jpg"), first.at("a_th.jpg"));
  EXPECT_EQ(second.at("b_th.jpg"), first.at("b_th.jpg"));
  EXPECT_EQ(second.count("c_th.jpg"), 0u);
  EXPECT_EQ(second.count("gallery.html"), 1u);  // written again: the gallery's own page

  // With the file gone, the next build writes c's thumbnail and records it.
  std::remove(Thumb("c_th.jpg").c_str());
  ASSERT_EQ(Build({OverwriteAnswer::kNoToAll}), BuildStatus::kCompleted);
  EXPECT_EQ(Record().count("c_th.jpg"), 1u);
  EXPECT_EQ(test::ImageSize(Thumb("c_th.jpg")), std::make_pair(64, 64));
}

// The desktop program's choice for existing thumbnails: without a question, the gallery's own are
// kept or remade as chosen; a file the gallery did not write is still asked about.
TEST_F(BuildOutputsTest, ExistingThumbnailsChoiceAsksOnlyAboutForeignFiles) {
  struct Row {
    const char* m_pszName;
    ExistingThumbnails m_existing;
    bool m_bAskedAboutOwn;  // the plain question for a and b
    bool m_bCurrentRemade;  // a, whose thumbnail is current
    bool m_bChangedRemade;  // b, whose photo changed since
  } rows[] = {
      {"ask", ExistingThumbnails::kAsk, true, false, false},
      {"remake changed only", ExistingThumbnails::kRemakeChanged, false, false, true},
      {"remake all", ExistingThumbnails::kRemakeAll, false, true, true},
  };
  for (const Row& row : rows) {
    test::TempDir d;
    doc.m_strImageDir = d / "photos/";
    doc.m_strThumbDir = d / "photos/thumbs/";
    test::MakeJpeg(d / "photos/a.jpg", 200, 100);
    test::MakeJpeg(d / "photos/b.jpg", 200, 100);
    doc.m_images = {{"a.jpg", "", ""}, {"b.jpg", "", ""}};
    ASSERT_EQ(Build(), BuildStatus::kCompleted) << row.m_pszName;
    // a's thumbnail is current, but of other bytes than a build makes, so a remake shows.
    test::MakeJpeg(Thumb("a_th.jpg"), 64, 32);
    const std::string planted = test::ReadFile(Thumb("a_th.jpg"));
    test::MakeJpeg(d / "photos/b.jpg", 300, 100);
    test::MakeJpeg(d / "photos/c.jpg", 100, 100);
    test::WriteFile(Thumb("c_th.jpg"), "someone's notes");
    doc.m_images.push_back({"c.jpg", "", ""});

    ASSERT_EQ(Build({OverwriteAnswer::kNo, OverwriteAnswer::kNo, OverwriteAnswer::kNo}, false, false,
                    row.m_existing),
              BuildStatus::kCompleted)
        << row.m_pszName;
    std::vector<std::string> asked;
    if (row.m_bAskedAboutOwn)
      asked = {"ask Warning: Overwrite " + Thumb("a_th.jpg") + "?",
               "ask Warning: Overwrite " + Thumb("b_th.jpg") + "?"};
    asked.push_back("ask Warning: " + ForeignOverwriteText(Thumb("c_th.jpg")));
    EXPECT_EQ(Asked(), asked) << row.m_pszName;
    EXPECT_EQ(test::ReadFile(Thumb("a_th.jpg")) != planted, row.m_bCurrentRemade) << row.m_pszName;
    EXPECT_EQ(test::ImageSize(Thumb("b_th.jpg")),
              row.m_bChangedRemade ? std::make_pair(64, 21) : std::make_pair(64, 32))
        << row.m_pszName;
    EXPECT_EQ(test::ReadFile(Thumb("c_th.jpg")), "someone's notes") << row.m_pszName;
  }
}

TEST_F(BuildOutputsTest, GalleriesBuiltBeforeTheRecordKeepTheirPagesAndThumbnails) {
  test::MakeJpeg(dir / "photos/a.jpg", 200, 100);
  doc.m_images = {{"a.jpg", "", ""}};
  doc.m_bFrames = 1;
  ASSERT_EQ(Build(), BuildStatus::kCompleted);
  ASSERT_EQ(std::remove(Thumb(kManifestName).c_str()), 0);
  // A page of ours is rewritten without a question; one that does not begin as ours do is not.
  test::WriteFile(Thumb("gallery_blank.html"), "<!-- File: gallery_blank.html -->\r\n<p>mine</p>\r\n");
  // Keeping: the thumbnail, whole, is kept as before, though no record names it.
  ASSERT_EQ(Build({OverwriteAnswer::kNoToAll}), BuildStatus::kCompleted);
  EXPECT_EQ(Asked(), std::vector<std::string>{"ask Warning: " + ForeignOverwriteText(Thumb("a_th.jpg"))});
  EXPECT_EQ(job->m_nKeptThumbnails, 1);
  EXPECT_EQ(doc.m_pictures[0].m_nThumbCx, 64);
  EXPECT_EQ(job->m_leftFiles, std::vector<std::string>{Thumb("gallery_blank.html")});
  EXPECT_EQ(test::ReadFile(Thumb("gallery_blank.html")),
            "<!-- File: gallery_blank.html -->\r\n<p>mine</p>\r\n");
  const ManifestEntries record = Record();
  EXPECT_EQ(record.count("a_th.jpg"), 0u);  // still not known to be the gallery's
  for (const char* name : {"gallery.html", "gallery_frames.html", "gallery_menu.html", "a_th.html"})
    EXPECT_EQ(record.count(name), 1u) << name;
}

TEST_F(BuildOutputsTest, ADamagedRecordIsSaidOnceAndWrittenAnew) {
  test::MakeJpeg(dir / "photos/a.jpg", 200, 100);
  doc.m_images = {{"a.jpg", "", ""}};
  test::WriteFile(Thumb(kManifestName), "Folioweave build record 1\n1 2 ../../.profile\n");
  ASSERT_EQ(Build(), BuildStatus::kCompleted);
  EXPECT_EQ(host.Count("error The record of the files this gallery wrote, " + Thumb(kManifestName) +
                       ", cannot be used (line 2 names a file outside the thumbnail folder): the files "
                       "already in the folder count as ones it did not write"),
            1);
  EXPECT_EQ(Record().size(), 2u);
  ASSERT_EQ(Build(), BuildStatus::kCompleted);
  EXPECT_EQ(host.Count("error"), 0);
}

// What an earlier build wrote and this one does not: a photo taken out, one renamed, a layout switched
// off. Only those go, and only while they are as the build left them; never through a link.
TEST_F(BuildOutputsTest, CleanRemovesOnlyWhatAnEarlierBuildWroteAndThisOneDoesNot) {
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "gone.jpg"})
    test::MakeJpeg(dir / "photos/" + name, 120, 90);
  test::MakeJpeg(dir / "outside/x_th.jpg", 8, 8);
  doc.m_images = {{"a.jpg", "", ""}, {"b.jpg", "", ""}, {"c.jpg", "", ""}, {"gone.jpg", "", ""}};
  doc.m_bFrames = 1;
  for (bool bClean : {false, true}) {
    ASSERT_EQ(Build({OverwriteAnswer::kYesToAll}), BuildStatus::kCompleted);
    doc.m_images = {{"a.jpg", "", ""}, {"c.jpg", "", ""}, {"gone.jpg", "", ""}};
    ASSERT_EQ(Build({OverwriteAnswer::kYesToAll}), BuildStatus::kCompleted);  // b taken out, frames still on
    ASSERT_EQ(std::rename((dir / "photos/c.jpg").c_str(), (dir / "photos/d.jpg").c_str()), 0);
    doc.m_images = {{"a.jpg", "", ""}, {"d.jpg", "", ""}, {"gone.jpg", "", ""}};
    doc.m_bFrames = 0;
    // The user's changes and files, and a record entry that reaches outside through a link.
    test::WriteFile(Thumb("gallery_blank.html"),
                    test::ReadFile(Thumb("gallery_blank.html")) + "<!-- mine -->");
    test::WriteFile(Thumb("notes.txt"), "mine");
    ASSERT_EQ(::symlink((dir / "outside").c_str(), Thumb("holiday").c_str()), 0);
    ManifestEntries record = Record();
    FileStamp outside;
    ASSERT_TRUE(StampRegularFile(dir / "outside/x_th.jpg", &outside));
    record["holiday/x_th.jpg"] = outside;
    test::WriteFile(Thumb(kManifestName), SerializeManifest(record));
    std::remove((dir / "photos/gone.jpg").c_str());  // a drive not mounted: its files stay

    ASSERT_EQ(Build({OverwriteAnswer::kNoToAll}, false, bClean), BuildStatus::kCompleted);
    std::vector<std::string> removed;
    if (bClean) {
      // Without frames no picture pages, not even the missing photo's.
      for (const char* name :
           {"a_th.html", "b_th.html", "b_th.jpg", "c_th.html", "c_th.jpg", "gallery_frames.html",
            "gallery_header.html", "gallery_menu.html", "gone_th.html"})
        removed.push_back(Thumb(name));
    }
    std::sort(job->m_removedFiles.begin(), job->m_removedFiles.end());
    EXPECT_EQ(job->m_removedFiles, removed) << bClean;
    for (const std::string& path : removed) EXPECT_FALSE(AnythingAt(path)) << path;
    for (const char* name :
         {"a_th.jpg", "d_th.jpg", "gallery.html", "gallery_blank.html", "notes.txt", "gone_th.jpg"})
      EXPECT_TRUE(AnythingAt(Thumb(name))) << bClean << " " << name;
    EXPECT_TRUE(test::FileExists(dir / "outside/x_th.jpg"));
    const ManifestEntries after = Record();
    EXPECT_EQ(after.count("b_th.jpg"), bClean ? 0u : 1u);  // kept listed, for a clean to come
    EXPECT_EQ(after.count("gone_th.jpg"), 1u);

    // Once more with clean: what was left before goes now, and nothing else.
    ASSERT_EQ(Build({OverwriteAnswer::kNoToAll}, false, true), BuildStatus::kCompleted);
    EXPECT_EQ(job->m_removedFiles.size(), bClean ? 0u : 9u) << bClean;
    test::MakeJpeg(dir / "photos/gone.jpg", 120, 90);
    std::remove(Thumb("holiday").c_str());
    std::filesystem::remove_all(doc.m_strThumbDir);
    ASSERT_EQ(std::rename((dir / "photos/d.jpg").c_str(), (dir / "photos/c.jpg").c_str()), 0);
    doc.m_images = {{"a.jpg", "", ""}, {"b.jpg", "", ""}, {"c.jpg", "", ""}, {"gone.jpg", "", ""}};
    doc.m_bFrames = 1;
  }
}

TEST_F(BuildOutputsTest, ACancelledBuildCleansNothing) {
  for (const char* name : {"a.jpg", "b.jpg"}) test::MakeJpeg(dir / "photos/" + name, 120, 90);
  doc.m_images = {{"a.jpg", "", ""}, {"b.jpg", "", ""}};
  ASSERT_EQ(Build(), BuildStatus::kCompleted);
  doc.m_images = {{"a.jpg", "", ""}};
  host = test::FakeHost();
  host.m_answers = {OverwriteAnswer::kNoToAll};
  job = std::make_unique<BuildJob>();
  job->m_pDoc = &doc;
  job->m_pProgress = &host;
  job->m_bClean = true;
  job->m_evCancel.Set();
  EXPECT_EQ(BuildGallery(*job), BuildStatus::kCancelled);
  EXPECT_TRUE(job->m_removedFiles.empty());
  EXPECT_TRUE(test::FileExists(Thumb("b_th.jpg")));
  EXPECT_EQ(Record().count("b_th.jpg"), 1u);
}

TEST_F(BuildOutputsTest, TheModernStylesFilesBesideAThumbnailAskToo) {
  test::MakeJpeg(dir / "photos/a.jpg", 1200, 800);
  doc.m_images = {{"a.jpg", "", ""}};
  doc.m_nPageStyle = 1;
  test::WriteFile(Thumb("a_th@2x.jpg"), "someone's picture");
  ASSERT_EQ(Build({OverwriteAnswer::kNoToAll}), BuildStatus::kCompleted);
  EXPECT_EQ(Asked(), std::vector<std::string>{"ask Warning: " + ForeignOverwriteText(Thumb("a_th@2x.jpg"))});
  EXPECT_EQ(test::ReadFile(Thumb("a_th@2x.jpg")), "someone's picture");
  EXPECT_EQ(job->m_leftFiles, std::vector<std::string>{Thumb("a_th@2x.jpg")});
  const ManifestEntries record = Record();
  EXPECT_EQ(record.count("a_th@2x.jpg"), 0u);
  EXPECT_EQ(record.count("a_th.jpg"), 1u);
  EXPECT_EQ(record.count("index.html"), 1u);

  // The thumbnail, the gallery's own, is kept; the file beside it is replaced once the person says so.
  ASSERT_EQ(Build({OverwriteAnswer::kNoToAll, OverwriteAnswer::kYes}), BuildStatus::kCompleted);
  EXPECT_EQ(test::ImageSize(Thumb("a_th@2x.jpg")), std::make_pair(128, 84));
  EXPECT_EQ(Record().count("a_th@2x.jpg"), 1u);
}

TEST_F(BuildOutputsTest, ALinkWhereTheRecordGoesIsNeitherReadNorWrittenThrough) {
  test::MakeJpeg(dir / "photos/a.jpg", 200, 100);
  doc.m_images = {{"a.jpg", "", ""}};
  const std::string profile = dir / "home/.profile";
  test::WriteFile(profile, "Folioweave build record 1\n");
  test::WriteFile(Thumb("keep"), "");  // the thumbnail folder exists
  ASSERT_EQ(::symlink(profile.c_str(), Thumb(kManifestName).c_str()), 0);
  ASSERT_EQ(Build(), BuildStatus::kCompleted);
  EXPECT_EQ(host.Count("error The record of the files this gallery wrote, " + Thumb(kManifestName) +
                       ", cannot be used (it is not a regular file)"),
            1);
  EXPECT_EQ(test::ReadFile(profile), "Folioweave build record 1\n");
  FileStamp stamp;
  EXPECT_TRUE(StampRegularFile(Thumb(kManifestName), &stamp));  // the link itself was replaced
  EXPECT_EQ(Record().count("a_th.jpg"), 1u);
}

}  // namespace
}  // namespace fw
