#include "app/model/edit/PlanInputs.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/Text.h"

namespace mirvo::app::PlanInputs {

namespace {

std::int64_t exportHeight(AppSettings::Resolution resolution) {
    switch (resolution) {
        case AppSettings::Resolution::p1080:
            return 1080;
        case AppSettings::Resolution::p1440:
            return 1440;
        case AppSettings::Resolution::p2160:
            return 2160;
    }
    return 1080;
}

// Spaces and tabs (Unicode's space separators and U+0009), but not line breaks: a line break in
// a heading the user typed is kept.
bool isSpace(char32_t c) {
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point of the UTF-8 sequence of `length` bytes at `bytes`. Only a space ends a trim, so
// malformed bytes need no error: whatever they decode to is kept.
char32_t decode(const unsigned char* bytes, std::size_t length) {
    if (length == 1) return bytes[0];
    char32_t c = bytes[0] & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (bytes[i] & 0x3F);
    return c;
}

std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

std::string trimSpaces(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        const std::size_t length = sequenceLength(bytes[begin]);
        if (length == 0 || begin + length > end || !isSpace(decode(bytes + begin, length))) break;
        begin += length;
    }
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (bytes[start] & 0xC0) == 0x80) --start;
        const std::size_t length = sequenceLength(bytes[start]);
        if (length != end - start || !isSpace(decode(bytes + start, length))) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

double offsetOf(const std::optional<SessionMeta>& meta, std::optional<double> SessionMeta::*field) {
    if (!meta) return 0;
    return ((*meta).*field).value_or(0);
}

}  // namespace

std::vector<double> zoomLevels(AppSettings::CameraIntensity intensity) {
    switch (intensity) {
        case AppSettings::CameraIntensity::subtle:
            return {1, 1.25, 1.4, 1.6};
        case AppSettings::CameraIntensity::balanced:
            return {1, 1.35, 1.6, 1.9};
        case AppSettings::CameraIntensity::dramatic:
            return {1, 1.5, 1.8, 2.1};
    }
    return {1, 1.35, 1.6, 1.9};
}

PlanConfig planConfig(const AppSettings& settings) {
    PlanConfig config;
    config.idleThreshold = settings.cutIdle ? settings.idleThreshold : kNeverIdle;
    config.typingSpeed = settings.typingSpeed;
    config.zoomLevels = zoomLevels(settings.cameraIntensity);
    // The pointer style decides; the older pointer switch only chose the style of an older file.
    config.pointerOnClick = settings.pointerStyle == "hand";
    config.clickSFX = settings.clickSFX;
    config.whooshSFX = settings.whooshSFX;
    config.showKeystrokes = settings.showKeystrokes;
    return config;
}

OutputSpec exportOutput(const AppSettings& settings) {
    const std::int64_t height = exportHeight(settings.resolution);
    std::int64_t width = height;
    switch (settings.aspect) {
        case AppSettings::Aspect::wide:
            width = height * 16 / 9;
            break;
        case AppSettings::Aspect::vertical:
            width = height * 9 / 16;
            break;
        case AppSettings::Aspect::square:
            width = height;
            break;
    }
    // Video encoders want even dimensions: 9:16 at 1080 lines is 607 wide before this.
    width &= ~std::int64_t{1};
    return {width, height, settings.fps};
}

OutputSpec previewCanvas(const AppSettings& settings) {
    constexpr std::int64_t kHeight = 720;
    const OutputSpec full = exportOutput(settings);
    const double halfWidth = static_cast<double>(full.width) / static_cast<double>(full.height) *
                             static_cast<double>(kHeight) * 0.5;
    return {2 * static_cast<std::int64_t>(std::trunc(halfWidth)), kHeight, settings.fps};
}

std::optional<SemanticNotes> semantics(const AppSettings& settings,
                                       const std::optional<SemanticNotes>& cached) {
    if (!settings.semanticEdit) return std::nullopt;
    return cached;
}

std::vector<TranscriptSegment> transcript(const AppSettings& settings,
                                          std::vector<TranscriptSegment> cached) {
    if (!settings.showCaptions) {
        for (TranscriptSegment& segment : cached) segment.text.clear();
    }
    return cached;
}

std::optional<NarrationPlan> narration(const AppSettings& settings,
                                       const std::filesystem::path& bundle, bool hasNarrationFile,
                                       const std::optional<SessionMeta>& meta) {
    if (!hasNarrationFile) return std::nullopt;
    return NarrationPlan{(bundle / "narration.wav").string(),
                         offsetOf(meta, &SessionMeta::narrationOffset), settings.narrationGainDb};
}

std::optional<NarrationPlan> systemAudio(const AppSettings& settings,
                                         const std::filesystem::path& bundle,
                                         bool hasSystemAudioFile,
                                         const std::optional<SessionMeta>& meta) {
    if (!hasSystemAudioFile) return std::nullopt;
    return NarrationPlan{(bundle / "system.wav").string(),
                         offsetOf(meta, &SessionMeta::systemAudioOffset),
                         settings.systemAudioGainDb};
}

std::optional<WebcamPlan> webcam(const AppSettings& settings, const std::filesystem::path& bundle,
                                 bool hasWebcamFile, const std::optional<SessionMeta>& meta) {
    if (!hasWebcamFile) return std::nullopt;
    // The roundness is always given: the user's slider wins over the shape's own roundness.
    return WebcamPlan((bundle / "webcam.mov").string(), offsetOf(meta, &SessionMeta::webcamOffset),
                      settings.webcamCorner, settings.webcamSize, settings.webcamShape,
                      settings.webcamRing, settings.webcamRoundness, settings.webcamMirror,
                      settings.webcamZoom, settings.webcamShadow, settings.webcamEnhance,
                      settings.webcamBlurBackground);
}

bool changesExport(const AppSettings& before, const AppSettings& after) {
    // Everything not named here counts: a setting added later is taken to change the movie until
    // it is known not to.
    AppSettings same = after;
    same.exportFormat = before.exportFormat;
    same.revealAfterExport = before.revealAfterExport;
    same.shortcuts = before.shortcuts;
    same.recordNarration = before.recordNarration;
    same.recordSystemAudio = before.recordSystemAudio;
    same.recordWebcam = before.recordWebcam;
    same.microphoneID = before.microphoneID;
    same.cameraID = before.cameraID;
    same.countdownSeconds = before.countdownSeconds;
    same.muteNotifications = before.muteNotifications;
    same.focusOnShortcut = before.focusOnShortcut;
    same.focusOffShortcut = before.focusOffShortcut;
    same.autoCheckUpdates = before.autoCheckUpdates;
    return same != before;
}

bool wantsCards(const AppSettings& settings) {
    return settings.titleCard || settings.endCard;
}

Cards cards(const AppSettings& settings, const CardSources& sources) {
    Cards result;
    if (!wantsCards(settings)) return result;

    std::optional<std::string> appName;
    if (sources.appName) {
        std::string trimmed = trimSpaces(*sources.appName);
        if (!trimmed.empty()) appName = std::move(trimmed);
    }

    if (settings.titleCard) {
        std::string title = trimWhitespace(settings.titleCardText);
        if (title.empty() && sources.generatedTitle)
            title = trimWhitespace(*sources.generatedTitle);
        // The stored title is the user's own and is shown as they typed it.
        if (title.empty() && sources.recordingTitle) title = *sources.recordingTitle;
        if (title.empty() && appName) title = *appName;
        if (title.empty()) title = "Demo";
        std::optional<std::string> subtitle;
        if (appName && *appName != title) subtitle = appName;
        result.title = TextCard{std::move(title), std::move(subtitle), settings.cardSeconds,
                                settings.cardDesign, settings.cardAccentHex};
    }

    if (settings.endCard) {
        std::string title = trimSpaces(settings.endCardHeading);
        if (title.empty()) title = "Thanks for watching";
        std::optional<std::string> subtitle = appName;
        std::string line = trimSpaces(settings.endCardLine);
        if (!line.empty()) subtitle = std::move(line);
        result.end = TextCard{std::move(title), std::move(subtitle), settings.cardSeconds + 0.2,
                              settings.cardDesign, settings.cardAccentHex};
    }
    return result;
}

void finishExportPlan(EditPlan& plan, const AppSettings& settings, const Cards& cards) {
    if (plan.music) plan.music->gainDb = settings.musicGainDb;
    plan.titleCard = cards.title;
    plan.endCard = cards.end;
}

double overridesDuration(std::optional<double> selectedDuration) {
    return selectedDuration.value_or(kUnknownDuration);
}

}  // namespace mirvo::app::PlanInputs
