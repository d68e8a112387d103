#include "document/image_list_edit.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(AddImage, StoresInsidePathsRelativeAndSkipsKnownPaths) {
  ImageList list;
  EXPECT_TRUE(AddImage(list, "/p/Photos/sub/a.jpg", "A", "/p/photos/"));  // case ignored
  EXPECT_TRUE(AddImage(list, "/elsewhere/b.jpg", "", "/p/photos/"));
  EXPECT_FALSE(AddImage(list, "/p/photos/sub/a.jpg", "again", "/p/photos/"));
  EXPECT_TRUE(AddImage(list, "/p/photos/sub/A.jpg", "", "/p/photos/"));  // another path text
  EXPECT_EQ(list, (ImageList{{"sub/a.jpg", "A", ""}, {"/elsewhere/b.jpg", "", ""}, {"sub/A.jpg", "", ""}}));
}

}  // namespace
}  // namespace fw
