#pragma once

#include "conflicts.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// One shopping item as a CalDAV task (VTODO). Reading is lenient: a task from another client
// keeps every property Kestrova does not know, because writing starts from what was read.
namespace Vtodo {

// A store's place as it travels on each task: its name and coordinates.
struct Place
{
    QString name;
    double latitude = 0;
    double longitude = 0;
    bool valid = false;
};

struct Item
{
    QString uid;
    QString name;
    int amount = 1; // a task without an amount counts one; at most maxAmount
    bool bought = false;
    QDateTime lastModified; // UTC; invalid when the task carries none
    // When each field was last written. Read from our own stamps where the field still holds
    // the value stamped; a field another client changed since has the task's modification
    // time. On writing, an invalid time stands for lastModified.
    SyncConflicts::Times times;
    Place place; // LOCATION with GEO, or an Apple structured location
    QString unit; // X-KESTROVA-UNIT: the size or unit beside the amount; empty: none
};

// The largest task we accept; anything bigger is not a shopping item.
constexpr int maxTaskBytes = 256 * 1024;

// Reads the first VTODO of an iCalendar object. Null when the text is not iCalendar, has no
// task or the task has no UID; error then says why.
std::optional<Item> read(const QByteArray &ics, QString *error = nullptr);

// Writes item as a complete iCalendar object. When previous holds the object last read for
// this task, everything in it survives except what Kestrova owns (summary, amount, status,
// completion, modification time and, when place is valid, the place and its alarm); a
// summary that item.name shows cut (see shownName) stays whole.
QByteArray write(const Item &item, const QByteArray &previous = {});

// Names and amounts from other clients are kept, within bounds a page can show.
constexpr int maxNameLength = 255;
constexpr int maxAmount = 99999;
// A unit longer than a page takes is cut, by characters as the user sees them.
constexpr int maxUnitLength = 12;

// A name as the program holds and shows it: at most maxNameLength characters, a longer one
// cut with "…". The whole text stays on the server until the name is edited here.
QString shownName(const QString &full);

// A fresh UID for a new task.
QString newUid();

} // namespace Vtodo
