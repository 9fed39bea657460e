#include <dlfcn.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "cli/velmora_process.h"
#include "platform/temporary_device_root.h"
#include "ssh/ssh_device_fixture.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The loader's account of every library it looks for and starts, on standard error.
const std::map<std::string, std::string> kLoaderTrace = {{"LD_DEBUG", "libs"}};

const fs::path kModuleBesideBinary = fs::path(VELMORA_BINARY).parent_path() / "velmora-ssh.so";

TEST(SshModuleTest, ALocalRunLoadsNoSshCode) {
  TemporaryDeviceRoot device;
  device.makeFolders("/var/mobile/Library/Velmora/Old.vlmr");
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--version"}, {"--root", device.root().string(), "list"}}) {
    const ProcessResult run = runVelmora(words, device.outside(), kLoaderTrace);
    ASSERT_EQ(run.status, 0) << words.back() << ": " << run.err;
    ASSERT_THAT(run.err, HasSubstr("calling init: ")) << "the loader traced nothing";
    EXPECT_THAT(run.err, Not(HasSubstr("velmora-ssh"))) << words.back();
    EXPECT_THAT(run.err, Not(HasSubstr("libssh"))) << words.back();
    EXPECT_THAT(run.err, Not(HasSubstr("libcrypto"))) << words.back();
    EXPECT_THAT(run.err, Not(HasSubstr("usbmuxd"))) << words.back();
    EXPECT_THAT(run.err, Not(HasSubstr("velmora-usb"))) << words.back();
  }
}

class SshModuleOverSshTest : public SshDeviceTest {
 protected:
  fs::path scratch_ = server.home();
};

TEST_F(SshModuleOverSshTest, AnSshRunLoadsTheModuleBesideTheBinaryAndLibsshWithIt) {
  std::filesystem::create_directories(server.deviceRoot() / kBackups / "Kept.vlmr");
  const ProcessResult run =
      runVelmora({"--device", server.address(), "list"}, scratch_, kLoaderTrace);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Kept\n"));
  EXPECT_THAT(run.err, HasSubstr("calling init: " + kModuleBesideBinary.string() + "\n"));
  EXPECT_THAT(run.err, HasSubstr("find library=libssh.so"));
  EXPECT_THAT(run.err, Not(HasSubstr("usbmuxd"))) << "only a usb:// device loads libusbmuxd";
}

// The file of a loaded shared library that is not the SSH module (the maths library).
std::string someOtherLibrary() {
  Dl_info info{};
  const auto cosine = static_cast<double (*)(double)>(&std::cos);
  return ::dladdr(reinterpret_cast<void*>(cosine), &info) && info.dli_fname ? info.dli_fname : "";
}

// A copy of the binary in a tree of its own, so that the module it looks for is the test's.
TEST(SshModuleTest, AModuleThatCannotBeLoadedIsOneLineNamingItsPathAndTheReason) {
  TemporaryDeviceRoot device;
  device.makeFolders("/var/mobile/Library/Velmora/Old.vlmr");
  const fs::path tree = device.outside();
  fs::create_directories(tree / "bin");
  fs::copy_file(VELMORA_BINARY, tree / "bin" / "velmora");
  const fs::path beside = tree / "bin" / "velmora-ssh.so";
  const fs::path installed = tree / "lib" / "velmora" / "modules" / "velmora-ssh.so";

  const std::string otherLibrary = someOtherLibrary();
  ASSERT_FALSE(otherLibrary.empty());
  struct Case {
    const char* what;
    std::function<void()> arrange;
    fs::path named;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"none anywhere", [] {}, installed,
       "cannot open shared object file: No such file or directory"},
      {"not a library", [&] { std::ofstream(beside) << "not a library\n"; }, beside,
       "file too short"},
      {"a library without the entry point",
       [&] { fs::copy_file(otherLibrary, beside, fs::copy_options::overwrite_existing); }, beside,
       "undefined symbol: velmora_ssh_device_maker"},
  };
  for (const Case& test : cases) {
    test.arrange();
    // Port 1 is never reached: the module fails before any connection.
    const ProcessResult run = runProgram((tree / "bin" / "velmora").string(),
                                         {"--device", "ssh://root@127.0.0.1:1/", "list"}, tree);
    EXPECT_EQ(run.status, 1) << test.what;
    EXPECT_EQ(run.out, "") << test.what;
    EXPECT_THAT(run.err, HasSubstr(" the SSH module " + test.named.string() + ": ")) << test.what;
    EXPECT_THAT(run.err, HasSubstr(test.reason)) << test.what;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << test.what << ": " << run.err;

    const ProcessResult local = runProgram((tree / "bin" / "velmora").string(),
                                           {"--root", device.root().string(), "list"}, tree);
    EXPECT_EQ(local.status, 0) << test.what << ": " << local.err;
    EXPECT_EQ(local.out, "Old\n") << test.what;
  }
}

}  // namespace
}  // namespace velmora::testing
