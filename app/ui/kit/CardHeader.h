#pragma once
// The header row of a card or sheet, as wide as it is given: a gradient tile with a white symbol,
// then the title in semibold and, when there is one, a caption-sized subtitle in a dimmer white.
// GUI thread only.
#include <QColor>
#include <QList>
#include <QWidget>
#include <optional>

#include "app/ui/kit/IconSet.h"

class QLabel;

namespace mirvo::app {

class CardHeader final : public QWidget {
    Q_OBJECT

  public:
    CardHeader(IconSet::Symbol icon, QList<QColor> colors, const QString& title,
               const std::optional<QString>& subtitle = std::nullopt, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    // Null without a subtitle.
    QLabel* subtitleLabel() const { return m_subtitle; }

  private:
    QLabel* m_title;
    QLabel* m_subtitle = nullptr;
};

}  // namespace mirvo::app
