#include <fstream>

#include "cli_fixture.h"

namespace velmora::testing {
namespace {

// Every name the file system takes for a backup folder, up to 250 bytes before ".vlmr",
// works as any other: the work names a change uses on the way never grow with it.
class LongNameTest : public CommandLineTest {
 protected:
  static std::string nameOf(char letter, size_t size) { return std::string(size, letter); }
};

TEST_F(LongNameTest, TheLongestNamesAreBackedUpRenamedAndDeletedOnTheCommandLine) {
  const std::string first = nameOf('a', 250);
  const std::string second = nameOf('b', 250);
  const auto made = cli({"backup", "--name", first});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(device.read(inRoot(first + ".vlmr/com.apple.springboard.plist")), "layout v1");
  const auto renamed = cli({"rename", first, second});
  ASSERT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_EQ(device.read(inRoot(second + ".vlmr/com.quillfen.stack.entries.plist")), "stack v1");
  const auto deleted = cli({"delete", second});
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(tree().find(".vlmr"), std::string::npos) << tree();
  // One byte more is the file system's limit, and the naming policy's.
  const auto tooLong = cli({"backup", "--name", nameOf('c', 251)});
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_NE(tooLong.err.find("cannot be longer than 250 bytes"), std::string::npos) << tooLong.err;
}

TEST_F(LongNameTest, TheScreenBacksUpUnderAndMergesIntoTheLongestTypedNames) {
  const std::string fresh = nameOf('d', 250);
  const std::string taken = nameOf('e', 250);
  device.write(inRoot(taken + ".vlmr/com.apple.springboard.plist"), "kept");
  std::string script = "tap \"Got it\"\n";
  for (const std::string& name : {fresh, taken}) {
    script +=
        "tap \"Backup\"\ntap \"Backup All\"\ntap \"Yes\"\ntype \"" + name + "\"\ntap \"Done\"\n";
  }
  const auto file = scratch() / "script.txt";
  std::ofstream(file) << script;
  const auto run = cli({"--script", file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("failed"), std::string::npos) << run.out;
  EXPECT_EQ(device.read(inRoot(fresh + ".vlmr/com.apple.springboard.plist")), "layout v1");
  EXPECT_EQ(device.read(inRoot(fresh + ".vlmr/com.quillfen.stack.entries.plist")), "stack v1");
  EXPECT_EQ(device.read(inRoot(taken + ".vlmr/com.apple.springboard.plist")), "kept");
  EXPECT_EQ(device.read(inRoot(taken + ".vlmr/com.quillfen.stack.entries.plist")), "stack v1");
}

}  // namespace
}  // namespace velmora::testing
