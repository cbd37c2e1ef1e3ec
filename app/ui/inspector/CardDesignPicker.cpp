#include "app/ui/inspector/CardDesignPicker.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <optional>

#include "app/ui/kit/PaneForm.h"
#include "app/ui/kit/Theme.h"

namespace mirvo::app {

namespace {

constexpr int kColumns = 3;
constexpr int kSpacing = 8;

}  // namespace

// One design: its sample card above its name, the whole area one button.
class CardDesignTile final : public QAbstractButton {
  public:
    CardDesignTile(const TextCard::Design& design, const CardPreview::Render& render,
                   QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("design:") + QString::fromUtf8(design.id));
        setAccessibleName(QString::fromUtf8(design.name));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // A button keeps at least its size hint, a full-size card: a tile shares the row instead.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        m_preview = new CardPreview(render, this);
        m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_preview);
        m_caption = new QLabel(QString::fromUtf8(design.name), this);
        m_caption->setAlignment(Qt::AlignHCenter);
        m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_caption);
        setSelected(false);
    }

    CardPreview* preview() const { return m_preview; }

    void setSelected(bool selected) {
        // Restyling the caption on every settings change would lay the grid out again.
        if (m_selected == selected) return;
        m_selected = selected;
        m_preview->setOutline(selected ? theme::accentA() : theme::cardStroke(), selected ? 2 : 1);
        theme::styleLabel(
            m_caption, theme::pixelFont(font(), 10.5, selected ? QFont::DemiBold : QFont::Medium),
            selected ? Qt::white : theme::secondaryText());
    }

  protected:
    void paintEvent(QPaintEvent*) override {}

  private:
    CardPreview* m_preview = nullptr;
    QLabel* m_caption = nullptr;
    std::optional<bool> m_selected;
};

TextCard CardDesignPicker::sampleCard(const std::string& design, const std::string& accentHex) {
    TextCard card;
    card.title = "Your headline";
    card.subtitle = "a line under it";
    card.duration = 2.2;
    card.design = design;
    card.accentHex = accentHex;
    return card;
}

CardDesignPicker::CardDesignPicker(SettingsBinder& binder, const CardPreview::Render& render,
                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("cardDesignPicker"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 2, 0, 2);
    grid->setHorizontalSpacing(kSpacing);
    grid->setVerticalSpacing(kSpacing);
    const auto& designs = TextCard::designs();
    for (std::size_t i = 0; i < designs.size(); ++i) {
        auto* tile = new CardDesignTile(designs[i], render, this);
        grid->addWidget(tile, int(i) / kColumns, int(i) % kColumns, Qt::AlignTop);
        m_tiles.push_back(tile);
        m_previews.push_back(tile->preview());
        connect(tile, &QAbstractButton::clicked, this, [&binder, id = std::string(designs[i].id)] {
            binder.write([&](AppSettings& s) { s.cardDesign = id; });
        });
    }
    for (int c = 0; c < kColumns; ++c) grid->setColumnStretch(c, 1);
}

void CardDesignPicker::showSettings(const AppSettings& settings, const StyleSpec& style) {
    const auto& designs = TextCard::designs();
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        const std::string id(designs[i].id);
        m_tiles[i]->setSelected(settings.cardDesign == id);
        // Only the accent and the style reach a tile's key: choosing a design redraws borders
        // and captions, no picture.
        m_tiles[i]->preview()->setCard(sampleCard(id, settings.cardAccentHex), style);
    }
}

}  // namespace mirvo::app
