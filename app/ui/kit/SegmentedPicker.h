#pragma once
// A row of joined segments of which at most one is chosen: the exclusive buttons of a button
// group, drawn together as one capsule. A value that matches no segment shows none chosen. A
// disabled picker still marks its chosen segment, dimmer, so a kept value stays readable. GUI
// thread only.
#include <QStringList>
#include <QWidget>
#include <vector>

class QAbstractButton;
class QButtonGroup;

namespace mirvo::app {

class SegmentedPicker final : public QWidget {
    Q_OBJECT

  public:
    explicit SegmentedPicker(const QStringList& labels, QWidget* parent = nullptr);

    int count() const { return int(m_segments.size()); }
    QAbstractButton* segment(int index) const { return m_segments.at(size_t(index)); }
    // The chosen segment; -1 for none.
    int currentIndex() const;
    // Chooses the segment at `index`, none for an index outside the segments; says nothing.
    void setCurrentIndex(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    // The user chose the segment at `index`, which was not chosen before.
    void chosen(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QSize segmentSize() const;
    void placeSegments();

    QButtonGroup* m_group;
    std::vector<QAbstractButton*> m_segments;
    int m_current = -1;
};

}  // namespace mirvo::app
