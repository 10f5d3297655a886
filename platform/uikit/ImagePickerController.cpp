#include "platform/uikit/ImagePickerController.h"

namespace platform {

const runtime::Class& ImagePickerController::registerClass() {
    static runtime::Class& cls = [] () -> runtime::Class& {
        ViewController::registerClass();
        return runtime::Class::define("UIImagePickerController", "UIViewController");
    }();
    return cls;
}

[[maybe_unused]] const runtime::Class& kImagePickerClassAtLoad = ImagePickerController::registerClass();

ImagePickerController::ImagePickerController() = default;

ImagePickerController::ImagePickerController(ImagePickerControllerSourceType sourceType) : sourceType_(sourceType) {}

const runtime::Class& ImagePickerController::objectClass() const { return registerClass(); }

} // namespace platform
