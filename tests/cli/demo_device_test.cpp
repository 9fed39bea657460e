#include <fstream>
#include <sstream>

#include <gmock/gmock.h>

#include "cli_fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class DemoDeviceTest : public testing::CommandLineTest {
 protected:
  fs::path data() const { return scratch() / "data"; }
  fs::path layout() const {
    return data() /
           "velmora/demo-device/var/mobile/Library/Preferences/com.apple.springboard.plist";
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> split;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) split.push_back(line);
    return split;
  }
  testing::ProcessResult demo(std::vector<std::string> words) const {
    return testing::runVelmora(words, scratch(), {{"XDG_DATA_HOME", data().string()}});
  }
};

TEST_F(DemoDeviceTest, IsMadeOnceAndResetAfresh) {
  // A fresh sample device is whole, its backups included, so every command works at once.
  const auto first = demo({"--demo", "list"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_THAT(lines(first.out),
              ::testing::UnorderedElementsAre("Before theme", "Games folder", "Old handset",
                                              "BACKUP_Mar 01th 18:42.09"));
  const std::string sample = testing::TemporaryDeviceRoot::readHost(layout());
  EXPECT_NE(sample.find("<plist"), std::string::npos);
  EXPECT_NE(testing::TemporaryDeviceRoot::readHost(layout().parent_path() /
                                                   "com.quillfen.stack.entries.plist")
                .find("<plist"),
            std::string::npos);
  EXPECT_TRUE(fs::is_directory(layout().parent_path().parent_path() / "Velmora"));
  EXPECT_FALSE(fs::exists(data() / "velmora/demo-device.partial"));

  std::ofstream(layout()) << "changed";
  EXPECT_EQ(demo({"--demo", "backup", "--name", "Mine"}).out, "Mine\n");
  EXPECT_EQ(testing::TemporaryDeviceRoot::readHost(layout()), "changed");

  const auto reset = demo({"--demo", "--reset", "list"});
  EXPECT_EQ(reset.status, 0);
  EXPECT_EQ(lines(reset.out).size(), 4u) << reset.out;
  EXPECT_EQ(testing::TemporaryDeviceRoot::readHost(layout()), sample);
}

// No home screen runs on the sample device: a restore there runs nothing on the desktop
// (a killall on PATH would leave its mark), and still says it restarted.
TEST_F(DemoDeviceTest, RestartsAreSimulatedUnlessACommandIsNamed) {
  const fs::path bin = scratch() / "bin";
  fs::create_directories(bin);
  const fs::path mark = scratch() / "killall-ran";
  std::ofstream(bin / "killall") << "#!/bin/sh\necho \"$@\" >> '" << mark.string() << "'\n";
  fs::permissions(bin / "killall", fs::perms::owner_all);
  const std::map<std::string, std::string> path{{"XDG_DATA_HOME", data().string()},
                                                {"PATH", bin.string() + ":/usr/bin:/bin"}};
  ASSERT_EQ(testing::runVelmora({"--demo", "backup", "--name", "Mine"}, scratch(), path).status, 0);
  for (const auto& words :
       {std::vector<std::string>{"--demo", "restore", "Mine"},
        std::vector<std::string>{"--root", (data() / "velmora/demo-device").string(), "restore",
                                 "Mine"}}) {
    const auto restored = testing::runVelmora(words, scratch(), path);
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_NE(restored.err.find("Killing SpringBoard"), std::string::npos) << restored.err;
  }
  EXPECT_FALSE(fs::exists(mark));
  const auto named = testing::runVelmora(
      {"--demo", "--restart-command", "killall SpringBoard", "restore", "Mine"}, scratch(), path);
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(testing::TemporaryDeviceRoot::readHost(mark), "SpringBoard\n");
}

TEST_F(DemoDeviceTest, ResetNeedsDemo) {
  EXPECT_EQ(demo({"--reset", "list"}).status, 2);
}

}  // namespace
}  // namespace velmora
