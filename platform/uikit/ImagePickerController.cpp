/*
 * Registers the image picker's runtime class and keeps the page's navigation title in step with
 * its source type. registerClass defines "UIImagePickerController" under "UIViewController" once.
 * Both constructors go through setSourceType, so a new picker has its title from the start.
 */
#include "platform/uikit/ImagePickerController.h"

namespace platform {

const runtime::Class& ImagePickerController::registerClass() {
    static runtime::Class& cls = [] () -> runtime::Class& {
        // Runs the parent's registration first, so it happens before the subclass is defined under
        // it.
        ViewController::registerClass();
        return runtime::Class::define("UIImagePickerController", "UIViewController");
    }();
    return cls;
}

// Registers the class during static initialisation, before any picker is made.
[[maybe_unused]] const runtime::Class& kImagePickerClassAtLoad = ImagePickerController::registerClass();

ImagePickerController::ImagePickerController() { setSourceType(ImagePickerControllerSourceType::PhotoLibrary); }

ImagePickerController::ImagePickerController(ImagePickerControllerSourceType sourceType) { setSourceType(sourceType); }

void ImagePickerController::setSourceType(ImagePickerControllerSourceType type) {
    sourceType_ = type;
    switch (type) {
    case ImagePickerControllerSourceType::PhotoLibrary: navigationItem().title = "Photos"; break;
    case ImagePickerControllerSourceType::Camera: navigationItem().title = "Camera"; break;
    case ImagePickerControllerSourceType::SavedPhotosAlbum: navigationItem().title = "Saved Photos"; break;
    // A stored value outside the three known sources gets an empty title.
    default: navigationItem().title.clear(); break;
    }
}

const runtime::Class& ImagePickerController::objectClass() const { return registerClass(); }

} // namespace platform
