#include "app/model/settings/AppSettings.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <system_error>

#include "core/BackgroundCatalog.h"
#include "core/SideMediaPlans.h"

namespace mirvo::app {

namespace {

constexpr std::array<std::string_view, 3> kCameraIntensityRaw = {"subtle", "balanced", "dramatic"};
constexpr std::array<std::string_view, 3> kAspectRaw = {"16:9", "9:16", "1:1"};
constexpr std::array<std::string_view, 3> kResolutionRaw = {"1080p", "1440p", "4K"};

template <class E, std::size_t N>
std::optional<E> fromRaw(const std::array<std::string_view, N>& names, std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == raw) return static_cast<E>(i);
    return std::nullopt;
}

// A present, non-null key replaces the field; a malformed value fails the decode.
template <class T>
void take(const json::Node& n, std::string_view key, T& field) {
    if (auto child = n.find(key)) field = child->as<T>();
}

template <class E>
void takeEnum(const json::Node& n, std::string_view key, E& field,
              std::optional<E> (*fromRawValue)(std::string_view)) {
    auto child = n.find(key);
    if (!child) return;
    const std::string raw = child->asString();
    const auto value = fromRawValue(raw);
    if (!value) child->fail("unknown value \"" + raw + "\"");
    field = *value;
}

}  // namespace

std::string_view rawValue(AppSettings::CameraIntensity value) {
    return kCameraIntensityRaw[static_cast<std::size_t>(value)];
}
std::string_view rawValue(AppSettings::Aspect value) {
    return kAspectRaw[static_cast<std::size_t>(value)];
}
std::string_view rawValue(AppSettings::Resolution value) {
    return kResolutionRaw[static_cast<std::size_t>(value)];
}

std::optional<AppSettings::CameraIntensity> cameraIntensityFromRawValue(std::string_view raw) {
    return fromRaw<AppSettings::CameraIntensity>(kCameraIntensityRaw, raw);
}
std::optional<AppSettings::Aspect> aspectFromRawValue(std::string_view raw) {
    return fromRaw<AppSettings::Aspect>(kAspectRaw, raw);
}
std::optional<AppSettings::Resolution> resolutionFromRawValue(std::string_view raw) {
    return fromRaw<AppSettings::Resolution>(kResolutionRaw, raw);
}

std::filesystem::path AppSettings::fileURL() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const std::filesystem::path folder =
        std::filesystem::path(QFile::encodeName(data).toStdString()) / "Mirvo";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder / "settings.json";
}

StyleSpec::Background AppSettings::background(const DesktopPicture& desktopPicture) const {
    if (backgroundID == "custom" && customBackgroundPath)
        return StyleSpec::Background::image(*customBackgroundPath);
    if (backgroundID == "desktop" && desktopPicture) {
        if (auto path = desktopPicture()) return StyleSpec::Background::image(*path);
    }
    constexpr std::string_view kWallpaper = "wallpaper:";
    if (std::string_view(backgroundID).starts_with(kWallpaper))
        return StyleSpec::Background::image(backgroundID.substr(kWallpaper.size()));
    // "custom" without a path and "desktop" without a picture land here too, and no preset has
    // those ids.
    if (auto preset = BackgroundCatalog::preset(backgroundID)) return preset->background;
    return StyleSpec::Background::linearGradient("#2A2E3D", "#0C0E14");
}

StyleSpec AppSettings::styleSpec(const DesktopPicture& desktopPicture) const {
    StyleSpec style;
    style.background = background(desktopPicture);
    style.padding = padding;
    style.cornerRadius = cornerRadius;
    style.shadowOpacity = shadowOpacity;
    style.shadowRadius = 60;
    style.shadowOffsetY = 20;
    style.cursorScale = cursorScale;
    style.cursorAutoHide = cursorAutoHide;
    style.motionBlur = motionBlur;
    style.fillsCanvas = cropToFill;
    // The renderer draws three pointer styles; "hand" and "arrow" both are its system pointer.
    if (pointerStyle == "circle" || pointerStyle == "hidden")
        style.cursorStyle = pointerStyle;
    else
        style.cursorStyle = "system";
    return style;
}

void to_json(json::Json& j, const AppSettings& s) {
    j = json::Json::object();
    j["cameraIntensity"] = std::string(rawValue(s.cameraIntensity));
    j["typingSpeed"] = s.typingSpeed;
    j["idleThreshold"] = s.idleThreshold;
    j["cutIdle"] = s.cutIdle;
    j["backgroundID"] = s.backgroundID;
    json::putOptional(j, "customBackgroundPath", s.customBackgroundPath);
    j["padding"] = s.padding;
    j["cornerRadius"] = s.cornerRadius;
    j["shadowOpacity"] = s.shadowOpacity;
    j["cursorScale"] = s.cursorScale;
    j["cursorAutoHide"] = s.cursorAutoHide;
    j["showKeystrokes"] = s.showKeystrokes;
    j["motionBlur"] = s.motionBlur;
    j["pointerOnClick"] = s.pointerOnClick;
    j["pointerStyle"] = s.pointerStyle;
    j["clickSFX"] = s.clickSFX;
    j["whooshSFX"] = s.whooshSFX;
    j["musicGainDb"] = s.musicGainDb;
    j["recordNarration"] = s.recordNarration;
    j["showCaptions"] = s.showCaptions;
    j["narrationGainDb"] = s.narrationGainDb;
    j["recordSystemAudio"] = s.recordSystemAudio;
    j["systemAudioGainDb"] = s.systemAudioGainDb;
    j["semanticEdit"] = s.semanticEdit;
    j["recordWebcam"] = s.recordWebcam;
    j["webcamCorner"] = s.webcamCorner;
    j["webcamSize"] = s.webcamSize;
    j["webcamShape"] = s.webcamShape;
    j["webcamRing"] = s.webcamRing;
    j["webcamRoundness"] = s.webcamRoundness;
    j["webcamMirror"] = s.webcamMirror;
    j["webcamZoom"] = s.webcamZoom;
    j["webcamShadow"] = s.webcamShadow;
    j["webcamEnhance"] = s.webcamEnhance;
    j["webcamBlurBackground"] = s.webcamBlurBackground;
    j["autoCheckUpdates"] = s.autoCheckUpdates;
    j["microphoneID"] = s.microphoneID;
    j["cameraID"] = s.cameraID;
    j["countdownSeconds"] = s.countdownSeconds;
    j["muteNotifications"] = s.muteNotifications;
    j["focusOnShortcut"] = s.focusOnShortcut;
    j["focusOffShortcut"] = s.focusOffShortcut;
    j["exportFormat"] = s.exportFormat;
    j["revealAfterExport"] = s.revealAfterExport;
    j["titleCard"] = s.titleCard;
    j["endCard"] = s.endCard;
    j["endCardHeading"] = s.endCardHeading;
    j["endCardLine"] = s.endCardLine;
    j["titleCardText"] = s.titleCardText;
    j["cardDesign"] = s.cardDesign;
    j["cardAccentHex"] = s.cardAccentHex;
    j["cardSeconds"] = s.cardSeconds;
    j["shortcuts"] = s.shortcuts;
    j["aspect"] = std::string(rawValue(s.aspect));
    j["resolution"] = std::string(rawValue(s.resolution));
    j["fps"] = s.fps;
    j["cropToFill"] = s.cropToFill;
}

void from_json(const json::Node& n, AppSettings& s) {
    // In declaration order, so that the two derived defaults see the fields they follow.
    takeEnum(n, "cameraIntensity", s.cameraIntensity, &cameraIntensityFromRawValue);
    take(n, "typingSpeed", s.typingSpeed);
    take(n, "idleThreshold", s.idleThreshold);
    take(n, "cutIdle", s.cutIdle);
    take(n, "backgroundID", s.backgroundID);
    s.customBackgroundPath = n.getOptional<std::string>("customBackgroundPath");
    take(n, "padding", s.padding);
    take(n, "cornerRadius", s.cornerRadius);
    take(n, "shadowOpacity", s.shadowOpacity);
    take(n, "cursorScale", s.cursorScale);
    take(n, "cursorAutoHide", s.cursorAutoHide);
    take(n, "showKeystrokes", s.showKeystrokes);
    take(n, "motionBlur", s.motionBlur);
    take(n, "pointerOnClick", s.pointerOnClick);
    s.pointerStyle = n.getOr<std::string>("pointerStyle", s.pointerOnClick ? "hand" : "arrow");
    take(n, "clickSFX", s.clickSFX);
    take(n, "whooshSFX", s.whooshSFX);
    take(n, "musicGainDb", s.musicGainDb);
    take(n, "recordNarration", s.recordNarration);
    take(n, "showCaptions", s.showCaptions);
    take(n, "narrationGainDb", s.narrationGainDb);
    take(n, "recordSystemAudio", s.recordSystemAudio);
    take(n, "systemAudioGainDb", s.systemAudioGainDb);
    take(n, "semanticEdit", s.semanticEdit);
    take(n, "recordWebcam", s.recordWebcam);
    take(n, "webcamCorner", s.webcamCorner);
    take(n, "webcamSize", s.webcamSize);
    take(n, "webcamShape", s.webcamShape);
    take(n, "webcamRing", s.webcamRing);
    s.webcamRoundness =
        n.getOr<double>("webcamRoundness", WebcamPlan::roundnessForShape(s.webcamShape));
    take(n, "webcamMirror", s.webcamMirror);
    take(n, "webcamZoom", s.webcamZoom);
    take(n, "webcamShadow", s.webcamShadow);
    take(n, "webcamEnhance", s.webcamEnhance);
    take(n, "webcamBlurBackground", s.webcamBlurBackground);
    take(n, "autoCheckUpdates", s.autoCheckUpdates);
    take(n, "microphoneID", s.microphoneID);
    take(n, "cameraID", s.cameraID);
    take(n, "countdownSeconds", s.countdownSeconds);
    take(n, "muteNotifications", s.muteNotifications);
    take(n, "focusOnShortcut", s.focusOnShortcut);
    take(n, "focusOffShortcut", s.focusOffShortcut);
    take(n, "exportFormat", s.exportFormat);
    take(n, "revealAfterExport", s.revealAfterExport);
    take(n, "titleCard", s.titleCard);
    take(n, "endCard", s.endCard);
    take(n, "endCardHeading", s.endCardHeading);
    take(n, "endCardLine", s.endCardLine);
    take(n, "titleCardText", s.titleCardText);
    take(n, "cardDesign", s.cardDesign);
    take(n, "cardAccentHex", s.cardAccentHex);
    take(n, "cardSeconds", s.cardSeconds);
    if (auto shortcuts = n.find("shortcuts")) {
        shortcuts->requireObject();
        std::map<std::string, KeyCombo> combos;
        const json::Json& object = shortcuts->value();
        for (auto it = object.begin(); it != object.end(); ++it)
            combos.emplace(it.key(), shortcuts->at(it.key()).as<KeyCombo>());
        s.shortcuts = std::move(combos);
    }
    takeEnum(n, "aspect", s.aspect, &aspectFromRawValue);
    takeEnum(n, "resolution", s.resolution, &resolutionFromRawValue);
    take(n, "fps", s.fps);
    take(n, "cropToFill", s.cropToFill);
}

}  // namespace mirvo::app
