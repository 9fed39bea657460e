// Events made on a published screen: dropped when an alert or sheet has come or gone since,
// or when they tap an alert that has only just come up.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/driver.h"
#include "toolkit/theme.h"
#include "toolkit/ui_alert_view.h"
#include "toolkit/ui_application.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_text_field.h"
#include "toolkit/ui_window.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Makes each event from the screen published last, as a page does, and keeps every screen.
class Steps final : public EventSource {
 public:
  using Step = std::function<AimedEvent(const json& screen)>;
  explicit Steps(std::vector<Step> steps) : steps_(std::move(steps)) {}

  std::optional<AimedEvent> next() override {
    if (at_ == steps_.size()) return std::nullopt;
    return steps_[at_++](screens.back());
  }
  void published(const PublishedScreen& screen) override {
    screens.push_back(json::parse(*screen.text));
  }

  std::vector<json> screens;

 private:
  std::vector<Step> steps_;
  size_t at_ = 0;
};

class Recorder final : public NSObject, public UIAlertViewDelegate {
 public:
  void clickedButtonAtIndex(UIAlertView& alert, int index) override {
    pressed.push_back(alert.buttonTitleAtIndex(index) + " with " +
                      alert.textFieldAtIndex(0)->text());
  }
  std::vector<std::string> pressed;
};

class AimedEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    auto button = std::make_shared<UIButton>(UIButtonStyle::barPlain, "Ask");
    button->setFrame(CGRectMake(0, 0, 320, 480));
    button->setTapHandler([this] {
      ++asked;
      auto alert = std::make_shared<UIAlertView>("Name it", "", recorder.get(), "Cancel",
                                                 std::vector<std::string>{"OK"});
      alert->addTextFieldWithValue("", "Name");
      alert->show();
    });
    window->addSubview(button);
    window->makeKeyAndVisible();
  }

  // A tap on what shows `text`, aimed at the screen `age` publications back.
  static Steps::Step tap(std::string text, uint64_t age, Clock::time_point received) {
    return [=](const json& screen) {
      const auto point = tapPointForText(screen, text);
      EXPECT_TRUE(point) << text;
      return AimedEvent{TapEvent{point.value_or(CGPoint{0, 0})},
                        ScreenAim{screen["version"].get<uint64_t>() - age, received}};
    };
  }
  static Steps::Step type(std::string text, uint64_t age) {
    return [=](const json& screen) {
      return AimedEvent{TypeEvent{text},
                        ScreenAim{screen["version"].get<uint64_t>() - age, Clock::now()}};
    };
  }

  std::shared_ptr<UIApplication> application = std::make_shared<UIApplication>();
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>();
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  int asked = 0;
};

TEST_F(AimedEvents, OnlyEventsMadeOnTheModalStateOfNowAreCarriedOut) {
  // Taken before the alert comes up: a tap received then is within its first moments.
  const Clock::time_point early = Clock::now();
  const Clock::time_point settled = early + std::chrono::hours(1);
  Steps steps({
      tap("Ask", 0, early),    // no alert up: no delay
      tap("OK", 1, settled),   // made on the screen before the alert: dropped
      type("stale", 1),        // likewise
      tap("OK", 0, early),     // the alert had only just come up: dropped
      type("Mine", 0),         // on the alert's own screen: carried out
      tap("OK", 0, settled),   // pressed
      tap("Ask", 2, settled),  // made while the alert was up; it has gone since: dropped
      tap("Ask", 0, early),    // made on the screen of now
  });
  application->run(steps);

  EXPECT_EQ(recorder->pressed, std::vector<std::string>{"OK with Mine"});
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(steps.screens.size(), 9u);
  for (size_t i = 0; i < steps.screens.size(); ++i) EXPECT_EQ(steps.screens[i]["version"], i + 1);
  EXPECT_TRUE(steps.screens.back()["modal"]);
}

TEST_F(AimedEvents, EventsWithoutAnAimAreNeverHeldBack) {
  Steps steps({
      [](const json& screen) {
        return AimedEvent{TapEvent{*tapPointForText(screen, "Ask")}, {}};
      },
      [](const json& screen) {
        return AimedEvent{TapEvent{*tapPointForText(screen, "OK")}, {}};
      },
  });
  application->run(steps);
  EXPECT_EQ(recorder->pressed, std::vector<std::string>{"OK with "});
}

}  // namespace
}  // namespace velmora
