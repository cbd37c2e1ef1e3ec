#include "app/ui/inspector/EditPane.h"
#include "app/model/system/WorkPool.h"

#include <QFormLayout>
#include <QLabel>
#include <QThreadPool>
#include <utility>

#include "app/model/settings/SettingsStore.h"
#include "app/ui/inspector/PaneRows.h"
#include "app/ui/inspector/PointerStylePicker.h"
#include "app/ui/kit/SegmentedPicker.h"
#include "intelligence/CopyGenerator.h"
#include "intelligence/LocalModelServer.h"

namespace mirvo::app {

namespace {

using Range = SettingSlider::Range;

constexpr Range kIdleThreshold{1, 4, 0.2};
constexpr Range kTypingSpeed{1.5, 4, 0.1};
constexpr Range kCursorScale{1, 3, 0.25};

const char* const kHidden = "hidden";

CopyEngineStatus localModelStatus() {
    try {
        LocalModelServer server;
        return CopyGenerator::status(server);
    } catch (...) {
        return CopyEngineStatus::unsupported;
    }
}

}  // namespace

EditPane::EditPane(SettingsStore& settings, Services services, QWidget* parent)
    : PaneForm(parent), m_services(std::move(services)) {
    setObjectName(QStringLiteral("EditPane"));
    if (!m_services.copyStatus) m_services.copyStatus = localModelStatus;
    auto* binder = new SettingsBinder(settings, this);
    buildCamera(*binder);
    buildPacing(*binder);
    buildSemanticEdit(*binder);
    buildPointer(*binder);
    buildOverlays(*binder);
}

EditPane::~EditPane() {
    m_results.close();
}

QString EditPane::pointerHint(std::string_view style) {
    if (style == "arrow")
        return QStringLiteral(
            "The standard arrow pointer, smoothed and scaled, with click ripples.");
    if (style == "circle")
        return QStringLiteral(
            "A soft dot instead of the arrow — swells on clicks. Reads well in small exports.");
    if (style == kHidden)
        return QStringLiteral("No pointer at all; click ripples still show where you clicked.");
    return QStringLiteral("The arrow turns into a pointing hand on every click.");
}

QString EditPane::semanticNote(CopyEngineStatus status) {
    if (status == CopyEngineStatus::available)
        return QStringLiteral(
            "The on-device model picks the moment your demo builds toward (it gets the strongest "
            "zoom) and titles the chapters.");
    return QString::fromStdString(explanation(status));
}

void EditPane::buildCamera(SettingsBinder& binder) {
    PaneSection* section = addSection(QStringLiteral("Camera"));
    std::vector<std::pair<QString, AppSettings::CameraIntensity>> choices;
    for (const auto intensity : AppSettings::kAllCameraIntensities) {
        QString label = QString::fromUtf8(rawValue(intensity));
        label[0] = label[0].toUpper();
        choices.emplace_back(label, intensity);
    }
    SegmentedPicker* picker = binder.segments(choices, &AppSettings::cameraIntensity, this);
    picker->setAccessibleName(QStringLiteral("Camera intensity"));
    section->addRow(fullWidth(picker));
    section->addFootnote(QStringLiteral(
        "How far the automatic camera pushes in. The decisions themselves stay automatic."));
}

void EditPane::buildPacing(SettingsBinder& binder) {
    PaneSection* section = addSection(QStringLiteral("Pacing"));
    section->addRow(QStringLiteral("Cut idle time"),
                    binder.toggle(QStringLiteral("Cut idle time"), &AppSettings::cutIdle, this));
    SettingSlider* idle = binder.slider(kIdleThreshold, &AppSettings::idleThreshold, this);
    section->addRow(QStringLiteral("Cut pauses over"), idle);
    // The threshold keeps its value while nothing is cut: it is back when cutting is.
    enableRowWhen(binder, *section, idle, [](const AppSettings& s) { return s.cutIdle; });
    section->addRow(QStringLiteral("Typing speed-up"),
                    binder.slider(kTypingSpeed, &AppSettings::typingSpeed, this));
}

void EditPane::buildSemanticEdit(SettingsBinder& binder) {
    PaneSection* section = addSection(QStringLiteral("Semantic edit"));
    // Usable whatever the model's status: the choice waits for a model to come.
    section->addRow(
        QStringLiteral("AI emphasis & chapters"),
        binder.toggle(QStringLiteral("AI emphasis & chapters"), &AppSettings::semanticEdit, this));
    m_semanticNote = section->addFootnote({});
    m_semanticNote->setObjectName(QStringLiteral("semanticNote"));
    // Until the first answer there is nothing true to say.
    m_semanticNote->hide();
}

void EditPane::buildPointer(SettingsBinder& binder) {
    PaneSection* section = addSection(QStringLiteral("Pointer"));
    auto* picker =
        new PointerStylePicker({{QStringLiteral("arrow"), QStringLiteral("Arrow")},
                                {QStringLiteral("hand"), QStringLiteral("Hand")},
                                {QStringLiteral("circle"), QStringLiteral("Circle")},
                                {QString::fromLatin1(kHidden), QStringLiteral("Hidden")}},
                               this);
    binder.follow([picker](const AppSettings& s) {
        picker->setSelection(QString::fromStdString(s.pointerStyle));
    });
    // The tile already chosen writes again: every click is the user's choice.
    connect(picker, &PointerStylePicker::chosen, this, [&binder](const QString& id) {
        binder.write([&](AppSettings& s) { s.pointerStyle = id.toStdString(); });
    });
    section->addRow(picker);

    const auto drawn = [](const AppSettings& s) { return s.pointerStyle != kHidden; };
    SettingSlider* size = binder.slider(kCursorScale, &AppSettings::cursorScale, this);
    section->addRow(QStringLiteral("Size"), size);
    enableRowWhen(binder, *section, size, drawn);
    ToggleSwitch* autoHide =
        binder.toggle(QStringLiteral("Hide when idle"), &AppSettings::cursorAutoHide, this);
    section->addRow(QStringLiteral("Hide when idle"), autoHide);
    enableRowWhen(binder, *section, autoHide, drawn);

    QLabel* hint = section->addFootnote({});
    hint->setObjectName(QStringLiteral("pointerHint"));
    binder.follow([hint](const AppSettings& s) { hint->setText(pointerHint(s.pointerStyle)); });
}

void EditPane::buildOverlays(SettingsBinder& binder) {
    PaneSection* section = addSection(QStringLiteral("Overlays"));
    for (const auto& [label, field] :
         {std::pair{QStringLiteral("Motion blur on fast moves"), &AppSettings::motionBlur},
          std::pair{QStringLiteral("Show pressed keys"), &AppSettings::showKeystrokes}})
        section->addRow(label, binder.toggle(label, field, this));
}

void EditPane::showEvent(QShowEvent* event) {
    PaneForm::showEvent(event);
    // Asked once the window is on the screen: the first ask loads the HTTP client's libraries,
    // which held the window's own loading of libraries back while it was being shown.
    QMetaObject::invokeMethod(this, &EditPane::askStatus, Qt::QueuedConnection);
}

void EditPane::askStatus() {
    const int ask = ++m_statusAsks;
    workPool()->start([this, ask, results = m_results, status = m_services.copyStatus] {
        const CopyEngineStatus answer = status();
        // Runs only while the pane lives: its destructor closes the way back.
        results.post([this, ask, answer] {
            if (ask != m_statusAsks) return;
            m_semanticNote->setText(semanticNote(answer));
            m_semanticNote->show();
        });
    });
}

}  // namespace mirvo::app
