#include "app/ui/main/PermissionsView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/model/system/Permissions.h"
#include "app/model/system/SingleInstance.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/GlowButton.h"
#include "app/ui/kit/IconSet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/main/DesktopAccessibility.h"

namespace mirvo::app {

PermissionsView::PermissionsView(PermissionMonitor& permissions, QWidget* parent)
    : QWidget(parent), m_permissions(permissions) {
    setObjectName(QStringLiteral("permissionsView"));
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(20);
    outer->addStretch(1);
    QLabel* title = theme::plainLabel(QStringLiteral("Mirvo"), theme::roundedTitleFont(font()),
                                      Qt::white, this);
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title);
    auto* card = new GlassCard(18, 20, this);
    card->setMaximumWidth(460);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(2);
    QLabel* lead = theme::plainLabel(QStringLiteral("What Mirvo uses from your desktop session"),
                                     theme::pixelFont(font(), 12, QFont::Medium), Qt::white, card);
    lead->setContentsMargins(0, 0, 0, 10);
    column->addWidget(lead);
    m_screen =
        addRow(column, QString::fromUtf8(kScreenGrantTitle), QString::fromUtf8(kScreenGrantDetail),
               QStringLiteral("How to…"), QStringLiteral("screen"));
    m_input =
        addRow(column, QString::fromUtf8(kInputGrantTitle), QString::fromUtf8(kInputGrantDetail),
               QStringLiteral("How to…"), QStringLiteral("input"));
    m_accessibility = addRow(column, QString::fromUtf8(kAccessibilityGrantTitle),
                             QString::fromUtf8(kAccessibilityGrantDetail),
                             QStringLiteral("Enable…"), QStringLiteral("accessibility"));
    QLabel* note = theme::plainLabel(
        QStringLiteral("After enabling accessibility, apps already open may need a restart."),
        theme::caption2Font(font()), theme::tertiaryText(), card);
    note->setWordWrap(true);
    note->setContentsMargins(0, 10, 0, 0);
    column->addWidget(note);
    m_answer =
        theme::plainLabel(QString(), theme::caption2Font(font()), theme::secondaryText(), card);
    m_answer->setObjectName(QStringLiteral("permissionAnswer"));
    m_answer->setWordWrap(true);
    m_answer->hide();
    column->addWidget(m_answer);
    auto* restart = new GlowButton(QStringLiteral("Restart Mirvo"), false, card);
    restart->setObjectName(QStringLiteral("restartButton"));
    restart->setAccessibleName(restart->text());
    restart->setFont(theme::pixelFont(font(), 12, QFont::DemiBold));
    auto* restartRow = new QHBoxLayout;
    restartRow->setContentsMargins(0, 10, 0, 0);
    restartRow->addWidget(restart);
    restartRow->addStretch(1);
    column->addLayout(restartRow);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    connect(m_screen.button, &QPushButton::clicked, this,
            [this] { say(m_permissions.hint().value_or(PermissionMonitor::kWaylandHint)); });
    connect(m_input.button, &QPushButton::clicked, this, [this] {
        m_permissions.requestInputPermission();
        say(m_permissions.hint().value_or(PermissionMonitor::kInputHint));
    });
    connect(m_accessibility.button, &QPushButton::clicked, this, [this] {
        // The poll shows the row turn green once the toolkits see the switch.
        if (const std::optional<QString> failed = enableDesktopAccessibility())
            say(QStringLiteral("Could not switch accessibility on: ") + *failed);
    });
    connect(restart, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<QString> failed =
                relaunch(QCoreApplication::applicationFilePath(),
                         {SingleInstance::kRelaunchedArgument}, [] { QApplication::quit(); }))
            say(QStringLiteral("Could not restart Mirvo: ") + *failed);
    });
    connect(&m_permissions, &PermissionMonitor::permissionsChanged, this,
            &PermissionsView::showPermissions);
    showPermissions();
}

PermissionsView::Row PermissionsView::addRow(QVBoxLayout* card, const QString& title,
                                             const QString& detail, const QString& action,
                                             const QString& name) {
    auto* line = new QWidget(this);
    line->setObjectName(name + QStringLiteral("Row"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    Row made;
    made.status = new QLabel(line);
    made.status->setFixedSize(18, 18);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(
        theme::plainLabel(title, theme::pixelFont(font(), 13, QFont::Medium), Qt::white, line));
    texts->addWidget(
        theme::plainLabel(detail, theme::caption2Font(font()), theme::tertiaryText(), line));
    made.button = new QPushButton(action, line);
    made.button->setObjectName(name + QStringLiteral("Button"));
    made.button->setFont(theme::captionFont(font()));
    row->addWidget(made.status);
    row->addLayout(texts, 1);
    row->addWidget(made.button);
    card->addWidget(line);
    return made;
}

void PermissionsView::showPermissions() {
    const Permissions& p = m_permissions.permissions();
    const auto show = [this](Row& row, bool granted) {
        row.status->setPixmap(IconSet::pixmap(
            granted ? IconSet::Symbol::checkmarkCircleFill : IconSet::Symbol::circleDashed,
            QSize(18, 18), devicePixelRatioF(),
            granted ? theme::doneGreen() : theme::secondaryText()));
        row.status->setAccessibleName(granted ? QStringLiteral("Granted")
                                              : QStringLiteral("Missing"));
        row.button->setVisible(!granted);
    };
    show(m_screen, p.screen);
    show(m_input, p.input);
    show(m_accessibility, p.accessibility);
}

void PermissionsView::say(const QString& text) {
    m_answer->setText(text);
    m_answer->setVisible(!text.isEmpty());
}

}  // namespace mirvo::app
