#pragma once
// The recordings in the sessions folder: the scan into SessionItems, the search filter, the
// selection a scan restores, renaming and the question asked before the Trash. Called on the GUI
// thread by the model; every function reads or writes its files synchronously and throws nothing
// but rename.
#include <filesystem>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "app/model/library/SessionItem.h"
#include "app/model/system/Alert.h"

namespace mirvo::app::SessionLibrary {

// "Mirvo" in the user's Movies folder. Never created here: capture makes it with a first bundle.
std::filesystem::path sessionsDir();

// Every entry of `folder` whose extension is exactly "mirvo", that is no symbolic link and that
// holds a "meta.json" read as a bundle's file (SessionBundle::readMeta: a regular file of bounded
// size, never waited on), newest first. Empty when the folder cannot be listed.
std::vector<SessionItem> scan(const std::filesystem::path& folder);

// The item of one bundle; none when the bundle is a symbolic link, or its "meta.json" is missing,
// unreadable or does not decode (as scan reads it).
std::optional<SessionItem> readItem(const std::filesystem::path& bundle);

// When the bundle was made: the file system's birth time, else the UTC time its name was made
// from, else distantPast(). Never the modification time, which every edit changes.
QDateTime bundleDate(const std::filesystem::path& bundle);

// The UTC time in a bundle's name, "2025-03-07T14-05-09Z.mirvo"; none for any other name.
std::optional<QDateTime> timeInBundleName(const QString& fileName);

// Newest first; equal dates keep the given order.
void sortNewestFirst(std::vector<SessionItem>& items);

// The items, in library order, whose name, application or date text contains `search`
// (case-insensitive) once spaces and tabs are trimmed off; all of them for an empty search.
std::vector<SessionItem> filter(const std::vector<SessionItem>& library, const QString& search,
                                const QLocale& locale = QLocale::system());

// What a scan selects when nothing is selected: the bundle of the saved "selectedSession" path
// when it is listed, else the newest item; none (select nothing) for an empty library.
std::optional<std::filesystem::path> selectionAfterScan(const std::vector<SessionItem>& library,
                                                        const std::optional<QString>& savedPath);

// The first item whose url is `url`.
std::optional<SessionItem> find(const std::vector<SessionItem>& library,
                                const std::filesystem::path& url);

// Rewrites the title in the item's "meta.json": trimmed of white space and line breaks at both
// ends, removed when nothing is left; every other key and value stays as it was. Written through
// a scratch file renamed over the old one, inside the bundle (replaceBundleFile). Throws
// std::exception saying why (unreadable, not a JSON object, not writable), with the file left as
// it was.
void rename(const SessionItem& item, const QString& title);

// The confirmation asked before moving a recording to the Trash: "Move to Trash" (the default,
// answer 0) or "Cancel".
Alert trashAlert(const SessionItem& item);

}  // namespace mirvo::app::SessionLibrary
