#pragma once
// Makes every recording findable by desktop search: after each library scan each bundle folder
// carries its entry as freedesktop extended attributes, "user.xdg.comment" (title, a line break,
// description) and "user.xdg.tags" (the non-empty keywords joined by ","). Any thread; no state.
#include <filesystem>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "app/model/library/SessionItem.h"

namespace mirvo::app::SearchIndex {

inline constexpr char kCommentAttribute[] = "user.xdg.comment";
inline constexpr char kTagsAttribute[] = "user.xdg.tags";

// One recording's entry in the search index.
struct Item {
    QString identifier;   // the bundle's path: what the desktop hands back to open it
    QString title;        // "Mirvo recording — " and the item's name
    QString description;  // "125s screen recording of Editor · rendered"
    QDateTime date;
    QStringList keywords;  // "mirvo", "screen recording", the application ("" when unknown)

    bool operator==(const Item&) const = default;
};

Item item(const SessionItem& session);

// The attributes' texts of an entry.
QString comment(const Item& entry);
QString tags(const Item& entry);

// Writes each recording's attributes where they differ from what the folder holds, so that an
// unchanged library writes nothing. Failures (a file system without user attributes, a bundle
// gone meanwhile) are ignored; the next scan tries again.
void index(const std::vector<SessionItem>& library);

}  // namespace mirvo::app::SearchIndex
