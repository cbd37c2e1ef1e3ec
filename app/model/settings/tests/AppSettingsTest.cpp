#include "app/model/settings/AppSettings.h"
#include "app/model/settings/SettingsTab.h"
#include "app/model/settings/ShortcutAction.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/BackgroundCatalog.h"
#include "core/FileIO.h"
#include "core/SideMediaPlans.h"
#include "core/tests/TempDir.h"

namespace mirvo::app {
namespace {

AppSettings decode(const std::string& text) {
    return json::decode<AppSettings>(text);
}

// The key names of an encoded record, in the order the text has them.
std::vector<std::string> keysInTextOrder(const std::string& text) {
    const auto object = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// What the defaults are written as: every field but the absent custom background path.
const char* const kDefaultFile = R"({
  "aspect": "16:9",
  "autoCheckUpdates": false,
  "backgroundID": "indigo-night",
  "cameraID": "",
  "cameraIntensity": "balanced",
  "cardAccentHex": "#7C6CFF",
  "cardDesign": "classic",
  "cardSeconds": 2.2,
  "clickSFX": true,
  "cornerRadius": 18,
  "countdownSeconds": 3,
  "cropToFill": false,
  "cursorAutoHide": true,
  "cursorScale": 2,
  "cutIdle": true,
  "endCard": false,
  "endCardHeading": "Try it today",
  "endCardLine": "",
  "exportFormat": "mp4",
  "focusOffShortcut": "Mirvo Focus Off",
  "focusOnShortcut": "Mirvo Focus On",
  "fps": 60,
  "idleThreshold": 1.6,
  "microphoneID": "",
  "motionBlur": false,
  "musicGainDb": -11,
  "muteNotifications": false,
  "narrationGainDb": 0,
  "padding": 0.055,
  "pointerOnClick": true,
  "pointerStyle": "hand",
  "recordNarration": false,
  "recordSystemAudio": false,
  "recordWebcam": false,
  "resolution": "1080p",
  "revealAfterExport": true,
  "semanticEdit": true,
  "shadowOpacity": 0.5,
  "shortcuts": {},
  "showCaptions": true,
  "showKeystrokes": false,
  "systemAudioGainDb": -3,
  "titleCard": false,
  "titleCardText": "",
  "typingSpeed": 2.4,
  "webcamBlurBackground": false,
  "webcamCorner": "bottomLeft",
  "webcamEnhance": false,
  "webcamMirror": false,
  "webcamRing": true,
  "webcamRoundness": 0.5,
  "webcamShadow": true,
  "webcamShape": "circle",
  "webcamSize": 0.24,
  "webcamZoom": 1,
  "whooshSFX": true
})";

TEST(AppSettingsCoding, DefaultsAreWrittenAsFiftySixSortedKeysAndAPathMakesFiftySeven) {
    const std::string text = json::encode(AppSettings{});
    EXPECT_EQ(json::parse(text), json::parse(kDefaultFile));
    const auto keys = keysInTextOrder(text);
    EXPECT_EQ(keys.size(), 56u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_NE(text.find("\n  \"aspect\": \"16:9\",\n"), std::string::npos) << "pretty-printed:\n"
                                                                           << text;

    AppSettings withPath;
    withPath.customBackgroundPath = "/home/me/.local/share/Mirvo/background.png";
    const auto keysWithPath = keysInTextOrder(json::encode(withPath));
    EXPECT_EQ(keysWithPath.size(), 57u);
    EXPECT_TRUE(std::is_sorted(keysWithPath.begin(), keysWithPath.end()));
    EXPECT_EQ(json::parse(json::encode(withPath))["customBackgroundPath"],
              "/home/me/.local/share/Mirvo/background.png");

    EXPECT_TRUE(std::any_of(TextCard::designs().begin(), TextCard::designs().end(),
                            [](const TextCard::Design& d) { return d.id == "classic"; }))
        << "the default card design is one the cards know";
}

TEST(AppSettingsCoding, EmptyObjectGivesEveryDefault) {
    EXPECT_EQ(decode("{}"), AppSettings{});
    EXPECT_EQ(decode(kDefaultFile), AppSettings{});
}

TEST(AppSettingsCoding, EnumerationsAreWrittenAndReadAsTheirRawValues) {
    using S = AppSettings;
    struct Case {
        S::CameraIntensity intensity;
        S::Aspect aspect;
        S::Resolution resolution;
        const char *intensityRaw, *aspectRaw, *resolutionRaw;
    };
    const Case cases[] = {
        {S::CameraIntensity::subtle, S::Aspect::wide, S::Resolution::p1080, "subtle", "16:9",
         "1080p"},
        {S::CameraIntensity::balanced, S::Aspect::vertical, S::Resolution::p1440, "balanced",
         "9:16", "1440p"},
        {S::CameraIntensity::dramatic, S::Aspect::square, S::Resolution::p2160, "dramatic", "1:1",
         "4K"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.aspectRaw);
        // The pickers list the cases in this order.
        EXPECT_EQ(S::kAllCameraIntensities[i], c.intensity);
        EXPECT_EQ(S::kAllAspects[i], c.aspect);
        EXPECT_EQ(S::kAllResolutions[i], c.resolution);

        S settings;
        settings.cameraIntensity = c.intensity;
        settings.aspect = c.aspect;
        settings.resolution = c.resolution;
        const std::string text = json::encode(settings);
        const json::Json written = json::parse(text);
        EXPECT_EQ(written["cameraIntensity"], c.intensityRaw);
        EXPECT_EQ(written["aspect"], c.aspectRaw);
        EXPECT_EQ(written["resolution"], c.resolutionRaw);
        EXPECT_EQ(decode(text), settings);

        EXPECT_EQ(cameraIntensityFromRawValue(c.intensityRaw), c.intensity);
        EXPECT_EQ(aspectFromRawValue(c.aspectRaw), c.aspect);
        EXPECT_EQ(resolutionFromRawValue(c.resolutionRaw), c.resolution);
    }
    EXPECT_EQ(aspectFromRawValue("wide"), std::nullopt) << "the case name is not its raw value";
    EXPECT_EQ(resolutionFromRawValue("4k"), std::nullopt);
    EXPECT_EQ(cameraIntensityFromRawValue("Balanced"), std::nullopt);
}

TEST(AppSettingsCoding, MissingOrNullKeysKeepDefaultsAndTheTwoDerivedOnesFollowTheirSource) {
    struct Case {
        const char* file;
        const char* pointerStyle;
        double webcamRoundness;
    };
    const Case cases[] = {
        {R"({})", "hand", 0.5},
        {R"({"pointerOnClick": false})", "arrow", 0.5},
        {R"({"pointerOnClick": false, "pointerStyle": null})", "arrow", 0.5},
        {R"({"pointerOnClick": false, "pointerStyle": "circle"})", "circle", 0.5},
        {R"({"pointerOnClick": true, "pointerStyle": "arrow"})", "arrow", 0.5},
        {R"({"webcamShape": "square"})", "hand", 0.08},
        {R"({"webcamShape": "rounded"})", "hand", 0.22},
        {R"({"webcamShape": "rounded", "webcamRoundness": null})", "hand", 0.22},
        {R"({"webcamShape": "Square"})", "hand", 0.5},
        {R"({"webcamShape": "square", "webcamRoundness": 0.3})", "hand", 0.3},
        {R"({"webcamShape": "circle", "webcamRoundness": 0})", "hand", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const AppSettings s = decode(c.file);
        EXPECT_EQ(s.pointerStyle, c.pointerStyle);
        EXPECT_EQ(s.webcamRoundness, c.webcamRoundness);
    }

    // Null everywhere is the same as an empty file.
    json::Json allNull = json::parse(kDefaultFile);
    for (auto& [key, value] : allNull.items()) value = nullptr;
    allNull["customBackgroundPath"] = nullptr;
    EXPECT_EQ(decode(allNull.dump()), AppSettings{});
}

TEST(AppSettingsCoding, ValuesOfTheRightTypeAreTakenUncheckedAndOtherKeysIgnored) {
    const AppSettings s = decode(R"({
        "padding": -0.2, "pointerStyle": "laser", "webcamCorner": "middle",
        "countdownSeconds": 60, "fps": 1000, "cardAccentHex": "purple", "exportFormat": "webm",
        "shortcuts": {"notAnAction": {"key": "Q", "command": false, "shift": false,
                                      "option": false, "control": false}},
        "someFutureSetting": [1, 2], "customBackgroundPath": null
    })");
    EXPECT_EQ(s.padding, -0.2);
    EXPECT_EQ(s.pointerStyle, "laser");
    EXPECT_EQ(s.webcamCorner, "middle");
    EXPECT_EQ(s.countdownSeconds, 60);
    EXPECT_EQ(s.fps, 1000);
    EXPECT_EQ(s.cardAccentHex, "purple");
    EXPECT_EQ(s.exportFormat, "webm");
    ASSERT_EQ(s.shortcuts.count("notAnAction"), 1u);
    EXPECT_EQ(s.shortcuts.at("notAnAction").key, "Q") << "a stored key name is kept as it is";
    EXPECT_EQ(s.customBackgroundPath, std::nullopt);
    EXPECT_EQ(decode(R"({"countdownSeconds": 5.0})").countdownSeconds, 5);
}

// Every field, by the JSON type it takes.
enum class Kind { number, integer, boolean, text, optionalText, enumeration, combos };

struct Field {
    const char* key;
    Kind kind;
};

const Field kFields[] = {
    {"cameraIntensity", Kind::enumeration},
    {"typingSpeed", Kind::number},
    {"idleThreshold", Kind::number},
    {"cutIdle", Kind::boolean},
    {"backgroundID", Kind::text},
    {"customBackgroundPath", Kind::optionalText},
    {"padding", Kind::number},
    {"cornerRadius", Kind::number},
    {"shadowOpacity", Kind::number},
    {"cursorScale", Kind::number},
    {"cursorAutoHide", Kind::boolean},
    {"showKeystrokes", Kind::boolean},
    {"motionBlur", Kind::boolean},
    {"pointerOnClick", Kind::boolean},
    {"pointerStyle", Kind::text},
    {"clickSFX", Kind::boolean},
    {"whooshSFX", Kind::boolean},
    {"musicGainDb", Kind::number},
    {"recordNarration", Kind::boolean},
    {"showCaptions", Kind::boolean},
    {"narrationGainDb", Kind::number},
    {"recordSystemAudio", Kind::boolean},
    {"systemAudioGainDb", Kind::number},
    {"semanticEdit", Kind::boolean},
    {"recordWebcam", Kind::boolean},
    {"webcamCorner", Kind::text},
    {"webcamSize", Kind::number},
    {"webcamShape", Kind::text},
    {"webcamRing", Kind::boolean},
    {"webcamRoundness", Kind::number},
    {"webcamMirror", Kind::boolean},
    {"webcamZoom", Kind::number},
    {"webcamShadow", Kind::boolean},
    {"webcamEnhance", Kind::boolean},
    {"webcamBlurBackground", Kind::boolean},
    {"autoCheckUpdates", Kind::boolean},
    {"microphoneID", Kind::text},
    {"cameraID", Kind::text},
    {"countdownSeconds", Kind::integer},
    {"muteNotifications", Kind::boolean},
    {"focusOnShortcut", Kind::text},
    {"focusOffShortcut", Kind::text},
    {"exportFormat", Kind::text},
    {"revealAfterExport", Kind::boolean},
    {"titleCard", Kind::boolean},
    {"endCard", Kind::boolean},
    {"endCardHeading", Kind::text},
    {"endCardLine", Kind::text},
    {"titleCardText", Kind::text},
    {"cardDesign", Kind::text},
    {"cardAccentHex", Kind::text},
    {"cardSeconds", Kind::number},
    {"shortcuts", Kind::combos},
    {"aspect", Kind::enumeration},
    {"resolution", Kind::enumeration},
    {"fps", Kind::number},
    {"cropToFill", Kind::boolean},
};

// Values that no field of the kind accepts.
std::vector<const char*> wrongValues(Kind kind) {
    switch (kind) {
        case Kind::number:
            return {R"("2")", "true", "[]"};
        case Kind::integer:
            return {"3.5", R"("3")", "false"};
        case Kind::boolean:
            return {"1", R"("true")"};
        case Kind::text:
        case Kind::optionalText:
            return {"5", "false", "{}"};
        case Kind::enumeration:
            return {R"("bogus")", R"("")", "1"};
        case Kind::combos:
            return {"[]", R"({"recordScreen": "Ctrl+N"})", R"({"recordScreen": null})",
                    R"({"recordScreen": {"key": "n", "command": true, "shift": false,
                                         "option": false}})",
                    R"({"recordScreen": {"key": "n", "command": 1, "shift": false,
                                         "option": false, "control": false}})"};
    }
    return {};
}

TEST(AppSettingsCoding, AWrongTypeOrUnknownValueInAnyFieldFailsTheWholeDecode) {
    AppSettings withPath;
    withPath.customBackgroundPath = "/x.png";
    const json::Json withPathFile = json::parse(json::encode(withPath));
    std::set<std::string> written;
    for (const auto& item : withPathFile.items()) written.insert(item.key());
    std::set<std::string> tabled;
    for (const Field& f : kFields) tabled.insert(f.key);
    ASSERT_EQ(tabled, written) << "the table names every field";

    for (const Field& f : kFields) {
        for (const char* value : wrongValues(f.kind)) {
            const std::string file = std::string("{\"") + f.key + "\": " + value + "}";
            SCOPED_TRACE(file);
            try {
                decode(file);
                ADD_FAILURE() << "decoded";
            } catch (const json::DecodeError& e) {
                EXPECT_EQ(e.path().rfind(f.key, 0), 0u) << e.what();
            }
        }
    }
    EXPECT_THROW(decode("[]"), json::DecodeError);
    EXPECT_THROW(decode(R"("settings")"), json::DecodeError);
}

TEST(AppSettingsCoding, RoundTripKeepsEveryField) {
    using S = AppSettings;
    S s;
    s.cameraIntensity = S::CameraIntensity::dramatic;
    s.typingSpeed = 3.1;
    s.idleThreshold = 0.75;
    s.cutIdle = false;
    s.backgroundID = "custom";
    s.customBackgroundPath = "/home/me/.local/share/Mirvo/background.jpeg";
    s.padding = 0.1;
    s.cornerRadius = 0;
    s.shadowOpacity = 0.125;
    s.cursorScale = 1.5;
    s.cursorAutoHide = false;
    s.showKeystrokes = true;
    s.motionBlur = true;
    s.pointerOnClick = false;
    s.pointerStyle = "circle";
    s.clickSFX = false;
    s.whooshSFX = false;
    s.musicGainDb = -20.5;
    s.recordNarration = true;
    s.showCaptions = false;
    s.narrationGainDb = 3;
    s.recordSystemAudio = true;
    s.systemAudioGainDb = -6;
    s.semanticEdit = false;
    s.recordWebcam = true;
    s.webcamCorner = "topRight";
    s.webcamSize = 0.3;
    s.webcamShape = "rounded";
    s.webcamRing = false;
    s.webcamRoundness = 0.4;
    s.webcamMirror = true;
    s.webcamZoom = 1.25;
    s.webcamShadow = false;
    s.webcamEnhance = true;
    s.webcamBlurBackground = true;
    s.autoCheckUpdates = true;
    s.microphoneID = "alsa_input.usb-mic.analog-stereo";
    s.cameraID = "/dev/video2";
    s.countdownSeconds = 0;
    s.muteNotifications = true;
    s.focusOnShortcut = "Quiet on";
    s.focusOffShortcut = "Quiet off";
    s.exportFormat = "gif";
    s.revealAfterExport = false;
    s.titleCard = true;
    s.endCard = true;
    s.endCardHeading = "Grüße — \"quoted\"";
    s.endCardLine = "mirvo.example/try";
    s.titleCardText = "Line one\nline two";
    s.cardDesign = "glow";
    s.cardAccentHex = "#00FF88";
    s.cardSeconds = 3.5;
    s.shortcuts = {{"toggleRecording", KeyCombo("f5", true, false, false, true)},
                   {"recordings", KeyCombo("l", false, true, false, false)}};
    s.aspect = S::Aspect::square;
    s.resolution = S::Resolution::p1440;
    s.fps = 29.97;
    s.cropToFill = true;

    const json::Json changed = json::parse(json::encode(s));
    const json::Json defaults = json::parse(json::encode(S{}));
    for (const Field& f : kFields) {
        EXPECT_TRUE(changed.contains(f.key)) << f.key;
        EXPECT_FALSE(defaults.contains(f.key) && changed[f.key] == defaults[f.key])
            << f.key << " is left at its default, so the round trip does not test it";
    }
    EXPECT_EQ(changed["shortcuts"]["toggleRecording"],
              json::parse(R"({"key": "f5", "command": true, "shift": false, "option": false,
                              "control": true})"));
    EXPECT_EQ(decode(json::encode(s)), s);
}

TEST(AppSettingsStyle, BackgroundForEachChoice) {
    using Bg = StyleSpec::Background;
    const Bg fallback = Bg::linearGradient("#2A2E3D", "#0C0E14");
    const BackgroundPreset& pattern = BackgroundCatalog::patterns().front();
    ASSERT_NE(pattern.background, fallback);
    struct Case {
        const char* label;
        std::string id;
        std::optional<std::string> customPath;
        std::optional<std::string> desktop;
        Bg expected;
        int desktopAsks;
    };
    const std::string custom = "/home/me/.local/share/Mirvo/background.png";
    const std::string desk = "/usr/share/backgrounds/desk.jpg";
    const Case cases[] = {
        {"default preset", "indigo-night", std::nullopt, desk,
         BackgroundCatalog::preset("indigo-night")->background, 0},
        {"another preset", pattern.id, custom, desk, pattern.background, 0},
        {"custom image", "custom", custom, desk, Bg::image(custom), 0},
        {"custom without a path", "custom", std::nullopt, desk, fallback, 0},
        {"desktop picture", "desktop", custom, desk, Bg::image(desk), 1},
        {"desktop without a picture", "desktop", custom, std::nullopt, fallback, 1},
        {"wallpaper", "wallpaper:/usr/share/wallpapers/Hills 2/1920x1080.jpg", custom, desk,
         Bg::image("/usr/share/wallpapers/Hills 2/1920x1080.jpg"), 0},
        {"wallpaper with a colon", "wallpaper:/pics/a:b.png", std::nullopt, desk,
         Bg::image("/pics/a:b.png"), 0},
        {"wallpaper without a path", "wallpaper:", std::nullopt, desk, Bg::image(""), 0},
        {"unknown id", "sunset-9000", custom, desk, fallback, 0},
        {"ids are case-sensitive", "Indigo-Night", std::nullopt, desk, fallback, 0},
        {"empty id", "", std::nullopt, desk, fallback, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppSettings settings;
        settings.backgroundID = c.id;
        settings.customBackgroundPath = c.customPath;
        int asks = 0;
        const auto desktop = [&] {
            ++asks;
            return c.desktop;
        };
        EXPECT_EQ(settings.background(desktop), c.expected);
        EXPECT_EQ(settings.styleSpec(desktop).background, c.expected);
        EXPECT_EQ(asks, 2 * c.desktopAsks) << "the desktop is asked only for its own choice";
    }

    AppSettings desktop;
    desktop.backgroundID = "desktop";
    EXPECT_EQ(desktop.background({}), fallback) << "no way to ask is no picture";
}

TEST(AppSettingsStyle, StyleCopiesTheFramingFieldsAndMapsThePointer) {
    AppSettings settings;
    settings.padding = -0.01;
    settings.cornerRadius = 7;
    settings.shadowOpacity = 0.9;
    settings.cursorScale = 3.5;
    settings.cursorAutoHide = false;
    settings.motionBlur = true;
    settings.cropToFill = true;
    settings.backgroundID = "custom";
    settings.customBackgroundPath = "/bg.png";

    StyleSpec expected;
    expected.background = StyleSpec::Background::image("/bg.png");
    expected.padding = -0.01;
    expected.cornerRadius = 7;
    expected.shadowOpacity = 0.9;
    expected.shadowRadius = 60;
    expected.shadowOffsetY = 20;
    expected.cursorScale = 3.5;
    expected.cursorAutoHide = false;
    expected.motionBlur = true;
    expected.fillsCanvas = true;
    expected.cursorStyle = "system";

    const auto noDesktop = [] { return std::optional<std::string>(); };
    const std::pair<const char*, const char*> pointers[] = {
        {"hand", "system"},   {"arrow", "system"}, {"circle", "circle"}, {"hidden", "hidden"},
        {"Circle", "system"}, {"", "system"},      {"laser", "system"},
    };
    for (const auto& [pointer, cursor] : pointers) {
        SCOPED_TRACE(pointer);
        settings.pointerStyle = pointer;
        expected.cursorStyle = cursor;
        EXPECT_EQ(settings.styleSpec(noDesktop), expected);
    }

    const StyleSpec defaults = AppSettings{}.styleSpec(noDesktop);
    EXPECT_EQ(defaults.padding, 0.055);
    EXPECT_EQ(defaults.cornerRadius, 18);
    EXPECT_EQ(defaults.shadowOpacity, 0.5);
    EXPECT_FALSE(defaults.fillsCanvas);
    EXPECT_EQ(defaults.cursorStyle, "system");
}

TEST(ShortcutAction, RawValuesAndDefaultCombinationsInDeclarationOrder) {
    using A = ShortcutAction;
    struct Case {
        A action;
        const char* raw;
        const char* key;
        const char* display;  // command is Ctrl, option Alt, control Super
    };
    const Case cases[] = {
        {A::toggleRecording, "toggleRecording", "r", "Ctrl+Alt+R"},
        {A::capturePanel, "capturePanel", "5", "Ctrl+Alt+5"},
        {A::recordScreen, "recordScreen", "n", "Ctrl+N"},
        {A::recordWindow, "recordWindow", "n", "Ctrl+Shift+N"},
        {A::recordArea, "recordArea", "n", "Ctrl+Alt+N"},
        {A::screenshotScreen, "screenshotScreen", "1", "Ctrl+Super+1"},
        {A::screenshotWindow, "screenshotWindow", "2", "Ctrl+Super+2"},
        {A::screenshotArea, "screenshotArea", "3", "Ctrl+Super+3"},
        {A::scrollingCapture, "scrollingCapture", "4", "Ctrl+Super+4"},
        {A::recordings, "recordings", "l", "Ctrl+L"},
        {A::exportVideo, "exportVideo", "e", "Ctrl+E"},
        {A::copyVideo, "copyVideo", "c", "Ctrl+Shift+C"},
        {A::toggleSidebar, "toggleSidebar", "i", "Ctrl+Alt+I"},
    };
    ASSERT_EQ(std::size(cases), kAllShortcutActions.size());
    std::set<std::string> displays;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(kAllShortcutActions[i], c.action);
        EXPECT_EQ(rawValue(c.action), c.raw);
        EXPECT_EQ(shortcutActionFromRawValue(c.raw), c.action);
        const KeyCombo combo = defaultCombo(c.action);
        EXPECT_EQ(combo.display(), c.display);
        EXPECT_EQ(combo.key, c.key);
        EXPECT_TRUE(combo.platformKeyCode().has_value()) << "a hot key or menu can use it";
        displays.insert(c.display);
    }
    EXPECT_EQ(displays.size(), std::size(cases)) << "no two defaults collide";
    EXPECT_EQ(defaultCombo(A::toggleRecording).carbonKeyCode(), 15u);
    EXPECT_EQ(defaultCombo(A::capturePanel).carbonKeyCode(), 23u);
    for (const char* other : {"ToggleRecording", "toggle_recording", "record", ""})
        EXPECT_EQ(shortcutActionFromRawValue(other), std::nullopt) << other;
}

TEST(SettingsTab, RawValuesAreTheTitlesAndOnlyExactTitlesNameATab) {
    using T = SettingsTab;
    const std::pair<T, const char*> tabs[] = {
        {T::edit, "Edit"},   {T::camera, "Camera"}, {T::style, "Style"},
        {T::sound, "Sound"}, {T::cards, "Cards"},   {T::canvas, "Canvas"},
    };
    ASSERT_EQ(std::size(tabs), kAllSettingsTabs.size());
    for (std::size_t i = 0; i < std::size(tabs); ++i) {
        const auto& [tab, title] = tabs[i];
        SCOPED_TRACE(title);
        EXPECT_EQ(kAllSettingsTabs[i], tab);
        EXPECT_EQ(rawValue(tab), title);
        EXPECT_EQ(settingsTabFromRawValue(title), tab);
    }
    for (const char* other : {"sound", "SOUND", "Settings", "Sound ", ""})
        EXPECT_EQ(settingsTabFromRawValue(other), std::nullopt) << other;
}

// Points XDG_DATA_HOME somewhere else for the life of the guard.
class DataHome {
  public:
    explicit DataHome(const std::filesystem::path& path) : m_old(qgetenv("XDG_DATA_HOME")) {
        m_had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(path.string()));
    }
    ~DataHome() {
        if (m_had)
            qputenv("XDG_DATA_HOME", m_old);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;

  private:
    QByteArray m_old;
    bool m_had = false;
};

TEST(AppSettingsFile, LivesInTheMirvoDataFolderWhichItCreates) {
    const mirvo::testing::TempDir dir;
    const auto data = dir.path() / "data home";
    DataHome home(data);
    const auto url = AppSettings::fileURL();
    EXPECT_EQ(url, data / "Mirvo" / "settings.json");
    EXPECT_TRUE(std::filesystem::is_directory(data / "Mirvo"));
    EXPECT_FALSE(std::filesystem::exists(url)) << "only the folder is made";

    replaceFile(url, "{}");
    EXPECT_EQ(AppSettings::fileURL(), url) << "a folder that is there already is fine";
    EXPECT_EQ(readFile(url), "{}");
}

TEST(AppSettingsFile, AFolderThatCannotBeMadeIsNoErrorOfItsOwn) {
    const mirvo::testing::TempDir dir;
    replaceFile(dir.path() / "plain file", "x");
    DataHome home(dir.path() / "plain file");
    std::filesystem::path url;
    EXPECT_NO_THROW(url = AppSettings::fileURL());
    EXPECT_EQ(url, dir.path() / "plain file" / "Mirvo" / "settings.json");
    EXPECT_THROW(replaceFile(url, "{}"), std::system_error);
}

}  // namespace
}  // namespace mirvo::app
