#pragma once
// A row of selectable tiles, one per pointer style, each a small picture of the pointer over its
// name; the tiles share the row's width equally. A selection that names no tile highlights none.
// GUI thread only.
#include <QString>
#include <QWidget>
#include <vector>

class QAbstractButton;

namespace mirvo::app {

class PointerStylePicker final : public QWidget {
    Q_OBJECT

  public:
    struct Option {
        QString id;
        QString name;
    };

    explicit PointerStylePicker(std::vector<Option> options, QWidget* parent = nullptr);

    // Highlights the tile of `id`, none when no tile has it; says nothing.
    void setSelection(const QString& id);
    // The tile of the option at `index`, a button named "<name> pointer".
    QAbstractButton* tile(int index) const { return m_tiles.at(std::size_t(index)); }
    int count() const { return int(m_tiles.size()); }

  signals:
    // The user clicked the tile of `id`, also the one already selected.
    void chosen(const QString& id);

  private:
    std::vector<QAbstractButton*> m_tiles;
};

}  // namespace mirvo::app
