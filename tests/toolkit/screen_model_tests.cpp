// The screen model after changes: what it keeps from one model to the next never shows a view
// as it was, and a view that changes without saying so is caught where tests run.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "toolkit/json_writer.h"
#include "toolkit/ui_application.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_window.h"

namespace velmora {
namespace {

class ScreenModelAfterChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    label->setText("First");
    window->addSubview(label);
    button->setFrame(CGRectMake(10, 300, 100, 40));
    button->setTapHandler([] {});
    window->addSubview(button);
    window->makeKeyAndVisible();
  }

  // The entry of the view with this id in the model written now, or null.
  nlohmann::json entryOf(const UIView& view) {
    const nlohmann::json screen = application.screen();
    for (const auto& entry : screen["views"]) {
      if (entry["id"] == view.viewId()) return entry;
    }
    return nullptr;
  }

  UIApplication application;
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>();
  std::shared_ptr<UILabel> label = std::make_shared<UILabel>(CGRectMake(0, 40, 320, 30));
  std::shared_ptr<UIButton> button = std::make_shared<UIButton>(UIButtonStyle::barPlain, "Go");
  std::shared_ptr<UIView> box = std::make_shared<UIView>(CGRectMake(0, 0, 320, 80));
};

TEST_F(ScreenModelAfterChanges, EachModelShowsTheViewsAsTheyAreNow) {
  ASSERT_EQ(entryOf(*label)["text"], "First");
  const struct {
    const char* what;
    std::function<void()> change;
    std::function<void(const nlohmann::json&)> check;
  } cases[] = {
      {"text", [&] { label->setText("Second"); },
       [](const nlohmann::json& e) { EXPECT_EQ(e["text"], "Second"); }},
      {"highlight", [&] { label->setHighlighted(true); },
       [](const nlohmann::json& e) { EXPECT_EQ(e["highlighted"], true); }},
      {"background", [&] { label->setBackgroundColor(UIColor::redColor()); },
       [](const nlohmann::json& e) { EXPECT_EQ(e["background"][0], 1.0); }},
      {"frame", [&] { label->setFrame(CGRectMake(5, 60, 200, 30)); },
       [](const nlohmann::json& e) { EXPECT_EQ(e["frame"][1], 60.0); }},
      {"parent moved", [&] { window->setFrame(CGRectMake(0, 10, 320, 480)); },
       [](const nlohmann::json& e) { EXPECT_EQ(e["frame"][1], 70.0); }},
      {"fainter", [&] { window->setAlpha(0.5f); },
       [](const nlohmann::json& e) { EXPECT_EQ(e["alpha"], 0.5); }},
      {"opaque again", [&] { window->setAlpha(1); },
       [](const nlohmann::json& e) { EXPECT_FALSE(e.contains("alpha")); }},
      {"another parent",
       [&] {
         window->addSubview(box);
         box->addSubview(label);
       },
       [&](const nlohmann::json& e) {
         EXPECT_EQ(e["parent"], box->viewId());
         EXPECT_EQ(e["frame"][1], 70.0);
       }},
      {"clipped", [&] { box->setClipsToBounds(true); },
       [](const nlohmann::json& e) {
         EXPECT_EQ(e["clip"], (nlohmann::json{0, 10, 320, 80}));
       }},
      {"unclipped", [&] { box->setClipsToBounds(false); },
       [](const nlohmann::json& e) { EXPECT_FALSE(e.contains("clip")); }},
  };
  for (const auto& c : cases) {
    c.change();
    c.check(entryOf(*label));
    EXPECT_EQ(entryOf(*label), entryOf(*label)) << c.what << ": a second model differs";
  }
}

TEST_F(ScreenModelAfterChanges, AFrameOrClipIsWrittenOnlyWhereItDiffersFromTheParents) {
  // The label sits in a view that does not clip, inside one that does and that another view
  // covers exactly.
  auto inner = std::make_shared<UIView>(CGRectMake(0, 0, 320, 200));
  auto cover = std::make_shared<UIView>(CGRectMake(0, 0, 320, 80));
  box->setClipsToBounds(true);
  window->addSubview(box);
  box->addSubview(inner);
  box->addSubview(cover);
  inner->addSubview(label);
  const nlohmann::json screen = application.screen();
  // Each entry's place, taking the parent's where it is left out, as the page does.
  const nlohmann::json whole = {0, 0, 320, 480};
  std::map<uint64_t, nlohmann::json> frames, clips;
  for (const auto& entry : screen["views"]) {
    EXPECT_FALSE(entry.contains("alpha")) << entry;
    const auto parent = entry.find("parent");
    const bool root = parent == entry.end();
    frames[entry["id"]] = entry.value("frame", root ? whole : frames.at(*parent));
    clips[entry["id"]] = entry.value("clip", root ? whole : clips.at(*parent));
  }
  const struct {
    const UIView& view;
    bool framed, clipped;
    nlohmann::json frame, clip;
  } expected[] = {
      {*window, false, false, whole, whole},
      {*box, true, false, {0, 0, 320, 80}, whole},
      {*inner, true, true, {0, 0, 320, 200}, {0, 0, 320, 80}},
      {*cover, false, true, {0, 0, 320, 80}, {0, 0, 320, 80}},
      {*label, true, false, {0, 40, 320, 30}, {0, 0, 320, 80}},
  };
  for (const auto& e : expected) {
    const nlohmann::json entry = entryOf(e.view);
    EXPECT_EQ(entry.contains("frame"), e.framed) << entry;
    EXPECT_EQ(entry.contains("clip"), e.clipped) << entry;
    EXPECT_EQ(frames.at(e.view.viewId()), e.frame) << entry;
    EXPECT_EQ(clips.at(e.view.viewId()), e.clip) << entry;
  }
}

TEST_F(ScreenModelAfterChanges, AButtonShowsItsTitleLabelsNewTextAndAGoneViewIsGone) {
  ASSERT_EQ(entryOf(*button)["title"], "Go");
  button->titleLabel().setText("Stop");
  EXPECT_EQ(entryOf(*button)["title"], "Stop");
  EXPECT_EQ(entryOf(*button)["tapText"], "Stop");

  label->removeFromSuperview();
  EXPECT_TRUE(entryOf(*label).is_null());
  window->addSubview(label);
  EXPECT_EQ(entryOf(*label)["text"], "First");
}

#ifndef NDEBUG
// A view whose drawn state changes behind its setters.
class UnannouncedLabel final : public UIView {
 public:
  using UIView::UIView;
  void describe(JsonWriter& entry) const override {
    UIView::describe(entry);
    entry.member("text", text);
  }
  std::string text = "before";
};

TEST_F(ScreenModelAfterChanges, AChangeThatDoesNotSaySoIsCaughtInDebugBuilds) {
  auto sneaky = std::make_shared<UnannouncedLabel>(CGRectMake(0, 100, 100, 20));
  window->addSubview(sneaky);
  application.screenText();
  sneaky->text = "after";
  EXPECT_DEATH(application.screenText(), "changed without saying so");
  sneaky->setNeedsDisplay();
  EXPECT_NE(application.screenText().find("\"after\""), std::string::npos);
}
#endif

}  // namespace
}  // namespace velmora
