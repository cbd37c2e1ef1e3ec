#pragma once
// The About window: the application's icon, name, version and two short descriptions, with links
// to the product's home page and the maker's page. One per owner window, made on first use and
// kept for the owner's life; closing it only hides it. GUI thread only.
#include <QUrl>
#include <QWidget>
#include <functional>

#include "app/model/system/BuildInfo.h"

class QVBoxLayout;

namespace mirvo::app {

class AboutWindow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 340;
    static constexpr int kHeight = 360;  // the least height

    using OpenUrl = std::function<void(const QUrl&)>;

    // Shows `owner`'s About window, made the first time, in front of the other windows.
    // Links open in the browser unless `openUrl` is given.
    static AboutWindow& present(QWidget& owner, const BuildInfo& build = BuildInfo::current(),
                                OpenUrl openUrl = {});

    AboutWindow(const BuildInfo& build, OpenUrl openUrl, QWidget* owner);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void addLink(QVBoxLayout& links, const QString& label, const QString& address);

    OpenUrl m_openUrl;
};

}  // namespace mirvo::app
