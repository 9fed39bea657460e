#pragma once

#include <memory>
#include <string>

#include "toolkit/ui_image.h"
#include "toolkit/ui_image_view.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_view.h"

namespace velmora {

class UITableViewCellDeleteButton;

// One row of a table. From the rear: the background view, the selected background view
// (shown in its place while the cell is selected or highlighted), the content view (the
// image at its left, the optional text label, and whatever the data source adds), then the
// separator line and the editing controls. While selected or highlighted every label in the
// content view draws its highlighted text colour.
//
// The table places cells, sets their selection, editing and separator state, and keeps
// leftover cells for reuse by their reuse identifier; a reused cell keeps its own subviews.
// Main thread only.
class UITableViewCell final : public UIView {
 public:
  // initWithFrame:reuseIdentifier:. An empty identifier makes a cell that is never reused.
  UITableViewCell(CGRect frame, std::string reuseIdentifier);

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  const std::shared_ptr<UIView>& contentView() const { return contentView_; }

  // The image shown at the left edge of the content view, vertically centred; none hides it.
  std::shared_ptr<UIImage> image() const;
  void setImage(std::shared_ptr<UIImage> image);
  // Null until an image is first set.
  const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
  // The platform's default label, made on first use, right of the image.
  const std::shared_ptr<UILabel>& textLabel();

  const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<UIView> view);
  const std::shared_ptr<UIView>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<UIView> view);

  bool isSelected() const { return selected_; }
  // The animated flags change nothing: the screen model has no time, changes show at once.
  void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted, bool animated = false);

  CGFloat indentationWidth() const { return indentationWidth_; }
  void setIndentationWidth(CGFloat width) { indentationWidth_ = width; }

  bool isEditing() const { return editing_; }
  // Editing shows the delete control at the left and moves the content view right of it.
  void setEditing(bool editing, bool animated = false);
  bool showingDeleteConfirmation() const { return showingDeleteConfirmation_; }

  void layoutSubviews() override;
  UIView* hitTest(CGPoint point) override;
  bool respondsToTap() const override { return departing_ == nullptr; }
  const char* kind() const override { return "cell"; }
  void describe(JsonWriter& entry) const override;
  // What the row shows: the text of its content view.
  std::string tapText() const override;

 private:
  friend class UITableView;
  friend class UITableViewCellDeleteButton;

  // Hooks of the table. prepareForReuse clears the row state of a cell leaving the pool.
  void prepareForReuse();
  void setShowingDeleteConfirmation(bool showing);
  void setSeparatorVisible(bool visible);
  // A cell that leaves with a row animation: it stays where its row was, takes no touches,
  // and the screen model carries the animation's name ("right") for front-ends to play.
  void setDeparting(const char* animation) { setDisplayed(departing_, animation); }
  bool isDeparting() const { return departing_ != nullptr; }
  // A tap on one of the delete buttons, handed on to the table holding the cell.
  void deleteButtonTapped(bool confirm);

  void updateSelectionLook();
  void updateEditingLook();

  std::string reuseIdentifier_;
  std::shared_ptr<UIView> contentView_;
  std::shared_ptr<UIImageView> imageView_;
  std::shared_ptr<UILabel> textLabel_;
  std::shared_ptr<UIView> backgroundView_;
  std::shared_ptr<UIView> selectedBackgroundView_;
  std::shared_ptr<UIView> separator_;
  std::shared_ptr<UITableViewCellDeleteButton> deleteControl_;
  std::shared_ptr<UITableViewCellDeleteButton> deleteConfirmation_;
  bool selected_ = false;
  bool highlighted_ = false;
  bool editing_ = false;
  bool showingDeleteConfirmation_ = false;
  CGFloat indentationWidth_ = 10;
  const char* departing_ = nullptr;
};

}  // namespace velmora
