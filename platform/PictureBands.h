#pragma once
// How far one picture operation (scaling, colour conversion) is split across threads. An export
// decodes, composes and encodes side by side, each stage on its own thread, while the encoder
// keeps most cores busy: splitting a picture further gains no time there, and every extra band
// costs processor time in waking and parking threads.
namespace mirvo::platform {

inline constexpr int kMaxPictureBands = 2;

}  // namespace mirvo::platform
