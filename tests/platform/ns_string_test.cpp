#include "platform/ns_string.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(NSString, FormatFillsPlaceholdersInOrder) {
  EXPECT_EQ(stringWithFormat("%@/%@.vlmr", {"/var/mobile/Library/Velmora", "Work"}),
            "/var/mobile/Library/Velmora/Work.vlmr");
  EXPECT_EQ(stringWithFormat("100%% %@", {"done"}), "100% done");
  EXPECT_EQ(stringWithFormat("%@ and %@", {"one"}), "one and %@");
  EXPECT_EQ(stringWithFormat("%@", {"%@"}), "%@");
}

struct PathCase {
  const char* path;
  const char* extension;
  const char* withoutExtension;
  const char* lastComponent;
};

class PathParts : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathParts, SplitsTheLastComponent) {
  const PathCase& c = GetParam();
  EXPECT_EQ(pathExtension(c.path), c.extension);
  EXPECT_EQ(stringByDeletingPathExtension(c.path), c.withoutExtension);
  EXPECT_EQ(lastPathComponent(c.path), c.lastComponent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathParts,
    ::testing::Values(PathCase{"x.vlmr", "vlmr", "x", "x.vlmr"},
                      PathCase{"a.b.vlmr", "vlmr", "a.b", "a.b.vlmr"},
                      PathCase{"x.vlmr.old", "old", "x.vlmr", "x.vlmr.old"},
                      PathCase{"x", "", "x", "x"}, PathCase{".vlmr", "vlmr", "", ".vlmr"},
                      PathCase{"x.", "", "x", "x."}, PathCase{"/a.b/c", "", "/a.b/c", "c"},
                      PathCase{"/var/v1.2.vlmr/", "vlmr", "/var/v1.2", "v1.2.vlmr"}));

TEST(NSString, MatchingExtensionsKeepsOrderAndCase) {
  const std::vector<std::string> names = {"y.vlmr",     "x.VLMR", "a.b.vlmr", "x",
                                          "x.vlmr.old", ".vlmr",  "b.plist"};
  EXPECT_EQ(pathsMatchingExtensions(names, {"vlmr"}),
            (std::vector<std::string>{"y.vlmr", "a.b.vlmr", ".vlmr"}));
  EXPECT_EQ(pathsMatchingExtensions(names, {"plist", "old"}),
            (std::vector<std::string>{"x.vlmr.old", "b.plist"}));
}

}  // namespace
}  // namespace velmora
