#include <gmock/gmock.h>

#include "ssh/ssh_device_fixture.h"

namespace velmora::testing {
namespace {

using ::testing::HasSubstr;

TEST_F(SshDeviceTest, NamesTheDeviceAndListsItsRoot) {
  std::filesystem::create_directories(server.deviceRoot() / "var");
  StatusOr<SshDevice> device = connect();
  ASSERT_TRUE(device.ok()) << device.status().toString();
  EXPECT_EQ(device->device.name, server.deviceName());
  EXPECT_FALSE(device->device.local);
  StatusOr<std::vector<std::string>> names = device->device.fileSystem->contentsOfDirectory("/");
  ASSERT_TRUE(names.ok()) << names.status().toString();
  EXPECT_THAT(*names, ::testing::ElementsAre("var"));
}

}  // namespace
}  // namespace velmora::testing
