#include "cli_fixture.h"

namespace velmora {
namespace {

using testing::kLayout;

class RefusalTest : public testing::CommandLineTest {
 protected:
  RefusalTest() {
    device.write(inRoot("Work.vlmr/com.apple.springboard.plist"), "work");
    device.write(inRoot("Play.vlmr/com.apple.springboard.plist"), "play");
  }
};

struct Refusal {
  std::vector<std::string> words;
  const char* message;  // a part of the one line on standard error
};

TEST_F(RefusalTest, SayWhyInOneLineChangeNothingAndExitOne) {
  const std::vector<Refusal> refusals = {
      {{"restore", "Nope"}, "restore \"Nope\": there is no backup of that name"},
      {{"delete", "Nope"}, "delete \"Nope\": there is no backup of that name"},
      {{"diff", "Nope"}, "diff \"Nope\": there is no backup of that name"},
      {{"rename", "Nope", "Other"}, "rename \"Nope\": there is no backup of that name"},
      {{"delete", "Work.vlmr"}, "there is no backup of that name"},
      // The store's own files are no backups, whatever their names.
      {{"delete", ".lock"}, "delete \".lock\": there is no backup of that name"},
      {{"rename", ".restore-journal", "X"},
       "rename \".restore-journal\": there is no backup of that name"},
      {{"backup", "--name", "Work"}, "backup \"Work\": that name is taken by a backup"},
      {{"rename", "Work", "Play"}, "rename \"Play\": that name is taken by a backup"},
      {{"rename", "Work", "Work"}, "rename \"Work\": that name is taken by a backup"},
      {{"backup", "--name", "x/y"}, "backup \"x/y\": a backup name cannot hold \"/\""},
      {{"backup", "--name", "two\nlines"}, "a backup name cannot hold a control character"},
      {{"backup", "--name", ".."}, "backup \"..\": not a usable name"},
      {{"backup", "--name", std::string(251, 'n')}, "cannot be longer than 250 bytes"},
      {{"rename", "Work", "x/y"}, "rename \"x/y\": a backup name cannot hold \"/\""},
      {{"delete", "../Velmora/Work"}, "a backup name cannot hold \"/\""},
      {{"backup", "--name", ""}, "backup \"\": a backup name cannot be empty"},
      {{"rename", "Work", ""}, "rename \"\": a backup name cannot be empty"},
      // Refusals the store makes under its lock, said once.
      {{"restore", "Notes"}, "restore \"Notes\": restore from "},
      {{"restore", "Work"}, "restore \"Work\": com.apple.springboard.plist: not a property list"},
      {{"undo"}, "velmora: undo: there is no restore to undo"},
  };
  device.write(inRoot("Notes.vlmr/notes.txt"), "no live file's copy");
  const std::string before = tree();
  for (const Refusal& refusal : refusals) {
    std::string words;
    for (const auto& word : refusal.words) words += " [" + word + "]";
    const auto run = cli(refusal.words);
    EXPECT_EQ(run.status, 1) << words << "\n" << run.err;
    EXPECT_EQ(run.out, "") << words;
    EXPECT_NE(run.err.find(refusal.message), std::string::npos) << words << "\n" << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << words << "\n" << run.err;
    EXPECT_EQ(tree(), before) << words;
  }
}

// What a change is asked about is judged under the lock, so another run's lock comes first.
TEST_F(RefusalTest, WhileAnotherRunHoldsTheLockEveryChangeSaysBusyInOneLine) {
  auto held = device.fileSystem()->lockFile(inRoot(".lock"));
  ASSERT_TRUE(held.ok()) << held.status().message();
  const std::string before = tree();
  const std::vector<Refusal> refusals = {
      {{"delete", "Nope"}, "delete \"Nope\": change the backups: the device is busy"},
      {{"rename", "Nope", "Work"}, "rename \"Nope\": change the backups: the device is busy"},
      {{"backup", "--name", "Work"}, "backup \"Work\": change the backups: the device is busy"},
  };
  for (const Refusal& refusal : refusals) {
    const auto run = cli(refusal.words);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_EQ(tree(), before);
}

// A fresh device, where the screen has never run: a nightly backup must work there.
// A device root mounted read-only (in a mount namespace of the run's own) refuses every
// change in one line that names the backup and says why, never the lock file.
TEST_F(RefusalTest, AReadOnlyDeviceIsSaidOnceForEveryChange) {
  const std::string root = device.root().string();
  const std::string mount = "mount --bind '" + root + "' '" + root +
                            "' && mount -o remount,bind,ro '" + root + "' '" + root +
                            "' || exit 99; exec \"$0\" --root '" + root + "' \"$@\"";
  const std::vector<Refusal> refusals = {
      {{"backup", "--name", "Nightly"},
       "velmora: backup \"Nightly\": change the backups: the device is read-only\n"},
      {{"backup"}, "velmora: backup: change the backups: the device is read-only\n"},
      {{"rename", "Work", "Other"},
       "velmora: rename \"Work\": change the backups: the device is read-only\n"},
      {{"delete", "Work"},
       "velmora: delete \"Work\": change the backups: the device is read-only\n"},
      {{"restore", "Work"},
       "velmora: restore \"Work\": change the backups: the device is read-only\n"},
      {{"prune", "--keep", "0"}, "velmora: prune: change the backups: the device is read-only\n"},
  };
  const std::string before = tree();
  for (const Refusal& refusal : refusals) {
    std::vector<std::string> words = {"-m", "sh", "-c", mount, VELMORA_BINARY};
    words.insert(words.end(), refusal.words.begin(), refusal.words.end());
    const auto run = testing::runProgram("/usr/bin/unshare", words, scratch());
    if (run.status == 99 || (run.status == 1 && run.err.find("unshare:") == 0)) {
      GTEST_SKIP() << "no mount namespace here: " << run.err;
    }
    EXPECT_EQ(run.status, 1) << refusal.words[0];
    EXPECT_EQ(run.err, refusal.message);
  }
  EXPECT_EQ(tree(), before);
}

TEST_F(RefusalTest, AMissingBackupRootListsNothingAndTheFirstBackupMakesIt) {
  std::filesystem::remove_all(device.host("/var/mobile/Library/Velmora"));
  const std::string before = tree();
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"list"}, {"list", "--json"}, {"prune", "--keep", "1"}}) {
    const auto run = cli(words);
    EXPECT_EQ(run.status, 0) << words[0] << run.err;
    EXPECT_EQ(run.out, words.size() == 2 ? "[]\n" : "") << words[0];
  }
  const auto restore = cli({"restore", "Work"});
  EXPECT_EQ(restore.status, 1);
  EXPECT_NE(restore.err.find("there is no backup of that name"), std::string::npos);
  EXPECT_EQ(tree(), before);

  const auto backup = cli({"backup", "--name", "Nightly"});
  EXPECT_EQ(backup.status, 0) << backup.err;
  EXPECT_EQ(device.read(inRoot("Nightly.vlmr/com.apple.springboard.plist")), "layout v1");
}

TEST_F(RefusalTest, ALiveFileThatCannotBeReadStopsBackupAndRestore) {
  std::filesystem::remove(device.host(kLayout));
  std::filesystem::create_directory(device.host(kLayout));
  const std::string before = tree();
  const auto backup = cli({"backup", "--name", "New"});
  EXPECT_EQ(backup.status, 1);
  EXPECT_NE(
      backup.err.find("backup \"New\": cannot read the live file: read " + std::string(kLayout)),
      std::string::npos)
      << backup.err;
  // Forced past the check of the copy, which is no property list, to reach the live file.
  const auto restore = cli({"restore", "Work", "--force"});
  EXPECT_EQ(restore.status, 1);
  EXPECT_NE(restore.err.find("restore \"Work\": save " + std::string(kLayout)), std::string::npos)
      << restore.err;
  EXPECT_FALSE(std::filesystem::exists(restartMark()));
  EXPECT_EQ(tree(), before);

  std::filesystem::remove(device.host(kLayout));
  const auto missing = cli({"backup", "--kind", "home-screen"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("backup: cannot read the live file"), std::string::npos)
      << missing.err;
}

TEST_F(RefusalTest, TheEmptyNamedBackupCanStillBeReached) {
  device.write(inRoot(".vlmr/com.apple.springboard.plist"), "hidden");
  EXPECT_NE(("\n" + cli({"list"}).out).find("\n\n"), std::string::npos);
  const auto renamed = cli({"rename", "", "Found"});
  EXPECT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_EQ(device.read(inRoot("Found.vlmr/com.apple.springboard.plist")), "hidden");
}

}  // namespace
}  // namespace velmora
