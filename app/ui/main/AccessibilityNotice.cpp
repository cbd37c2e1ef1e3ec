#include "app/ui/main/AccessibilityNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/main/DesktopAccessibility.h"

namespace mirvo::app {

namespace {
constexpr int kIconSide = 18;
}  // namespace

const QString AccessibilityNotice::kTitle =
    QStringLiteral("Accessibility is off — zooms are framed less sharply");
const QString AccessibilityNotice::kDetail = QStringLiteral(
    "Recording and editing work as usual. With accessibility on, Mirvo knows which control you "
    "clicked and frames each zoom around it; without it, zooms are framed from the picture alone. "
    "Enable… turns it on for this session; apps already open may need a restart.");

AccessibilityNotice::AccessibilityNotice(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("accessibilityNotice"));
    setAccessibleName(kTitle);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 10, 16, 0);
    auto* card = new GlassCard(12, 12, this);
    outer->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setSpacing(10);

    auto* icon = new QLabel(card);
    icon->setFixedSize(kIconSide, kIconSide);
    icon->setPixmap(IconSet::pixmap(IconSet::Symbol::circleDashed, QSize(kIconSide, kIconSide),
                                    devicePixelRatioF(), theme::secondaryText()));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        theme::plainLabel(kTitle, theme::pixelFont(font(), 13, QFont::Medium), Qt::white, card));
    QLabel* detail =
        theme::plainLabel(kDetail, theme::caption2Font(font()), theme::secondaryText(), card);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    m_answer =
        theme::plainLabel(QString(), theme::caption2Font(font()), theme::secondaryText(), card);
    m_answer->setObjectName(QStringLiteral("accessibilityAnswer"));
    m_answer->setWordWrap(true);
    m_answer->hide();
    texts->addWidget(m_answer);
    row->addLayout(texts, 1);

    auto* enable = new GlowButton(QStringLiteral("Enable…"), false, card);
    enable->setObjectName(QStringLiteral("accessibilityNoticeButton"));
    enable->setAccessibleName(enable->text());
    enable->setFont(theme::pixelFont(font(), 12, QFont::DemiBold));
    row->addWidget(enable, 0, Qt::AlignVCenter);

    connect(enable, &QAbstractButton::clicked, this, [this] {
        // The poll hides the notice once the toolkits see the switch.
        const std::optional<QString> failed = enableDesktopAccessibility();
        m_answer->setText(failed ? QStringLiteral("Could not switch accessibility on: ") + *failed
                                 : QString());
        m_answer->setVisible(failed.has_value());
    });
}

}  // namespace mirvo::app
