#include <unistd.h>

#include <filesystem>

#include <algorithm>

#include "platform/listing_counter.h"
#include "screen_fixture.h"
#include "skin/ui_navigation_bar_category.h"

namespace velmora::testing {
namespace {

constexpr const char* kDefaultsPath = "/var/mobile/Library/Preferences/org.velmora.Velmora.plist";

struct LaunchCase {
  const char* name;
  bool seenWarning;
  bool rootExists;
  int warnings;
  bool createsRoot;
};

class LaunchTest : public ScreenTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchTest, WarnsCreatesTheRootAndShowsTheSkinnedWindow) {
  const LaunchCase& c = GetParam();
  if (c.rootExists) {
    device.makeFolders(kRoot);
    device.write(kRoot + "/Old.vlmr/" + std::string(kLayoutFile.fileName), "old");
  }
  if (c.seenWarning) {
    NSUserDefaults::standardUserDefaults(deviceFiles).setBool(true, kFirstTimeLaunchKey);
  }
  launch();

  int warnings = 0;
  while (modalTitle() == kFirstLaunchWarningTitle) {
    auto alert = std::dynamic_pointer_cast<UIAlertView>(application().visibleModal());
    EXPECT_EQ(alert->message(), kFirstLaunchWarningMessage);
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Got it");
    tap("Got it");
    ++warnings;
  }
  EXPECT_EQ(warnings, c.warnings);
  EXPECT_EQ(modalTitle(), "");

  const std::vector<std::string> created{"Created Velmora Directory"};
  EXPECT_EQ(log.lines(), c.createsRoot ? created : std::vector<std::string>{});
  EXPECT_TRUE(device.exists(kRoot));
  if (c.rootExists) {
    EXPECT_EQ(backupFile("Old.vlmr", kLayoutFile), "old");
  }
  EXPECT_EQ(rowTexts(),
            c.rootExists ? std::vector<std::string>{"Old"} : std::vector<std::string>{});

  EXPECT_TRUE(NSUserDefaults::standardUserDefaults(deviceFiles).boolForKey(kFirstTimeLaunchKey));

  auto& bar = delegate().navigationController()->navigationBar();
  ASSERT_NE(bar.viewWithTag(UINavigationBarCategory::kBarBackgroundTag), nullptr);
  EXPECT_EQ(bar.subviews().front(), bar.viewWithTag(UINavigationBarCategory::kBarBackgroundTag));
  EXPECT_EQ(bar.subviews().back(), bar.viewWithTag(UINavigationBarCategory::kTitleOverlayTag));
  EXPECT_TRUE(delegate().window()->isKeyWindow());
  EXPECT_TRUE(
      delegate().navigationController()->view()->isDescendantOfView(delegate().window().get()));
  EXPECT_EQ(application().statusBarStyle(), UIStatusBarStyleBlackOpaque);
}

INSTANTIATE_TEST_SUITE_P(
    FourLaunches, LaunchTest,
    ::testing::Values(LaunchCase{"FirstLaunchWithoutRoot", false, false, 2, true},
                      LaunchCase{"FirstLaunchWithRoot", false, true, 1, false},
                      LaunchCase{"LaterLaunchWithoutRoot", true, false, 1, true},
                      LaunchCase{"LaterLaunchWithRoot", true, true, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A device root without /var/mobile/Library yet: the backup root is made with its parents,
// and the backups made afterwards really hold their copies.
TEST_F(ScreenTest, ABareDeviceGetsItsBackupRootWithItsParents) {
  std::filesystem::remove_all(device.host("/var/mobile/Library/Velmora"));
  std::filesystem::remove_all(device.host("/var/mobile/Library/Preferences"));
  launch();
  // The first-launch flag had nowhere to go yet; that is said, not swallowed.
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0].rfind(
                "Saving the user defaults " + std::string(kDefaultsPath) + " failed: ", 0),
            0u)
      << log.lines()[0];
  EXPECT_EQ(log.lines()[1], "Created Velmora Directory");
  EXPECT_TRUE(std::filesystem::is_directory(device.host(kRoot)));
}

// The look for a stopped run's leftovers and the first screen's list share one read.
TEST_F(ScreenTest, ALaunchReadsTheBackupRootOnce) {
  seenBefore();
  device.makeFolders(kRoot + "/Old.vlmr");
  auto counter = std::make_shared<ListingCounter>(device.fileSystem(), kRoot);
  files.interpose(counter);
  launch();
  EXPECT_EQ(counter->listings, 1);
  EXPECT_EQ(rowTexts(), std::vector<std::string>{"Old"});
}

// Refuses to make any folder, as a read-only disk would.
class NoFolders final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  Status createDirectory(const std::string& path) override {
    return Status::IOError("create the folder " + path, "Read-only file system");
  }
};

TEST_F(ScreenTest, ABackupRootThatCannotBeMadeIsLoggedNotClaimed) {
  files.interpose(std::make_shared<NoFolders>(device.fileSystem()));
  launch();
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("Creating the Velmora directory failed: create the folder ", 0),
            0u)
      << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("Read-only file system"), std::string::npos);
  EXPECT_FALSE(device.exists(kRoot));
}

// Another process holds the device at launch: that is logged, and what the stopped run left
// is cleared once the other process's change shows.
TEST_F(ScreenTest, ALaunchThatFindsTheDeviceBusyLogsItAndTriesAgainLater) {
  seenBefore();
  device.write(kRoot + "/.work-0123456789abcdef/" + std::string(kLayoutFile.fileName), "half");
  // Another holder: the device's own lock, taken through a file system of its own.
  auto held = makeDeviceFileSystem(device.root().string())->lockFile(kRoot + "/.lock");
  ASSERT_TRUE(held.ok()) << held.status().message();
  launch();
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind(
                "Finishing the work of a stopped run failed: change the backups: the device is "
                "busy: another velmora process is changing them (held by ",
                0),
            0u)
      << log.lines()[0];
  EXPECT_TRUE(device.exists(kRoot + "/.work-0123456789abcdef"));

  held->reset();
  ASSERT_TRUE(application().handleEvent(Event{RefreshEvent{}}));
  EXPECT_FALSE(device.exists(kRoot + "/.work-0123456789abcdef"));
  // Done once: a later change of the backups does not look again.
  log.clear();
  ASSERT_TRUE(application().handleEvent(Event{RefreshEvent{}}));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ScreenTest, WarningTextHasFiveParagraphsAndNoFinalLineFeed) {
  const std::string message = kFirstLaunchWarningMessage;
  size_t paragraphs = 1;
  for (size_t at = message.find("\n\n"); at != std::string::npos;
       at = message.find("\n\n", at + 2)) {
    ++paragraphs;
  }
  EXPECT_EQ(paragraphs, 5u);
  EXPECT_NE(message.back(), '\n');
  EXPECT_EQ(message.substr(message.size() - 12), "Beta Tester.");
  EXPECT_EQ(std::count(message.begin(), message.end(), '"'), 7);
}

}  // namespace
}  // namespace velmora::testing
