#pragma once
// The image picker: a page that shows the photo library, the saved photos or the
// camera. Apps present it like any other page; what it shows is its source type.

#include "platform/uikit/ViewController.h"

namespace platform {

// The platform's numbers for the sources; other values may be stored and mean
// no source the platform knows.
enum class ImagePickerControllerSourceType : int { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

class ImagePickerController : public ViewController {
public:
    ImagePickerController();
    explicit ImagePickerController(ImagePickerControllerSourceType sourceType);
    const runtime::Class& objectClass() const override;
    static const runtime::Class& registerClass();

    ImagePickerControllerSourceType sourceType() const { return sourceType_; }
    // The title follows the source: "Photos", "Camera" or "Saved Photos".
    void setSourceType(ImagePickerControllerSourceType type);

private:
    ImagePickerControllerSourceType sourceType_ = ImagePickerControllerSourceType::PhotoLibrary;
};

} // namespace platform
