#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/modal_view.h"
#include "toolkit/ns_object.h"

namespace velmora {

class UIActionSheet;
class UIButton;
class UILabel;

// Action sheet styles as the platform numbers them.
enum UIActionSheetStyle : int {
  UIActionSheetStyleDefault = 0,
  UIActionSheetStyleBlackOpaque = 1,
  UIActionSheetStyleBlackTranslucent = 2,
};

// What an action sheet tells its delegate. Every method is optional.
class UIActionSheetDelegate {
 public:
  virtual ~UIActionSheetDelegate() = default;
  // A button was pressed; the sheet closes right after.
  virtual void clickedButtonAtIndex(UIActionSheet& /*actionSheet*/, int /*buttonIndex*/) {}
};

// A modal panel across the bottom of the screen with stacked buttons: the destructive
// button (red) is 0, the other buttons follow, the cancel button (dark) comes last. Without
// a destructive button the other buttons count from 0. An empty title shows none.
//
// Make it with std::make_shared; the application keeps it while it is queued or on screen.
class UIActionSheet final : public ModalView {
 public:
  UIActionSheet(std::string title, UIActionSheetDelegate* delegate,
                std::optional<std::string> cancelButtonTitle,
                std::optional<std::string> destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles);

  const std::string& title() const { return title_; }
  std::shared_ptr<UIActionSheetDelegate> delegate() const { return delegate_.lock(); }

  int actionSheetStyle() const { return style_; }
  void setActionSheetStyle(int style);

  int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
  // -1 when there is none.
  int cancelButtonIndex() const { return cancelIndex_; }
  int destructiveButtonIndex() const { return destructiveIndex_; }
  std::string buttonTitleAtIndex(int index) const;

  // Shows the sheet along the bottom edge of `view` (the bottom of the screen at most).
  void showInView(const UIView& view);
  // As a press of the button would: tells the delegate, then closes. An index that names no
  // button closes the sheet without telling the delegate.
  void dismissWithClickedButtonIndex(int index, bool animated);

  void layoutSubviews() override;
  const char* kind() const override { return "actionSheet"; }
  void describe(JsonWriter& entry) const override;
  // One at a time on screen: not worth tracking; written afresh.
  std::optional<uint64_t> displayRevision() const override { return std::nullopt; }

 protected:
  void willPresent() override {}
  CGRect presentedFrame(CGRect screenBounds) override;

 private:
  void applyStyle();
  // Places the title, message, fields and buttons; gives the height they need.
  CGFloat placeContent();

  std::string title_;
  WeakReference<UIActionSheetDelegate> delegate_;
  std::vector<std::string> buttonTitles_;
  int cancelIndex_ = -1;
  int destructiveIndex_ = -1;
  int style_ = UIActionSheetStyleDefault;
  CGFloat bottomEdge_ = 0;
  std::shared_ptr<UILabel> titleLabel_;
  std::vector<std::shared_ptr<UIButton>> buttons_;
};

}  // namespace velmora
