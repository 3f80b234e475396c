#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// WebDAV and CalDAV multistatus bodies, read with QXmlStreamReader and bounded in size and
// count, and the few request bodies the sync sends.
namespace DavXml {

struct Entry
{
    QString href; // as the server wrote it (percent-encoded path or absolute address)
    int status = 0; // of the whole response, or of the propstat that held the properties
    bool collection = false;
    bool calendar = false;
    bool todos = false; // supported-calendar-component-set names VTODO (or names nothing)
    bool componentSetGiven = false;
    QString displayName;
    QByteArray etag;
    QByteArray calendarData;
    QString principal; // current-user-principal
    QString calendarHome; // calendar-home-set
    QByteArray syncToken; // a collection's own sync-token property
    QString storePlace; // a shared list's store, as its collection carries it (ours)
};

struct Multistatus
{
    QList<Entry> entries;
    QByteArray syncToken; // the report's new token (sync-collection)
    bool ok = false;
    QString error;
};

constexpr int maxEntries = 20000;

Multistatus parse(const QByteArray &body);

// The DAV: preconditions and postconditions a whole <DAV:error> body names (RFC 4918 §16),
// such as "valid-sync-token", at most maxErrorConditions of them; empty for any other body.
constexpr int maxErrorConditions = 32;
QStringList errorConditions(const QByteArray &body);

QByteArray propfindPrincipal();
QByteArray propfindHome();
QByteArray propfindCollections();
QByteArray propfindEtags();
// A shared list's own name and sync token, asked for before its tasks.
QByteArray propfindListState();
QByteArray mkcalendar(const QString &displayName);
QByteArray proppatchName(const QString &displayName);
// The list's own properties in one update; an empty one is left as it is.
QByteArray proppatchList(const QString &displayName, const QString &storePlace);
// withData also asks for each changed task's calendar data, which saves a multiget.
QByteArray syncCollection(const QByteArray &token, bool withData = false);
QByteArray multiget(const QStringList &hrefs);

} // namespace DavXml
