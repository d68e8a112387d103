// Builds in the modern page style: the 2x thumbnails and web pictures beside each thumbnail, from
// one decode, kept and remade as the thumbnails are.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "document/folioweave_doc.h"
#include "pipeline/build_gallery.h"
#include "pipeline/build_job.h"
#include "pipeline/build_manifest.h"
#include "pipeline/thumbnail_task.h"
#include "pipeline_fixtures.h"
#include "test_support.h"

namespace fw {
namespace {

namespace fs = std::filesystem;

// The JPEG with an APP1 block holding only the EXIF Orientation tag, as phones write it.
void AddOrientation(const std::string& path, int orientation) {
  const std::string data = test::ReadFile(path);
  std::string tiff("MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00", 19);
  tiff += static_cast<char>(orientation);
  tiff += std::string("\x00\x00\x00\x00\x00\x00", 6);
  const std::size_t length = 2 + 6 + tiff.size();
  std::string app1 = "\xFF\xE1";
  app1 += static_cast<char>(length >> 8);
  app1 += static_cast<char>(length & 0xFF);
  app1 += std::string("Exif\x00\x00", 6) + tiff;
  test::WriteFile(path, data.substr(0, 2) + app1 + data.substr(2));
}

struct ModernBuild {
  ModernBuild() {
    root = dir / "g/";
    test::MakeJpeg(root + "photos/a.jpg", 3000, 2000);
    test::MakeBmp(root + "photos/trip/b.bmp", 800, 600);
    test::MakeJpeg(root + "photos/turned.jpg", 1200, 600);
    AddOrientation(root + "photos/turned.jpg", 6);  // shown 600 x 1200
  }
  int Run(int jobs, std::vector<OverwriteAnswer> answers = {}, bool bChanged = false) {
    CFolioweaveDoc doc;
    doc.m_strImageDir = root + "photos/";
    doc.m_strThumbDir = root + "photos/thumbs/";
    doc.m_nPageStyle = 1;
    doc.m_nWebSize = webSize;
    doc.m_images = {{"a.jpg", "", ""}, {"trip/b.bmp", "", ""}, {"turned.jpg", "", ""}};
    for (const auto& [path, caption] : extra) doc.m_images.push_back({path, caption, ""});
    test::FakeHost host;
    host.m_answers = std::move(answers);
    BuildJob job;
    job.m_pDoc = &doc;
    job.m_pProgress = &host;
    job.m_nJobs = jobs;
    job.m_bRemakeChanged = bChanged;
    EXPECT_EQ(BuildGallery(job), BuildStatus::kCompleted);
    events = host.m_events;
    return job.m_nKeptThumbnails;
  }
  std::string Thumbs(const std::string& name) const { return root + "photos/thumbs/" + name; }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root + "photos/thumbs"))
      // The build record holds the times its files were written.
      if (entry.is_regular_file() && entry.path().filename() != kManifestName)
        files[entry.path().string()] = test::ReadFile(entry.path().string());
    return files;
  }
  test::TempDir dir;
  std::string root;
  int webSize = 2048;
  std::vector<std::pair<std::string, std::string>> extra;
  std::vector<std::string> events;
};

TEST(ModernBuild, EveryOutputAtItsSizeWithoutMetadata) {
  ModernBuild b;
  b.Run(1);
  const std::pair<const char*, std::pair<int, int>> sizes[] = {
      {"a_th.jpg", {64, 42}},          {"a_th@2x.jpg", {128, 84}},
      {"a_th_w2048.jpg", {2048, 1365}}, {"a_th_w1024.jpg", {1024, 683}},
      {"a_th_w512.jpg", {512, 341}},    {"trip/b_th.jpg", {64, 48}},
      {"trip/b_th@2x.jpg", {128, 96}},  {"trip/b_th_w800.jpg", {800, 600}},
      {"trip/b_th_w400.jpg", {400, 300}}, {"turned_th.jpg", {64, 128}},
      {"turned_th@2x.jpg", {128, 256}}, {"turned_th_w600.jpg", {600, 1200}},
      {"turned_th_w300.jpg", {300, 600}},
  };
  for (const auto& [name, size] : sizes) EXPECT_EQ(test::ImageSize(b.Thumbs(name)), size) << name;
  EXPECT_FALSE(fs::exists(b.Thumbs("turned_th_w150.jpg")));  // below the smallest web size
  // No EXIF (orientation applied, no place or camera on the web).
  EXPECT_EQ(test::ReadFile(b.Thumbs("turned_th_w600.jpg")).find("Exif"), std::string::npos);
  for (const char* page : {"index.html", "gallery.css", "a_th.html", "trip/b_th.html", "turned_th.html"})
    EXPECT_TRUE(fs::is_regular_file(b.Thumbs(page))) << page;
  EXPECT_FALSE(fs::exists(b.Thumbs("gallery.html")));
  EXPECT_EQ(std::count_if(b.events.begin(), b.events.end(), [](auto& e) { return e.rfind("error", 0) == 0; }), 0);
}

TEST(ModernBuild, WithTheOriginalsShownNoWebPictureIsMade) {
  ModernBuild b;
  b.webSize = 0;
  b.Run(2);
  std::vector<std::string> names;
  for (const auto& [path, bytes] : b.Files()) names.push_back(path.substr(b.Thumbs("").size()));
  EXPECT_EQ(names, (std::vector<std::string>{"a_th.html", "a_th.jpg", "a_th@2x.jpg", "gallery.css", "index.html",
                                             "trip/b_th.html", "trip/b_th.jpg", "trip/b_th@2x.jpg", "turned_th.html",
                                             "turned_th.jpg", "turned_th@2x.jpg"}));
  EXPECT_EQ(test::ImageSize(b.Thumbs("turned_th@2x.jpg")), (std::pair<int, int>{128, 256}));
}

// The parallel build admits images by these estimates, so a web picture's pixels must be counted.
TEST(ModernBuild, MemoryEstimateCountsTheWebPictures) {
  ModernBuild b;
  CFolioweaveDoc doc;
  doc.m_strThumbDir = b.Thumbs("");
  const std::string photo = b.root + "photos/a.jpg";  // 3000 x 2000
  const int64_t classic = EstimateSourceMemory(photo, doc);
  const int64_t web = int64_t{2048} * 1365 * 3;
  EXPECT_LT(classic, web);
  doc.m_nPageStyle = 1;
  EXPECT_GE(EstimateSourceMemory(photo, doc), classic + web + web / 4);  // the 2048 and 1024 pictures
  doc.m_nWebSize = 0;
  EXPECT_LT(EstimateSourceMemory(photo, doc), web);
}

TEST(ModernBuild, ManyJobsWriteTheFilesOfOne) {
  ModernBuild one;
  one.Run(1);
  ModernBuild many;
  many.Run(4);
  std::map<std::string, std::string> a, b;
  for (auto& [path, bytes] : one.Files()) a[path.substr(one.root.size())] = bytes;
  for (auto& [path, bytes] : many.Files()) b[path.substr(many.root.size())] = bytes;
  EXPECT_EQ(a.size(), 18u);
  EXPECT_TRUE(a == b);
}

TEST(ModernBuild, KeptOutputsStayAndMissingOrStaleOnesAreMade) {
  ModernBuild b;
  b.Run(1);
  const auto before = b.Files();
  // Kept: every thumbnail and every output as it was.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  for (const auto& [path, bytes] : before) fs::last_write_time(path, old);
  for (const char* photo : {"a.jpg", "trip/b.bmp", "turned.jpg"})
    fs::last_write_time(b.root + "photos/" + photo, old - std::chrono::hours(1));
  EXPECT_EQ(b.Run(1, {OverwriteAnswer::kNoToAll}), 3);
  for (const auto& [path, bytes] : before) {
    if (fs::path(path).extension() == ".jpg") {
      EXPECT_EQ(fs::last_write_time(path), old) << path;
    }
  }
  // A missing output, or one of another size than the pages say, is made again beside its kept
  // thumbnail; the others stay.
  fs::remove(b.Thumbs("a_th_w1024.jpg"));
  test::MakeJpeg(b.Thumbs("trip/b_th@2x.jpg"), 9, 9);
  EXPECT_EQ(b.Run(1, {OverwriteAnswer::kNoToAll}), 3);
  EXPECT_EQ(test::ReadFile(b.Thumbs("a_th_w1024.jpg")), before.at(b.Thumbs("a_th_w1024.jpg")));
  EXPECT_EQ(test::ReadFile(b.Thumbs("trip/b_th@2x.jpg")), before.at(b.Thumbs("trip/b_th@2x.jpg")));
  EXPECT_EQ(fs::last_write_time(b.Thumbs("a_th_w2048.jpg")), old);
  EXPECT_EQ(fs::last_write_time(b.Thumbs("a_th.jpg")), old);
  // A photo changed since: its outputs are kept, unless changed ones are to be remade.
  fs::last_write_time(b.root + "photos/turned.jpg", fs::file_time_type::clock::now());
  b.Run(1, {OverwriteAnswer::kNoToAll});
  EXPECT_EQ(fs::last_write_time(b.Thumbs("turned_th_w600.jpg")), old);
  b.Run(1, {OverwriteAnswer::kNoToAll}, true);
  EXPECT_NE(fs::last_write_time(b.Thumbs("turned_th_w600.jpg")), old);
  EXPECT_NE(fs::last_write_time(b.Thumbs("turned_th@2x.jpg")), old);
  EXPECT_EQ(fs::last_write_time(b.Thumbs("a_th_w2048.jpg")), old);
}

TEST(ModernBuild, AnOutputNamedLikeAGalleryPhotoIsRefused) {
  ModernBuild b;
  // A photo that the web picture of c.jpg would replace, in the thumbnail folder itself.
  test::MakeJpeg(b.root + "photos/c.jpg", 40, 30);
  test::MakeJpeg(b.Thumbs("c_th_w40.jpg"), 5, 5);
  const std::string mine = test::ReadFile(b.Thumbs("c_th_w40.jpg"));
  b.extra = {{"c.jpg", ""}, {b.Thumbs("c_th_w40.jpg"), ""}};
  b.Run(1);
  EXPECT_EQ(test::ReadFile(b.Thumbs("c_th_w40.jpg")), mine);
  EXPECT_EQ(std::count(b.events.begin(), b.events.end(),
                       "error Cannot write file " + b.Thumbs("c_th_w40.jpg") + ": it is one of the gallery's images"),
            1);
}

TEST(ModernBuild, AFileTheGalleryDidNotWriteIsReplacedOnlyWhenThePersonSaysSo) {
  ModernBuild b;
  test::MakeJpeg(b.Thumbs("a_th_w1024.jpg"), 7, 7);  // the person's own, where a web picture goes
  const std::string mine = test::ReadFile(b.Thumbs("a_th_w1024.jpg"));
  b.Run(1, {OverwriteAnswer::kNo});
  EXPECT_EQ(test::ReadFile(b.Thumbs("a_th_w1024.jpg")), mine);
  EXPECT_EQ(test::ImageSize(b.Thumbs("a_th_w2048.jpg")), (std::pair<int, int>{2048, 1365}));
  EXPECT_EQ(
      std::count_if(b.events.begin(), b.events.end(),
                    [&](const std::string& e) { return e.find("a_th_w1024.jpg") != std::string::npos; }),
      2);                                    // asked, then named as left as it was
  b.Run(1, {OverwriteAnswer::kYes, OverwriteAnswer::kYes});  // a_th.jpg, then the person's file
  EXPECT_EQ(test::ImageSize(b.Thumbs("a_th_w1024.jpg")), (std::pair<int, int>{1024, 683}));
  // Written by the gallery now: no question the next time.
  b.Run(1);
  EXPECT_EQ(
      std::count_if(b.events.begin(), b.events.end(),
                    [&](const std::string& e) { return e.find("a_th_w1024.jpg") != std::string::npos; }),
      0);
}

}  // namespace
}  // namespace fw
