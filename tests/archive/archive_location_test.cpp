#include "archive/archive_location.h"

#include <gmock/gmock.h>

#include <cstdlib>

namespace velmora {
namespace {

TEST(HandsetLabel, NamesAHandsetByItsAddressOrItsRootFolder) {
  struct Case {
    bool local;
    const char* name;
    const char* root;
    const char* label;
  };
  const Case cases[] = {
      {false, "root@phone.local:22", "", "root@phone.local"},
      {false, "mobile@10.0.0.2:2222", "", "mobile@10.0.0.2:2222"},
      {false, "root@[::1]:22", "", "root@[::1]"},
      {true, "local", "/", "local"},
      {true, "local", "/srv/handsets/old-phone/", "old-phone"},
      {true, "local", "/srv/handsets/old-phone/./", "old-phone"},
  };
  for (const Case& c : cases) {
    Device device;
    device.local = c.local;
    device.name = c.name;
    const auto label = handsetLabel(device, c.root);
    ASSERT_TRUE(label.ok()) << c.name << " " << c.root << ": " << label.status().message();
    EXPECT_EQ(*label, c.label);
  }
  Device hidden;
  hidden.local = true;
  EXPECT_FALSE(handsetLabel(hidden, "/srv/.hidden").ok())
      << "a hidden folder would not be listed among the handsets";
}

TEST(ArchiveFolder, ComesFromTheOptionTheEnvironmentOrTheDataFolder) {
  ::setenv("VELMORA_ARCHIVE", "/srv/archive/", 1);
  ::setenv("XDG_DATA_HOME", "/home/u/data", 1);
  EXPECT_EQ(archiveFolder(std::string("/mnt/backup")).valueOr(""), "/mnt/backup");
  EXPECT_EQ(archiveFolder(std::nullopt).valueOr(""), "/srv/archive");
  ::unsetenv("VELMORA_ARCHIVE");
  EXPECT_EQ(archiveFolder(std::nullopt).valueOr(""), "/home/u/data/velmora/handsets");
  ::setenv("XDG_DATA_HOME", "relative", 1);
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(archiveFolder(std::nullopt).valueOr(""), "/home/u/.local/share/velmora/handsets");
  EXPECT_THAT(archiveFolder(std::string("rel")).valueOr(""), ::testing::EndsWith("/rel"));
}

}  // namespace
}  // namespace velmora
