#include "app/model/system/VersionInfo.h"

#include <gtest/gtest.h>

#include "app/model/system/BuildInfo.h"

namespace mirvo::app {
namespace {

TEST(VersionInfo, DecodesBothRequiredStringsAndNothingElse) {
    struct Case {
        const char* body;
        std::optional<VersionInfo> expected;
    };
    const Case cases[] = {
        {R"({"version": "1.10", "url": "https://mirvo.test/d", "notes": "x"})",
         VersionInfo{"1.10", "https://mirvo.test/d"}},
        {R"({"version": "1.10"})", std::nullopt},
        {R"({"url": "https://mirvo.test/d"})", std::nullopt},
        {R"({"version": 110, "url": "https://mirvo.test/d"})", std::nullopt},
        {R"({"version": null, "url": "https://mirvo.test/d"})", std::nullopt},
        {R"(["1.10", "https://mirvo.test/d"])", std::nullopt},
        {"<html><body>502 Bad Gateway</body></html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeVersionInfo(QByteArray(c.body)), c.expected) << c.body;
}

TEST(VersionInfo, ComparesDigitRunsAsNumbersAndTheRestCharacterByCharacter) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"1.9", "1.10", -1},
        {"1.10", "1.10", 0},
        {"2.0", "1.99", 1},
        {"1.010", "1.10", 0},
        {"1.09", "1.1", 1},  // leading zeros are no fraction
        {"007", "7", 0},
        {"1.2", "1.2.1", -1},
        {"10", "9", 1},
        {"1.2b", "1.2a", 1},
        {"1.2B", "1.2a", -1},  // case-sensitive: capitals order first
        {"99999999999999999999999", "99999999999999999999998", 1},  // no overflow
        {"0", "0.1.0", -1},
        {"", "0", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.order)
            << c.a << " vs " << c.b;
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), -c.order)
            << c.b << " vs " << c.a;
    }
}

TEST(VersionInfo, OffersOnlyANewerHttpsDownloadOnTheWebHost) {
    const QString host = QStringLiteral("mirvo.test");
    struct Case {
        const char* name;
        VersionInfo info;
        const char* running;
        bool offered;
    };
    const Case cases[] = {
        {"newer", {"1.10", "https://mirvo.test/Mirvo-1.10.tar.xz"}, "1.9", true},
        {"same", {"1.10", "https://mirvo.test/Mirvo-1.10.tar.xz"}, "1.10", false},
        {"older", {"1.9", "https://mirvo.test/Mirvo-1.9.tar.xz"}, "1.10", false},
        {"no running version", {"0.1", "https://mirvo.test/d"}, "0", true},
        {"with a port", {"2", "https://mirvo.test:8443/d"}, "1", true},
        {"http", {"2", "http://mirvo.test/d"}, "1", false},
        {"other scheme", {"2", "ftp://mirvo.test/d"}, "1", false},
        {"foreign host", {"2", "https://elsewhere.test/d"}, "1", false},
        {"subdomain", {"2", "https://cdn.mirvo.test/d"}, "1", false},
        {"host as user name", {"2", "https://mirvo.test@elsewhere.test/d"}, "1", false},
        {"host as suffix", {"2", "https://mirvo.test.elsewhere.test/d"}, "1", false},
        {"does not parse", {"2", "https://mirvo test/d"}, "1", false},
        {"relative", {"2", "/download"}, "1", false},
        {"empty", {"2", ""}, "1", false},
    };
    for (const Case& c : cases) {
        const auto offer = updateOffer(c.info, QString::fromUtf8(c.running), host);
        EXPECT_EQ(offer.has_value(), c.offered) << c.name;
        if (offer) {
            EXPECT_EQ(offer->version, QString::fromStdString(c.info.version)) << c.name;
            EXPECT_EQ(offer->download, QUrl(QString::fromStdString(c.info.url))) << c.name;
        }
    }
    EXPECT_FALSE(updateOffer({"2", "https://mirvo.test/d"}, QStringLiteral("1"), QString()))
        << "a build without a web host offers nothing";
}

TEST(VersionInfo, ShowsTheOfferedVersionAsOneShortLine) {
    const QString host = QStringLiteral("mirvo.test");
    const std::string longVersion = "2." + std::string(100, '7');
    const auto cut = updateOffer({longVersion, "https://mirvo.test/d"}, QStringLiteral("1"), host);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->version.size(), kShownVersionLength);
    EXPECT_TRUE(cut->version.startsWith(QStringLiteral("2.777")));
    EXPECT_TRUE(cut->version.endsWith(QChar(0x2026)));

    const auto exact = updateOffer({"2." + std::string(62, '7'), "https://mirvo.test/d"},
                                   QStringLiteral("1"), host);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->version.size(), kShownVersionLength);
    EXPECT_FALSE(exact->version.endsWith(QChar(0x2026)));

    const auto lines =
        updateOffer({"2.0\n<b>Urgent</b>\tfix", "https://mirvo.test/d"}, QStringLiteral("1"), host);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->version, QStringLiteral("2.0 <b>Urgent</b> fix"));

    // An emoji across the cut is dropped whole, not split in half.
    const auto pair =
        updateOffer({"2." + std::string(60, '7') + "\U0001F680\U0001F680", "https://mirvo.test/d"},
                    QStringLiteral("1"), host);
    ASSERT_TRUE(pair);
    EXPECT_LE(pair->version.size(), kShownVersionLength);
    EXPECT_FALSE(pair->version.at(pair->version.size() - 2).isHighSurrogate());
}

TEST(BuildInfo, ShowsDevAndComparesZeroWithoutAVersion) {
    const BuildInfo none;
    EXPECT_EQ(none.versionText(), QStringLiteral("dev (0)"));
    EXPECT_EQ(none.comparedVersion(), QStringLiteral("0"));
    EXPECT_TRUE(none.homePage().isEmpty());
    EXPECT_TRUE(none.supportPage().isEmpty());
    const BuildInfo release{
        QStringLiteral("1.4.2"), QStringLiteral("57"), QStringLiteral("mirvo.test"), {}};
    EXPECT_EQ(release.versionText(), QStringLiteral("1.4.2 (57)"));
    EXPECT_EQ(release.comparedVersion(), QStringLiteral("1.4.2"));
    EXPECT_EQ(release.homePage(), QStringLiteral("https://mirvo.test/"));
    EXPECT_EQ(release.supportPage(), QStringLiteral("https://mirvo.test/support"));
    EXPECT_FALSE(BuildInfo::current().shortVersion.isEmpty()) << "the project's version";
}

}  // namespace
}  // namespace mirvo::app
