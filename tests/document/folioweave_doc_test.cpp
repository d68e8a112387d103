#include "document/folioweave_doc.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/file_system.h"
#include "document/image_folder.h"
#include "test_support.h"

namespace fw {
namespace {

TEST(NewGallery, WithoutChosenDirectoryUsesHomeAndTemporaryDirectoryAndDefaults) {
  CFolioweaveDoc doc;
  // Leaves values from an earlier gallery in the document, so that the checks below fail if
  // OnNewDocument keeps an old setting or picture.
  doc.m_images.push_back({"old.jpg", "", ""});
  doc.m_nThumbWidth = 5;
  doc.m_bImagesMoved = 1;
  doc.m_pictures.resize(2);
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(doc.m_strImageDir, HomeDirectory());
  EXPECT_EQ(doc.m_strThumbDir, TemporaryDirectory());
  GallerySettings expected;
  expected.m_strImageDir = doc.m_strImageDir;
  expected.m_strThumbDir = doc.m_strThumbDir;
  // The cast picks the comparison of the settings alone. The two directories were copied into the
  // expected settings first, because they depend on the machine; everything else must equal a
  // freshly made GallerySettings.
  EXPECT_TRUE(static_cast<const GallerySettings&>(doc) == expected);
  EXPECT_TRUE(doc.m_pictures.empty());
  EXPECT_FALSE(doc.IsModified());
}

TEST(NewGallery, TemporaryDirectoryFollowsTmpdir) {
  const char* old = std::getenv("TMPDIR");
  // Copied at once, because the setenv calls below may invalidate the text that getenv points to.
  // Afterwards the old pointer is only tested for null.
  std::string saved = old ? old : "";
  setenv("TMPDIR", "/var/tmp", 1);
  EXPECT_EQ(TemporaryDirectory(), "/var/tmp/");
  // An empty variable counts as unset and gives "/tmp/", not an empty directory. In both cases the
  // result ends in a separator, though "/var/tmp" was set without one.
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(TemporaryDirectory(), "/tmp/");
  // Puts the environment back for later tests in the same process, keeping a variable that was
  // unset apart from one that was empty.
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// Every extension of the format table in any letter case, all in one name order.
TEST(NewGallery, ChosenDirectoryWithAutoLoadListsPhotosByName) {
  test::TempDir dir;
  // The name "jpg" has no dot, so it has no extension and must be left out like the text file.
  for (const char* name : {"c.jpg", "b.bmp", "A.BMP", "d.jpeg", "B.JPEG", "e.Jpg", "notes.txt", "jpg"})
    test::WriteFile(dir / name, "x");
  NewGalleryChoice choice;
  choice.m_bChosenDir = true;
  choice.m_strChosenDir = dir.path();
  CFolioweaveDoc doc;
  ASSERT_TRUE(doc.OnNewDocument(choice));
  EXPECT_EQ(doc.m_strThumbDir, dir / "thumbs/");
  // Choosing a directory is not enough to fill the list; that takes the second flag, set next.
  EXPECT_TRUE(doc.m_images.empty());

  choice.m_bAutoLoadImages = true;
  ASSERT_TRUE(doc.OnNewDocument(choice));
  // "b.bmp" precedes "B.JPEG" because b and j in the extensions differ, and a letter outweighs
  // case.
  EXPECT_EQ(doc.m_images, (ImageList{{"A.BMP", "", ""},
                                      {"b.bmp", "", ""},
                                      {"B.JPEG", "", ""},
                                      {"c.jpg", "", ""},
                                      {"d.jpeg", "", ""},
                                      {"e.Jpg", "", ""}}));
}

// Photos of every kind, in any letter case, mixed in one natural name order: not BMPs first, not
// names beginning with an accented letter after the z's, and img10 after img9.
TEST(NewGallery, AutoLoadListsEveryFormatInNaturalNameOrder) {
  test::TempDir dir;
  for (const char* name :
       {"shot.PNG", "a.png", "b.webp", "c.tif", "d.TIFF", "e.heic", "f.HEIF", "g.avif", "h.jpg", "i.bmp",
        "j.gif", "notes.txt", "img10.jpg", "img9.jpg", "Ærø.jpg", "émile.png", "Waldweg.jpg"})
    test::WriteFile(dir / name, "x");
  NewGalleryChoice choice;
  choice.m_bChosenDir = true;
  choice.m_strChosenDir = dir.path();
  choice.m_bAutoLoadImages = true;
  CFolioweaveDoc doc;
  ASSERT_TRUE(doc.OnNewDocument(choice));
  ImageList expected;
  // Ærø reads as aero and lands between a.png and b.webp; émile stays with the e's, after e.heic.
  for (const char* name : {"a.png", "Ærø.jpg", "b.webp", "c.tif", "d.TIFF", "e.heic", "émile.png", "f.HEIF",
                           "g.avif", "h.jpg", "i.bmp", "img9.jpg", "img10.jpg", "shot.PNG", "Waldweg.jpg"})
    expected.push_back({name, "", ""});
  EXPECT_EQ(doc.m_images, expected);
}

TEST(NewGallery, RefusedWhileABuildRuns) {
  CFolioweaveDoc doc;
  doc.m_strTitle = "Kept";
  ASSERT_TRUE(doc.BeginBuild());
  EXPECT_TRUE(doc.IsBuildRunning());
  EXPECT_FALSE(doc.BeginBuild());  // one build at a time
  // Refusal means returning false before anything is reset, which the title shows below.
  EXPECT_FALSE(doc.OnNewDocument());
  EXPECT_FALSE(doc.CanCloseFrame());
  EXPECT_EQ(doc.m_strTitle, "Kept");
  // Each successful BeginBuild needs its EndBuild; until then the document can be neither replaced
  // nor closed.
  doc.EndBuild();
  EXPECT_FALSE(doc.IsBuildRunning());
  EXPECT_TRUE(doc.CanCloseFrame());
}

TEST(MissingImages, ListsTheMissingAndChangesNothing) {
  test::TempDir dir;
  test::WriteFile(dir / "a.jpg", "x");
  test::WriteFile(dir / "sub/b.jpg", "x");
  CFolioweaveDoc doc;
  doc.m_strImageDir = dir.path();
  // Three ways to name a file that exists: relative, relative with a stored Windows separator, and
  // absolute.
  doc.m_images = {{"a.jpg", "A", ""}, {"sub\\b.jpg", "", ""}, {dir / "a.jpg", "", "g"}};
  EXPECT_TRUE(doc.MissingImages().empty());

  // Inserting at index 1 pushes the three good entries to 0, 2 and 3, and the one appended next
  // gets index 4. The result is therefore 1 and 4, positions in the list as it stands.
  doc.m_images.insert(doc.m_images.begin() + 1, {"gone.jpg", "G", "trip"});
  doc.m_images.push_back({"/nowhere/x.jpg", "", ""});
  const ImageList before = doc.m_images;
  EXPECT_EQ(doc.MissingImages(), (std::vector<std::size_t>{1, 4}));
  EXPECT_EQ(doc.m_images, before);  // captions and groups of the missing stay
  // Writing the list field directly does not mark the document as modified, so a set flag could
  // only come from the query.
  EXPECT_FALSE(doc.IsModified());
}

TEST(FindOrAddGroup, NumbersGroupsByFirstAppearance) {
  CFolioweaveDoc doc;
  // Separate pages off: one empty group, whatever the name.
  EXPECT_EQ(doc.FindOrAddGroup("", false), 0);
  EXPECT_EQ(doc.FindOrAddGroup("X", false), 0);
  EXPECT_EQ(doc.m_groups, GroupTable{""});
  EXPECT_EQ(doc.GroupCount(), 1);

  doc.ClearGroups();
  doc.m_bSeparatePages = 1;
  EXPECT_EQ(doc.FindOrAddGroup("A", false), 0);
  EXPECT_EQ(doc.FindOrAddGroup("B", false), 1);
  EXPECT_EQ(doc.FindOrAddGroup("A", false), 0);
  EXPECT_EQ(doc.FindOrAddGroup("a", false), 2);  // exact comparison
  EXPECT_EQ(doc.FindOrAddGroup("photos\\beach.jpg", true), 3);
  EXPECT_EQ(doc.FindOrAddGroup("photos/other", true), 3);
  EXPECT_EQ(doc.FindOrAddGroup("whole", true), 4);
  EXPECT_EQ(doc.m_groups, (GroupTable{"A", "B", "a", "photos", "whole"}));
  EXPECT_EQ(doc.GroupCount(), 5);
}

TEST(SetImageList, ReplacesTheList) {
  CFolioweaveDoc doc;
  doc.m_images = {{"x", "", ""}};
  ImageList list = {{"a.jpg", "c", "g"}, {"b.jpg", "", ""}};
  doc.SetImageList(list);
  EXPECT_EQ(doc.m_images, list);
}

// A drop: folders give their photos in name order (not their subfolders'), photos themselves, other
// files nothing, all in the dropped order.
TEST(DroppedImageFiles, FoldersGiveTheirPhotosInNameOrder) {
  test::TempDir dir;
  for (const char* name : {"trip/img10.jpg", "trip/img9.PNG", "trip/notes.txt", "trip/sub/deep.jpg", "one.bmp",
                           "gallery.fwd", "readme.txt"})
    test::WriteFile(dir / name, "x");
  // Files are judged by extension and not by existence: gone.jpg was never written, yet it is
  // passed on. The folder is recognised without a final separator.
  const std::vector<std::string> files =
      DroppedImageFiles({dir / "one.bmp", dir / "trip", dir / "readme.txt", dir / "gallery.fwd", dir / "gone.jpg"});
  const std::vector<std::string> expected = {dir / "one.bmp", dir / "trip/img9.PNG", dir / "trip/img10.jpg",
                                             dir / "gone.jpg"};
  EXPECT_EQ(files, expected);
  // An empty path is passed over like a file of another kind.
  EXPECT_TRUE(DroppedImageFiles({dir / "readme.txt", ""}).empty());
}

}  // namespace
}  // namespace fw
