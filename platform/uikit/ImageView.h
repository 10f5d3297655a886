/*
 * A view that holds a shared image and takes no touches. Setting an image only swaps the pointer,
 * and a null image is allowed.
 */
#pragma once

#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"

namespace platform {

class ImageView : public View {
public:
    explicit ImageView(Rect frame = {}, std::shared_ptr<Image> image = nullptr) : View(frame), image_(std::move(image)) {
        setUserInteractionEnabled(false);
    }
    const runtime::Class& objectClass() const override;

    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }

private:
    std::shared_ptr<Image> image_;
};

} // namespace platform
