#include "pipeline/build_gallery.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

#include "document/folioweave_doc.h"
#include "html/page_names.h"
#include "pipeline/build_job.h"
#include "pipeline/build_manifest.h"
#include "pipeline_fixtures.h"
#include "test_support.h"

namespace fw {
namespace {

// A small file system of its own on a directory, where the test may mount one (root, and a kernel
// that lets it); unmounted on destruction.
class SmallFileSystem {
 public:
  // The result of mkdir is ignored, since the directory may already exist. A refused mount is only
  // remembered in m_bMounted, so that the caller can skip its row instead of failing.
  SmallFileSystem(const std::string& dir, unsigned long flags) : m_strDir(dir) {
    ::mkdir(dir.c_str(), 0755);
    m_bMounted = ::mount("tmpfs", dir.c_str(), "tmpfs", flags, "size=64k") == 0;
  }
  ~SmallFileSystem() {
    // MNT_DETACH takes the mount out of the tree at once, even if something in it is still open.
    // Without the unmount the directory underneath could not be removed.
    if (m_bMounted) ::umount2(m_strDir.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return m_bMounted; }

 private:
  std::string m_strDir;
  bool m_bMounted = false;
};

// One obstacle and its expected result. The setup runs after the source pictures and the thumbnail
// folder exist and before the build, and may change the document, the folder or both.
struct WriteFailureRow {
  const char* m_pszName;
  // Prepares the gallery; returns a reason to skip the row, or "".
  std::function<std::string(CFolioweaveDoc&, const test::TempDir&, std::unique_ptr<SmallFileSystem>&)>
      m_setup;
  std::vector<std::string> m_failed;  // below the thumbnail directory
  // An empty reason leaves the system's wording open: the event is then matched only up to the
  // colon and space after the path.
  std::string m_strReason;
  std::vector<std::string> m_written;  // written all the same
};

TEST(BuildGallery, EveryFileThatCannotBeWrittenIsReportedOnceAndTheRestWritten) {
  // 250 letters plus ".jpg" make 254 bytes, which fits the usual limit of 255 for one name, so the
  // source can be created. Its thumbnail adds "_th.jpg" and comes to 257, which does not fit.
  const std::string longName(250, 'n');
  const WriteFailureRow rows[] = {
      {"a directory in the thumbnail's place",
       [](CFolioweaveDoc&, const test::TempDir& d, auto&) {
         ::mkdir((d / "thumbs/a_th.jpg").c_str(), 0755);
         return std::string();
       },
       {"a_th.jpg"},
       "Is a directory",
       {"b_th.jpg", "gallery.html"}},
      {"a directory in the page's place",
       [](CFolioweaveDoc&, const test::TempDir& d, auto&) {
         ::mkdir((d / "thumbs/gallery.html").c_str(), 0755);
         return std::string();
       },
       {"gallery.html"},
       "Is a directory",
       {"a_th.jpg", "b_th.jpg"}},
      {"a directory in a picture page's place",
       [](CFolioweaveDoc& doc, const test::TempDir& d, auto&) {
         // With frames on, the build also writes a page for each picture and gallery_frames.html;
         // without them b_th.html would not be attempted and the row would prove nothing.
         doc.m_bFrames = 1;
         ::mkdir((d / "thumbs/b_th.html").c_str(), 0755);
         return std::string();
       },
       {"b_th.html"},
       "Is a directory",
       {"a_th.jpg", "b_th.jpg", "a_th.html", "gallery.html", "gallery_frames.html"}},
      {"a name longer than the file system allows",
       [&](CFolioweaveDoc& doc, const test::TempDir& d, auto&) {
         test::MakeJpeg(d / (longName + ".jpg"), 20, 20);
         // Takes the place of b.jpg in the list, so b_th.jpg is expected neither among the failed
         // files nor among the written ones.
         doc.m_images[1].m_strPath = longName + ".jpg";
         return std::string();
       },
       {longName + "_th.jpg"},
       "File name too long",
       {"a_th.jpg", "gallery.html"}},
      {"a suffix with a separator",
       [](CFolioweaveDoc& doc, const test::TempDir&, auto&) {
         // The suffix goes between stem and extension, so "a" gives "a/small.jpg". No folder "a"
         // exists below thumbs and the build is expected not to make one, hence the missing
         // directory error.
         doc.m_strThumbSuffix = "/small";
         return std::string();
       },
       {"a/small.jpg", "b/small.jpg"},
       "No such file or directory",
       {"gallery.html"}},
      {"a read-only folder",
       [](CFolioweaveDoc&, const test::TempDir& d, std::unique_ptr<SmallFileSystem>& fs) {
         ::chmod((d / "thumbs").c_str(), 0555);
         // For an ordinary user the mode alone blocks writing, and the row is ready. If access
         // still succeeds, the mode does not bind this user, so it is put back and a mount is
         // tried instead.
         if (::access((d / "thumbs").c_str(), W_OK) != 0) return std::string();
         ::chmod((d / "thumbs").c_str(), 0755);
         // Root writes into any folder; a read-only file system stops it.
         fs = std::make_unique<SmallFileSystem>(d / "thumbs", MS_RDONLY);
         return fs->Mounted() ? std::string()
                              : "cannot mount a read-only file system here, and root ignores modes";
       },
       {"a_th.jpg", "b_th.jpg", "gallery.html"},
       "",  // "Permission denied", or "Read-only file system" for root
       {}},
      {"a full file system",
       [](CFolioweaveDoc&, const test::TempDir& d, std::unique_ptr<SmallFileSystem>& fs) {
         // Mounted writable, unlike the row above: files can be created until the 64 KiB are used
         // up.
         fs = std::make_unique<SmallFileSystem>(d / "thumbs", 0);
         if (!fs->Mounted()) return std::string("cannot mount a small file system here");
         test::WriteFile(d / "thumbs/filler", std::string(60 * 1024, 'x'));
         test::MakeJpeg(d / "thumbs/filler2.jpg", 8, 8);  // takes what is left of the last block
         // A file of one byte still takes a whole block. With blocks of 4 KiB, 64 such files would
         // need 256 KiB, far more than the file system holds, so nothing is left for the build
         // whatever the fillers took.
         for (int i = 0; i < 64; ++i) test::WriteFile(d / ("thumbs/f" + std::to_string(i)), "x");
         return std::string();
       },
       {"a_th.jpg", "b_th.jpg", "gallery.html"},
       "No space left on device",
       {}},
  };
  for (const WriteFailureRow& row : rows) {
    test::TempDir d;
    CFolioweaveDoc doc;
    doc.m_strImageDir = d.path();
    doc.m_strThumbDir = d / "thumbs/";
    ::mkdir((d / "thumbs").c_str(), 0755);
    test::MakeJpeg(d / "a.jpg", 100, 60);
    test::MakeJpeg(d / "b.jpg", 60, 100);
    doc.m_images = {{"a.jpg", "", ""}, {"b.jpg", "", ""}};
    // Declared after d so that it is destroyed first: on the early continue too, the mount is gone
    // before the temporary folder is removed.
    std::unique_ptr<SmallFileSystem> fs;
    const std::string skip = row.m_setup(doc, d, fs);
    if (!skip.empty()) {
      std::cout << "[ SKIPPED  ] " << row.m_pszName << ": " << skip << "\n";
      ::chmod((d / "thumbs").c_str(), 0755);
      continue;
    }
    test::FakeHost host;
    BuildJob job;
    job.m_pDoc = &doc;
    job.m_pProgress = &host;
    // A file that cannot be written does not change the status. The build goes on to the end, and
    // the failures show only in m_failedFiles and in the error events.
    EXPECT_EQ(BuildGallery(job), BuildStatus::kCompleted) << row.m_pszName;

    std::vector<std::string> failed;
    for (const std::string& name : row.m_failed) failed.push_back(doc.m_strThumbDir + name);
    std::vector<std::string> got = job.m_failedFiles;
    // Both lists are sorted because the row fixes which files fail, not the order in which they
    // are reported.
    std::sort(got.begin(), got.end());
    std::sort(failed.begin(), failed.end());
    EXPECT_EQ(got, failed) << row.m_pszName;
    for (const std::string& path : failed) {
      EXPECT_EQ(host.Count("error Cannot write file " + path + ": " + row.m_strReason), 1)
          << row.m_pszName << " " << path;
    }
    // Together with the count of one for each path above, the equal total shows that no other
    // error was reported.
    EXPECT_EQ(host.Count("error"), static_cast<int>(failed.size())) << row.m_pszName;
    EXPECT_EQ(host.Count("done"), 0);  // the runner says done, not the build
    // Counts pictures whose source could not be used, such as broken.jpg in the test below. Here
    // the sources are good and only the writing fails.
    EXPECT_EQ(job.m_nFailedImages, 0);
    for (const std::string& name : row.m_written)
      EXPECT_TRUE(std::filesystem::is_regular_file(doc.m_strThumbDir + name)) << row.m_pszName << " " << name;
    // Unmount before the chmod, which would otherwise reach the mounted root and not the folder
    // below it. The mode must be writable again for the folder's contents to be deleted.
    fs.reset();
    ::chmod((d / "thumbs").c_str(), 0755);
  }
}

struct PageClashRow {
  const char* m_pszName;
  std::function<void(CFolioweaveDoc&)> m_settings;
  std::vector<ImageEntry> m_images;  // each made as a photo unless its name begins with "missing"
  std::string m_strPhoto;            // the photo that clashes, "" for none
  std::string m_strPage;             // below the thumbnail directory
  std::string m_strGalleryPage;      // the gallery's page it clashes with
  std::string m_strTwiceOf = "";     // or the photo whose double-size thumbnail m_strPage is
};

TEST(BuildGallery, TwoOutputsUnderOneNameAreRefusedBeforeAnythingIsWritten) {
  const auto modern = [](CFolioweaveDoc& doc) { doc.m_nPageStyle = 1; };
  const auto framed = [](CFolioweaveDoc& doc) { doc.m_bFrames = 1; };
  const auto twoPages = [](CFolioweaveDoc& doc) {
    doc.m_nPageStyle = 1;
    doc.m_bSeparatePages = 1;
  };
  const PageClashRow rows[] = {
      {"modern: the front page",
       modern,
       {{"a.jpg", "", ""}, {"index.jpg", "", ""}},
       "index.jpg",
       "index.html",
       "index.html"},
      {"modern: a numbered page of two",
       twoPages,
       {{"gallery_page1.jpg", "", "x"}, {"b.jpg", "", "y"}},
       "gallery_page1.jpg",
       "gallery_page1.html",
       "gallery_page1.html"},
      {"modern: a numbered page that one page does not have",
       modern,
       {{"gallery_page1.jpg", "", ""}},
       "",
       "",
       ""},
      {"modern: the classic front page", modern, {{"gallery.jpg", "", ""}}, "", "", ""},
      {"modern: in a sub-folder", modern, {{"sub/index.jpg", "", ""}}, "", "", ""},
      {"modern: a missing photo writes nothing",
       modern,
       {{"a.jpg", "", ""}, {"missing/index.jpg", "", ""}},
       "",
       "",
       ""},
      {"classic: the unframed page",
       framed,
       {{"gallery.bmp", "", ""}},
       "gallery.bmp",
       "gallery.html",
       "gallery.html"},
      {"classic: the frameset",
       framed,
       {{"gallery_frames.jpg", "", ""}},
       "gallery_frames.jpg",
       "gallery_frames.html",
       "gallery_frames.html"},
      {"classic: frames only",
       [](CFolioweaveDoc& doc) {
         doc.m_bFrames = 1;
         doc.m_bNoFrames = 0;
       },
       {{"gallery.bmp", "", ""}},
       "",
       "",
       ""},
      {"classic: a suffix that makes a page's name",
       [](CFolioweaveDoc& doc) {
         doc.m_bFrames = 1;
         doc.m_strThumbSuffix = "_menu";
       },
       {{"gallery.jpg", "", ""}},
       "gallery.jpg",
       "gallery_menu.html",
       "gallery_menu.html"},
      {"classic: no picture pages", [](CFolioweaveDoc&) {}, {{"gallery.bmp", "", ""}}, "", "", ""},
      {"modern: a thumbnail that is another's double size",
       modern,
       {{"a@2x.jpg", "", ""}, {"b.jpg", "", ""}, {"a.jpg", "", ""}},
       "a@2x.jpg",
       "a@2x.jpg",
       "",
       "a.jpg"},
      {"modern: the double size of a numbered thumbnail",
       modern,
       {{"a.jpg", "", ""}, {"a.bmp", "", ""}, {"a_2@2x.jpg", "", ""}},
       "a_2@2x.jpg",
       "a_2@2x.jpg",
       "",
       "a.bmp"},
      {"classic: a thumbnail named like a double size",
       framed,
       {{"a@2x.jpg", "", ""}, {"a.jpg", "", ""}},
       "",
       "",
       ""},
      {"modern: a double size beside a suffix",
       [](CFolioweaveDoc& doc) {
         doc.m_nPageStyle = 1;
         doc.m_strThumbSuffix = "_th";
       },
       {{"a@2x.jpg", "", ""}, {"a.jpg", "", ""}},
       "",
       "",
       ""},
  };
  for (const PageClashRow& row : rows) {
    test::TempDir d;
    CFolioweaveDoc doc;
    doc.m_strImageDir = d.path();
    doc.m_strThumbDir = d / "thumbs/";
    doc.m_strThumbSuffix = "";
    row.m_settings(doc);
    doc.m_images = row.m_images;
    for (const ImageEntry& entry : row.m_images) {
      if (entry.m_strPath.rfind("missing", 0) == 0) continue;
      if (entry.m_strPath.size() > 4 && entry.m_strPath.substr(entry.m_strPath.size() - 4) == ".bmp")
        test::MakeBmp(d / entry.m_strPath, 60, 40);
      else
        test::MakeJpeg(d / entry.m_strPath, 60, 40);
    }
    test::FakeHost host;
    BuildJob job;
    job.m_pDoc = &doc;
    job.m_pProgress = &host;
    PrepareBuild(job);
    EXPECT_EQ(BuildGallery(job), BuildStatus::kCompleted) << row.m_pszName;
    if (row.m_strPhoto.empty()) {
      EXPECT_EQ(host.Count("error The photo"), 0) << row.m_pszName;
      EXPECT_TRUE(std::filesystem::is_regular_file(ViewPagePath(doc))) << row.m_pszName;
      for (const PictureRecord& record : doc.m_pictures) {
        if (record.m_nGroup == kNoGroup) continue;
        EXPECT_TRUE(std::filesystem::is_regular_file(doc.m_strThumbDir + record.m_strThumbRel))
            << row.m_pszName;
      }
      continue;
    }
    const std::string page = doc.m_strThumbDir + row.m_strPage;
    const std::string other = row.m_strTwiceOf.empty()
                                  ? " would get the picture page " + page +
                                        ", which is also the gallery's page " + row.m_strGalleryPage
                                  : " would get the thumbnail " + page +
                                        ", which is also the double-size thumbnail of the photo " +
                                        (d / row.m_strTwiceOf);
    EXPECT_EQ(host.Count("error The photo " + (d / row.m_strPhoto) + other +
                         ", so nothing was built. Set a thumbnail suffix (such as _th) or rename the photo."),
              1)
        << row.m_pszName;
    EXPECT_EQ(host.Count("error"), 1) << row.m_pszName;
    EXPECT_FALSE(std::filesystem::exists(d / "thumbs")) << row.m_pszName;
    EXPECT_TRUE(job.NotWritten(page)) << row.m_pszName;
    EXPECT_TRUE(job.NotWritten(ViewPagePath(doc))) << row.m_pszName;
  }
}

// Everything below dir, by path relative to it. Of the build record, only the names it lists: the
// times in it are the moments the files were written.
std::map<std::string, std::string> FilesBelow(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = test::ReadFile(entry.path().string());
    // The stamps differ from run to run, so the record's bytes are replaced by its names, one to a
    // line. Two builds then compare equal if they list the same files.
    if (entry.path().filename() == kManifestName) {
      ManifestEntries listed;
      std::string why;
      EXPECT_TRUE(ParseManifest(bytes, &listed, &why)) << why;
      bytes.clear();
      for (const auto& [name, stamp] : listed) bytes += name + "\n";
    }
    files[std::filesystem::relative(entry.path(), dir).string()] = bytes;
  }
  return files;
}

// What a build leaves behind and says.
struct BuildOutcome {
  bool m_bCompleted;
  std::vector<std::string> m_events;
  std::map<std::string, std::string> m_files;
  std::vector<std::vector<std::string>> m_pictures;
  GroupTable m_groups;
  int m_nFailed, m_nKept;
  // Compares all members, so a field added here is covered by the last check of the test without
  // further work.
  bool operator==(const BuildOutcome&) const = default;
};

TEST(BuildGallery, ManyJobsGiveTheFilesAndRecordsOfOne) {
  // Real photographs (baseline and progressive, a bitmap, in a sub-folder too) and the small fixtures
  // (grey, colour, progressive, bitmaps of every depth), a source that does not decode, and three
  // builds: a fresh one; one that keeps and remakes by single answers while one thumbnail is missing;
  // one that keeps all but the out-of-date ones.
  const std::string source = FOLIOWEAVE_SOURCE_DIR;
  // The sample gallery's photographs by name: a listing of examples/photos would also take whatever a
  // build of the sample gallery left there (its thumbs/ folder).
  std::vector<std::string> names = {"aqua.jpg",
                                    "green-meadow.jpg",
                                    "ladybird.jpg",
                                    "storm.bmp",
                                    "flowers/fresh-flower.jpg",
                                    "flowers/garden.jpg",
                                    "flowers/yellow-flower.jpg"};
  for (const auto& entry : std::filesystem::directory_iterator(source + "/tests/data"))
    if (entry.path().extension() == ".jpg" || entry.path().extension() == ".bmp")
      names.push_back(entry.path().filename().string());
  // Directory order is unspecified. Sorting fixes which pictures the positions 0, 1 and 5 used
  // below refer to, and the order of captions and groups.
  std::sort(names.begin(), names.end());
  // Placed among good pictures, not at the end, so that a failure must keep its place in the
  // events while other jobs carry on.
  names.insert(names.begin() + 3, "broken.jpg");
  // The seven photographs and broken.jpg make only eight, so an empty or misplaced tests/data is
  // noticed here.
  ASSERT_GE(names.size(), 15u);

  test::TempDir dir;
  const std::string root = dir / "gallery/";
  auto build = [&](int jobs, int round, const std::vector<OverwriteAnswer>& answers) {
    CFolioweaveDoc doc;
    doc.m_strImageDir = root + "photos/";
    doc.m_strThumbDir = root + "thumbs/";
    doc.m_bFrames = 1;
    doc.m_bSeparatePages = 1;
    // Every third picture has no group and the others use two names: pictures 0 to 5 get none,
    // "group 1", "group 0", none, "group 0", "group 1". The groups are thus interleaved, and their
    // numbering must not depend on which job finishes first.
    for (std::size_t i = 0; i < names.size(); ++i)
      doc.m_images.push_back(
          {names[i], "caption " + std::to_string(i), i % 3 == 0 ? "" : "group " + std::to_string(i % 2)});
    test::FakeHost host;
    host.m_answers = answers;
    BuildJob job;
    job.m_pDoc = &doc;
    job.m_pProgress = &host;
    job.m_nJobs = jobs;
    job.m_bRemakeChanged = round == 2;
    BuildOutcome outcome;
    outcome.m_bCompleted = BuildGallery(job) == BuildStatus::kCompleted;
    outcome.m_events = host.m_events;
    // Taken from root and not from thumbs, so a source that a build altered would show as well.
    outcome.m_files = FilesBelow(root);
    for (const PictureRecord& r : doc.m_pictures)
      outcome.m_pictures.push_back({r.m_strPicturePath, std::to_string(r.m_nPictureCx),
                                    std::to_string(r.m_nPictureCy), r.m_strThumbRel,
                                    std::to_string(r.m_nThumbCx), std::to_string(r.m_nThumbCy),
                                    r.m_strPageRel, std::to_string(r.m_nGroup)});
    outcome.m_groups = doc.m_groups;
    outcome.m_nFailed = job.m_nFailedImages;
    outcome.m_nKept = job.m_nKeptThumbnails;
    return outcome;
  };
  auto rounds = [&](int jobs) {
    // Starts from nothing, so the run with eight jobs cannot find thumbnails left by the run with
    // one.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "photos/flowers");
    for (const std::string& name : names) {
      const std::string from = std::filesystem::exists(source + "/examples/photos/" + name)
                                   ? source + "/examples/photos/" + name
                                   : test::DataPath(name);
      if (name == "broken.jpg")
        test::WriteFile(root + "photos/" + name, "not a photograph");
      else
        std::filesystem::copy_file(from, root + "photos/" + name);
    }
    std::vector<BuildOutcome> outcomes;
    outcomes.push_back(build(jobs, 0, {}));
    std::filesystem::remove(root + "thumbs/" + std::filesystem::path(names[0]).stem().string() + "_th.jpg");
    outcomes.push_back(build(
        jobs, 1,
        {OverwriteAnswer::kNo, OverwriteAnswer::kYes, OverwriteAnswer::kNo, OverwriteAnswer::kYesToAll}));
    // Out of date: a source newer than its thumbnail, and a thumbnail of another size.
    std::filesystem::last_write_time(root + "photos/" + names[1],
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    const std::string odd = root + "thumbs/" + std::filesystem::path(names[5]).stem().string() + "_th.jpg";
    test::MakeJpeg(odd, 9, 9);
    outcomes.push_back(build(jobs, 2, {OverwriteAnswer::kNoToAll}));
    return outcomes;
  };
  const std::vector<BuildOutcome> one = rounds(1);
  EXPECT_EQ(one[0].m_nFailed, 1);
  // One for each kNo; kYes and kYesToAll remake the thumbnails they answer for.
  EXPECT_EQ(one[1].m_nKept, 2);
  EXPECT_EQ(one[2].m_nKept, static_cast<int>(names.size()) - 3)
      << "all but the broken one and the two out of date";
  const std::vector<BuildOutcome> many = rounds(8);
  for (std::size_t round = 0; round < one.size(); ++round) {
    EXPECT_TRUE(one[round].m_bCompleted);
    // The events must match in order too, not only in number: jobs may finish in any order, but
    // the host must hear of the pictures as with one job.
    EXPECT_EQ(many[round].m_events, one[round].m_events) << "round " << round;
    EXPECT_EQ(many[round].m_pictures, one[round].m_pictures) << "round " << round;
    EXPECT_EQ(many[round].m_groups, one[round].m_groups) << "round " << round;
    EXPECT_EQ(many[round].m_files.size(), one[round].m_files.size()) << "round " << round;
    // With the equal sizes above this amounts to comparing the maps, but a failure names the file
    // instead of printing the bytes of all.
    for (const auto& [name, bytes] : one[round].m_files)
      EXPECT_TRUE(many[round].m_files.count(name) && many[round].m_files.at(name) == bytes)
          << "round " << round << ": " << name;
    // The only check of the completion flag and the failed and kept counts of the run with eight
    // jobs.
    EXPECT_TRUE(many[round] == one[round]) << "round " << round;
  }
}

}  // namespace
}  // namespace fw
