// The restart after a restore runs while the page is answered: the screen shows its working
// panel and takes no touches, the side panel is left alone, and the result comes after.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "web/web_server_fixture.h"

namespace velmora::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string kWorking = "Restarting the home screen…";

// A restart through the real shell that runs `script` in place of the store's command, with
// the store's limits unless `time` says otherwise. The default waits until the test releases
// it.
struct GatedRestart {
  GatedRestart() { fs::create_directories(folder); }
  ~GatedRestart() { fs::remove_all(folder); }
  void release() const { std::ofstream(gate) << "go"; }

  class Runner final : public CommandRunner {
   public:
    explicit Runner(GatedRestart& owner) : owner_(owner) {}
    StatusOr<CommandOutcome> run(const std::string&, const CommandLimits& limits) override {
      CommandLimits chosen = limits;
      if (owner_.time) chosen.time = *owner_.time;
      return shell_->run(owner_.script, chosen);
    }

   private:
    GatedRestart& owner_;
    std::shared_ptr<CommandRunner> shell_ = makeShellCommandRunner();
  };

  const fs::path folder =
      fs::temp_directory_path() / ("velmora-gated-restart-" + std::to_string(getpid()));
  const fs::path gate = folder / "go";
  std::string script =
      "while [ ! -e '" + gate.string() + "' ]; do sleep 0.02; done; echo restarted";
  std::optional<std::chrono::milliseconds> time;
  Runner runner{*this};
};

bool shows(const json& screen, const std::string& kind, const std::string& text = "") {
  for (const auto& view : screen["views"]) {
    if (view["kind"] == kind && (text.empty() || view.value("text", "") == text)) return true;
  }
  return false;
}

bool anyTouchable(const json& screen) {
  for (const auto& view : screen["views"]) {
    if (view.value("touchable", false)) return true;
  }
  return false;
}

bool logged(const json& state, const std::string& text) {
  for (const auto& line : state["log"]) {
    if (line["text"].get<std::string>().find(text) != std::string::npos) return true;
  }
  return false;
}

// The holder comes first, so the runner exists before the base builds the store over it.
class RestartProgressTest : private GatedRestart, public WebServerTest {
 protected:
  RestartProgressTest() : WebServerTest(512, &runner) {}

  GatedRestart& restart() { return *this; }

  // A backup of the live files, the live layout changed, the backup's row tapped and Restore
  // tapped on the confirmation: the answer to that tap.
  json restoreABackup() {
    tap("Backup");
    tap("Backup All");
    tap("No Thanks");
    device.write(std::string(kLayoutFile.livePath), "layout-changed");
    tap(kStampName);
    const HttpReply answer = send(tapOn("Restore"));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json();
  }

  // The first state after `state` without the working panel (each answer carries every log
  // line so far).
  json untilWorkEnds(json state) {
    for (int i = 0; i < 100 && shows(state["screen"], "progressHUD"); ++i) {
      const uint64_t version = state["version"];
      const HttpReply reply = send(apiGet("/api/wait?after=" + std::to_string(version)));
      EXPECT_EQ(reply.status, 200) << reply.body;
      state = reply.json();
    }
    return state;
  }

  const std::string kStampName = "Mar 03th 09:05.07";
};

TEST_F(RestartProgressTest, ThePageIsAnsweredWhileTheRestartRunsAndTheResultComesAfter) {
  const json working = restoreABackup();
  const json& screen = working["screen"];
  EXPECT_TRUE(shows(screen, "progressHUD"));
  EXPECT_TRUE(shows(screen, "label", kWorking));
  EXPECT_TRUE(shows(screen, "activityIndicator"));
  EXPECT_FALSE(anyTouchable(screen)) << "nothing on screen takes a tap while it works";
  EXPECT_FALSE(screen["modal"].get<bool>());
  // The files were replaced before the restart began.
  EXPECT_EQ(device.read(std::string(kLayoutFile.livePath)), "layout-live");
  const int sidePanels = sidePanelsMade;

  // Still restarting: a tap where a row is, a command beside the screen and a plain poll are
  // all answered, and none of them acts or reads the device.
  const HttpReply tapped = send(event({{"type", "tap"}, {"x", 160}, {"y", 150}}));
  ASSERT_EQ(tapped.status, 200) << tapped.body;
  const HttpReply undo = send(event({{"type", "command"}, {"name", "undo"}}));
  ASSERT_EQ(undo.status, 200) << undo.body;
  const json during = state();
  EXPECT_TRUE(shows(during["screen"], "progressHUD"));
  EXPECT_FALSE(during["screen"]["modal"].get<bool>()) << "the tap brought nothing up";
  EXPECT_EQ(sidePanelsMade, sidePanels) << "the side panel read the device meanwhile";
  EXPECT_FALSE(logged(tapped.json(), "Killing SpringBoard"));

  restart().release();
  const json after = untilWorkEnds(during);
  EXPECT_FALSE(shows(after["screen"], "progressHUD"));
  EXPECT_TRUE(anyTouchable(after["screen"]));
  const std::string result = after["side"].value("result", "");
  EXPECT_TRUE(result.starts_with("Restored " + kStampName + "; the current files are in BACKUP_"))
      << result;
  EXPECT_TRUE(result.ends_with("; the home screen restarted")) << result;
  EXPECT_TRUE(logged(after, "Restart command: restarted"));
  EXPECT_TRUE(logged(after, "Killing SpringBoard"));
  EXPECT_EQ(device.read(std::string(kLayoutFile.livePath)), "layout-live")
      << "the dropped undo did nothing";
}

TEST_F(RestartProgressTest, ARestartThatOverstaysItsLimitIsStoppedAndReported) {
  restart().script = "sleep 30";
  restart().time = std::chrono::milliseconds(300);
  const json after = untilWorkEnds(restoreABackup());
  EXPECT_FALSE(shows(after["screen"], "progressHUD"));
  // The runner cut the store's limit short, so the time the log names is the store's.
  EXPECT_TRUE(logged(after, "Restart command \"killall SpringBoard\" did not finish within"));
  const std::string result = after["side"].value("result", "");
  EXPECT_TRUE(result.starts_with("Restored " + kStampName)) << result;
  EXPECT_TRUE(result.ends_with("; the restart command did not finish in time and was stopped"))
      << result;
}

}  // namespace
}  // namespace velmora::testing
