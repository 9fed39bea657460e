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
  testing::ProcessResult demo(std::vector<std::string> words) const {
    return testing::runVelmora(words, scratch(), {{"XDG_DATA_HOME", data().string()}});
  }
};

TEST_F(DemoDeviceTest, IsMadeOnceAndResetAfresh) {
  // A fresh sample device has no backup root yet: the application makes it at first launch.
  const auto first = demo({"--demo", "list"});
  EXPECT_NE(first.err.find("is missing"), std::string::npos) << first.err;
  const std::string sample = testing::TemporaryDeviceRoot::readHost(layout());
  EXPECT_NE(sample.find("<plist"), std::string::npos);
  EXPECT_NE(testing::TemporaryDeviceRoot::readHost(layout().parent_path() /
                                                   "com.quillfen.stack.entries.plist")
                .find("<plist"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(layout().parent_path().parent_path() / "Velmora"));
  EXPECT_FALSE(fs::exists(data() / "velmora/demo-device.partial"));

  std::ofstream(layout()) << "changed";
  fs::create_directory(layout().parent_path().parent_path() / "Velmora");
  EXPECT_EQ(demo({"--demo", "backup", "--name", "Mine"}).out, "Mine\n");
  EXPECT_EQ(testing::TemporaryDeviceRoot::readHost(layout()), "changed");

  const auto reset = demo({"--demo", "--reset", "list"});
  EXPECT_EQ(reset.status, 1);
  EXPECT_EQ(testing::TemporaryDeviceRoot::readHost(layout()), sample);
  EXPECT_FALSE(fs::exists(layout().parent_path().parent_path() / "Velmora"));
}

TEST_F(DemoDeviceTest, ResetNeedsDemo) {
  EXPECT_EQ(demo({"--reset", "list"}).status, 2);
}

}  // namespace
}  // namespace velmora
