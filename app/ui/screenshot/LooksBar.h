#pragma once
// The screenshot editor's looks bar: a menu of look groups and a strip of looks with swatches of
// their backgrounds. It shows which look is chosen and says when the user picks one; the editor
// owns the choice. GUI thread only.
#include <QWidget>
#include <vector>

#include "app/screenshot/ShotPreset.h"

namespace mirvo::app {

class LookButton;
class GroupMenuButton;

class LooksBar final : public QWidget {
    Q_OBJECT

  public:
    // `match` is the "Match video" look, built from the settings the editor opened with; the bar
    // starts on the group "Looks" with `presetID` chosen.
    explicit LooksBar(ShotPreset match, QString presetID = QStringLiteral("match"),
                      QWidget* parent = nullptr);
    ~LooksBar() override;

    QString presetID() const { return m_presetID; }
    QString group() const { return m_group; }

  signals:
    // The user picked `look`; the bar already shows it chosen.
    void lookChosen(const mirvo::app::ShotPreset& look);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void showGroup(const QString& name);
    void choose(const ShotPreset& look);

    GroupMenuButton* m_groupButton = nullptr;
    QWidget* m_strip = nullptr;
    std::vector<LookButton*> m_buttons;
    ShotPreset m_match;
    QString m_presetID;
    QString m_group = QStringLiteral("Looks");
};

}  // namespace mirvo::app
