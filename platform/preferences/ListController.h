#pragma once
// The preferences framework's list page: rows made from specifiers, shown in a
// table, each row asking its target (normally the page) for its value by getter
// selector and handing changes to its setter. Link rows create their detail page
// by class name (ControllerRegistry) and push it, or present it modally inside
// its host when the detail is a setup controller; button rows run their action;
// switch rows go through getter and setter; editable text rows are edited in a
// text field that becomes the first responder, and the typed text becomes the
// row's value when the editing ends.
//
// Pages are made with std::make_shared and then initialised with
// initForContentSize(), so that they can hand out weak references to themselves.
// The page's view starts at the content size; its container then gives it the
// frame of the place it is shown in, and the rows follow that width.

#include "platform/preferences/Specifier.h"
#include "platform/preferences/SpecifierCell.h"
#include "platform/preferences/SpecifierTarget.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class RootController;

class ListController : public ViewController, public SpecifierTarget {
public:
    using Specifiers = std::vector<std::shared_ptr<Specifier>>;

    ListController();
    ~ListController() override;
    const runtime::Class& objectClass() const override;
    // "PSListController", defined under "PSViewController" and "UIViewController";
    // page classes define theirs under it.
    static const runtime::Class& registerClass();

    // initForContentSize: subclasses call the base first.
    virtual void initForContentSize(Size size);
    Size contentSize() const { return contentSize_; }

    // The row that opened this page, and the page it was opened from.
    std::shared_ptr<Specifier> specifier() const { return specifier_; }
    void setSpecifier(std::shared_ptr<Specifier> specifier) { specifier_ = std::move(specifier); }
    std::shared_ptr<ListController> parentController() const { return parent_.lock(); }
    void setParentController(std::weak_ptr<ListController> parent) { parent_ = std::move(parent); }
    // The Settings app's root navigation controller, or null outside the Settings app.
    static RootController* rootController();

    // ---- Rows
    // loadSpecifiersFromPlistName:target: reads "<Name>.plist" from the folder of
    // the bundle that registered this page's class. An unreadable or missing list
    // gives no rows.
    Specifiers loadSpecifiersFromPlistName(const std::string& name, const std::shared_ptr<SpecifierTarget>& target);
    Specifiers loadSpecifiersFromPlistName(const std::string& name);
    // Parses a specifier list (the file's root dictionary) with the given target.
    static Specifiers specifiersFromDictionary(const Dictionary& list, const std::shared_ptr<SpecifierTarget>& target);

    const Specifiers& specifiers() const { return specifiers_; }
    void setSpecifiers(Specifiers specifiers);
    void addSpecifiers(const Specifiers& specifiers);
    void insertSpecifier(std::shared_ptr<Specifier> specifier, std::size_t index);
    void removeSpecifier(const std::shared_ptr<Specifier>& specifier, bool animated = false);
    void removeSpecifierID(const std::string& identifier, bool animated = false);
    void removeAllSpecifiers();
    std::shared_ptr<Specifier> specifierForID(const std::string& identifier) const;
    // The first row whose label is the text, else the first whose identifier is.
    std::shared_ptr<Specifier> specifierForLabelOrID(const std::string& text) const;
    // The editable text rows in display order.
    Specifiers editableTextSpecifiers() const;

    void reloadSpecifier(const std::shared_ptr<Specifier>& specifier, bool animated = false);
    void reloadSpecifierID(const std::string& identifier, bool animated = false);
    void reloadSpecifiers();

    // readPreferenceValue: the getter's answer, else the row's "value" property;
    // an edited row's live text (absent when empty).
    Value readPreferenceValue(Specifier& specifier);
    // setPreferenceValue:specifier: the setter when the row has one, else the
    // row's "value" property; an edited row's field shows it too.
    void setPreferenceValue(const Value& value, Specifier& specifier);

    // ---- The table
    // The rows in the grouped style, inset from the page's sides, laid out from
    // the page's own width; the table scrolls when they are taller than the page.
    const std::shared_ptr<ScrollView>& table();
    bool isTableEnabled();
    // Room above the first row (a page may put its own views there).
    void setTableHeaderHeight(double height);
    std::shared_ptr<SpecifierCell> cellForSpecifier(const Specifier& specifier) const;

    // ---- What a touch on a row does
    // Link: opens the detail page; button: runs the action; switch: flips it;
    // editable text: begins editing it.
    virtual void selectSpecifier(const std::shared_ptr<Specifier>& specifier);
    // A person puts a switch row's switch in a position.
    void setSwitchValue(const std::shared_ptr<Specifier>& specifier, bool on);

    // ---- Editing
    void beginEditing(const std::shared_ptr<Specifier>& specifier);
    // Ends the editing of this row (the typed text becomes its value); false when
    // the row was not being edited.
    bool endEditing(const Specifier& specifier);
    void endAllEditing();
    std::shared_ptr<Specifier> editingSpecifier() const { return editing_.lock(); }
    std::shared_ptr<TextField> editingField() const;
    bool isEditing(const Specifier& specifier) const { return editing_.lock().get() == &specifier; }
    // The Return key in the editing field: ends the editing.
    virtual void returnPressed(Specifier& specifier);

    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

protected:
    void loadView() override;

private:
    class EditingDelegate;
    void rebuildTable();
    void refreshCell(SpecifierCell& cell);
    void openDetail(const std::shared_ptr<Specifier>& specifier);

    Size contentSize_{768, 960};
    std::shared_ptr<Specifier> specifier_;
    std::weak_ptr<ListController> parent_;
    Specifiers specifiers_;
    std::shared_ptr<ScrollView> table_;
    std::vector<std::shared_ptr<SpecifierCell>> cells_;
    double headerHeight_ = 0;
    std::weak_ptr<Specifier> editing_;
    std::shared_ptr<EditingDelegate> editingDelegate_;
};

} // namespace platform
