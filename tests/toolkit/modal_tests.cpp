// Alerts and action sheets: button numbering, the one-at-a-time queue, delegate calls,
// modality, the text field and the body panel.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/driver.h"
#include "toolkit/ui_action_sheet.h"
#include "toolkit/ui_alert_view.h"
#include "toolkit/ui_application.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_window.h"

namespace velmora {
namespace {

// Records every delegate call as a line, and can react to a press.
class Recorder final : public NSObject, public UIAlertViewDelegate, public UIActionSheetDelegate {
 public:
  void willPresentAlertView(UIAlertView& alert) override {
    calls.push_back("willPresent " + alert.title());
  }
  // The line is recorded before the handler runs, so a press stays ahead of whatever the handler
  // sets off, such as the "willPresent" of another alert. The handler is optional, and calling an
  // empty std::function would throw, hence the check.
  void clickedButtonAtIndex(UIAlertView& alert, int index) override {
    calls.push_back("clicked " + alert.title() + " " + std::to_string(index));
    if (onClick) onClick(alert, index);
  }
  // Records the title along with the index, so a sheet whose numbering and titles disagree shows
  // up in the log.
  void clickedButtonAtIndex(UIActionSheet& sheet, int index) override {
    calls.push_back("sheet " + std::to_string(index) + " " + sheet.buttonTitleAtIndex(index));
  }

  std::vector<std::string> calls;
  std::function<void(UIAlertView&, int)> onClick;
};

// Puts a full-screen button behind whatever modal a test shows and counts the taps that get
// through to it. The driver keeps to the application it is given, so application has to stay
// declared before driver: members are initialised in the order of declaration.
class Modals : public ::testing::Test {
 protected:
  void SetUp() override {
    auto covered = std::make_shared<UIButton>(UIButtonStyle::barPlain, "Behind");
    covered->setFrame(CGRectMake(0, 0, 320, 480));
    covered->setTapHandler([this] { ++tapsBehind; });
    window->addSubview(covered);
    window->makeKeyAndVisible();
  }

  // Makes an alert without showing it. The delegate goes in as a raw pointer, so the fixture's
  // recorder member is what keeps it alive.
  std::shared_ptr<UIAlertView> alert(const std::string& title, std::optional<std::string> cancel,
                                     std::vector<std::string> others) {
    return std::make_shared<UIAlertView>(title, "message", recorder.get(), std::move(cancel),
                                         std::move(others));
  }

  std::shared_ptr<UIApplication> application = std::make_shared<UIApplication>();
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>();
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  UIDriver driver{*application};
  int tapsBehind = 0;
};

// Without a cancel button the others start at 0 and cancelButtonIndex is -1; with one, it takes 0
// and the others move up. The case with no buttons at all is allowed.
TEST_F(Modals, AlertButtonsAreNumberedCancelFirst) {
  struct Case {
    std::optional<std::string> cancel;
    std::vector<std::string> others;
    std::vector<std::string> byIndex;
    int cancelIndex;
  };
  const std::vector<Case> cases = {
      {"Cancel", {"A", "B"}, {"Cancel", "A", "B"}, 0},
      {std::nullopt, {"Yes", "No Thanks"}, {"Yes", "No Thanks"}, -1},
      {"Got it", {}, {"Got it"}, 0},
      {std::nullopt, {}, {}, -1},
  };
  for (const auto& c : cases) {
    auto a = alert("T", c.cancel, c.others);
    std::vector<std::string> titles;
    for (int i = 0; i < a->numberOfButtons(); ++i) titles.push_back(a->buttonTitleAtIndex(i));
    EXPECT_EQ(titles, c.byIndex);
    EXPECT_EQ(a->cancelButtonIndex(), c.cancelIndex);
    // One past the last index gives an empty title instead of failing.
    EXPECT_EQ(a->buttonTitleAtIndex(a->numberOfButtons()), "");
  }
}

TEST_F(Modals, TappingAnAlertButtonReportsItsIndex) {
  struct Case {
    std::optional<std::string> cancel;
    std::vector<std::string> others;
    std::string tap;
    int index;
  };
  const std::vector<Case> cases = {
      {"Cancel", {"A", "B"}, "Cancel", 0},
      {"Cancel", {"A", "B"}, "B", 2},
      {std::nullopt, {"Yes", "No Thanks"}, "Yes", 0},
      {std::nullopt, {"Yes", "No Thanks"}, "No Thanks", 1},
      {"Got it", {}, "Got it", 0},
  };
  for (const auto& c : cases) {
    recorder->calls.clear();
    // The test keeps no pointer to this alert, so being shown has to keep it alive until the tap.
    // For "Cancel", "A", "B" the numbering is 0, 1, 2, so tapping "B" reports 2.
    alert("T", c.cancel, c.others)->show();
    ASSERT_TRUE(driver.tapText(c.tap)) << c.tap;
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"willPresent T", "clicked T " + std::to_string(c.index)}));
    // Also matters for the next case: an alert still up would make the next one wait in the queue.
    EXPECT_FALSE(application->visibleModal()) << "the alert closes after the press";
  }
}

// Unlike an alert, a sheet puts cancel at the end. In the first case the destructive button is 0,
// the two others are 1 and 2, and cancel is 3. A button that is not given leaves its index at -1
// and takes no place in the numbering.
TEST_F(Modals, SheetButtonsAreNumberedDestructiveFirstCancelLast) {
  struct Case {
    std::optional<std::string> cancel;
    std::optional<std::string> destructive;
    std::vector<std::string> others;
    std::vector<std::string> byIndex;
    int cancelIndex;
    int destructiveIndex;
  };
  const std::vector<Case> cases = {
      {"Cancel",
       "Backup All",
       {"Backup Home Screen", "Backup Stacks"},
       {"Backup All", "Backup Home Screen", "Backup Stacks", "Cancel"},
       3,
       0},
      {"Cancel", std::nullopt, {"A", "B"}, {"A", "B", "Cancel"}, 2, -1},
      {std::nullopt, "Erase", {"A"}, {"Erase", "A"}, -1, 0},
      {"Cancel", std::nullopt, {}, {"Cancel"}, 0, -1},
  };
  for (const auto& c : cases) {
    auto sheet =
        std::make_shared<UIActionSheet>("", recorder.get(), c.cancel, c.destructive, c.others);
    std::vector<std::string> titles;
    for (int i = 0; i < sheet->numberOfButtons(); ++i)
      titles.push_back(sheet->buttonTitleAtIndex(i));
    EXPECT_EQ(titles, c.byIndex);
    EXPECT_EQ(sheet->cancelButtonIndex(), c.cancelIndex);
    EXPECT_EQ(sheet->destructiveButtonIndex(), c.destructiveIndex);

    // Each button reports its own index.
    for (int i = 0; i < sheet->numberOfButtons(); ++i) {
      recorder->calls.clear();
      // The same sheet is shown again for each of its buttons, so closing has to leave it fit for
      // another showing. Buttons are found by title, so the titles within one case must differ.
      sheet->showInView(*window);
      ASSERT_TRUE(driver.tapText(c.byIndex[static_cast<size_t>(i)]));
      EXPECT_EQ(recorder->calls, (std::vector<std::string>{"sheet " + std::to_string(i) + " " +
                                                           c.byIndex[static_cast<size_t>(i)]}));
      EXPECT_FALSE(sheet->isVisible());
    }
  }
}

TEST_F(Modals, TheSheetLooksLikeTheHandset) {
  auto sheet = std::make_shared<UIActionSheet>("", recorder.get(), "Cancel", "Backup All",
                                               std::vector<std::string>{"Backup Stacks"});
  sheet->setActionSheetStyle(UIActionSheetStyleBlackTranslucent);
  sheet->showInView(*window);
  const auto screen = driver.screen();
  std::vector<std::string> styles;
  std::vector<float> tops;
  for (const auto& view : screen["views"]) {
    if (view["kind"] == "actionSheet") {
      EXPECT_EQ(view["style"], 2);
      // Top plus height gives the bottom edge, which must meet the 480-point screen height
      // exactly.
      EXPECT_EQ(view["frame"][1].get<float>() + view["frame"][3].get<float>(), 480)
          << "along the bottom of the screen";
    }
    // The "touchable" key may be absent, so it is read with a default of false. The full-screen
    // button behind the sheet has to be left out here, or its style would spoil the exact list
    // compared below.
    if (view["kind"] == "button" && view.value("touchable", false)) {
      styles.push_back(view["style"]);
      tops.push_back(view["frame"][1]);
    }
  }
  EXPECT_EQ(styles, (std::vector<std::string>{"sheetDestructive", "sheet", "sheetCancel"}));
  ASSERT_EQ(tops.size(), 3u);
  EXPECT_LT(tops[0], tops[1]) << "stacked in index order";
  EXPECT_LT(tops[1], tops[2]);
}

// Follows the queue through its states: one alert visible and one waiting, then the second
// visible, then none.
TEST_F(Modals, TwoAlertsShownTogetherComeOneAfterTheOther) {
  auto first = alert("First", std::nullopt, {"OK"});
  auto second = alert("Second", std::nullopt, {"OK"});
  first->show();
  second->show();
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"willPresent First"})
      << "the second waits and is not yet about to appear";
  EXPECT_EQ(application->visibleModal(), first);
  EXPECT_EQ(application->queuedModalCount(), 1u);
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(driver.screen()["queuedModals"], 1);

  // Both alerts have a button called "OK", so the same text reaches whichever alert is up at the
  // time.
  ASSERT_TRUE(driver.tapText("OK"));
  EXPECT_EQ(application->visibleModal(), second);
  ASSERT_TRUE(driver.tapText("OK"));
  EXPECT_FALSE(application->visibleModal());
  // "willPresent Second" stands after "clicked First 0": the delegate hears of an alert when its
  // turn comes and not when show() is called.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"willPresent First", "clicked First 0",
                                                       "willPresent Second", "clicked Second 0"}));
  EXPECT_FALSE(driver.screen()["modal"]);
}

// The second alert is shown from inside the delegate call for the first. By the time the tap
// returns, "Ask" is gone, "Prompt" is up and the queue is empty.
TEST_F(Modals, AnAlertShownFromAPressComesAfterThePressedOneCloses) {
  recorder->onClick = [this](UIAlertView& pressed, int) {
    // The title check keeps the handler from raising another prompt if "Prompt" itself were
    // pressed.
    if (pressed.title() == "Ask") alert("Prompt", std::nullopt, {"Done"})->show();
  };
  alert("Ask", std::nullopt, {"Yes", "No"})->show();
  ASSERT_TRUE(driver.tapText("Yes"));
  ASSERT_TRUE(application->visibleModal());
  EXPECT_EQ(driver.screen()["queuedModals"], 0);
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"willPresent Ask", "clicked Ask 0", "willPresent Prompt"}));
}

TEST_F(Modals, WhileAnAlertIsUpOnlyItTakesTouches) {
  alert("T", std::nullopt, {"OK"})->show();
  EXPECT_FALSE(tapPointForText(driver.screen(), "Behind"));
  // The point (5, 5) lies within the covered button, so without the alert this tap would land
  // there. The driver has to report a failure that says why, instead of quietly doing nothing.
  const ToolkitStatus status = driver.tapPoint(CGPoint{5, 5});
  EXPECT_FALSE(status);
  EXPECT_NE(status.message().find("alert or sheet is up"), std::string::npos) << status.message();
  EXPECT_EQ(driver.tapText("Behind").message(),
            "\"Behind\" is on screen but a tap cannot reach it now (an alert or sheet is up)");
  EXPECT_EQ(tapsBehind, 0);
  // Once the alert is closed the same button takes a tap again, so the block lasts no longer than
  // the modal.
  ASSERT_TRUE(driver.tapText("OK"));
  ASSERT_TRUE(driver.tapText("Behind"));
  EXPECT_EQ(tapsBehind, 1);
}

// Callers reach the panel by its position, so index 2 in subviews() is part of what the alert
// promises: a subview inserted before it would shift the tint to another view. The panel may fall
// short of the alert's edges by at most 2 points.
TEST_F(Modals, TheBodyPanelIsTheThirdSubviewAndTintsTheWholeAlert) {
  auto a = alert("Restore to Backup", std::nullopt, {"Restore", "Cancel"});
  ASSERT_GE(a->subviews().size(), 3u);
  a->show();
  const auto body = a->subviews()[2];
  const CGRect bounds = a->bounds();
  const CGRect panel = body->frame();
  EXPECT_LE(panel.minX(), 2);
  EXPECT_LE(panel.minY(), 2);
  EXPECT_GE(panel.maxX(), bounds.maxX() - 2);
  EXPECT_GE(panel.maxY(), bounds.maxY() - 2);

  // The colour is set after show(), so it has to reach the screen model of an alert that is
  // already up.
  body->setBackgroundColor(UIColor(0.7f, 0, 0, 0.7f));
  bool drawn = false;
  const auto screen = driver.screen();
  for (const auto& view : screen["views"]) {
    if (view["id"] == body->viewId()) {
      drawn = true;
      EXPECT_EQ(view["background"].get<std::vector<float>>(),
                (std::vector<float>{0.7f, 0, 0, 0.7f}));
    }
  }
  // The colour check sits inside the loop and would simply not run if the panel were missing from
  // the model; this flag catches that.
  EXPECT_TRUE(drawn);
}

TEST_F(Modals, TwoButtonsStandSideBySideOtherCountsAreStackedCancelAtTheBottom) {
  auto pair = alert("Pair", std::nullopt, {"Yes", "No Thanks"});
  pair->show();
  // The returned model is not used. The call comes first so that the frames are read after the
  // screen has been described.
  driver.screen();
  std::vector<CGRect> frames;
  for (const auto& view : pair->subviews()) {
    if (auto* button = dynamic_cast<UIButton*>(view.get())) frames.push_back(button->frame());
  }
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].minY(), frames[1].minY());
  EXPECT_LT(frames[0].maxX(), frames[1].minX()) << "button 0 on the left";
  // Closes the first alert from code; otherwise the next one would wait behind it.
  pair->dismissWithClickedButtonIndex(1, false);

  auto three = alert("Three", "Cancel", {"A", "B"});
  three->show();
  driver.screen();
  std::vector<std::pair<std::string, CGFloat>> tops;
  for (const auto& view : three->subviews()) {
    if (auto* button = dynamic_cast<UIButton*>(view.get())) {
      tops.emplace_back(button->title(), button->frame().minY());
    }
  }
  // Sorted by top edge, because the order of the subviews need not be the order on screen.
  // "Cancel" has index 0 yet must come out last, so numbering and placement differ when buttons
  // are stacked.
  std::sort(tops.begin(), tops.end(), [](auto& l, auto& r) { return l.second < r.second; });
  ASSERT_EQ(tops.size(), 3u);
  EXPECT_EQ(tops[0].first, "A");
  EXPECT_EQ(tops[1].first, "B");
  EXPECT_EQ(tops[2].first, "Cancel");
}

// The field does not exist until it is added, and cannot be typed into until the alert is shown.
// Its text must still be readable while the delegate is being told of the press.
TEST_F(Modals, TheTextFieldHoldsTypedTextUntilThePressIsReported) {
  auto prompt = alert("Rename File", std::nullopt, {"Rename", "Cancel"});
  EXPECT_FALSE(prompt->textFieldAtIndex(0));
  prompt->addTextFieldWithValue("", "File Name");
  auto field = prompt->textFieldAtIndex(0);
  ASSERT_TRUE(field);
  EXPECT_FALSE(prompt->textFieldAtIndex(1));
  field->setKeyboardType(UIKeyboardTypeASCIICapable);
  field->setKeyboardAppearance(UIKeyboardAppearanceAlert);
  field->setAutocorrectionType(UITextAutocorrectionTypeNo);
  std::string seen;
  // Reads the field during the delegate call, which is when an application would fetch the entered
  // name.
  recorder->onClick = [&](UIAlertView& a, int) { seen = a.textFieldAtIndex(0)->text(); };

  EXPECT_FALSE(driver.typeText("early")) << "no field on screen before the alert shows";
  prompt->show();
  // Stays null if no text field is in the model, and then the comparisons below fail.
  nlohmann::json described;
  const auto screen = driver.screen();
  for (const auto& view : screen["views"]) {
    if (view["kind"] == "textField") described = view;
  }
  EXPECT_EQ(described["placeholder"], "File Name");
  EXPECT_EQ(described["keyboardType"], 1);
  EXPECT_EQ(described["keyboardAppearance"], 1);
  EXPECT_EQ(described["autocorrectionType"], 1);
  EXPECT_EQ(described["tapText"], "File Name") << "an empty field shows its hint";

  ASSERT_TRUE(driver.typeText("My Layout"));
  ASSERT_TRUE(driver.tapText("Rename"));
  EXPECT_EQ(seen, "My Layout");
}

TEST_F(Modals, TheTitleIsTheGivenTitleAndAGoneDelegateIsNotCalled) {
  auto a = std::make_shared<UIAlertView>("Backup All", "m", recorder.get(), std::nullopt,
                                         std::vector<std::string>{"OK"});
  EXPECT_EQ(a->title(), "Backup All");
  // Drops the one strong reference to the delegate. The alert must notice that it is gone, and the
  // press must still close the alert.
  recorder.reset();
  a->show();
  EXPECT_FALSE(a->delegate());
  EXPECT_TRUE(driver.tapText("OK"));
  EXPECT_FALSE(application->visibleModal());
}

TEST_F(Modals, ALongMessageScrollsInsideTheAlert) {
  std::string message;
  // The sentence has 34 characters, so the message comes to 2040, far more than fits on the screen
  // at once.
  for (int i = 0; i < 60; ++i) message += "A long paragraph of warning text. ";
  auto a = std::make_shared<UIAlertView>("Warning", message, recorder.get(), "Got it",
                                         std::vector<std::string>{});
  a->show();
  const auto screen = driver.screen();
  for (const auto& view : screen["views"]) {
    if (view["kind"] == "alert") {
      // Leaves at least 40 of the 480 points free.
      EXPECT_LE(view["frame"][3].get<float>(), 480 - 40) << "the alert fits on the screen";
    }
  }
  EXPECT_TRUE(tapPointForText(screen, "Got it"));
  const auto alertFrame = a->frame();
  // Aims 80 points below the alert's top edge, on its centre line, and expects something there to
  // accept the scroll.
  EXPECT_TRUE(driver.scroll(CGPoint{alertFrame.midX(), alertFrame.minY() + 80}, 100));
}

}  // namespace
}  // namespace velmora
