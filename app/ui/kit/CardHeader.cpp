#include "app/ui/kit/CardHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>

#include "app/ui/kit/GradientTile.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr qreal kTileSize = 26;
constexpr int kSpacing = 10;

}  // namespace

CardHeader::CardHeader(IconSet::Symbol icon, QList<QColor> colors, const QString& title,
                       const std::optional<QString>& subtitle, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    row->addWidget(new GradientTile(icon, std::move(colors), kTileSize, std::nullopt, this), 0,
                   Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title =
        theme::plainLabel(title, theme::pixelFont(font(), 14, QFont::DemiBold), Qt::white, this);
    texts->addWidget(m_title);
    if (subtitle) {
        m_subtitle =
            theme::plainLabel(*subtitle, theme::captionFont(font()), theme::tertiaryText(), this);
        m_subtitle->setWordWrap(true);
        texts->addWidget(m_subtitle);
    }
    row->addLayout(texts, 1);
}

}  // namespace mirvo::app
