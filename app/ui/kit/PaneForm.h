#pragma once
// The grouped form of the inspector panes and the settings window: a scroll area of sections,
// each an optional header above a rounded card holding a form of rows, with footnotes under the
// controls they explain; and the binder that ties each control to one field of the model's
// settings. A control writes the whole settings record with that one field changed, on every
// movement or keystroke, and follows the record whoever changes it. GUI thread only.
#include <QAbstractButton>
#include <QObject>
#include <QScrollArea>
#include <QSlider>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/settings/AppSettings.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace mirvo::app {

class SegmentedPicker;
class SettingsStore;

// One titled group of a form.
class PaneSection final : public QWidget {
    Q_OBJECT

  public:
    // `header` empty: the section has none.
    explicit PaneSection(const QString& header, QWidget* parent = nullptr);

    QFormLayout* form() const { return m_form; }
    QLabel* header() const { return m_header; }
    // A row with `label` on the left and `field` on the right.
    void addRow(const QString& label, QWidget* field);
    // A row of its own across the card's width.
    void addRow(QWidget* wide);
    // Explanatory text in the footnote font, wrapped, under the rows so far.
    QLabel* addFootnote(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* m_header = nullptr;
    QWidget* m_card = nullptr;
    QFormLayout* m_form = nullptr;
};

// The scrolling column of sections.
class PaneForm : public QScrollArea {
    Q_OBJECT

  public:
    explicit PaneForm(QWidget* parent = nullptr);

    PaneSection* addSection(const QString& header = {});
    // Anything else in the column, between sections. A widget with a stretch takes the height
    // the sections leave, and the form then fits its view instead of scrolling.
    void addWidget(QWidget* widget, int stretch = 0);
    QWidget* content() const { return m_content; }

  protected:
    bool event(QEvent* event) override;

  private:
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
};

// A button in the footnote font at its natural size, for a row of notes; named `name`.
QPushButton* smallButton(const QString& text, const QString& name, QWidget* parent);
// A folder as a person reads it: the home folder as "~".
QString shownFolder(const std::filesystem::path& folder);

// An on/off switch drawn as a capsule with a knob; the accessible name is its label.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT

  public:
    explicit ToggleSwitch(const QString& accessibleName, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A slider over a range of doubles. With a step it moves on the grid min, min + step, … max;
// without, over 1000 steps. Either way both ends give exactly min and max.
class SettingSlider final : public QSlider {
    Q_OBJECT

  public:
    struct Range {
        double min = 0;
        double max = 1;
        double step = 0;  // 0: continuous
    };

    explicit SettingSlider(Range range, QWidget* parent = nullptr);

    const Range& range() const { return m_range; }
    // The value of the slider's position.
    double doubleValue() const;
    // Moves to the position nearest `value` without saying so.
    void setDoubleValue(double value);
    // The value at position `index` (0 … maximum()).
    double valueAt(int index) const;
    // The position nearest `value`.
    int indexOf(double value) const;

  signals:
    // The user moved the slider (each movement while dragged).
    void moved(double value);

  private:
    Range m_range;
};

// Binds controls to fields of the model's settings. Each bound control shows its field now and
// again whenever the settings change; a change by the user writes the whole record.
class SettingsBinder final : public QObject {
    Q_OBJECT

  public:
    using Read = std::function<void(const AppSettings&)>;
    using Edit = std::function<void(AppSettings&)>;

    SettingsBinder(SettingsStore& settings, QObject* parent);

    // Writes the settings with `edit` applied, once.
    void write(const Edit& edit);
    // Runs `read` now and after every change of the settings.
    void follow(Read read);

    ToggleSwitch* toggle(const QString& label, bool AppSettings::*field, QWidget* parent);
    SettingSlider* slider(SettingSlider::Range range, double AppSettings::*field, QWidget* parent);
    // A line edit writing on every keystroke; its text is replaced only when the field differs.
    QLineEdit* text(std::string AppSettings::*field, const QString& placeholder, QWidget* parent);
    // One segment per (label, value): the segment whose value equals the field is chosen.
    template <class T>
    SegmentedPicker* segments(const std::vector<std::pair<QString, T>>& choices,
                              T AppSettings::*field, QWidget* parent);
    // A pop-up of (label, value) choices for a text field; a value matching none shows no row.
    QComboBox* choice(const std::vector<std::pair<QString, std::string>>& choices,
                      std::string AppSettings::*field, QWidget* parent);
    // Enables `widget` exactly while `when` holds for the settings.
    void enabledWhen(QWidget* widget, std::function<bool(const AppSettings&)> when);

  private:
    SegmentedPicker* makeSegments(const QStringList& labels,
                                  std::function<int(const AppSettings&)> index,
                                  std::function<void(AppSettings&, int)> choose, QWidget* parent);
    void showAll();

    SettingsStore& m_settings;
    std::vector<Read> m_reads;
};

template <class T>
SegmentedPicker* SettingsBinder::segments(const std::vector<std::pair<QString, T>>& choices,
                                          T AppSettings::*field, QWidget* parent) {
    QStringList labels;
    for (const auto& c : choices) labels << c.first;
    return makeSegments(
        labels,
        [choices, field](const AppSettings& s) {
            for (std::size_t i = 0; i < choices.size(); ++i)
                if (choices[i].second == s.*field) return int(i);
            return -1;
        },
        [choices, field](AppSettings& s, int i) { s.*field = choices[std::size_t(i)].second; },
        parent);
}

}  // namespace mirvo::app
