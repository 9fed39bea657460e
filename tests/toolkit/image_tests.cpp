// Images by name: found once and then the same image, as the handset's image cache does.
// Images from a file: the file as it is now, though not decoded again while it is unchanged.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "toolkit/ns_bundle.h"
#include "toolkit/ui_image.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class NamedImages : public ::testing::Test {
 protected:
  NamedImages() {
    std::string pattern = (fs::temp_directory_path() / "velmora-images-XXXXXX").string();
    bundle_ = ::mkdtemp(pattern.data());
    NSBundle::setMainBundlePath(bundle_.string());
  }
  ~NamedImages() override {
    NSBundle::setMainBundlePath(VELMORA_BUNDLE_DIR);
    fs::remove_all(bundle_);
  }

  void addToBundle(const std::string& name) const {
    fs::copy_file(fs::path(VELMORA_BUNDLE_DIR) / "backupicon.png", bundle_ / name);
  }

  fs::path bundle_;
};

TEST_F(NamedImages, ANameGivesTheSameImageEveryTimeEvenAfterTheFileGoes) {
  addToBundle("icon.png");
  const auto first = UIImage::imageNamed("icon.png");
  ASSERT_NE(first, nullptr);
  fs::remove(bundle_ / "icon.png");
  EXPECT_EQ(UIImage::imageNamed("icon.png"), first);
  EXPECT_EQ(first->resourceName(), "icon.png");
}

TEST_F(NamedImages, AMissingImageIsLookedForAgainAndEachBundleHasItsOwn) {
  EXPECT_EQ(UIImage::imageNamed("late.png"), nullptr);
  addToBundle("late.png");
  const auto found = UIImage::imageNamed("late.png");
  ASSERT_NE(found, nullptr);

  NSBundle::setMainBundlePath(VELMORA_BUNDLE_DIR);
  EXPECT_EQ(UIImage::imageNamed("late.png"), nullptr);
  const auto icon = UIImage::imageNamed("backupicon.png");
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(icon, found);
}

TEST_F(NamedImages, AFileIsReadAgainOnceItChangesAndGivesNothingOnceItGoes) {
  const fs::path path = bundle_ / "icon.png";
  addToBundle("icon.png");
  const auto first = UIImage::imageWithContentsOfFile(path.string());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(UIImage::imageWithContentsOfFile(path.string()), first);

  fs::copy_file(fs::path(VELMORA_BUNDLE_DIR) / "rowbg.jpg", path,
                fs::copy_options::overwrite_existing);
  const auto changed = UIImage::imageWithContentsOfFile(path.string());
  ASSERT_NE(changed, nullptr);
  EXPECT_NE(changed->size(), first->size());

  fs::remove(path);
  EXPECT_EQ(UIImage::imageWithContentsOfFile(path.string()), nullptr);
}

// Files of the bundle are looked at through a handle on its folder; a folder put in the old
// one's place is still the bundle.
TEST_F(NamedImages, AFolderPutInTheBundlesPlaceIsReadAsTheBundle) {
  addToBundle("icon.png");
  const auto path = NSBundle::mainBundle().pathForResource("icon", "png", "/");
  ASSERT_TRUE(path);
  const auto first = UIImage::imageWithContentsOfFile(*path);
  ASSERT_NE(first, nullptr);

  fs::remove_all(bundle_);
  fs::create_directory(bundle_);
  EXPECT_FALSE(NSBundle::mainBundle().pathForResource("icon", "png", "/")) << "not there yet";
  fs::copy_file(fs::path(VELMORA_BUNDLE_DIR) / "rowbg.jpg", bundle_ / "icon.png");
  ASSERT_TRUE(NSBundle::mainBundle().pathForResource("icon", "png", "/"));
  const auto now = UIImage::imageWithContentsOfFile(*path);
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now->size(), first->size());

  struct stat outside {};
  EXPECT_TRUE(NSBundle::mainBundle().statFile(VELMORA_BUNDLE_DIR "/rowbg.jpg", outside));
  EXPECT_FALSE(NSBundle::mainBundle().statFile(bundle_.string() + "/../nothing-here", outside));
}

}  // namespace
}  // namespace velmora
