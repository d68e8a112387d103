#include "pipeline/build_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "document/folioweave_doc.h"
#include "pipeline_fixtures.h"
#include "test_support.h"

namespace fw {
namespace {

class BuildRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.m_strImageDir = dir.path();
    doc.m_strThumbDir = dir / "thumbs/";
  }
  void AddImages(int n) {
    for (int i = 0; i < n; ++i) {
      std::string name = "img" + std::to_string(i) + ".jpg";
      test::MakeJpeg(dir / name, 120, 90);
      doc.m_images.push_back({name, "", ""});
    }
  }
  // The job is read only after StopWorker, and its results are copied into the fixture because the
  // runner ends with this call.
  void Build(bool bView) {
    BuildRunner runner(host);
    runner.StartBuild(doc, bView);
    while (!runner.IsFinished()) std::this_thread::yield();
    runner.StopWorker();
    status = runner.Job().m_status;
    missing = runner.Job().m_missingImages;
    completed = status == BuildStatus::kCompleted;
  }

  test::TempDir dir;
  CFolioweaveDoc doc;
  test::FakeHost host;
  bool completed = false;
  BuildStatus status = BuildStatus::kRefused;
  std::vector<std::size_t> missing;
};

TEST_F(BuildRunnerTest, GenerateWritesThumbnailsAndPagesAndSaysDone) {
  AddImages(2);
  // Two images plus 2 make 4, yet the host hears just one step per image.
  EXPECT_EQ(BuildRunner::StepCount(doc), 4);
  Build(false);
  EXPECT_TRUE(completed);
  EXPECT_EQ(host.m_events, (std::vector<std::string>{"step", "step", "done"}));
  EXPECT_TRUE(test::FileExists(dir / "thumbs/img1_th.jpg"));
  EXPECT_NE(test::ReadFile(dir / "thumbs/gallery.html").find("img1_th.jpg"), std::string::npos);
  EXPECT_EQ(doc.m_groups, GroupTable{"Page 1"});  // named before the writers ran
  EXPECT_FALSE(doc.IsBuildRunning());
}

TEST_F(BuildRunnerTest, ViewOpensTheFirstUnframedPageOrElseTheFrameset) {
  AddImages(1);
  struct Row {
    int frames, noFrames;
    std::string opened;
  } rows[] = {
      {0, 1, "gallery.html"},
      {1, 0, "gallery_frames.html"},
      {1, 1, "gallery.html"},  // both layouts: the frameset is written but not opened
  };
  for (const Row& r : rows) {
    doc.m_bFrames = r.frames;
    doc.m_bNoFrames = r.noFrames;
    host = test::FakeHost();
    host.m_answers = {OverwriteAnswer::kYesToAll};  // the thumbnail of the row before is there
    Build(true);
    // The first row has no old thumbnail to ask about and later rows do, so the questions are
    // dropped to let one expected list serve every row.
    std::erase_if(host.m_events, [](const std::string& e) { return e.rfind("ask ", 0) == 0; });
    EXPECT_EQ(host.m_events,
              (std::vector<std::string>{"step", "open " + dir / "thumbs/" + r.opened, "done"}));
  }
  EXPECT_TRUE(test::FileExists(dir / "thumbs/gallery_frames.html"));
  EXPECT_TRUE(test::FileExists(dir / "thumbs/img0_th.html"));  // frames need picture pages
}

// View opens only a page this build wrote: one it could not write, or left as another's file, would
// show an older gallery or nothing.
TEST_F(BuildRunnerTest, ViewOpensNoPageThatWasNotWritten) {
  AddImages(1);
  for (const bool bFolder : {true, false}) {
    test::TempDir fresh;
    doc.m_strThumbDir = fresh / "thumbs/";
    if (bFolder)
      ASSERT_TRUE(std::filesystem::create_directories(fresh / "thumbs/gallery.html"));
    else
      test::WriteFile(fresh / "thumbs/gallery.html", "<p>someone else's page</p>");
    host = test::FakeHost();  // the question about the foreign page is answered No
    Build(true);
    EXPECT_TRUE(completed);
    EXPECT_EQ(host.Count("open "), 0) << (bFolder ? "folder" : "foreign page");
    EXPECT_EQ(host.Count("done"), 1);
  }
}

TEST_F(BuildRunnerTest, CancelDuringTheConversionWritesNoPages) {
  AddImages(3);
  BuildRunner runner(host);
  // The host needs this runner's own job before the build starts, so Build, which keeps its runner
  // to itself, cannot be used here.
  host.m_pCancelJob = const_cast<BuildJob*>(&runner.Job());
  host.m_nCancelAtStep = 1;
  runner.StartBuild(doc, true);
  while (!runner.IsFinished()) std::this_thread::yield();
  runner.StopWorker();
  EXPECT_EQ(runner.Job().m_status, BuildStatus::kCancelled);
  // Cancelling at step 1 still lets img0 finish. Neither "open" nor "done" follows, although the
  // build was started for viewing.
  EXPECT_EQ(host.m_events, std::vector<std::string>{"step"});
  EXPECT_TRUE(test::FileExists(dir / "thumbs/img0_th.jpg"));
  EXPECT_FALSE(test::FileExists(dir / "thumbs/img1_th.jpg"));
  EXPECT_FALSE(test::FileExists(dir / "thumbs/gallery.html"));
}

TEST_F(BuildRunnerTest, MissingImagesAreLeftOutOfTheBuildButStayInTheProject) {
  AddImages(3);
  doc.m_bSeparatePages = 1;
  doc.m_images[0].m_strGroup = "kept";
  // With both additions the list is img0, gone1, img1, img2, gone2, which makes the missing
  // indices 1 and 4.
  doc.m_images.insert(doc.m_images.begin() + 1, {"gone1.jpg", "Harbour", "lost"});
  doc.m_images.push_back({dir / "nowhere/gone2.jpg", "", ""});
  const ImageList before = doc.m_images;
  // Missing photos count as steps too: five list entries plus 2.
  EXPECT_EQ(BuildRunner::StepCount(doc), 5 + 2);
  Build(false);
  EXPECT_TRUE(completed);
  EXPECT_EQ(doc.m_images, before);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(host.m_nSteps, 5);
  EXPECT_EQ(host.Count("error 2 photos were not found and are left out of the gallery: " + dir / "gone1.jpg" +
                       ", " + dir / "nowhere/gone2.jpg"),
            1);
  EXPECT_EQ(host.Count("error"), 1);
  EXPECT_EQ(missing, (std::vector<std::size_t>{1, 4}));
  // The others are built; a group whose only photo is missing gets no page.
  ASSERT_EQ(doc.m_pictures.size(), 5u);
  EXPECT_EQ(doc.m_pictures[1].m_nGroup, kNoGroup);
  // img0 brings "kept" at index 0; img1 and img2 share the unnamed group at index 1, called "Page
  // 2". The page file carries the index, so that group is in gallery_page1.html.
  EXPECT_EQ(doc.m_groups, (GroupTable{"kept", "Page 2"}));
  const std::string page = test::ReadFile(dir / "thumbs/gallery_page1.html");
  EXPECT_NE(page.find("img2_th.jpg"), std::string::npos);
  EXPECT_EQ(test::ReadFile(dir / "thumbs/gallery_page0.html").find("gone1"), std::string::npos);
  EXPECT_FALSE(test::FileExists(dir / "thumbs/gone1_th.jpg"));
}

TEST_F(BuildRunnerTest, OneMissingPhotoIsNamedInTheSingular) {
  doc.m_images = {{"gone.jpg", "", ""}};
  Build(false);
  EXPECT_TRUE(completed);
  EXPECT_EQ(host.Count("error 1 photo was not found and is left out of the gallery: " + dir / "gone.jpg"), 1);
  EXPECT_TRUE(test::FileExists(dir / "thumbs/gallery.html"));
}

TEST_F(BuildRunnerTest, ABuildOfADocumentAnotherBuildHoldsIsRefusedAndNotDone) {
  AddImages(1);
  // The test itself plays the other build, so it must also give the claim back.
  ASSERT_TRUE(doc.BeginBuild());
  Build(false);
  doc.EndBuild();
  EXPECT_EQ(status, BuildStatus::kRefused);
  EXPECT_EQ(host.Count("done"), 0);
  EXPECT_FALSE(test::FileExists(dir / "thumbs/img0_th.jpg"));
}

TEST_F(BuildRunnerTest, EmptyGalleryStillGetsItsPage) {
  Build(false);
  EXPECT_TRUE(completed);
  EXPECT_EQ(host.m_events, std::vector<std::string>{"done"});
  EXPECT_TRUE(test::FileExists(dir / "thumbs/gallery.html"));
}

// Done is the worker's last word to its host, and comes before the document is given back.
class DoneFlagHost : public test::FakeHost {
 public:
  void Done() override { m_bDone.store(true); }
  std::atomic<bool> m_bDone{false};
};

TEST_F(BuildRunnerTest, ABuildRunsWithoutAGapFromItsStartToTheWorkersEnd) {
  AddImages(1);
  int gaps = 0;
  for (int i = 0; i < 300; ++i) {
    // Declared before the runner so that it is destroyed after it.
    DoneFlagHost flagHost;
    // From the second round on, the thumbnail of the round before is there to be asked about.
    flagHost.m_answers.assign(1, OverwriteAnswer::kYesToAll);
    BuildRunner runner(flagHost);
    runner.StartBuild(doc, false);
    bool gap = false;
    while (!runner.IsFinished()) {
      // Read the state first: a build that is no longer running has said Done already.
      const bool running = doc.IsBuildRunning();
      // In the opposite order, the flag could be read as false, the worker could then say Done and
      // release the document, and the state read next would look like a gap.
      if (!running && !flagHost.m_bDone.load()) gap = true;
    }
    runner.StopWorker();
    EXPECT_TRUE(flagHost.m_bDone.load());
    EXPECT_FALSE(doc.IsBuildRunning());
    gaps += gap;
  }
  EXPECT_EQ(gaps, 0);
  // A second build of a running document leaves it alone.
  ASSERT_TRUE(doc.BeginBuild());
  Build(false);
  EXPECT_TRUE(doc.IsBuildRunning());
  // The rounds above used their own hosts, so a step counted here could only come from the refused
  // build.
  EXPECT_EQ(host.m_nSteps, 0);
  doc.EndBuild();
}

TEST_F(BuildRunnerTest, CaptionsNameTheCommand) {
  EXPECT_EQ(BuildRunner::Caption(false), "Converting Thumbnails and Generating HTML");
  EXPECT_EQ(BuildRunner::Caption(true), "Converting Thumbnails and Generating HTML for Viewing");
}

}  // namespace
}  // namespace fw
