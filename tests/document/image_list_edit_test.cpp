/*
 * Checks the editing operations on a gallery's image list: reordering by drag or by position,
 * adding, removing, captioning, grouping, sorting and changing the image directory. Most tests run
 * a table of cases over short lists whose paths are single letters, so that an order can be
 * written as a word such as "ACDBE". Captions are derived from the paths, which shows whether an
 * entry moved as a whole. The batch operations are measured against the single ones, called in
 * turn on a copy of the same list.
 */
#include "document/image_list_edit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fw {
namespace {

// A list of entries named by single letters, each with its letter as caption.
ImageList Letters(const std::string& letters) {
  ImageList list;
  for (char c : letters) list.push_back({std::string(1, c), std::string(1, c) + "-caption", ""});
  return list;
}

// Joins the paths without a separator, so an order reads clearly only when the paths are single
// letters.
std::string Names(const ImageList& list) {
  std::string s;
  for (const ImageEntry& e : list) s += e.m_strPath;
  return s;
}

struct DropCase {
  const char* m_pszName;
  // Positions in the list before the move; order and repeats carry no meaning, and values outside
  // the list are dropped.
  std::vector<int> m_indices;
  // The row the block goes below, also counted before the move. The value -1 means above the first
  // row, while anything lower appends.
  int m_nDropIndex;
  const char* m_pszExpected;
};

// The result is the undragged rows up to and including the target, then the dragged rows in list
// order, then the rest. Dragging 0, 2 and 4 onto 2 leaves B above, then A, C and E as the block,
// then D: "BACED".
const DropCase kDropCases[] = {
    {"one row dropped lower", {1}, 3, "ACDBE"},
    {"one row dropped higher", {3}, 0, "ADBCE"},
    {"two rows dropped on the last", {1, 3}, 4, "ACEBD"},
    {"target among the dragged keeps its place", {0, 2}, 0, "ACBDE"},
    {"no target yet drops at the top", {2, 4}, -1, "CEABD"},
    {"target past the end appends", {0}, 9, "BCDEA"},
    {"dropped below itself stays", {2}, 2, "ABCDE"},
    {"all rows keep their order", {0, 1, 2, 3, 4}, 1, "ABCDE"},
    // Copying row by row would put D before C here: the row at the insertion point is itself dragged.
    {"a block dropped on its own first row stays", {1, 2, 3}, 1, "ABCDE"},
    {"dragged rows around a dragged target close up", {0, 2, 4}, 2, "BACED"},
    {"a block ending at the last row", {3, 4}, 4, "ABCDE"},
    {"far below the rows appends", {1}, -5, "ACDEB"},
    {"indices in any order and twice", {3, 1, 3}, 4, "ACEBD"},
    {"indices out of range are ignored", {-1, 7, 1}, 3, "ACDBE"},
    {"nothing dragged", {}, 2, "ABCDE"},
};

TEST(MoveImagesBelowTest, WorkedReorders) {
  for (const DropCase& c : kDropCases) {
    // Each case starts from a fresh list, so the rows of the table do not depend on one another.
    ImageList list = Letters("ABCDE");
    MoveImagesBelow(list, c.m_indices, c.m_nDropIndex);
    EXPECT_EQ(Names(list), c.m_pszExpected) << c.m_pszName;
    // Captions travel with their images.
    for (const ImageEntry& e : list) EXPECT_EQ(e.m_strCaption, e.m_strPath + "-caption") << c.m_pszName;
  }
}

TEST(MoveImagesBelowTest, EmptyList) {
  ImageList list;
  MoveImagesBelow(list, {0}, 0);
  EXPECT_TRUE(list.empty());
  // Index 0 is already out of range when there are no rows, so the order has nothing in it.
  EXPECT_TRUE(DropOrder(0, {0}, -1).empty());
}

struct MoveCase {
  const char* m_pszName;
  std::vector<int> m_indices;
  // Where the first moved row stands in the finished list, unlike the drop index above, which
  // names a row to go below.
  int m_nPosition;
  const char* m_pszExpected;
};

// The moved rows are taken out first and the position then counts among those that remain. Moving
// 3 and 1 to position 1 leaves A, C, E and puts B, D after A: "ABDCE". A negative position is the
// front here, whereas a drop far below zero appends.
const MoveCase kMoveCases[] = {
    {"first to the end", {0}, 4, "BCDEA"},
    {"last to the front", {4}, 0, "EABCD"},
    {"two rows, first lands at 1", {3, 1}, 1, "ABDCE"},
    {"two rows to the front keep their order", {4, 2}, 0, "CEABD"},
    {"position past the end appends", {1}, 99, "ACDEB"},
    {"negative position is the front", {2}, -3, "CABDE"},
    {"rows already in place", {1, 2}, 1, "ABCDE"},
    {"out of range ignored", {9}, 0, "ABCDE"},
};

TEST(MoveImagesTest, BlockLandsAtPosition) {
  for (const MoveCase& c : kMoveCases) {
    ImageList list = Letters("ABCDE");
    MoveImages(list, c.m_indices, c.m_nPosition);
    EXPECT_EQ(Names(list), c.m_pszExpected) << c.m_pszName;
  }
}

// AddImage calls made one after another on the same list, against the image directory /p/photos/.
struct AddCase {
  const char* m_pszName;
  const char* m_pszPath;
  const char* m_pszCaption;
  bool m_bAdded;
};

// The rows build on each other and must keep their order. The first stores "sub/a.jpg"; the third,
// under the directory's other spelling, shortens to the same text and is refused.
const AddCase kAddCases[] = {
    {"inside, the directory's case ignored: stored relative", "/p/Photos/sub/a.jpg", "A", true},
    {"outside: stored whole", "/elsewhere/b.jpg", "cap", true},
    {"the same file through the directory's other case", "/p/photos/sub/a.jpg", "again", false},
    {"the same path again", "/p/Photos/sub/a.jpg", "", false},
    {"an outside path again", "/elsewhere/b.jpg", "", false},
    {"a name in another case is another path text", "/p/photos/sub/A.jpg", "", true},
    {"at the top of the directory", "/p/photos/c.jpg", "", true},
};

TEST(AddImageTest, StoresInsidePathsRelativeAndSkipsKnownPaths) {
  ImageList list;
  for (const AddCase& c : kAddCases) {
    EXPECT_EQ(AddImage(list, c.m_pszPath, c.m_pszCaption, "/p/photos/"), c.m_bAdded) << c.m_pszName;
  }
  // A refused call leaves the known entry as it was: the first caption is still "A", not "again".
  EXPECT_EQ(list, (ImageList{{"sub/a.jpg", "A", ""},
                             {"/elsewhere/b.jpg", "cap", ""},
                             {"sub/A.jpg", "", ""},
                             {"c.jpg", "", ""}}));
}

TEST(RebaseImagesTest, EveryEntryKeepsNamingItsFile) {
  ImageList list = {{"Trip/c.jpg", "", ""},
                    {"a.jpg", "", ""},
                    {"/elsewhere/d.jpg", "", ""},
                    {"/Photos/Trip/e.jpg", "", ""}};
  // Takes the old directory, then the new one. "Trip/c.jpg" stood for "/Photos/Trip/c.jpg", which
  // lies inside the new directory and becomes "c.jpg". "a.jpg" stood for "/Photos/a.jpg", now
  // outside, so it is stored whole and not with a "../".
  RebaseImages(list, "/Photos/", "/Photos/Trip/");
  EXPECT_EQ(list[0].m_strPath, "c.jpg");
  EXPECT_EQ(list[1].m_strPath, "/Photos/a.jpg");
  EXPECT_EQ(list[2].m_strPath, "/elsewhere/d.jpg");
  // An entry stored whole becomes relative once the new directory contains it.
  EXPECT_EQ(list[3].m_strPath, "e.jpg");
}

TEST(ImageListEditTest, LookupsTakeTheFirstExactMatch) {
  ImageList list = {{"a.jpg", "one", ""}, {"A.jpg", "two", ""}, {"a.jpg", "three", ""}};
  EXPECT_EQ(GetImageCaption(list, "A.jpg"), "two");
  EXPECT_EQ(GetImageCaption(list, "missing.jpg"), "");
  // The result tells whether anything changed, so setting the caption already there gives false,
  // just as an unknown path does for the group below.
  EXPECT_FALSE(SetImageCaption(list, "a.jpg", "one"));
  EXPECT_TRUE(SetImageCaption(list, "a.jpg", "uno"));
  EXPECT_EQ(list[0].m_strCaption, "uno");
  EXPECT_EQ(list[2].m_strCaption, "three");
  EXPECT_TRUE(SetImageGroup(list, "a.jpg", "G"));
  EXPECT_FALSE(SetImageGroup(list, "a.jpg", "G"));
  EXPECT_FALSE(SetImageGroup(list, "missing.jpg", "G"));
  // Takes out only the first match; the other "a.jpg", captioned "three", stays and moves up
  // behind "A.jpg".
  EXPECT_TRUE(RemoveImage(list, "a.jpg"));
  EXPECT_FALSE(RemoveImage(list, "missing.jpg"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].m_strPath, "A.jpg");
  EXPECT_EQ(list[1].m_strCaption, "three");
}

// The batch forms must leave exactly what the single calls leave, made one by one; the lists hold a
// path text twice (older files can), and the batches name paths twice, unknown paths and nothing.
TEST(ImageListBatchTest, EqualsTheSingleCallsInTurn) {
  // "a.jpg" is listed twice on purpose. Naming it three times in a batch removes both entries and
  // finds nothing the third time, so the count is 2.
  const ImageList start = {
      {"a.jpg", "1", "g"}, {"b.jpg", "2", ""}, {"a.jpg", "3", ""}, {"/x/c.jpg", "", "h"}};
  const std::vector<std::vector<std::string>> batches = {{},
                                                         {"a.jpg"},
                                                         {"a.jpg", "a.jpg"},
                                                         {"a.jpg", "a.jpg", "a.jpg"},
                                                         {"zz.jpg", "b.jpg"},
                                                         {"/x/c.jpg", "b.jpg", "a.jpg"}};
  for (const auto& paths : batches) {
    ImageList one = start, batch = start;
    int removed = 0;
    for (const std::string& p : paths) removed += RemoveImage(one, p);
    EXPECT_EQ(RemoveImages(batch, paths), removed);
    EXPECT_EQ(batch, one) << "remove, batch of " << paths.size();

    one = start;
    batch = start;
    int changed = 0;
    // Repeats behave differently here: the first "a.jpg" is changed to "h", and a second call
    // finds that same entry already changed. The count stays 1 and the later "a.jpg" keeps its
    // empty group.
    for (const std::string& p : paths) changed += SetImageGroup(one, p, "h");
    EXPECT_EQ(SetImagesGroup(batch, paths, "h"), changed);
    EXPECT_EQ(batch, one) << "group, batch of " << paths.size();
  }

  // Adding: inside and outside the image folder, a path already listed, and one twice in the batch.
  const std::vector<NewImage> images = {{"/p/photos/b.jpg", "new", "k"},
                                        {"/p/Photos/d.jpg", "D", ""},
                                        {"/y/e.jpg", "", "k"},
                                        {"/p/photos/d.jpg", "again", ""},
                                        {"/x/c.jpg", "", ""}};
  ImageList one = start, batch = start;
  std::vector<std::string> expectSkipped;
  int added = 0;
  for (const NewImage& image : images) {
    if (AddImage(one, image.m_strPath, image.m_strCaption, "/p/photos/")) {
      // Relies on AddImage appending, so the last entry is the new one. Its stored path is used
      // because the path passed in may have been shortened and would then match nothing.
      SetImageGroup(one, one.back().m_strPath, image.m_strGroup);
      ++added;
    } else {
      // Skipped images are reported by the path that was passed in, not by the shortened form in
      // the list.
      expectSkipped.push_back(image.m_strPath);
    }
  }
  std::vector<std::string> skipped;
  EXPECT_EQ(AddImages(batch, images, "/p/photos/", &skipped), added);
  EXPECT_EQ(batch, one);
  EXPECT_EQ(skipped, expectSkipped);
  // A fixed number, so that the test cannot pass merely because both ways add too little or too
  // much.
  EXPECT_EQ(added, 2);  // d.jpg and e.jpg
}

// Sorting keeps every entry whole (caption and group travel with the path) and is one order.
TEST(SortImages, ByNameInNaturalOrder) {
  ImageList list = {{"img10.jpg", "ten", "g"}, {"Ærø.jpg", "island", ""}, {"img9.jpg", "nine", ""},
                    {"Waldweg.jpg", "", "h"},  {"trip/café.jpg", "", ""}, {"apple.jpg", "", ""}};
  SortImagesByName(list);
  // The whole stored path is compared: "trip/café.jpg" sorts under t, between img10 and Waldweg,
  // and not under c.
  const ImageList expected = {{"Ærø.jpg", "island", ""}, {"apple.jpg", "", ""},     {"img9.jpg", "nine", ""},
                              {"img10.jpg", "ten", "g"}, {"trip/café.jpg", "", ""}, {"Waldweg.jpg", "", "h"}};
  EXPECT_EQ(list, expected);
}

TEST(SortImages, ByTimeWithTheUndatedLastInNameOrder) {
  struct Row {
    const char* m_pszName;
    // Matched to the entries by their position before the sort. An entry with no value, or past
    // the end of this list, is undated.
    std::vector<std::optional<std::int64_t>> m_times;  // for the entries a, b, c, d in that order
    // For times 9, 9, 1 and 9 the third entry comes first and the tie is settled by name, giving
    // "cabd".
    const char* m_pszExpected;
  } rows[] = {
      {"earliest first", {40, 10, 30, 20}, "bdca"},
      {"undated after all dated, by name", {std::nullopt, 5, std::nullopt, 7}, "bdac"},
      {"equal times by name", {9, 9, 1, 9}, "cabd"},
      {"a times list that is short counts as undated", {3}, "abcd"},
      {"negative times (before 1970) first", {0, -100, 50, 1}, "badc"},
  };
  for (const Row& row : rows) {
    ImageList list = Letters("abcd");
    SortImagesByTime(list, row.m_times);
    EXPECT_EQ(Names(list), row.m_pszExpected) << row.m_pszName;
    for (const ImageEntry& e : list) EXPECT_EQ(e.m_strCaption, e.m_strPath + "-caption") << row.m_pszName;
  }
}

// A drop on a row: the new entries go there as a block, in their order; duplicates are skipped.
TEST(InsertImages, PlacesTheAddedBlockAtThePosition) {
  struct Row {
    const char* m_pszName;
    // The row the block goes in front of, so 3 gives "ABCxyD" with D still last. Here -1 appends,
    // while for a drop of existing rows it means the top.
    int m_nPosition;
    const char* m_pszExpected;
  } rows[] = {
      {"at the top", 0, "xyABCD"},
      {"between rows", 2, "ABxyCD"},
      {"on the last row", 3, "ABCxyD"},
      {"past the end appends", 9, "ABCDxy"},
      {"no row appends", -1, "ABCDxy"},
  };
  for (const Row& row : rows) {
    ImageList list = Letters("ABCD");
    std::vector<std::string> skipped;
    // The empty directory leaves the paths as they are. "B" is already listed, so two of the three
    // are added, and the gap it leaves does not split x from y.
    EXPECT_EQ(InsertImages(list, {{"x", "cx", ""}, {"B", "again", ""}, {"y", "", "g"}}, "", row.m_nPosition,
                           &skipped),
              2)
        << row.m_pszName;
    EXPECT_EQ(Names(list), row.m_pszExpected) << row.m_pszName;
    EXPECT_EQ(skipped, std::vector<std::string>{"B"}) << row.m_pszName;
    // The refused "B" must not overwrite the caption of the one in the list.
    EXPECT_EQ(GetImageCaption(list, "B"), "B-caption") << row.m_pszName;
  }
}

}  // namespace
}  // namespace fw
