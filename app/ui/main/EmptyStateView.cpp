#include "app/ui/main/EmptyStateView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/model/settings/SettingsStore.h"
#include "app/model/settings/ShortcutAction.h"
#include "app/model/system/AppStatus.h"
#include "app/model/system/MainWindowState.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/GradientTile.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

struct Chip {
    const char* name;
    ShortcutAction action;
};
constexpr Chip kChips[] = {{"Screen", ShortcutAction::recordScreen},
                           {"Window", ShortcutAction::recordWindow},
                           {"Area", ShortcutAction::recordArea}};

}  // namespace

EmptyStateView::EmptyStateView(AppStatus& status, SettingsStore& settings, MainWindowState& window,
                               QWidget* parent)
    : QWidget(parent), m_status(status), m_settings(settings), m_window(window) {
    setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addStretch(1);
    auto* tile = new GradientTile(IconSet::Symbol::recordCircle,
                                  {theme::accentA(), theme::accentB()}, 72, std::nullopt, this);
    column->addWidget(tile, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    QLabel* title = theme::plainLabel(QStringLiteral("Mirvo"), theme::roundedTitleFont(font()),
                                      Qt::white, this);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(
        theme::plainLabel(QStringLiteral("Record a demo. Get a finished product video."),
                          theme::pixelFont(font(), 13, QFont::Normal), theme::secondaryText(),
                          this),
        0, Qt::AlignHCenter);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(10);
    chips->addStretch(1);
    QFont mono =
        theme::pixelFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), 11, QFont::DemiBold);
    for (int i = 0; i < 3; ++i) {
        auto* chip = new GlassCard(9, std::nullopt, this);
        chip->setObjectName(QStringLiteral("shortcutChip"));
        auto* pair = new QHBoxLayout(chip);
        pair->setContentsMargins(12, 7, 12, 7);
        pair->setSpacing(7);
        m_combos[i] = theme::plainLabel(QString(), mono, Qt::white, chip);
        pair->addWidget(m_combos[i]);
        pair->addWidget(theme::plainLabel(QString::fromLatin1(kChips[i].name),
                                          theme::captionFont(font()), theme::secondaryText(),
                                          chip));
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addSpacing(8);
    column->addLayout(chips);
    column->addSpacing(14);
    auto* tour = new QPushButton(QStringLiteral("Take the tour"), this);
    tour->setObjectName(QStringLiteral("tourButton"));
    tour->setFlat(true);
    tour->setCursor(Qt::PointingHandCursor);
    tour->setFont(theme::pixelFont(font(), 12, QFont::Normal));
    tour->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; }").arg(theme::accentA().name()));
    column->addWidget(tour, 0, Qt::AlignHCenter);
    m_error = theme::plainLabel(QString(), theme::caption2Font(font()), theme::systemRed(), this);
    m_error->setObjectName(QStringLiteral("errorMessage"));
    // A screen reader finds the note by its kind and reads out the message.
    m_error->setAccessibleName(QStringLiteral("Error"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setMaximumWidth(560);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Centred by a row of its own: a wrapped label placed with an alignment gets the width and
    // height of one short line, and a message of two lines showed its first few words only.
    auto* errorRow = new QHBoxLayout;
    errorRow->setSpacing(0);
    errorRow->addStretch();
    errorRow->addWidget(m_error, 1);
    errorRow->addStretch();
    column->addLayout(errorRow);
    column->addStretch(1);

    connect(tour, &QPushButton::clicked, this, [this] { m_window.setShowWelcome(true); });
    connect(&m_settings, &SettingsStore::settingsChanged, this, &EmptyStateView::showCombos);
    connect(&m_status, &AppStatus::errorMessageChanged, this, &EmptyStateView::showError);
    showCombos();
    showError();
}

QStringList EmptyStateView::chipCombos() const {
    QStringList combos;
    for (const QLabel* label : m_combos) combos << label->text();
    return combos;
}

void EmptyStateView::showCombos() {
    for (int i = 0; i < 3; ++i)
        m_combos[i]->setText(QString::fromStdString(
            effectiveCombo(m_settings.settings().shortcuts, kChips[i].action).display()));
}

void EmptyStateView::showError() {
    m_error->setText(m_status.errorMessage().value_or(QString()));
    m_error->setAccessibleDescription(m_error->text());
    m_error->setVisible(m_status.errorMessage().has_value());
}

}  // namespace mirvo::app
