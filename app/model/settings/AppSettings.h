#pragma once
// The user's settings: one plain value record, stored as "settings.json" in the Mirvo data folder,
// and the framing style derived from it. A value: read and replaced on the GUI thread, handed to
// background work as a copy.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/Json.h"
#include "core/KeyCombo.h"
#include "core/StyleSpec.h"

namespace mirvo::app {

struct AppSettings {
    // Stored as their raw values; the arrays list the cases in the order the pickers show them.
    enum class CameraIntensity { subtle, balanced, dramatic };
    enum class Aspect { wide, vertical, square };
    enum class Resolution { p1080, p1440, p2160 };
    static constexpr std::array kAllCameraIntensities = {
        CameraIntensity::subtle, CameraIntensity::balanced, CameraIntensity::dramatic};
    static constexpr std::array kAllAspects = {Aspect::wide, Aspect::vertical, Aspect::square};
    static constexpr std::array kAllResolutions = {Resolution::p1080, Resolution::p1440,
                                                   Resolution::p2160};

    CameraIntensity cameraIntensity = CameraIntensity::balanced;
    double typingSpeed = 2.4;
    double idleThreshold = 1.6;  // seconds
    bool cutIdle = true;
    // A preset id, "custom", "wallpaper:" followed by an image path, or "desktop".
    std::string backgroundID = "indigo-night";
    std::optional<std::string> customBackgroundPath;
    double padding = 0.055;
    double cornerRadius = 18;
    double shadowOpacity = 0.5;
    double cursorScale = 2;
    bool cursorAutoHide = true;
    bool showKeystrokes = false;
    bool motionBlur = false;
    // The older pointer switch; only decides pointerStyle when a file has none.
    bool pointerOnClick = true;
    std::string pointerStyle = "hand";  // "arrow", "hand", "circle" or "hidden"
    bool clickSFX = true;
    bool whooshSFX = true;
    double musicGainDb = -11;
    bool recordNarration = false;
    bool showCaptions = true;
    double narrationGainDb = 0;
    bool recordSystemAudio = false;
    double systemAudioGainDb = -3;
    bool semanticEdit = true;
    bool recordWebcam = false;
    std::string webcamCorner = "bottomLeft";  // "bottomLeft", "bottomRight", "topLeft", "topRight"
    double webcamSize = 0.24;
    std::string webcamShape = "circle";  // "circle", "rounded" or "square"
    bool webcamRing = true;
    double webcamRoundness = 0.5;
    bool webcamMirror = false;
    double webcamZoom = 1;
    bool webcamShadow = true;
    bool webcamEnhance = false;
    bool webcamBlurBackground = false;
    bool autoCheckUpdates = false;
    std::string microphoneID;  // empty: the system default
    std::string cameraID;      // empty: the system default
    std::int64_t countdownSeconds = 3;
    bool muteNotifications = false;
    std::string focusOnShortcut = "Mirvo Focus On";
    std::string focusOffShortcut = "Mirvo Focus Off";
    std::string exportFormat = "mp4";  // "mp4" or "gif"
    bool revealAfterExport = true;
    bool titleCard = false;
    bool endCard = false;
    std::string endCardHeading = "Try it today";
    std::string endCardLine;
    std::string titleCardText;
    std::string cardDesign = "classic";  // an id of TextCard::designs()
    std::string cardAccentHex = "#7C6CFF";
    double cardSeconds = 2.2;
    // Combinations the user changed, keyed by a ShortcutAction's raw value; any other action
    // uses its default combination.
    std::map<std::string, KeyCombo> shortcuts;
    Aspect aspect = Aspect::wide;
    Resolution resolution = Resolution::p1080;
    double fps = 60;
    bool cropToFill = false;

    bool operator==(const AppSettings&) const = default;

    // "settings.json" in the "Mirvo" folder of the user's data folder (XDG_DATA_HOME, by default
    // ~/.local/share). Creates that folder first; a folder that cannot be made is not an error
    // here, the write that follows fails instead.
    static std::filesystem::path fileURL();

    // The path of the main screen's current desktop picture when there is one that decodes, else
    // none. Asked only for the "desktop" background; an empty function counts as no picture.
    using DesktopPicture = std::function<std::optional<std::string>()>;

    // The canvas background: the custom image, the desktop picture, a "wallpaper:" image, or the
    // preset of that id; a dark gradient when none of them applies.
    StyleSpec::Background background(const DesktopPicture& desktopPicture) const;
    // The framing style of the renderer, the live preview, the screenshot editor and card
    // previews.
    StyleSpec styleSpec(const DesktopPicture& desktopPicture) const;
};

std::string_view rawValue(AppSettings::CameraIntensity value);
std::string_view rawValue(AppSettings::Aspect value);
std::string_view rawValue(AppSettings::Resolution value);
// The case with exactly this raw value, or none.
std::optional<AppSettings::CameraIntensity> cameraIntensityFromRawValue(std::string_view raw);
std::optional<AppSettings::Aspect> aspectFromRawValue(std::string_view raw);
std::optional<AppSettings::Resolution> resolutionFromRawValue(std::string_view raw);

// Writes every field under its own name, customBackgroundPath only when it holds a path.
void to_json(json::Json& j, const AppSettings& s);
// A missing or null key keeps its default, except that pointerStyle then follows pointerOnClick
// and webcamRoundness follows webcamShape. A value of the wrong type, an unknown enumeration value
// or an incomplete key combination fails the whole decode (json::DecodeError); values of the
// right type are taken unchecked; other keys are ignored.
void from_json(const json::Node& n, AppSettings& s);

}  // namespace mirvo::app
