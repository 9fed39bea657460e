// The view tree: tag search order, front/back ordering, layout, hit testing and tap delivery.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/driver.h"
#include "toolkit/ui_application.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_image_view.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_window.h"

namespace velmora {
namespace {

std::shared_ptr<UIView> viewTagged(int32_t tag) {
  auto view = std::make_shared<UIView>();
  view->setTag(tag);
  return view;
}

std::vector<int32_t> tagsOf(const UIView& view) {
  std::vector<int32_t> tags;
  for (const auto& subview : view.subviews()) tags.push_back(subview->tag());
  return tags;
}

// root(0) -> a(1) -> a1(7), a2(8); b(7) -> b1(9). Several views carry 7 on purpose.
struct Tree {
  std::shared_ptr<UIView> root = viewTagged(0);
  std::shared_ptr<UIView> a = viewTagged(1);
  std::shared_ptr<UIView> a1 = viewTagged(7);
  std::shared_ptr<UIView> a2 = viewTagged(8);
  std::shared_ptr<UIView> b = viewTagged(7);
  std::shared_ptr<UIView> b1 = viewTagged(9);
  Tree() {
    root->addSubview(a);
    a->addSubview(a1);
    a->addSubview(a2);
    root->addSubview(b);
    b->addSubview(b1);
  }
};

TEST(ViewWithTag, SearchesTheReceiverFirstThenDepthFirstFromTheRear) {
  Tree tree;
  struct Case {
    int32_t tag;
    std::shared_ptr<UIView> expected;
  };
  const std::vector<Case> cases = {
      {0, tree.root},                // the receiver itself, although no subview has 0 either
      {1, tree.a},    {7, tree.a1},  // a1 lies deeper than b but comes first depth-first
      {8, tree.a2},   {9, tree.b1}, {42, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tree.root->viewWithTag(c.tag), c.expected) << "tag " << c.tag;
  }
  // Searching from b finds b for its own tag, not a1.
  EXPECT_EQ(tree.b->viewWithTag(7), tree.b);
}

TEST(SubviewOrder, AddBringAndSendKeepOneOrder) {
  struct Case {
    std::string name;
    void (*change)(UIView& parent, const std::vector<std::shared_ptr<UIView>>& kids);
    std::vector<int32_t> expected;
  };
  const std::vector<Case> cases = {
      {"add puts on top", [](UIView&, const auto&) {}, {1, 2, 3}},
      {"bring the rearmost to the front",
       [](UIView& p, const auto& k) { p.bringSubviewToFront(k[0]); },
       {2, 3, 1}},
      {"send the frontmost to the back",
       [](UIView& p, const auto& k) { p.sendSubviewToBack(k[2]); },
       {3, 1, 2}},
      {"adding a subview again moves it on top",
       [](UIView& p, const auto& k) { p.addSubview(k[0]); },
       {2, 3, 1}},
      {"an absent view is ignored",
       [](UIView& p, const auto&) {
         p.bringSubviewToFront(nullptr);
         p.sendSubviewToBack(nullptr);
       },
       {1, 2, 3}},
      {"a view that is not a subview is ignored",
       [](UIView& p, const auto&) {
         auto stranger = viewTagged(9);
         p.bringSubviewToFront(stranger);
         p.sendSubviewToBack(stranger);
       },
       {1, 2, 3}},
  };
  for (const auto& c : cases) {
    auto parent = std::make_shared<UIView>();
    std::vector<std::shared_ptr<UIView>> kids = {viewTagged(1), viewTagged(2), viewTagged(3)};
    for (auto& kid : kids) parent->addSubview(kid);
    c.change(*parent, kids);
    EXPECT_EQ(tagsOf(*parent), c.expected) << c.name;
  }
}

TEST(SubviewOrder, MovingAViewTakesItFromItsFormerParent) {
  auto first = std::make_shared<UIView>();
  auto second = std::make_shared<UIView>();
  auto child = viewTagged(5);
  first->addSubview(child);
  second->addSubview(child);
  EXPECT_TRUE(first->subviews().empty());
  EXPECT_EQ(child->superview(), second.get());
}

// A view that logs each of its layouts by tag, and may mark other views while it lays out.
class LoggingView final : public UIView {
 public:
  LoggingView(int32_t tag, std::vector<int32_t>& log) : log_(log) { setTag(tag); }
  void layoutSubviews() override {
    log_.push_back(tag());
    for (UIView* view : marks) view->setNeedsLayout();
    marks.clear();
  }
  std::vector<UIView*> marks;  // marked during the next layout only

 private:
  std::vector<int32_t>& log_;
};

// Layout reaches every view marked, however deep, and only those, in one pass from the root:
// one marked by a layout above it in the same pass, one marked after its turn in the next.
TEST(Layout, EveryMarkedViewIsLaidOutOnceAndNoOtherIs) {
  std::vector<int32_t> log;
  const auto make = [&log](int32_t tag) { return std::make_shared<LoggingView>(tag, log); };
  // root(1) -> a(2) -> a1(3) -> a1x(4); root -> b(5) -> b1(6)
  auto root = make(1), a = make(2), a1 = make(3), a1x = make(4), b = make(5), b1 = make(6);
  root->addSubview(a);
  a->addSubview(a1);
  a1->addSubview(a1x);
  root->addSubview(b);
  b->addSubview(b1);
  root->layoutIfNeeded();
  EXPECT_EQ(log, (std::vector<int32_t>{1, 2, 3, 4, 5, 6})) << "a new tree is laid out whole";

  const auto pass = [&] {
    log.clear();
    root->layoutIfNeeded();
    return log;
  };
  EXPECT_TRUE(pass().empty()) << "nothing marked";
  a1x->setNeedsLayout();
  b1->setNeedsLayout();
  EXPECT_EQ(pass(), (std::vector<int32_t>{4, 6})) << "the deep marked views only";

  auto late = make(7);
  a1->addSubview(late);
  EXPECT_EQ(pass(), (std::vector<int32_t>{3, 7})) << "a view added, and the view it went into";

  a->setNeedsLayout();
  a->marks = {a1x.get()};
  EXPECT_EQ(pass(), (std::vector<int32_t>{2, 4})) << "marked by a layout above it: same pass";

  b->setNeedsLayout();
  b->marks = {a1.get()};
  EXPECT_EQ(pass(), (std::vector<int32_t>{5})) << "marked after its turn";
  EXPECT_EQ(pass(), (std::vector<int32_t>{3})) << "so laid out by the next pass";
  EXPECT_TRUE(pass().empty());
}

// A window with a button and whatever a test lays over it.
class HitTesting : public ::testing::Test {
 protected:
  void SetUp() override {
    button->setFrame(CGRectMake(10, 100, 100, 40));
    button->setTapHandler([this] { ++taps; });
    window->addSubview(button);
    window->makeKeyAndVisible();
  }

  UIApplication application;
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>();
  std::shared_ptr<UIButton> button = std::make_shared<UIButton>(UIButtonStyle::barPlain, "Go");
  int taps = 0;
};

TEST_F(HitTesting, ALabelOverAButtonLetsTheTapThrough) {
  auto overlay = std::make_shared<UILabel>(CGRectMake(0, 90, 320, 60));
  overlay->setText("Title");
  window->addSubview(overlay);
  auto image = std::make_shared<UIImageView>(nullptr);
  image->setFrame(CGRectMake(0, 90, 320, 60));
  window->addSubview(image);

  EXPECT_EQ(application.hitTest(CGPoint{50, 120}), button.get());
  EXPECT_TRUE(application.handleEvent(TapEvent{{50, 120}}));
  EXPECT_EQ(taps, 1);
}

TEST_F(HitTesting, AViewThatTakesTouchesOverTheButtonTakesTheTap) {
  auto cover = std::make_shared<UIView>(CGRectMake(0, 90, 320, 60));
  window->addSubview(cover);
  const ToolkitStatus status = application.handleEvent(TapEvent{{50, 120}});
  EXPECT_FALSE(status);
  EXPECT_NE(status.message().find("takes a tap"), std::string::npos) << status.message();
  EXPECT_EQ(taps, 0);
}

TEST_F(HitTesting, HiddenAndTransparentCoversAreSkipped) {
  for (bool hidden : {true, false}) {
    auto cover = std::make_shared<UIView>(CGRectMake(0, 90, 320, 60));
    if (hidden) {
      cover->setHidden(true);
    } else {
      cover->setAlpha(0);
    }
    window->addSubview(cover);
    EXPECT_EQ(application.hitTest(CGPoint{50, 120}), button.get()) << "hidden " << hidden;
    cover->removeFromSuperview();
  }
}

TEST_F(HitTesting, TheScreenModelMarksWhatATapCanReach) {
  auto overlay = std::make_shared<UILabel>(CGRectMake(0, 90, 320, 60));
  overlay->setText("Title");
  window->addSubview(overlay);
  UIDriver driver(application);
  const auto screen = driver.screen();
  const auto point = tapPointForText(screen, "Go");
  ASSERT_TRUE(point);
  EXPECT_TRUE(CGRectMake(10, 100, 100, 40).contains(*point));
  EXPECT_FALSE(tapPointForText(screen, "Title")) << "a label takes no taps";

  EXPECT_TRUE(driver.tapText("Go"));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(driver.tapText("Stop").message(), "no element on screen shows \"Stop\"");

  // Covered by a view that takes touches, the button is no longer touchable.
  window->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 320, 480)));
  EXPECT_FALSE(tapPointForText(driver.screen(), "Go"));
  EXPECT_NE(driver.tapText("Go").message().find("cannot reach"), std::string::npos);
  EXPECT_EQ(taps, 1);
}

TEST_F(HitTesting, ATapOnNothingIsAnError) {
  window->setUserInteractionEnabled(false);
  const ToolkitStatus status = application.handleEvent(TapEvent{{300, 400}});
  EXPECT_EQ(status.message(), "the tap at (300, 400) reaches no view");
}

}  // namespace
}  // namespace velmora
