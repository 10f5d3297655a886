#pragma once
// A table view: sections of rows, each row a cell that the data source makes (and
// may take back from the table's reuse queue by identifier), with header and
// footer titles and footer views. The table lays its rows out one under the
// other at 44 points, scrolls like any scroll view, and in editing mode gives each
// row the controls its delegate asks for: the delete control, whose confirmation
// button commits the deletion, and the reorder handle, whose drop the delegate may
// redirect before the data source moves the row.

#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TableViewCell.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Label;
class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath&) const = default;
};

enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewRowAnimation { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6 };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView& table) { return 1; }
    virtual int numberOfRowsInSection(TableView& table, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) = 0;
    virtual std::optional<std::string> titleForHeaderInSection(TableView& table, int section) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooterInSection(TableView& table, int section) { return std::nullopt; }
    virtual bool canEditRowAtIndexPath(TableView& table, IndexPath path) { return true; }
    // Rows get a reorder handle only where the data source moves rows and allows it.
    virtual bool canMoveRowAtIndexPath(TableView& table, IndexPath path) { return false; }
    virtual void commitEditingStyle(TableView& table, TableViewCellEditingStyle style, IndexPath path) {}
    virtual void moveRowAtIndexPath(TableView& table, IndexPath from, IndexPath to) {}
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual std::shared_ptr<View> viewForFooterInSection(TableView& table, int section) { return nullptr; }
    // None: the footer view's own height, or the footer title's.
    virtual std::optional<double> heightForFooterInSection(TableView& table, int section) { return std::nullopt; }
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView& table, IndexPath path) {
        return TableViewCellEditingStyle::Delete;
    }
    virtual std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView& table, IndexPath path) {
        return "Delete";
    }
    virtual bool shouldIndentWhileEditingRowAtIndexPath(TableView& table, IndexPath path) { return true; }
    virtual IndexPath targetIndexPathForMoveFromRowAtIndexPath(TableView& table, IndexPath from, IndexPath proposed) {
        return proposed;
    }
    virtual void didSelectRowAtIndexPath(TableView& table, IndexPath path) {}
};

class TableView : public ScrollView {
public:
    static constexpr double kRowHeight = 44;
    // How far the grouped style sets its groups in from the sides: more on a wide table.
    static double groupedInset(double width) { return width < 400 ? 10 : 30; }

    TableView(Rect frame, TableViewStyle style);
    ~TableView() override;
    const runtime::Class& objectClass() const override;

    // A new width lays the rows out again.
    void setFrame(const Rect& frame) override;
    TableViewStyle style() const { return style_; }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Asks the data source for everything again and lays the rows out.
    void reloadData();
    // The rows are gone from the data source already; the table follows it.
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    // A cell put back for reuse under the identifier, or null.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath path) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    const std::optional<std::string>& headerTitle(int section) const;
    const std::optional<std::string>& footerTitle(int section) const;
    std::shared_ptr<View> footerView(int section) const;

    // ---- Editing
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    bool allowsSelectionDuringEditing() const { return selectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool allows) { selectionDuringEditing_ = allows; }

    // ---- What a person does
    // A touch on a row: selects it and tells the delegate, unless editing forbids
    // selection; a touch while a delete confirmation shows only hides it.
    void touchRow(TableViewCell& cell);
    // The row's delete control: shows its confirmation button. False when the
    // row has no delete control now.
    bool showDeleteConfirmation(IndexPath path);
    void hideDeleteConfirmation();
    // The confirmation button: commits the deletion. False when it is not shown.
    bool confirmDeletion(IndexPath path);
    // Drags a row by its reorder handle and drops it at the proposed place; the
    // delegate may redirect the drop. The place the row was dropped at, or none
    // when the row cannot be moved or the place is not in the table.
    std::optional<IndexPath> moveRow(IndexPath from, IndexPath proposed);

    // ---- Selection
    void selectRowAtIndexPath(IndexPath path, bool animated = false);
    void deselectRowAtIndexPath(IndexPath path, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }

private:
    struct Section {
        std::optional<std::string> header, footer;
        std::shared_ptr<Label> headerLabel, footerLabel;
        std::shared_ptr<View> footerView;
        std::vector<std::shared_ptr<TableViewCell>> cells;
    };
    void layout();
    void applyEditingControls(TableViewCell& cell, IndexPath path);
    bool valid(IndexPath path) const;
    std::shared_ptr<TableView> keep();

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    std::vector<Section> sections_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reuse_;
    bool editing_ = false;
    bool selectionDuringEditing_ = false;
    std::optional<IndexPath> selected_;
    std::optional<IndexPath> confirming_;
};

} // namespace platform
