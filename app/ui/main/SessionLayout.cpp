#include "app/ui/main/SessionLayout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/model/AppModel.h"
#include "app/preview/LivePreviewEngine.h"
#include "app/ui/kit/ShadowUnderlay.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/main/LivePreviewPane.h"
#include "app/ui/timeline/EditTimeline.h"

namespace mirvo::app {

namespace {

constexpr int kSpacing = 18;
constexpr int kPadSides = 24;
constexpr int kPadTop = 10;
constexpr double kChrome = 52;  // the stack's spacing and paddings around preview and timeline

double outputAspect(AppSettings::Aspect aspect) {
    switch (aspect) {
        case AppSettings::Aspect::vertical:
            return 0.5625;
        case AppSettings::Aspect::square:
            return 1;
        case AppSettings::Aspect::wide:
            break;
    }
    return 16.0 / 9.0;
}

bool blank(const QString& text) {
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return false;
    return true;
}

}  // namespace

double SessionLayout::timelineHeight(const std::vector<TranscriptSegment>& transcript) {
    for (const TranscriptSegment& segment : transcript)
        if (!blank(QString::fromStdString(segment.text))) return kCaptionedTimeline;
    return kNarrowTimeline;
}

double SessionLayout::previewHeight(double offered, double timelineHeight,
                                    AppSettings::Aspect aspect) {
    const double cap = aspect == AppSettings::Aspect::vertical ? 600 : 520;
    return std::min(std::max(offered - kChrome - timelineHeight, 240.0), cap);
}

SessionLayout::SessionLayout(AppModel& model, LivePreviewEngine& engine, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("sessionLayout"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(page);
    m_content->setObjectName(QStringLiteral("sessionContent"));
    m_content->setMaximumWidth(kMaxWidth);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    centring->addWidget(m_content, 1, Qt::AlignTop);
    auto* stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(kPadSides, kPadTop, kPadSides, kPadSides);
    stack->setSpacing(kSpacing);

    m_preview = new LivePreviewPane(engine, 16.0 / 9.0, m_content);
    m_preview->setObjectName(QStringLiteral("livePreview"));
    stack->addWidget(m_preview);
    // Drawn beneath the pane from a nine-patch: an effect on the pane would render and blur it
    // again for every frame the preview shows.
    new ShadowUnderlay(
        *m_preview->picture(), *m_content,
        {.opacity = 0.5, .blur = 22, .dy = 12, .cornerRadius = LivePreviewPane::kCornerRadius});

    m_timelineEngine = std::make_unique<LiveTimelineEngine>(engine);
    m_timelineModel = std::make_unique<LiveTimelineModel>(model);
    m_editTimeline = new EditTimeline(*m_timelineEngine, *m_timelineModel, m_content);
    m_editTimeline->setObjectName(QStringLiteral("editTimeline"));
    stack->addWidget(m_editTimeline);

    m_gifProgress = new QWidget(m_content);
    m_gifProgress->setObjectName(QStringLiteral("gifProgress"));
    auto* gifRow = new QHBoxLayout(m_gifProgress);
    gifRow->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar(m_gifProgress);
    spinner->setRange(0, 0);
    spinner->setFixedWidth(120);
    spinner->setTextVisible(false);
    gifRow->addStretch(1);
    gifRow->addWidget(spinner);
    gifRow->addWidget(theme::plainLabel(QStringLiteral("Exporting GIF…"),
                                        theme::pixelFont(font(), 12, QFont::Normal),
                                        theme::secondaryText(), m_gifProgress));
    gifRow->addStretch(1);
    stack->addWidget(m_gifProgress);

    m_error =
        theme::plainLabel(QString(), theme::caption2Font(font()), theme::systemRed(), m_content);
    m_error->setObjectName(QStringLiteral("errorMessage"));
    // A screen reader finds the note by its kind and reads out the message.
    m_error->setAccessibleName(QStringLiteral("Error"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(m_error);
    m_scroll->setWidget(page);
    // The scroll area fills what it holds; the window background shows through instead.
    page->setAutoFillBackground(false);

    m_scroll->viewport()->installEventFilter(this);
    m_content->installEventFilter(this);
    connect(&m_model.settingsStore(), &SettingsStore::settingsChanged, this,
            &SessionLayout::showPreview);
    connect(&m_model.analyses(), &RecordingAnalyses::transcriptVersionChanged, this,
            &SessionLayout::showPreview);
    connect(&m_model.recordings(), &RecordingLibrary::selectionChanged, this,
            &SessionLayout::showPreview);
    connect(&m_model.status(), &AppStatus::phaseChanged, this, &SessionLayout::showPhase);
    connect(&m_model.status(), &AppStatus::errorMessageChanged, this, &SessionLayout::showError);
    showPreview();
    showPhase();
    showError();
}

// The timeline listens to the adapters until it goes: it goes first.
SessionLayout::~SessionLayout() {
    delete m_editTimeline;
}

void SessionLayout::showPreview() {
    const AppSettings::Aspect aspect = m_model.settingsStore().settings().aspect;
    m_preview->setAspect(outputAspect(aspect));
    const double budget = timelineHeight(m_model.analyses().currentTranscript());
    m_preview->setFixedHeight(int(previewHeight(m_scroll->viewport()->height(), budget, aspect)));
}

void SessionLayout::showPhase() {
    m_gifProgress->setVisible(m_model.status().phase().kind == AppModel::Phase::Kind::exportingGIF);
}

void SessionLayout::showError() {
    m_error->setText(m_model.status().errorMessage().value_or(QString()));
    m_error->setAccessibleDescription(m_error->text());
    m_error->setVisible(m_model.status().errorMessage().has_value());
}

bool SessionLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) showPreview();
    if (watched == m_content &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        reportHeight();
    return QWidget::eventFilter(watched, event);
}

void SessionLayout::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showPreview();
    reportHeight();
}

void SessionLayout::reportHeight() {
    // A hidden layout has not been given its real size yet: what it would report means nothing.
    if (!isVisible()) return;
    // The preview's height leaves the timeline its budget, which is more than the card takes:
    // counting the card as drawn would report less than the window holds whenever the preview is
    // between its bounds, and the fit would shrink the window by the difference at every start,
    // down to the smallest preview. Counted at its budget, a window only shrinks where the preview
    // has reached its cap.
    const int budget = int(timelineHeight(m_model.analyses().currentTranscript()));
    const int height = m_content->layout()->sizeHint().height() +
                       std::max(0, budget - m_editTimeline->sizeHint().height());
    if (height == m_reported) return;
    m_reported = height;
    m_model.mainWindowState().setMainContentHeight(height);
    m_model.mainWindowState().fitMainWindowToContent();
    m_model.mainWindowState().growMainWindowForLane();
}

}  // namespace mirvo::app
