#pragma once
// A table row drawn in one pass by the row itself: the cell carries a single
// opaque drawing view over its whole area (less the bottom line, left to the
// platform cell) and hands that view's drawing to drawContentView, which
// subclasses override. Every state change of the cell (editing controls, delete
// confirmation) redraws it.

#include "platform/uikit/TableViewCell.h"

#include <memory>
#include <string>

namespace corvane {

class ABTableViewCell;

// The drawing view: its drawRect asks its cell to drawContentView.
class ABTableViewCellView : public platform::View {
public:
    using View::View;
    const platform::runtime::Class& objectClass() const override;
    void drawRect(platform::Rect rect) override;
};

class ABTableViewCell : public platform::TableViewCell {
public:
    // initWithStyle:reuseIdentifier:
    ABTableViewCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
    const platform::runtime::Class& objectClass() const override;

    void setFrame(const platform::Rect& frame) override;
    void setNeedsDisplay() override;
    void willTransitionToState(unsigned state) override;
    void setHighlighted(bool highlighted, bool animated = false) override;
    void setSelected(bool selected, bool animated = false) override;
    // Draws nothing; subclasses draw their row here.
    virtual void drawContentView(platform::Rect rect) {}

    const std::shared_ptr<ABTableViewCellView>& contentView() const { return contentView_; }

private:
    std::shared_ptr<ABTableViewCellView> contentView_;
};

} // namespace corvane
