#include "screen/action_result.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct RestartCase {
  const char* name;
  RestartResult restart;
  const char* ending;
};

// How a restore's line ends says what became of the home screen, and never claims a
// restart that only the sample device's stand-in said it made.
TEST(ActionResult, ARestoreSaysWhereTheFilesWentAndHowTheRestartWent) {
  RestoreBackupResult restored;
  restored.replaced = true;
  restored.safetyFolderPath = "/var/mobile/Library/Velmora/BACKUP_Mar 03th 09:05.07.vlmr";
  const RestartCase cases[] = {
      {"ran", {Status::OK(), 0, false}, "; the home screen restarted"},
      {"simulated", {Status::OK(), 0, true}, "; the home screen restart was simulated"},
      {"exited 1", {Status::OK(), 1, false}, "; the restart command exited with status 1"},
      {"not run",
       {Status::IOError("run killall", "no shell"), -1, false},
       "; the home screen did not restart: run killall: no shell"},
      {"stopped at its limit",
       {Status::OK(), -1, false, true},
       "; the restart command did not finish in time and was stopped"},
  };
  for (const RestartCase& c : cases) {
    EXPECT_EQ(
        restoredText("Work.vlmr", restored, c.restart),
        std::string("Restored Work; the current files are in BACKUP_Mar 03th 09:05.07") + c.ending)
        << c.name;
  }
  // A restart that was checked says whether the home screen kept the files.
  RestoreCheckResult held;
  held.hold = RestoreHold::kHeld;
  EXPECT_EQ(restoredText("Work.vlmr", restored, {Status::OK(), 0, true}, held),
            "Restored Work; the current files are in BACKUP_Mar 03th 09:05.07; the home screen "
            "is showing it");
  RestoreCheckResult undone;
  undone.hold = RestoreHold::kWrittenOver;
  undone.message = "the home screen wrote its own layout over the restored one";
  EXPECT_TRUE(heldBack(undone));
  EXPECT_FALSE(heldBack(held));
  EXPECT_EQ(restoredText("Work.vlmr", restored, {Status::OK(), 0, false}, undone),
            "Restored Work; the current files are in BACKUP_Mar 03th 09:05.07; but the home "
            "screen wrote its own layout over the restored one");

  restored.safetyFolderPath.clear();
  EXPECT_EQ(restoredText("Work.vlmr", restored, {Status::OK(), 0, false}),
            "Restored Work; the home screen restarted");
}

}  // namespace
}  // namespace velmora
