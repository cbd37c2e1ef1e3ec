#include "SearchIndex.h"

#include <string>

#include "platform/ExtendedAttributes.h"

namespace mirvo::app::SearchIndex {

namespace {

void setWhenChanged(const std::filesystem::path& folder, const char* name, const QString& text) {
    const std::string value = text.toStdString();
    if (ExtendedAttributes::get(folder, name) == value) return;
    ExtendedAttributes::set(folder, name, value);
}

}  // namespace

Item item(const SessionItem& session) {
    Item entry;
    entry.identifier = QString::fromStdString(session.url.string());
    entry.title = QStringLiteral("Mirvo recording — ") + session.name;
    entry.description = wholeSecondsText(session.duration) + QStringLiteral("s screen recording");
    if (session.appName) entry.description += QStringLiteral(" of ") + *session.appName;
    if (session.hasRender) entry.description += QStringLiteral(" · rendered");
    entry.date = session.date;
    entry.keywords = {QStringLiteral("mirvo"), QStringLiteral("screen recording"),
                      session.appName.value_or(QString())};
    return entry;
}

QString comment(const Item& entry) {
    return entry.title + u'\n' + entry.description;
}

QString tags(const Item& entry) {
    QStringList present;
    for (const QString& keyword : entry.keywords)
        if (!keyword.isEmpty()) present.append(keyword);
    return present.join(u',');
}

void index(const std::vector<SessionItem>& library) {
    for (const SessionItem& session : library) {
        const Item entry = item(session);
        setWhenChanged(session.url, kCommentAttribute, comment(entry));
        setWhenChanged(session.url, kTagsAttribute, tags(entry));
    }
}

}  // namespace mirvo::app::SearchIndex
