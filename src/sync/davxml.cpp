/*
 * Writes the XML bodies of the sync's WebDAV and CalDAV requests and turns the answers into plain
 * structs. A request goes through document(), which sets up the writer and lets a callback write
 * the elements. A multistatus goes from parse to readResponse to readProp, which share one stream
 * reader. Each of these helpers starts on an opening tag and must leave the reader on the matching
 * closing tag, or the caller's loop loses its place. On a read error the loops just end, so the
 * reader's error state has to be checked afterwards.
 */
#include "davxml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace DavXml {

namespace {

const QString dav = QStringLiteral("DAV:");
const QString caldav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
// Our own property on a shared list's collection: its store, so a list moved to another store
// says so even when it has no task to carry the place.
const QString kestrova = QStringLiteral("http://orvell.org/ns/kestrova");

// Collapsing whitespace first makes the code the second word even when the line is broken or
// padded. A line of one word, or a second word that is no number, gives 0, which readResponse does
// not count as success.
int statusCode(const QString &line)
{
    // "HTTP/1.1 404 Not Found"
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

// The text of the first <href> inside the current element, skipping the rest of it.
QString hrefInside(QXmlStreamReader &xml)
{
    QString href;
    while (xml.readNextStartElement()) {
        // The isEmpty test passes over an href without text and takes the next one. The loop still
        // runs on after a match, so the reader ends on the closing tag the caller expects.
        if (xml.namespaceUri() == dav && xml.name() == QLatin1String("href") && href.isEmpty())
            href = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        else
            xml.skipCurrentElement();
    }
    return href;
}

void readProp(QXmlStreamReader &xml, Entry &e)
{
    while (xml.readNextStartElement()) {
        const auto ns = xml.namespaceUri();
        const auto name = xml.name();
        if (ns == dav && name == QLatin1String("resourcetype")) {
            while (xml.readNextStartElement()) {
                if (xml.namespaceUri() == dav && xml.name() == QLatin1String("collection"))
                    e.collection = true;
                else if (xml.namespaceUri() == caldav && xml.name() == QLatin1String("calendar"))
                    e.calendar = true;
                // Needed for the recognised children too, since nothing else reads their closing
                // tag. Without it, with collection followed by calendar, the next call would stop
                // at the end of collection, return false and miss calendar.
                xml.skipCurrentElement();
            }
        } else if (ns == dav && name == QLatin1String("displayname")) {
            e.displayName = xml.readElementText(QXmlStreamReader::SkipChildElements);
        } else if (ns == kestrova && name == QLatin1String("store-place")) {
            e.storePlace = xml.readElementText(QXmlStreamReader::SkipChildElements).left(1024);
        } else if (ns == dav && name == QLatin1String("getetag")) {
            e.etag = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toUtf8();
        } else if (ns == dav && name == QLatin1String("sync-token")) {
            e.syncToken
                = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toUtf8();
        } else if (ns == dav && name == QLatin1String("current-user-principal")) {
            e.principal = hrefInside(xml);
        } else if (ns == caldav && name == QLatin1String("calendar-home-set")) {
            e.calendarHome = hrefInside(xml);
        } else if (ns == caldav && name == QLatin1String("calendar-data")) {
            e.calendarData = xml.readElementText(QXmlStreamReader::SkipChildElements).toUtf8();
        } else if (ns == caldav && name == QLatin1String("supported-calendar-component-set")) {
            e.componentSetGiven = true;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("comp")
                    && xml.attributes()
                            .value(QLatin1String("name"))
                            .compare(QLatin1String("VTODO"), Qt::CaseInsensitive)
                        == 0)
                    e.todos = true;
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

void readResponse(QXmlStreamReader &xml, Entry &e)
{
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri() != dav) {
            xml.skipCurrentElement();
            continue;
        }
        if (xml.name() == QLatin1String("href")) {
            e.href = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (xml.name() == QLatin1String("status")) {
            e.status = statusCode(xml.readElementText(QXmlStreamReader::SkipChildElements));
        } else if (xml.name() == QLatin1String("propstat")) {
            // The properties go into a scratch entry because the propstat's status may follow its
            // prop. With one propstat of 200 and one of 404, the values of the first reach e and
            // those of the second are dropped.
            Entry props;
            int status = 0;
            while (xml.readNextStartElement()) {
                if (xml.namespaceUri() == dav && xml.name() == QLatin1String("prop"))
                    readProp(xml, props);
                else if (xml.namespaceUri() == dav && xml.name() == QLatin1String("status"))
                    status = statusCode(xml.readElementText(QXmlStreamReader::SkipChildElements));
                else
                    xml.skipCurrentElement();
            }
            // Properties the server could not give (404 propstats) are left out.
            if (status / 100 == 2) {
                e.status = status;
                // Merged rather than assigned, as a response may hold several successful
                // propstats: flags add up, and an empty value does not wipe an earlier one. A
                // field added to Entry and readProp must be merged here too, or it is lost.
                e.collection = e.collection || props.collection;
                e.calendar = e.calendar || props.calendar;
                e.todos = e.todos || props.todos;
                e.componentSetGiven = e.componentSetGiven || props.componentSetGiven;
                for (auto [to, from] : { std::pair { &e.displayName, &props.displayName },
                                         std::pair { &e.principal, &props.principal },
                                         std::pair { &e.calendarHome, &props.calendarHome },
                                         std::pair { &e.storePlace, &props.storePlace } })
                    if (!from->isEmpty())
                        *to = *from;
                for (auto [to, from] : { std::pair { &e.etag, &props.etag },
                                         std::pair { &e.calendarData, &props.calendarData },
                                         std::pair { &e.syncToken, &props.syncToken } })
                    if (!from->isEmpty())
                        *to = *from;
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // A set that came in a 404 propstat was not merged, so it counts as not given. Entries that
    // are not calendars get the default too, so findCollections has to test calendar as well.
    if (!e.componentSetGiven)
        e.todos = true; // a calendar that names no components takes every one
}

// Written before the root element, the two namespaces are declared on it and serve the whole
// document. The body runs before this returns, so callers can capture their arguments by
// reference.
QByteArray document(const std::function<void(QXmlStreamWriter &)> &body)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(dav, QStringLiteral("d"));
    w.writeNamespace(caldav, QStringLiteral("c"));
    body(w);
    w.writeEndDocument();
    return out;
}

QByteArray propfind(const QList<QPair<QString, QString>> &props)
{
    return document([&](QXmlStreamWriter &w) {
        w.writeStartElement(dav, QStringLiteral("propfind"));
        w.writeStartElement(dav, QStringLiteral("prop"));
        for (const auto &p : props)
            w.writeEmptyElement(p.first, p.second);
        w.writeEndElement();
        w.writeEndElement();
    });
}

} // namespace

// ok becomes true only at the very end; each early return leaves it false with a reason in error.
// A broken body gives the reader's message, a well-formed one with another root gives "not a
// multistatus".
Multistatus parse(const QByteArray &body)
{
    Multistatus result;
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement() || xml.namespaceUri() != dav
        || xml.name() != QLatin1String("multistatus")) {
        result.error = xml.hasError() ? xml.errorString() : QStringLiteral("not a multistatus");
        return result;
    }
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri() == dav && xml.name() == QLatin1String("response")) {
            // The test comes before the read, so entry 20000 is kept and the next response ends
            // the parse. The entries so far stay in the result, so a caller must check ok before
            // taking the list as complete.
            if (result.entries.size() >= maxEntries) {
                result.error = QStringLiteral("too many entries");
                return result;
            }
            Entry e;
            readResponse(xml, e);
            if (!e.href.isEmpty())
                result.entries.append(e);
        } else if (xml.namespaceUri() == dav && xml.name() == QLatin1String("sync-token")) {
            result.syncToken
                = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toUtf8();
        } else {
            xml.skipCurrentElement();
        }
    }
    // The loop ends the same way at the closing tag and at a parse error. The entries of a cut
    // body are dropped, since a partial list would look like a server that holds fewer resources.
    if (xml.hasError()) {
        result.error = xml.errorString();
        result.entries.clear();
        return result;
    }
    result.ok = true;
    return result;
}

QStringList errorConditions(const QByteArray &body)
{
    // A handful at most in any real answer; the rest is not worth reading.
    QStringList found;
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement() || xml.namespaceUri() != dav
        || xml.name() != QLatin1String("error"))
        return {};
    while (xml.readNextStartElement()) {
        // Past the cap the names are dropped but reading goes on, so the check for a whole
        // document still works. Children of a condition, such as an href, are skipped with it.
        if (xml.namespaceUri() == dav && found.size() < maxErrorConditions)
            found << xml.name().toString();
        xml.skipCurrentElement();
    }
    // Only a whole document counts: a cut one may have lost what came after.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    return xml.hasError() ? QStringList() : found;
}

QByteArray propfindPrincipal()
{
    return propfind({ { dav, QStringLiteral("current-user-principal") } });
}

QByteArray propfindHome()
{
    return propfind({ { caldav, QStringLiteral("calendar-home-set") } });
}

// Each property asked for here has its own branch in readProp; one added without such a branch
// would be skipped in the answer.
QByteArray propfindCollections()
{
    return propfind({ { dav, QStringLiteral("resourcetype") },
                      { dav, QStringLiteral("displayname") },
                      { caldav, QStringLiteral("supported-calendar-component-set") },
                      { dav, QStringLiteral("sync-token") } });
}

QByteArray propfindEtags()
{
    return propfind({ { dav, QStringLiteral("getetag") } });
}

QByteArray propfindListState()
{
    return propfind({ { dav, QStringLiteral("displayname") },
                      { dav, QStringLiteral("sync-token") },
                      { kestrova, QStringLiteral("store-place") } });
}

QByteArray mkcalendar(const QString &displayName)
{
    return document([&](QXmlStreamWriter &w) {
        w.writeStartElement(caldav, QStringLiteral("mkcalendar"));
        w.writeStartElement(dav, QStringLiteral("set"));
        w.writeStartElement(dav, QStringLiteral("prop"));
        w.writeTextElement(dav, QStringLiteral("displayname"), displayName);
        w.writeStartElement(caldav, QStringLiteral("supported-calendar-component-set"));
        w.writeEmptyElement(caldav, QStringLiteral("comp"));
        // An empty element stays open for attributes until the next write, so this lands on comp.
        // It needs no end call of its own: the four below close the component set, prop, set and
        // mkcalendar.
        w.writeAttribute(QStringLiteral("name"), QStringLiteral("VTODO"));
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    });
}

// Unlike proppatchList, this writes the name even when it is empty.
QByteArray proppatchName(const QString &displayName)
{
    return document([&](QXmlStreamWriter &w) {
        w.writeStartElement(dav, QStringLiteral("propertyupdate"));
        w.writeStartElement(dav, QStringLiteral("set"));
        w.writeStartElement(dav, QStringLiteral("prop"));
        w.writeTextElement(dav, QStringLiteral("displayname"), displayName);
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    });
}

QByteArray proppatchList(const QString &displayName, const QString &storePlace)
{
    return document([&](QXmlStreamWriter &w) {
        w.writeStartElement(dav, QStringLiteral("propertyupdate"));
        w.writeStartElement(dav, QStringLiteral("set"));
        w.writeStartElement(dav, QStringLiteral("prop"));
        if (!displayName.isEmpty())
            w.writeTextElement(dav, QStringLiteral("displayname"), displayName);
        // document() declares no prefix for this namespace, so the writer makes one up and
        // declares it on the element.
        if (!storePlace.isEmpty())
            w.writeTextElement(kestrova, QStringLiteral("store-place"), storePlace);
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    });
}

// An empty token still writes the sync-token element, which is how the protocol asks for a first,
// full sync. Level 1 covers the collection's direct members.
QByteArray syncCollection(const QByteArray &token, bool withData)
{
    return document([&](QXmlStreamWriter &w) {
        w.writeStartElement(dav, QStringLiteral("sync-collection"));
        w.writeTextElement(dav, QStringLiteral("sync-token"), QString::fromUtf8(token));
        w.writeTextElement(dav, QStringLiteral("sync-level"), QStringLiteral("1"));
        w.writeStartElement(dav, QStringLiteral("prop"));
        w.writeEmptyElement(dav, QStringLiteral("getetag"));
        if (withData)
            w.writeEmptyElement(caldav, QStringLiteral("calendar-data"));
        w.writeEndElement();
        w.writeEndElement();
    });
}

// Asking for the etag along with the data gives a matching pair for each task. The prop element
// has to come before the hrefs, and the number of hrefs is not limited here.
QByteArray multiget(const QStringList &hrefs)
{
    return document([&](QXmlStreamWriter &w) {
        w.writeStartElement(caldav, QStringLiteral("calendar-multiget"));
        w.writeStartElement(dav, QStringLiteral("prop"));
        w.writeEmptyElement(dav, QStringLiteral("getetag"));
        w.writeEmptyElement(caldav, QStringLiteral("calendar-data"));
        w.writeEndElement();
        for (const QString &h : hrefs)
            w.writeTextElement(dav, QStringLiteral("href"), h);
        w.writeEndElement();
    });
}

} // namespace DavXml
