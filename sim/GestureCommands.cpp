// The person's hands that the web page needs beyond a script's first words: the
// delete key, closing an image picker, and a drag resolved through the views
// under it (Gestures).

#include "platform/automation/Automation.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/ImagePickerController.h"
#include "platform/uikit/PopoverController.h"
#include "platform/uikit/PromptView.h"
#include "platform/uikit/TextField.h"
#include "sim/Commands.h"
#include "sim/Driver.h"
#include "sim/Gestures.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace sim {

namespace {

using Error = std::optional<std::string>;

// The whole text must parse as a finite number. Empty text, trailing characters such as "12px",
// and infinities are all rejected.
std::optional<double> parseCoordinate(const std::string& text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The controller that presents an image picker in the front app, or null.
platform::ViewController* pickerPresenter() {
    // This walks from the root, following a presented controller when there is one and otherwise
    // the visible child. It returns the controller whose presented controller is an image picker.
    platform::ViewController* c = platform::Application::shared().rootViewController().get();
    while (c) {
        if (dynamic_cast<platform::ImagePickerController*>(c->presentedViewController().get())) return c;
        c = c->presentedViewController() ? c->presentedViewController().get() : c->visibleChild();
    }
    return nullptr;
}

std::shared_ptr<platform::PopoverController> pickerPopover() {
    // The first visible popover whose content is an image picker is returned.
    for (const auto& popover : platform::PopoverController::visiblePopovers())
        if (dynamic_cast<platform::ImagePickerController*>(popover->contentViewController().get())) return popover;
    return nullptr;
}

} // namespace

// A picker counts as shown in either form: inside a popover or presented by a controller.
bool imagePickerShown() { return pickerPresenter() || pickerPopover(); }

void registerGestureCommands(Driver& driver) {
    driver.addCommand("backspace", "backspace [N]            the delete key N times (1) in the focused field",
                      [](const Driver::Arguments& args, std::ostream&) -> Error {
        int count = 1;
        if (args.size() > 1) return "usage: backspace [N]";
        if (args.size() == 1) {
            auto [end, ec] = std::from_chars(args[0].data(), args[0].data() + args[0].size(), count);
            // N must be the entire argument and lie between 1 and 1000.
            if (ec != std::errc() || end != args[0].data() + args[0].size() || count < 1 || count > 1000)
                return "usage: backspace [N] (N from 1 to 1000)";
        }
        auto field = platform::Automation::focusedField();
        if (!field) return "backspace: no text field has the keyboard";
        // Each key passes the field's delegate, as a typed character does.
        for (int i = 0; i < count && platform::Automation::focusedField() == field; ++i) field->typeKey("\b");
        return std::nullopt;
    });

    driver.addCommand("close", "close                    the Cancel button of the image picker shown (or its popover)",
                      [](const Driver::Arguments& args, std::ostream&) -> Error {
        if (!args.empty()) return "close takes no arguments";
        // An open prompt blocks the picker, so nothing is dismissed while a prompt is up.
        if (auto prompt = platform::Application::shared().topPrompt())
            return "close: the prompt \"" + prompt->title() + "\" is in the way";
        // The popover form is checked before the presented form.
        if (auto popover = pickerPopover()) {
            popover->dismissPopoverAnimated(false);
            return std::nullopt;
        }
        if (auto* presenter = pickerPresenter()) {
            presenter->dismissViewControllerAnimated(false);
            return std::nullopt;
        }
        return "close: no image picker is shown";
    });

    driver.addCommand("drag", "drag X1 Y1 X2 Y2         drag from one point to another: a reorder handle moves its row, else the page scrolls",
                      [&driver](const Driver::Arguments& args, std::ostream& out) -> Error {
        std::optional<double> v[4];
        if (args.size() == 4)
            for (int i = 0; i < 4; ++i) v[i] = parseCoordinate(args[i]);
        if (args.size() != 4 || !v[0] || !v[1] || !v[2] || !v[3]) return "usage: drag X1 Y1 X2 Y2";
        std::string why;
        auto line = Gestures::dragLine({*v[0], *v[1]}, {*v[2], *v[3]}, &why);
        if (!line) return "drag: " + why;
        // The derived move or scroll line runs as if it had been typed, so its errors come from
        // that command.
        return driver.runLine(*line, out);
    });
}

} // namespace sim
