#pragma once
// The inspector's Cards pane: title and end cards switched on and written, their design, accent
// and length, and both cards rendered as the export will show them. GUI thread only.
#include <QColor>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/model/settings/AppSettings.h"
#include "app/ui/inspector/CardPreview.h"
#include "app/ui/kit/PaneForm.h"

class QAbstractButton;
class QLabel;

namespace mirvo::app {

class AppModel;
class CardDesignPicker;

class CardsPane final : public PaneForm {
    Q_OBJECT

  public:
    // The accent swatches in display order; each string is what a tap stores.
    static constexpr std::array<const char*, 8> kAccents{
        "#7C6CFF", "#4AA8FF", "#22D3EE", "#34C759", "#FFD60A", "#FF9F0A", "#FF375F", "#FFFFFF"};

    struct Services {
        // Renders every preview of the pane; empty: each renders on the shared thread pool.
        CardPreview::Render render;
        // Resolves the "desktop" background; empty: the desktop's current picture.
        AppSettings::DesktopPicture desktopPicture;
        // Asks the user for a colour starting at `current`; none when the user cancels. Empty:
        // the colour dialog, without opacity.
        std::function<std::optional<QColor>(const QColor& current, QWidget* parent)> pickColor;
    };

    explicit CardsPane(AppModel& model, QWidget* parent = nullptr);
    CardsPane(AppModel& model, Services services, QWidget* parent = nullptr);

    CardDesignPicker* designPicker() const { return m_picker; }
    CardPreview* titlePreview() const { return m_titlePreview; }
    CardPreview* endPreview() const { return m_endPreview; }

  private:
    void buildAccentRow(PaneSection& section);
    void pickAccent();
    // Marks the swatch of `hex` and shows it in the well.
    void showAccent(const std::string& hex);
    // A preview's render for the current settings has not come back yet.
    bool previewWaiting() const;
    // Lets the held swatches repaint once no preview waits.
    void releaseAccentRow();
    void showHeld();
    // The settings' style with the "desktop" background resolved.
    StyleSpec style() const;
    // Shows the cards the model would add now over `style`, or the note that none is on.
    void showCards(const StyleSpec& style);

    AppModel& m_model;
    Services m_services;
    SettingsBinder* m_binder = nullptr;
    CardDesignPicker* m_picker = nullptr;
    CardPreview* m_titlePreview = nullptr;
    CardPreview* m_endPreview = nullptr;
    QLabel* m_noCards = nullptr;
    std::vector<QAbstractButton*> m_swatches;
    QAbstractButton* m_well = nullptr;
    // Swatches and well whose repaint waits for the pictures of a new accent, while the timer
    // runs.
    std::vector<QWidget*> m_held;
    QTimer m_accentHold;
};

}  // namespace mirvo::app
