#include "app/ui/inspector/CardsPane.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/system/WorkPool.h"
#include "app/ui/inspector/CardDesignPicker.h"
#include "app/ui/inspector/CardPreview.h"
#include "app/ui/kit/HexString.h"
#include "app/ui/tests/MusicViewsFixture.h"

namespace mirvo::app {
namespace {

// Lets the pool finish what the previews handed it and delivers the results.
void settleRenders() {
    ASSERT_TRUE(workPool()->waitForDone(20'000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A preview starts its render when painted, as when it comes into view.
void paintNow(CardPreview& preview) {
    preview.grab();
}

// A picture of one flat colour, told apart by its top-left pixel.
QImage flatPicture(QRgb colour) {
    QImage picture(16, 9, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return picture;
}

TEST(CardPreviewKey, ChangesOnlyWithWhatThePictureShows) {
    struct Case {
        const char* change;
        std::function<void(TextCard&, StyleSpec&)> apply;
        bool rendersAgain;
    };
    const std::vector<Case> cases{
        {"title", [](TextCard& c, StyleSpec&) { c.title = "Other"; }, true},
        {"subtitle given", [](TextCard& c, StyleSpec&) { c.subtitle = "Kate"; }, true},
        {"subtitle removed", [](TextCard& c, StyleSpec&) { c.subtitle.reset(); }, true},
        {"design", [](TextCard& c, StyleSpec&) { c.design = "mono"; }, true},
        {"accent", [](TextCard& c, StyleSpec&) { c.accentHex = "#FF375F"; }, true},
        {"background colour",
         [](TextCard&, StyleSpec& s) { s.background = StyleSpec::Background::color("#101010"); },
         true},
        {"background kind, same colours",
         [](TextCard&, StyleSpec& s) { s.background = StyleSpec::Background::radial("#A", "#B"); },
         true},
        {"corner radius by a fraction", [](TextCard&, StyleSpec& s) { s.cornerRadius = 18.5; },
         true},
        {"seconds each", [](TextCard& c, StyleSpec&) { c.duration = 3.0; }, false},
        {"padding", [](TextCard&, StyleSpec& s) { s.padding = 0.2; }, false},
        {"shadow", [](TextCard&, StyleSpec& s) { s.shadowOpacity = 0.9; }, false},
        {"shadow radius", [](TextCard&, StyleSpec& s) { s.shadowRadius = 10; }, false},
        {"fills canvas", [](TextCard&, StyleSpec& s) { s.fillsCanvas = true; }, false},
        {"pointer", [](TextCard&, StyleSpec& s) { s.cursorStyle = "hidden"; }, false},
    };
    TextCard card{"Launch", "Notes", 2.2, "classic", "#7C6CFF"};
    StyleSpec style;
    style.background = StyleSpec::Background::linearGradient("#A", "#B");
    style.cornerRadius = 18;
    const QString before = CardPreview::key(card, style);
    for (const Case& c : cases) {
        TextCard changedCard = card;
        StyleSpec changedStyle = style;
        c.apply(changedCard, changedStyle);
        EXPECT_EQ(CardPreview::key(changedCard, changedStyle) != before, c.rendersAgain)
            << c.change;
    }
}

TEST(HexString, StoresSrgbAsUpperCaseDigits) {
    struct Case {
        QColor colour;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        // 0.5 × 255 = 127.5 rounds up, away from zero.
        {QColor::fromRgbF(0.5f, 0, 1), QStringLiteral("#8000FF")},
        {QColor(Qt::white), QStringLiteral("#FFFFFF")},
        {QColor(Qt::black), QStringLiteral("#000000")},
        {QColor(0x7c, 0x6c, 0xff), QStringLiteral("#7C6CFF")},
        // Opacity is not stored.
        {QColor::fromRgbF(1, 0, 0, 0.3f), QStringLiteral("#FF0000")},
        // Other colour models are converted first.
        {QColor::fromHsvF(1.0f / 3, 1, 1), QStringLiteral("#00FF00")},
        {QColor::fromCmykF(0, 0, 0, 1), QStringLiteral("#000000")},
        // Extended-range components are clamped to what two digits hold.
        {QColor::fromRgbF(1.5f, -0.25f, 0.5f), QStringLiteral("#FF0080")},
        {QColor(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexString(c.colour), c.expected) << c.colour.name().toStdString();
}

// A preview whose renders finish when the test says.
class CardPreviewRenders : public ::testing::Test {
  protected:
    CardPreview preview{[this](const TextCard& card, const StyleSpec&) {
        auto promise = std::make_shared<QPromise<QImage>>();
        promise->start();
        pending.push_back({card.title, promise});
        return promise->future();
    }};

    void finish(std::size_t index, QImage picture) {
        pending[index].promise->addResult(std::move(picture));
        pending[index].promise->finish();
        settleRenders();
    }
    std::optional<QRgb> shown() const {
        if (!preview.image()) return std::nullopt;
        return preview.image()->pixel(0, 0);
    }

    struct Pending {
        std::string title;
        std::shared_ptr<QPromise<QImage>> promise;
    };
    std::vector<Pending> pending;
    const StyleSpec style;
};

TEST_F(CardPreviewRenders, AnOlderRenderNeverReplacesTheNewerCard) {
    const QRgb older = qRgb(200, 0, 0);
    const QRgb newer = qRgb(0, 0, 200);
    // The older render finishing last, then first.
    for (const bool olderLast : {true, false}) {
        SCOPED_TRACE(olderLast ? "older finishes last" : "older finishes first");
        preview.clear();
        pending.clear();
        preview.setCard(TextCard{"Old"}, style);
        paintNow(preview);
        preview.setCard(TextCard{"New"}, style);
        paintNow(preview);
        ASSERT_EQ(pending.size(), 2u);
        EXPECT_EQ(pending[1].title, "New");
        if (olderLast) {
            finish(1, flatPicture(newer));
            finish(0, flatPicture(older));
        } else {
            finish(0, flatPicture(older));
            EXPECT_EQ(shown(), std::nullopt) << "the placeholder stays until the card's own";
            finish(1, flatPicture(newer));
        }
        EXPECT_EQ(shown(), newer);
    }
}

TEST_F(CardPreviewRenders, KeepsItsPictureUntilTheNextOneAndDropsItWhenCleared) {
    QSignalSpy rendered(&preview, &CardPreview::rendered);
    preview.setCard(TextCard{"A"}, style);
    EXPECT_TRUE(pending.empty()) << "nothing renders before the preview is painted";
    paintNow(preview);
    finish(0, flatPicture(qRgb(1, 2, 3)));
    // The same key again asks for nothing.
    preview.setCard(TextCard{"A", std::nullopt, 4.0}, style);
    paintNow(preview);
    EXPECT_EQ(pending.size(), 1u);

    // Asked for another card and back before a paint: the picture shown is still the card's.
    preview.setCard(TextCard{"B"}, style);
    preview.setCard(TextCard{"A"}, style);
    paintNow(preview);
    EXPECT_EQ(pending.size(), 1u);

    preview.setCard(TextCard{"B"}, style);
    paintNow(preview);
    EXPECT_EQ(shown(), qRgb(1, 2, 3)) << "the old picture stands in while B renders";
    // A render that draws nothing leaves the placeholder.
    finish(1, QImage());
    EXPECT_EQ(shown(), std::nullopt);
    EXPECT_EQ(rendered.count(), 2);

    // A card switched off forgets its picture, and a render still running is ignored.
    preview.setCard(TextCard{"C"}, style);
    paintNow(preview);
    preview.clear();
    paintNow(preview);
    finish(2, flatPicture(qRgb(4, 5, 6)));
    EXPECT_EQ(shown(), std::nullopt);
    EXPECT_EQ(rendered.count(), 2);
    // The card switched on again renders anew, even with the key it had.
    preview.setCard(TextCard{"C"}, style);
    paintNow(preview);
    EXPECT_EQ(pending.size(), 4u);
}

TEST_F(CardPreviewRenders, StartsAtOnceInViewAndWhenShownOutOfView) {
    const auto titles = [&] {
        std::vector<std::string> asked;
        for (const Pending& p : pending) asked.push_back(p.title);
        return asked;
    };
    preview.setCard(TextCard{"Hidden"}, style);
    EXPECT_TRUE(pending.empty());
    preview.resize(160, 90);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(), std::vector<std::string>{"Hidden"});
    // In view: no paint needed.
    preview.setCard(TextCard{"Shown"}, style);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Hidden", "Shown"}));
    preview.hide();
    preview.setCard(TextCard{"Later"}, style);
    EXPECT_EQ(pending.size(), 2u);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Hidden", "Shown", "Later"}));
}

// The border is drawn onto the picture beside the render; a border changed later (another design
// chosen) must replace the old one on the picture it has, not lie over it, and ask for no render.
TEST_F(CardPreviewRenders, TheOutlineFollowsThePictureItIsDrawnOnWithoutARender) {
    const QRgb picture = qRgb(0, 0, 200);
    preview.resize(160, 90);
    preview.setOutline(QColor(255, 0, 0), 2);
    preview.setCard(TextCard{"A"}, style);
    paintNow(preview);
    finish(0, flatPicture(picture));
    const auto edgeAndMiddle = [&] {
        const QImage painted = preview.grab().toImage();
        return std::pair(painted.pixel(80, 0), painted.pixel(80, 45));
    };
    struct Case {
        QColor colour;
        qreal width;
        QRgb edge;
    };
    const std::vector<Case> cases{
        {QColor(255, 0, 0), 2, qRgb(255, 0, 0)},
        {QColor(0, 255, 0), 1, qRgb(0, 255, 0)},
        {QColor(0, 255, 0), 0, picture},
        {QColor(255, 0, 0), 2, qRgb(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour.name().toStdString() + " " + std::to_string(c.width));
        preview.setOutline(c.colour, c.width);
        const auto [edge, middle] = edgeAndMiddle();
        EXPECT_EQ(QColor(edge).name(), QColor(c.edge).name());
        EXPECT_EQ(QColor(middle).name(), QColor(picture).name());
        // One pixel in, past a one-pixel border: the picture again, not an older, wider ring.
        if (c.width < 2) {
            EXPECT_EQ(QColor(preview.grab().toImage().pixel(80, 1)).name(), QColor(picture).name());
        }
    }
    EXPECT_EQ(pending.size(), 1u);
}

TEST(CardPreviewLifetime, ARenderFinishingAfterThePreviewIsGoneIsDropped) {
    std::vector<std::shared_ptr<QPromise<QImage>>> promises;
    const CardPreview::Render held = [&](const TextCard&, const StyleSpec&) {
        promises.push_back(std::make_shared<QPromise<QImage>>());
        promises.back()->start();
        return promises.back()->future();
    };
    auto gone = std::make_unique<CardPreview>(held);
    CardPreview live(held);
    gone->setCard(TextCard{"Gone"}, StyleSpec{});
    live.setCard(TextCard{"Live"}, StyleSpec{});
    paintNow(*gone);
    paintNow(live);
    ASSERT_EQ(promises.size(), 2u);
    gone.reset();
    // The gone preview's picture comes first, in the same batch as the live one's or before it.
    for (std::size_t i : {0u, 1u}) {
        promises[i]->addResult(flatPicture(qRgb(int(i), 2, 2)));
        promises[i]->finish();
    }
    settleRenders();
    ASSERT_TRUE(live.image());
    EXPECT_EQ(live.image()->pixel(0, 0), qRgb(1, 2, 2));
}

TEST(CardPreviewDelivery, PicturesFinishingTogetherArriveTogetherAndADroppedRenderHoldsNoneBack) {
    std::vector<std::shared_ptr<QPromise<QImage>>> promises;
    const CardPreview::Render held = [&](const TextCard&, const StyleSpec&) {
        promises.push_back(std::make_shared<QPromise<QImage>>());
        promises.back()->start();
        return promises.back()->future();
    };
    CardPreview first(held), second(held), third(held);
    first.setCard(TextCard{"A"}, StyleSpec{});
    second.setCard(TextCard{"B"}, StyleSpec{});
    third.setCard(TextCard{"C"}, StyleSpec{});
    for (CardPreview* preview : {&first, &second, &third}) paintNow(*preview);
    ASSERT_EQ(promises.size(), 3u);
    const auto finish = [&](std::size_t i) {
        promises[i]->addResult(flatPicture(qRgb(1, 2, 3)));
        promises[i]->finish();
        QCoreApplication::processEvents();
    };
    finish(0);
    EXPECT_FALSE(first.image()) << "waits while the others are still drawing";
    // The third render is dropped unfinished: it must not keep the others waiting.
    promises[2].reset();
    finish(1);
    EXPECT_TRUE(first.image());
    EXPECT_TRUE(second.image());
    EXPECT_FALSE(third.image());
}

TEST(CardPreviewPicture, DrawsTheCardOverTheBackgroundAtHalfTheRecordedSize) {
    StyleSpec style;
    style.background = StyleSpec::Background::color("#204080");
    const QImage picture = CardPreview::render(TextCard{"Launch day"}, style);
    ASSERT_EQ(picture.size(), QSize(480, 270));
    // The corner is background; the card's text is drawn somewhere in the middle band.
    EXPECT_EQ(QColor(picture.pixel(2, 2)).name(), QStringLiteral("#204080"));
    bool drawn = false;
    for (int x = 0; x < 480 && !drawn; ++x)
        for (int y = 90; y < 180 && !drawn; ++y) drawn = picture.pixel(x, y) != picture.pixel(2, 2);
    EXPECT_TRUE(drawn);
}

// The pane over a model with one recording, titled "T", selected; its renders are counted and
// finish at once, and the colour dialog answers what the test says.
class CardsPaneTest : public testing::MusicViewsFixture {
  protected:
    CardsPaneTest() {
        CardsPane::Services services;
        services.render = [this](const TextCard& card, const StyleSpec&) {
            renders.push_back(card.title + "/" + card.design);
            return QtFuture::makeReadyFuture(flatPicture(qRgb(9, 9, 9)));
        };
        services.desktopPicture = [this] {
            ++desktopLookups;
            return std::optional<std::string>();
        };
        services.pickColor = [this](const QColor&, QWidget*) { return picked; };
        pane = std::make_unique<CardsPane>(*model, std::move(services));
        pane->resize(300, 900);
        pane->show();
        settleRenders();
    }
    ~CardsPaneTest() override { pane.reset(); }

    template <class T>
    T* child(const QString& name) const {
        T* found = pane->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    void change(const std::function<void(AppSettings&)>& edit) {
        AppSettings s = model->settingsStore().settings();
        edit(s);
        model->settingsStore().setSettings(s);
        settleRenders();
    }
    bool shown(QWidget* w) const { return w->isVisibleTo(pane.get()); }

    std::vector<std::string> renders;
    int desktopLookups = 0;
    std::optional<QColor> picked;
    std::unique_ptr<CardsPane> pane;
};

TEST_F(CardsPaneTest, PreviewShowsTheCardsThatAreOnElseTheNote) {
    struct Case {
        bool title, end;
        std::optional<std::string> titleShown, endShown;
    };
    // An empty headline is the recording's title; the end card's heading is its default.
    const std::vector<Case> cases{
        {false, false, std::nullopt, std::nullopt},
        {true, false, "T", std::nullopt},
        {false, true, std::nullopt, "Try it today"},
        {true, true, "T", "Try it today"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.title) + std::to_string(c.end));
        change([&](AppSettings& s) {
            s.titleCard = c.title;
            s.endCard = c.end;
        });
        const auto expect = [&](CardPreview* preview, const std::optional<std::string>& title) {
            EXPECT_EQ(shown(preview), title.has_value());
            if (title) {
                EXPECT_TRUE(preview->currentKey().startsWith(QString::fromStdString(*title + "|")))
                    << preview->currentKey().toStdString();
            }
        };
        expect(pane->titlePreview(), c.titleShown);
        expect(pane->endPreview(), c.endShown);
        EXPECT_EQ(shown(child<QLabel>(QStringLiteral("noCards"))), !c.title && !c.end);
    }
}

TEST_F(CardsPaneTest, OnlyChangesOfWhatACardShowsRenderAgain) {
    change([](AppSettings& s) {
        s.titleCard = true;
        s.endCard = true;
    });
    struct Case {
        const char* change;
        std::function<void(AppSettings&)> edit;
        std::size_t renders;
    };
    const std::vector<Case> cases{
        {"seconds each", [](AppSettings& s) { s.cardSeconds = 3.0; }, 0},
        {"padding and shadow",
         [](AppSettings& s) {
             s.padding = 0.1;
             s.shadowOpacity = 0.9;
         },
         0},
        // Six tiles and both cards.
        {"accent", [](AppSettings& s) { s.cardAccentHex = "#FF375F"; }, 8},
        {"corner radius", [](AppSettings& s) { s.cornerRadius = 30; }, 8},
        {"background", [](AppSettings& s) { s.backgroundID = "lagoon"; }, 8},
        // The tiles keep their pictures; only their borders and captions change.
        {"design", [](AppSettings& s) { s.cardDesign = "pill"; }, 2},
        {"headline", [](AppSettings& s) { s.titleCardText = "Launch"; }, 1},
    };
    for (const Case& c : cases) {
        renders.clear();
        change(c.edit);
        EXPECT_EQ(renders.size(), c.renders) << c.change;
    }
    EXPECT_EQ(model->settingsStore().settings().cardSeconds, 3.0);
}

// The samples and the cards share one style: finding the desktop's picture may read files.
TEST_F(CardsPaneTest, ASettingsChangeLooksForTheDesktopPictureOnce) {
    change([](AppSettings& s) {
        s.titleCard = true;
        s.backgroundID = "desktop";
    });
    desktopLookups = 0;
    change([](AppSettings& s) { s.cornerRadius = 30; });
    EXPECT_EQ(desktopLookups, 1);
}

TEST_F(CardsPaneTest, APaneOutOfViewRendersOnlyWhenItComesIntoView) {
    change([](AppSettings& s) {
        s.titleCard = true;
        s.endCard = true;
    });
    pane->hide();
    renders.clear();
    for (const char* accent : {"#FF375F", "#34C759"})
        change([&](AppSettings& s) { s.cardAccentHex = accent; });
    EXPECT_TRUE(renders.empty());
    pane->show();
    settleRenders();
    // Six tiles and both cards, once each and in the accent stored last.
    EXPECT_EQ(renders.size(), 8u);
    for (CardPreview* preview : pane->designPicker()->previews()) {
        EXPECT_TRUE(preview->currentKey().contains(u"|#34C759|"))
            << preview->currentKey().toStdString();
        EXPECT_TRUE(preview->image());
    }
}

TEST_F(CardsPaneTest, FitsTheInspectorColumnWithThreeTilesARow) {
    // Nothing may be cut off at the right: the column does not scroll sideways.
    EXPECT_LE(pane->widget()->width(), pane->viewport()->width());
    const auto* classic = child<QWidget>(QStringLiteral("design:classic"));
    const auto* pill = child<QWidget>(QStringLiteral("design:pill"));
    const auto* underline = child<QWidget>(QStringLiteral("design:underline"));
    EXPECT_EQ(classic->y(), pill->y());
    EXPECT_GT(underline->y(), classic->y());
    EXPECT_LE(pill->mapTo(pane->widget(), QPoint(pill->width(), 0)).x(), pane->viewport()->width());
}

TEST_F(CardsPaneTest, DesignTilesShowSamplesAndStoreTheirId) {
    const auto& previews = pane->designPicker()->previews();
    ASSERT_EQ(previews.size(), 6u);
    for (CardPreview* preview : previews)
        EXPECT_TRUE(preview->currentKey().startsWith(u"Your headline|a line under it|"));
    auto* terminal = child<QAbstractButton>(QStringLiteral("design:mono"));
    EXPECT_EQ(terminal->accessibleName(), QStringLiteral("Terminal"));
    QTest::mouseClick(terminal, Qt::LeftButton);
    EXPECT_EQ(model->settingsStore().settings().cardDesign, "mono");
}

TEST_F(CardsPaneTest, AccentSwatchesMatchTheStoredAccentInAnyCase) {
    const auto swatch = [&](const char* hex) {
        return child<QAbstractButton>(QStringLiteral("accent:") + QLatin1String(hex));
    };
    const auto checked = [&] {
        std::vector<std::string> on;
        for (const char* hex : CardsPane::kAccents)
            if (swatch(hex)->isChecked()) on.emplace_back(hex);
        return on;
    };
    change([](AppSettings& s) { s.cardAccentHex = "#7c6cff"; });
    EXPECT_EQ(checked(), std::vector<std::string>{"#7C6CFF"});
    change([](AppSettings& s) { s.cardAccentHex = "#123456"; });
    EXPECT_TRUE(checked().empty());

    // A tap stores the swatch's own string, and clicking the chosen one keeps it chosen.
    QTest::mouseClick(swatch("#22D3EE"), Qt::LeftButton);
    EXPECT_EQ(model->settingsStore().settings().cardAccentHex, "#22D3EE");
    QTest::mouseClick(swatch("#22D3EE"), Qt::LeftButton);
    EXPECT_EQ(checked(), std::vector<std::string>{"#22D3EE"});
}

// A new accent marks its swatch at once; the marked swatch, the one it leaves and the well
// repaint with the pictures of the accent, or a frame later when these are slow.
TEST_F(CardsPaneTest, TheChosenSwatchRepaintsWithThePicturesOfItsAccent) {
    std::vector<std::shared_ptr<QPromise<QImage>>> promises;
    CardsPane::Services services;
    services.render = [&](const TextCard&, const StyleSpec&) {
        promises.push_back(std::make_shared<QPromise<QImage>>());
        promises.back()->start();
        return promises.back()->future();
    };
    services.desktopPicture = [] { return std::optional<std::string>(); };
    CardsPane held(*model, std::move(services));
    held.resize(300, 900);
    held.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&held));
    const auto finishAll = [&] {
        for (auto& promise : promises) {
            if (promise->future().isFinished()) continue;
            promise->addResult(flatPicture(qRgb(9, 9, 9)));
            promise->finish();
        }
        settleRenders();
    };
    QCoreApplication::processEvents();
    finishAll();

    struct Paints final : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++count[watched->objectName()];
            return false;
        }
        std::map<QString, int> count;
    } paints;
    const auto widget = [&](const QString& name) { return held.findChild<QWidget*>(name); };
    const QStringList watched{QStringLiteral("accent:#7C6CFF"), QStringLiteral("accent:#FF375F"),
                              QStringLiteral("accentPicker")};
    for (const QString& name : watched) widget(name)->installEventFilter(&paints);
    const auto repainted = [&] {
        return std::all_of(watched.begin(), watched.end(),
                           [&](const QString& name) { return paints.count[name] > 0; });
    };

    const std::size_t before = promises.size();
    AppSettings s = model->settingsStore().settings();
    s.cardAccentHex = "#FF375F";
    model->settingsStore().setSettings(s);
    EXPECT_TRUE(
        static_cast<QAbstractButton*>(widget(QStringLiteral("accent:#FF375F")))->isChecked());
    EXPECT_FALSE(
        static_cast<QAbstractButton*>(widget(QStringLiteral("accent:#7C6CFF")))->isChecked());
    ASSERT_EQ(promises.size(), before + 6) << "the six tiles render the new accent";
    QCoreApplication::processEvents();
    EXPECT_TRUE(paints.count.empty()) << "no repaint before the pictures";
    finishAll();
    QTRY_VERIFY(repainted());

    // Pictures that do not come do not hold the swatches back.
    paints.count.clear();
    s.cardAccentHex = "#7C6CFF";
    model->settingsStore().setSettings(s);
    QTRY_VERIFY_WITH_TIMEOUT(repainted(), 2000);
    finishAll();
}

TEST_F(CardsPaneTest, PickedColourIsStoredAsUpperCaseHex) {
    auto* well = child<QAbstractButton>(QStringLiteral("accentPicker"));
    picked = QColor::fromRgbF(0.5f, 0, 1);
    QTest::mouseClick(well, Qt::LeftButton);
    EXPECT_EQ(model->settingsStore().settings().cardAccentHex, "#8000FF");
    // A cancelled dialog and a colour with no sRGB form leave the accent.
    for (const std::optional<QColor> answer : {std::optional<QColor>(), std::optional(QColor())}) {
        picked = answer;
        QTest::mouseClick(well, Qt::LeftButton);
        EXPECT_EQ(model->settingsStore().settings().cardAccentHex, "#8000FF");
    }
}

TEST_F(CardsPaneTest, FieldsOfACardSwitchedOffAreDisabledAndKeepTheirText) {
    struct Case {
        const char* field;
        bool AppSettings::*card;
        std::string AppSettings::*text;
    };
    const std::vector<Case> cases{
        {"headline", &AppSettings::titleCard, &AppSettings::titleCardText},
        {"endCardSays", &AppSettings::endCard, &AppSettings::endCardHeading},
        {"lineUnderIt", &AppSettings::endCard, &AppSettings::endCardLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto* field = child<QLineEdit>(QString::fromLatin1(c.field));
        EXPECT_FALSE(field->isEnabled());
        change([&](AppSettings& s) { s.*c.card = true; });
        ASSERT_TRUE(field->isEnabled());
        field->clear();
        QTest::keyClicks(field, "Ship it");
        EXPECT_EQ(model->settingsStore().settings().*c.text, "Ship it");
        change([&](AppSettings& s) { s.*c.card = false; });
        EXPECT_FALSE(field->isEnabled());
        EXPECT_EQ(field->text(), QStringLiteral("Ship it"));
        change([&](AppSettings& s) { s.*c.card = true; });
        EXPECT_EQ(field->text(), QStringLiteral("Ship it"));
        change([&](AppSettings& s) { s.*c.card = false; });
    }
}

}  // namespace
}  // namespace mirvo::app
