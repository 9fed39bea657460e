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

TEST_F(DemoDeviceTest, ResetNeedsDemo) {
  EXPECT_EQ(demo({"--reset", "list"}).status, 2);
}

}  // namespace
}  // namespace velmora
