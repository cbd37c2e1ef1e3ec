#include "app/ui/main/LivePreviewPane.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QProxyStyle>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/preview/LivePreviewEngine.h"
#include "app/preview/TimelineData.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/main/LiveFrameView.h"

namespace mirvo::app {

namespace {

constexpr int kFailedMargin = 16;      // the failure text keeps this far from the picture's sides
constexpr double kMinSliderEnd = 0.1;  // the slider keeps a range while there is no edit

// A click on the groove puts the playhead where it was clicked, as in every player; the desktop
// style's page step (10 ms here) would look as if the click did nothing. Set on the position
// slider alone: the settings' sliders keep their steps.
class ClickToSeekStyle final : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The caption size beside the window's text: a step smaller, never unreadably small.
QFont captionFont(QFont font) {
    font.setPointSizeF(std::max(8.0, font.pointSizeF() - 1));
    return font;
}

QFont monospaced(const QFont& like) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(like.pointSizeF());
    return font;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// The position hint: white text on a black capsule.
class HintCapsule final : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.7f));
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

LivePreviewPane::LivePreviewPane(LivePreviewEngine& engine, double aspect, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_aspect(aspect > 0 ? aspect : 16.0 / 9.0) {
    setAccessibleName(QStringLiteral("Live preview"));
    const QFont caption = captionFont(font());
    const QColor onPicture = QColor::fromRgbF(1, 1, 1, 0.6f);

    m_area = new QWidget(this);
    m_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_area->setMinimumHeight(90);
    m_area->installEventFilter(this);
    m_stage = new QWidget(m_area);
    m_frame = new LiveFrameView(engine, m_stage);
    m_frame->setCornerRadius(kCornerRadius);

    m_preparing = new QWidget(m_stage);
    m_preparing->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* preparing = new QVBoxLayout(m_preparing);
    preparing->setContentsMargins(0, 0, 0, 0);
    preparing->setSpacing(kSpacing);
    m_progress = new QProgressBar(m_preparing);
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(kProgressWidth);
    m_progress->setAccessibleName(QStringLiteral("Preview progress"));
    auto* preparingText = new QLabel(QStringLiteral("Preparing preview…"), m_preparing);
    preparingText->setObjectName(QStringLiteral("preparingText"));
    preparingText->setFont(caption);
    preparingText->setAlignment(Qt::AlignCenter);
    setTextColor(preparingText, onPicture);
    preparing->addWidget(m_progress, 0, Qt::AlignHCenter);
    preparing->addWidget(preparingText, 0, Qt::AlignHCenter);

    m_failed = new QLabel(m_stage);
    m_failed->setObjectName(QStringLiteral("failedText"));
    m_failed->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_failed->setTextFormat(Qt::PlainText);
    m_failed->setWordWrap(true);
    m_failed->setAlignment(Qt::AlignCenter);
    m_failed->setFont(caption);
    setTextColor(m_failed, QColor(0xff, 0x45, 0x3a));

    m_hint = new HintCapsule(m_stage);
    m_hint->setObjectName(QStringLiteral("scrubHint"));
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hint->setTextFormat(Qt::PlainText);
    QFont hintFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    hintFont.setPointSizeF(11);
    hintFont.setWeight(QFont::Medium);
    m_hint->setFont(hintFont);
    m_hint->setContentsMargins(10, 5, 10, 5);
    setTextColor(m_hint, Qt::white);
    m_hintOpacity = new QGraphicsOpacityEffect(m_hint);
    m_hintOpacity->setOpacity(0);
    m_hint->setGraphicsEffect(m_hintOpacity);
    m_hint->hide();
    m_hintFade = new QPropertyAnimation(m_hintOpacity, "opacity", this);
    m_hintFade->setDuration(kFadeMs);
    m_hintFade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hintFade, &QPropertyAnimation::finished, this, [this] {
        if (m_hintOpacity->opacity() <= 0) m_hint->hide();
    });

    m_play = new QToolButton(this);
    m_play->setObjectName(QStringLiteral("playButton"));
    m_play->setAutoRaise(true);
    m_play->setFocusPolicy(Qt::NoFocus);  // Space belongs to the window's shortcut
    m_play->setFixedWidth(22);
    m_play->setIconSize(QSize(14, 14));
    // The style's own hover fill is light and would hide the light symbol on the dark window.
    m_play->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 5px; background: transparent; }"
                       "QToolButton:hover { background: rgba(255,255,255,22); }"
                       "QToolButton:pressed { background: rgba(255,255,255,40); }"));
    connect(m_play, &QToolButton::clicked, this, [this] { m_engine.togglePlayback(); });
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("currentTime"));
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("totalTime"));
    // The pane lies on the main window's dark background, also while the window is inactive.
    for (QLabel* label : {m_time, m_total}) {
        label->setFont(monospaced(caption));
        setTextColor(label, theme::secondaryText());
    }
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("position"));
    m_slider->setAccessibleName(QStringLiteral("Position"));
    m_slider->setFocusPolicy(Qt::NoFocus);  // the arrows step frames, whatever was clicked
    auto* seek = new ClickToSeekStyle;
    seek->setParent(m_slider);
    m_slider->setStyle(seek);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        m_engine.setTOut(double(value) / kSliderScale);
        // The engine keeps the playhead inside the edit: the slider shows where it went, also
        // when that is where it was.
        showTime();
    });

    auto* transport = new QHBoxLayout;
    transport->setSpacing(kTransportSpacing);
    transport->addWidget(m_play, 0, Qt::AlignVCenter);
    transport->addWidget(m_time, 0, Qt::AlignVCenter);
    transport->addWidget(m_slider, 1, Qt::AlignVCenter);
    transport->addWidget(m_total, 0, Qt::AlignVCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(kSpacing);
    layout->addWidget(m_area, 1);
    layout->addLayout(transport);

    const auto bind = [this](QKeySequence keys, const char* name, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setObjectName(QString::fromLatin1(name));
        connect(shortcut, &QShortcut::activated, this, action);
    };
    bind(QKeySequence(Qt::Key_Space), "playPauseKey", [this] { m_engine.togglePlayback(); });
    bind(QKeySequence(Qt::Key_Left), "stepBackKey", [this] { m_engine.step(-1); });
    bind(QKeySequence(Qt::Key_Right), "stepOnKey", [this] { m_engine.step(1); });
    bind(QKeySequence(Qt::SHIFT | Qt::Key_Left), "skipBackKey", [this] { m_engine.skip(-5); });
    bind(QKeySequence(Qt::SHIFT | Qt::Key_Right), "skipOnKey", [this] { m_engine.skip(5); });

    connect(&engine, &LivePreviewEngine::stateChanged, this, &LivePreviewPane::showState);
    connect(&engine, &LivePreviewEngine::tOutChanged, this, &LivePreviewPane::showTime);
    connect(&engine, &LivePreviewEngine::durationChanged, this, &LivePreviewPane::showDuration);
    connect(&engine, &LivePreviewEngine::isPlayingChanged, this, &LivePreviewPane::showPlaying);
    connect(&engine, &LivePreviewEngine::scrubHintChanged, this, &LivePreviewPane::showHint);
    showState();
    showDuration();
    showTime();
    showPlaying();
    showHint();
}

void LivePreviewPane::setAspect(double aspect) {
    if (!(aspect > 0) || aspect == m_aspect) return;
    m_aspect = aspect;
    updateGeometry();
    place();
}

QSize LivePreviewPane::sizeHint() const {
    constexpr int kWidth = 480;
    const int transport = std::max(m_play->sizeHint().height(), m_slider->sizeHint().height());
    return {kWidth, int(std::round(kWidth / m_aspect)) + kSpacing + transport};
}

QWidget* LivePreviewPane::picture() const {
    return m_frame;
}

bool LivePreviewPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_area && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void LivePreviewPane::place() {
    // The picture takes the edit's shape, as large as fits, centred.
    const QRect space = m_area->rect();
    const QSize fitted =
        QSizeF(m_aspect, 1).scaled(QSizeF(space.size()), Qt::KeepAspectRatio).toSize();
    m_stage->setGeometry(QRect(QPoint(space.x() + (space.width() - fitted.width()) / 2,
                                      space.y() + (space.height() - fitted.height()) / 2),
                               fitted));
    const QRect stage(QPoint(0, 0), fitted);
    m_frame->setGeometry(stage);
    m_preparing->adjustSize();
    QRect preparing(QPoint(0, 0), m_preparing->size());
    preparing.moveCenter(stage.center());
    m_preparing->setGeometry(preparing);
    const int failedWidth = std::max(0, stage.width() - 2 * kFailedMargin);
    const int failedHeight = std::min(stage.height(), m_failed->heightForWidth(failedWidth));
    QRect failed(0, 0, failedWidth, std::max(0, failedHeight));
    failed.moveCenter(stage.center());
    m_failed->setGeometry(failed);
    m_hint->adjustSize();
    m_hint->move((stage.width() - m_hint->width()) / 2,
                 stage.height() - kHintLift - m_hint->height());
}

void LivePreviewPane::showState() {
    using Kind = LivePreviewEngine::State::Kind;
    const LivePreviewEngine::State& state = m_engine.state();
    m_preparing->setVisible(state.kind == Kind::preparingProxy);
    m_progress->setValue(int(std::round(std::clamp(state.progress, 0.0, 1.0) * 1000)));
    m_failed->setVisible(state.kind == Kind::failed);
    m_failed->setText(state.kind == Kind::failed ? state.message : QString());
    place();
}

void LivePreviewPane::showTime() {
    m_time->setText(timeline::stamp(m_engine.tOut()));
    const QSignalBlocker quiet(m_slider);  // showing the playhead is no move of the user's
    m_slider->setValue(int(std::round(m_engine.tOut() * kSliderScale)));
}

void LivePreviewPane::showDuration() {
    m_total->setText(timeline::stamp(m_engine.duration()));
    const double end = std::max(m_engine.duration(), kMinSliderEnd);
    const QSignalBlocker quiet(m_slider);
    m_slider->setRange(0, int(std::round(end * kSliderScale)));
    showTime();
}

void LivePreviewPane::showPlaying() {
    const bool playing = m_engine.isPlaying();
    const QColor color = theme::white(0.85);
    m_play->setIcon(IconSet::icon(playing ? IconSet::Symbol::pause : IconSet::Symbol::play, color));
    m_play->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

void LivePreviewPane::showHint() {
    const std::optional<QString>& hint = m_engine.scrubHint();
    // The text stays while the hint fades out.
    if (hint) {
        m_hint->setText(*hint);
        place();
        m_hint->show();
    }
    const qreal target = hint ? 1.0 : 0.0;
    if (m_hintFade->endValue() == target && m_hintFade->state() == QAbstractAnimation::Running)
        return;
    m_hintFade->stop();
    m_hintFade->setStartValue(m_hintOpacity->opacity());
    m_hintFade->setEndValue(target);
    m_hintFade->start();
}

}  // namespace mirvo::app
