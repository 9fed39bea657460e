#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "ssh/handset_ownership.h"
#include "usb/usb_fixture.h"

namespace velmora::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::string lowerCase(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

TEST_F(UsbTest, BacksUpListsAndRestoresOverTheCable) {
  ProcessResult run = velmora({"--device", address(), "backup", "--name", "Before"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Before\n");
  EXPECT_EQ(run.err, "") << "a command says nothing of the connection unless asked";
  EXPECT_EQ(readHost(host(kBackups) / "Before.vlmr" / "com.apple.springboard.plist"), "layout v1");

  writeLive("layout v2", "stack v2");
  giveHandsetOwnership(host(kLayout));
  const std::filesystem::path marker = host("restarted");
  run = velmora({"--device", address(), "--restart-command", "echo restarted > " + marker.string(),
                 "restore", "Before", "--force"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, StartsWith("BACKUP_"));
  EXPECT_EQ(readHost(host(kLayout)), "layout v1");
  EXPECT_EQ(readHost(host(kStack)), "stack v1");
  EXPECT_EQ(readHost(marker), "restarted\n") << "the restart runs on the handset";
  expectHandsetOwnership(host(kLayout));

  // The only handset attached needs no UDID; --verbose names it; a refusal names it too.
  run = velmora({"--device", "usb://" + server.user() + "@" + server.deviceRoot().string(),
                 "--verbose", "list"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Before\n"));
  EXPECT_THAT(run.err, HasSubstr("Connected to " + deviceName()));
  run = velmora({"--device", address(), "delete", "Nothing"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("velmora: delete \"Nothing\" on " + deviceName() + ": "));
  EXPECT_EQ(usbmuxd.joined(), 4);
}

TEST_F(UsbTest, TakesTheDeviceFromTheEnvironmentAndLoadsLibusbmuxdOnlyThen) {
  std::filesystem::create_directory(host(kBackups) / "Kept.vlmr");
  const ProcessResult run =
      velmora({"list"}, {{"VELMORA_DEVICE", address()}, {"LD_DEBUG", "libs"}});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Kept\n");
  EXPECT_THAT(run.err, HasSubstr("velmora-usb.so"));
  EXPECT_THAT(run.err, HasSubstr("find library=libusbmuxd"));
  EXPECT_THAT(run.err, Not(HasSubstr("velmora-ssh.so")));
}

// Keyed by UDID: the same sshd behind another UDID is another, unknown handset.
TEST_F(UsbTest, TheHostKeyIsKeptUnderTheHandsetsUdid) {
  usbmuxd.setHandsets({kFirstHandset, kSecondHandset});
  ProcessResult run = velmora({"--device", address(kSecondHandset.udid), "backup"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err,
              HasSubstr("the host is not known; its key is " + server.hostKeyFingerprint()));
  EXPECT_THAT(run.err, HasSubstr(deviceName(kSecondHandset.udid)));
  EXPECT_TRUE(std::filesystem::is_empty(host(kBackups)));

  run = velmora({"--device", address(kSecondHandset.udid), "--accept-new-host-key", "list"});
  ASSERT_EQ(run.status, 0) << run.err;
  // libssh writes host names in lower case.
  const std::string knownHosts = lowerCase(readHost(server.knownHosts()));
  EXPECT_THAT(knownHosts, HasSubstr("usb-" + lowerCase(kSecondHandset.udid) + " "));
  EXPECT_THAT(knownHosts, Not(HasSubstr("127.0.0.1")));
  EXPECT_EQ(velmora({"--device", address(kSecondHandset.udid), "list"}).status, 0);

  // Another key under the first handset's name: a changed key, refused whatever is asked.
  std::istringstream otherKey(readHost(server.clientKey().string() + ".pub"));
  std::string type;
  std::string base64;
  otherKey >> type >> base64;
  std::ofstream(server.knownHosts(), std::ios::trunc)
      << "usb-" << kFirstHandset.udid << " " << type << " " << base64 << "\n";
  run = velmora({"--device", address(), "--accept-new-host-key", "list"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("the host key has changed"));
  EXPECT_THAT(run.err, HasSubstr("the handset offered " + server.hostKeyFingerprint()));
}

TEST_F(UsbTest, RefusesAHandsetItCannotTellOrReach) {
  const std::string service = "usbmuxd at " + (server.home() / "usbmuxd" / "usbmuxd").string();
  const struct {
    std::vector<MadeUpHandset> attached;
    std::string address;
    std::string error;
  } cases[] = {
      {{}, "usb://", "velmora: find the handset through " + service + ": no handset is attached\n"},
      {{kFirstHandset, kSecondHandset},
       "usb://",
       "velmora: find the handset through " + service + ": several handsets are attached (" +
           kFirstHandset.udid + ", " + kSecondHandset.udid + "); name one as usb://UDID\n"},
      {{kFirstHandset},
       "usb://" + kSecondHandset.udid,
       "velmora: find the handset through " + service + ": no handset with the UDID " +
           kSecondHandset.udid + " is attached; attached: " + kFirstHandset.udid + "\n"},
      {{kFirstHandset},
       "usb://" + kFirstHandset.udid + ":2222",
       "velmora: connect to port 2222 of the handset " + kFirstHandset.udid + " through " +
           service + ": refused; is its SSH server running?\n"},
  };
  for (const auto& test : cases) {
    usbmuxd.setHandsets(test.attached);
    const ProcessResult run = velmora({"--device", test.address, "backup"});
    EXPECT_EQ(run.status, 1) << test.address;
    EXPECT_EQ(run.out, "") << test.address;
    EXPECT_EQ(run.err, test.error) << test.address;
  }
  EXPECT_TRUE(std::filesystem::is_empty(host(kBackups)));
  EXPECT_EQ(usbmuxd.joined(), 0);

  const ProcessResult gone =
      velmora({"--device", "usb://", "list"}, {{"USBMUXD_SOCKET_ADDRESS", "UNIX:/nonexistent"}});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err,
            "velmora: no usbmuxd service at /nonexistent: install and start usbmuxd, then plug "
            "the handset in\n");
}

TEST_F(UsbTest, DevicesListsWhatUsbmuxdSeesAndWhatIsKnownOfIt) {
  usbmuxd.setHandsets({});
  ProcessResult run = velmora({"devices"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("no handset is attached"));
  run = velmora({"devices", "--json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "[]\n");

  usbmuxd.setHandsets({kFirstHandset});
  run = velmora({"devices"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kFirstHandset.udid + "\tUSB\t" + server.hostKeyFingerprint() + "\n");

  server.trustHostKey("usb-" + kSecondHandset.udid, "work phone");
  const MadeUpHandset overWifi{.udid = "00008020-0001", .id = 9, .network = true};
  usbmuxd.setHandsets({kFirstHandset, kSecondHandset, overWifi});
  run = velmora({"devices"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kFirstHandset.udid + "\tUSB\t" + server.hostKeyFingerprint() + "\n" +
                         kSecondHandset.udid + "\tUSB\t" + server.hostKeyFingerprint() +
                         "\twork phone\n" + overWifi.udid + "\tnetwork\thost key not known\n");
  run = velmora({"devices", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json listed = nlohmann::json::parse(run.out);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[1], nlohmann::json({{"udid", kSecondHandset.udid},
                                       {"connection", "USB"},
                                       {"known", true},
                                       {"fingerprint", server.hostKeyFingerprint()},
                                       {"label", "work phone"}}));
  EXPECT_EQ(listed[2]["known"], false);
  EXPECT_TRUE(listed[2]["fingerprint"].is_null());
  EXPECT_EQ(usbmuxd.joined(), 0) << "listing connects to no handset";

  run = velmora({"devices"}, {{"USBMUXD_SOCKET_ADDRESS", "UNIX:/nonexistent"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "velmora: no usbmuxd service at /nonexistent: install and start usbmuxd, then plug "
            "the handset in\n");
}

// What this process holds open, one "FD -> TARGET" a line.
std::vector<std::string> openDescriptors() {
  std::vector<std::string> open;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    open.push_back(entry.path().filename().string() + " -> " +
                   std::filesystem::read_symlink(entry.path(), error).string());
  }
  std::ranges::sort(open);
  return open;
}

// What is open once the stand-in has closed what it saw end: the same for half a second.
std::vector<std::string> settledDescriptors() {
  std::vector<std::string> open = openDescriptors();
  for (int same = 0, wait = 0; same < 10 && wait < 400; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::string> now = openDescriptors();
    same = now.size() == open.size() ? same + 1 : 0;
    open = std::move(now);
  }
  return open;
}

// libssh never closes a socket it is given: a session over the tunnel that ends, made or
// refused, must close it, or each one leaves its tunnel open on both sides.
TEST_F(UsbTest, EachSessionClosesItsTunnel) {
  ASSERT_TRUE(connect().ok());
  const std::vector<std::string> before = settledDescriptors();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(connect().ok());
  std::filesystem::remove(server.knownHosts());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(connect().ok());
  const std::vector<std::string> after = settledDescriptors();
  EXPECT_EQ(after.size(), before.size()) << ::testing::PrintToString(before) << "\n"
                                         << ::testing::PrintToString(after);
  EXPECT_EQ(usbmuxd.joined(), 7);
}

// The backups of the handset, without the lock's own files.
std::vector<std::string> backupsOn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".vlmr") names.push_back(entry.path().filename());
  }
  return names;
}

// The lock is the SSH session's: a run on the cable holding it keeps a run over ssh:// to the
// same handset, and a local run on its files, out until it lets go, and dies with its session
// when the cable is pulled.
TEST_F(UsbTest, ALockHeldOverTheCableKeepsAnotherRunOut) {
  server.trustHostKey();
  StatusOr<SshDevice> device = connect();
  ASSERT_TRUE(device.ok()) << device.status().toString();
  StatusOr<std::unique_ptr<FileLock>> held =
      device->device.fileSystem->lockFile("/var/mobile/Library/Velmora/.lock");
  ASSERT_TRUE(held.ok()) << held.status().toString();

  const auto backupOverSsh = [this](const std::string& name) {
    return velmora({"--device", server.address(), "backup", "--name", name});
  };
  ProcessResult run = backupOverSsh("Kept out");
  EXPECT_EQ(run.status, 1) << run.out;
  run = velmora({"--root", server.deviceRoot().string(), "backup", "--name", "Local"});
  EXPECT_EQ(run.status, 1) << "a local run on the same files is kept out too: " << run.out;
  EXPECT_THAT(backupsOn(host(kBackups)), ::testing::IsEmpty());
  held->reset();
  run = backupOverSsh("After release");
  EXPECT_EQ(run.status, 0) << run.err;

  held = device->device.fileSystem->lockFile("/var/mobile/Library/Velmora/.lock");
  ASSERT_TRUE(held.ok()) << held.status().toString();
  usbmuxd.unplug();
  run = backupOverSsh("After unplug");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(backupsOn(host(kBackups)).size(), 2u);
}

}  // namespace
}  // namespace velmora::testing
