#pragma once
// The webcam bubble's two looks: the room behind the speaker blurred while the speaker stays
// sharp, and livelier colours. Both return a picture of the input's size.
#include <QImage>
#include <memory>
#include <optional>

namespace mirvo {

// Finds the person in a small copy of a frame. Debian packages no segmentation model, so the
// shipped segmenter finds nobody and the bubble stays unblurred; tests inject their own.
class PersonSegmenter {
public:
    virtual ~PersonSegmenter() = default;
    // A grey mask (white = person) of any size for the picture, or nothing.
    virtual std::optional<QImage> segment(const QImage& picture) = 0;
};

// One per compositor: scales each frame down for the segmenter and turns its answer into a soft
// mask the size of the frame. Used by one thread at a time.
class PersonMatte {
public:
    static constexpr double kWorkingSize = 288;  // longer side handed to the segmenter

    PersonMatte();  // with the shipped segmenter
    explicit PersonMatte(std::unique_ptr<PersonSegmenter> segmenter);
    ~PersonMatte();
    PersonMatte(PersonMatte&&) noexcept;
    PersonMatte& operator=(PersonMatte&&) noexcept;

    // A mask of the frame's size (Format_Grayscale8, white = person), or nothing: for frames of
    // 8 pixels or less on a side, or when the segmenter finds nobody.
    std::optional<QImage> matte(const QImage& frame);

private:
    std::unique_ptr<PersonSegmenter> m_segmenter;
};

namespace WebcamEffects {

// The room blurred (sigma 3.5 % of the width) behind the person of the matte's mask; the frame
// unchanged when there is no mask.
QImage blurBackground(const QImage& frame, PersonMatte& matte);

// Saturation 1.1, contrast 1.06, brightness 0.02, then vibrance 0.18.
QImage enhance(const QImage& frame);

}  // namespace WebcamEffects

}  // namespace mirvo
