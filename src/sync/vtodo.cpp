#include "vtodo.h"

#include <QCryptographicHash>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Vtodo {

namespace {

const char amountName[] = "X-KESTROVA-AMOUNT";
const char unitName[] = "X-KESTROVA-UNIT";
// "name=20261218T120000Z/1a2b3c4d amount=... bought=...": each field's time and a short
// digest of the value it was stamped with.
const char stampsName[] = "X-KESTROVA-STAMPS";
const char proximityName[] = "X-APPLE-PROXIMITY";
const char structuredName[] = "X-APPLE-STRUCTURED-LOCATION";

struct ComponentFree
{
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

// Our texts never carry line breaks; a name typed with one would break the line structure
// in some clients, so it travels as a blank.
QByteArray oneLine(const QString &s)
{
    QString out = s;
    out.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out.toUtf8();
}

icalproperty *findX(icalcomponent *comp, const char *name)
{
    for (icalproperty *p = icalcomponent_get_first_property(comp, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(comp, ICAL_X_PROPERTY)) {
        const char *x = icalproperty_get_x_name(p);
        if (x && qstricmp(x, name) == 0)
            return p;
    }
    return nullptr;
}

void removeAll(icalcomponent *comp, icalproperty_kind kind)
{
    while (icalproperty *p = icalcomponent_get_first_property(comp, kind)) {
        icalcomponent_remove_property(comp, p);
        icalproperty_free(p);
    }
}

void removeX(icalcomponent *comp, const char *name)
{
    while (icalproperty *p = findX(comp, name)) {
        icalcomponent_remove_property(comp, p);
        icalproperty_free(p);
    }
}

QDateTime toQt(icaltimetype t)
{
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return {};
    const time_t secs = icaltime_as_timet_with_zone(
        t, icaltime_is_utc(t) || !t.zone ? icaltimezone_get_utc_timezone() : t.zone);
    return QDateTime::fromSecsSinceEpoch(qint64(secs), Qt::UTC);
}

icaltimetype toIcal(const QDateTime &t)
{
    return icaltime_from_timet_with_zone(time_t(t.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

// "geo:52.52,13.40" (RFC 5870), as Apple's structured location carries it. Some servers
// write it back with the comma escaped as in a text value ("geo:52.52\,13.40"); some cut it
// after the latitude, which is no place.
bool parseGeoUri(const QString &uri, double *lat, double *lon)
{
    if (!uri.startsWith(QLatin1String("geo:"), Qt::CaseInsensitive))
        return false;
    QString body;
    const QString escaped = uri.mid(4);
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != QLatin1Char('\\')) {
            body += escaped[i];
            continue;
        }
        if (++i == escaped.size())
            return false;
        body += escaped[i];
    }
    body = body.section(QLatin1Char(';'), 0, 0);
    const QStringList parts = body.split(QLatin1Char(','));
    if (parts.size() < 2)
        return false;
    bool okLat = false, okLon = false;
    *lat = parts[0].toDouble(&okLat);
    *lon = parts[1].toDouble(&okLon);
    return okLat && okLon && qAbs(*lat) <= 90 && qAbs(*lon) <= 180;
}

// The structured location of one component: its title even when the place in it is broken.
Place structuredPlace(icalcomponent *comp)
{
    Place place;
    icalproperty *p = findX(comp, structuredName);
    if (!p)
        return place;
    for (icalparameter *q = icalproperty_get_first_parameter(p, ICAL_X_PARAMETER); q;
         q = icalproperty_get_next_parameter(p, ICAL_X_PARAMETER)) {
        const char *n = icalparameter_get_xname(q);
        if (n && qstricmp(n, "X-TITLE") == 0)
            place.name = text(icalparameter_get_xvalue(q));
    }
    double lat = 0, lon = 0;
    if (!parseGeoUri(text(icalproperty_get_value_as_string(p)), &lat, &lon))
        return place;
    place.latitude = lat;
    place.longitude = lon;
    place.valid = !place.name.isEmpty();
    return place;
}

// The task's own structured location first, then its alarms'.
QList<Place> structuredPlaces(icalcomponent *todo)
{
    QList<Place> places { structuredPlace(todo) };
    for (icalcomponent *a = icalcomponent_get_first_component(todo, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(todo, ICAL_VALARM_COMPONENT))
        places << structuredPlace(a);
    return places;
}

bool isOurAlarm(icalcomponent *alarm)
{
    return findX(alarm, proximityName) || findX(alarm, structuredName);
}

void setPlace(icalcomponent *todo, const Place &place)
{
    removeAll(todo, ICAL_LOCATION_PROPERTY);
    removeAll(todo, ICAL_GEO_PROPERTY);
    icalcomponent_add_property(todo, icalproperty_new_location(oneLine(place.name).constData()));
    icalgeotype geo;
    geo.lat = place.latitude;
    geo.lon = place.longitude;
    icalcomponent_add_property(todo, icalproperty_new_geo(geo));

    // One proximity alarm of ours; other alarms (a time reminder set elsewhere) stay.
    for (icalcomponent *a = icalcomponent_get_first_component(todo, ICAL_VALARM_COMPONENT); a;) {
        icalcomponent *next = icalcomponent_get_next_component(todo, ICAL_VALARM_COMPONENT);
        if (isOurAlarm(a)) {
            icalcomponent_remove_component(todo, a);
            icalcomponent_free(a);
        }
        a = next;
    }
    icalcomponent *alarm = icalcomponent_new_valarm();
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(alarm,
                               icalproperty_new_description(oneLine(place.name).constData()));
    // A location alarm has no time of its own; clients that read the proximity ignore this.
    icaltriggertype trigger;
    trigger.time = icaltime_from_string("19760401T005545Z");
    trigger.duration = icaldurationtype_null_duration();
    icalproperty *trig = icalproperty_new_trigger(trigger);
    icalproperty_add_parameter(trig, icalparameter_new_value(ICAL_VALUE_DATETIME));
    icalcomponent_add_property(alarm, trig);
    icalproperty *prox = icalproperty_new_x("ARRIVE");
    icalproperty_set_x_name(prox, proximityName);
    icalcomponent_add_property(alarm, prox);

    const QByteArray uri = QStringLiteral("geo:%1,%2")
                               .arg(place.latitude, 0, 'f', 6)
                               .arg(place.longitude, 0, 'f', 6)
                               .toLatin1();
    icalproperty *loc = icalproperty_new_x(uri.constData());
    icalproperty_set_x_name(loc, structuredName);
    icalproperty_add_parameter(loc, icalparameter_new_value(ICAL_VALUE_URI));
    icalparameter *radius = icalparameter_new_x("250");
    icalparameter_set_xname(radius, "X-APPLE-RADIUS");
    icalproperty_add_parameter(loc, radius);
    // A parameter value cannot hold a double quote; libical quotes the rest as needed.
    QString title = place.name;
    title.remove(QLatin1Char('"'));
    icalparameter *titleParam = icalparameter_new_x(oneLine(title).constData());
    icalparameter_set_xname(titleParam, "X-TITLE");
    icalproperty_add_parameter(loc, titleParam);
    icalcomponent_add_property(alarm, loc);
    icalcomponent_add_component(todo, alarm);
}

QByteArray digest(const QByteArray &value)
{
    return QCryptographicHash::hash(value, QCryptographicHash::Sha1).toHex().left(8);
}

// The three values as the task carries them, in the order name, amount, bought. The amount
// goes with its unit, if any: a new unit is a new amount.
QList<QByteArray> stampedValues(icalcomponent *todo)
{
    icalproperty *a = findX(todo, amountName);
    QByteArray amount
        = a ? QByteArray(icalproperty_get_value_as_string(a)).trimmed() : QByteArray();
    if (icalproperty *u = findX(todo, unitName))
        amount += '/' + QByteArray(icalproperty_get_x(u));
    return { QByteArray(icalcomponent_get_summary(todo) ? icalcomponent_get_summary(todo) : ""),
             amount, icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED ? "1" : "0" };
}

const char *const stampKeys[] = { "name", "amount", "bought" };

// iCalendar carries whole seconds; so do the stamps, and times are compared at that grain.
QDateTime wholeSeconds(const QDateTime &t)
{
    return t.isValid() ? QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch(), Qt::UTC) : t;
}

SyncConflicts::Times readStamps(icalcomponent *todo, const QDateTime &fallback)
{
    QDateTime t[3] = { fallback, fallback, fallback };
    if (icalproperty *p = findX(todo, stampsName)) {
        const QList<QByteArray> values = stampedValues(todo);
        const QList<QByteArray> parts = QByteArray(icalproperty_get_value_as_string(p)).split(' ');
        for (const QByteArray &part : parts.mid(0, 8)) {
            const int eq = part.indexOf('='), slash = part.indexOf('/');
            if (eq < 0 || slash < eq)
                continue;
            const QByteArray key = part.left(eq).trimmed();
            for (int i = 0; i < 3; ++i) {
                if (key != stampKeys[i] || part.mid(slash + 1).trimmed() != digest(values[i]))
                    continue;
                QDateTime when
                    = QDateTime::fromString(QString::fromLatin1(part.mid(eq + 1, slash - eq - 1)),
                                            QStringLiteral("yyyyMMddTHHmmssZ"));
                when.setTimeSpec(Qt::UTC);
                if (when.isValid())
                    t[i] = when;
            }
        }
    }
    return { t[0], t[1], t[2] };
}

void writeStamps(icalcomponent *todo, const SyncConflicts::Times &times, const QDateTime &modified)
{
    removeX(todo, stampsName);
    const QList<QByteArray> values = stampedValues(todo);
    const QDateTime t[3] = { times.name, times.amount, times.bought };
    const QDateTime last = wholeSeconds(modified);
    QList<QByteArray> parts;
    for (int i = 0; i < 3; ++i) {
        // A field written when the task was is read from LAST-MODIFIED: most tasks carry no
        // stamps at all, which keeps long lists small.
        const QDateTime when = wholeSeconds(t[i].isValid() ? t[i] : modified);
        if (when == last)
            continue;
        parts << QByteArray(stampKeys[i]) + '='
                + when.toString(QStringLiteral("yyyyMMddTHHmmssZ")).toLatin1() + '/'
                + digest(values[i]);
    }
    if (parts.isEmpty())
        return;
    icalproperty *p = icalproperty_new_x(parts.join(' ').constData());
    icalproperty_set_x_name(p, stampsName);
    icalcomponent_add_property(todo, p);
}

// The UID as the program keeps it: without control characters, which no page or log shows.
// Writing leaves the task's own alone while it reads as this.
QString readUid(icalcomponent *todo)
{
    QString uid = text(icalcomponent_get_uid(todo));
    uid.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    return uid;
}

// The logical lines of an iCalendar text, unfolded, each with the range of bytes it took.
struct Line
{
    QByteArray text;
    qsizetype from = 0, to = 0; // to: past its line break
};

QList<Line> logicalLines(const QByteArray &ics)
{
    QList<Line> lines;
    qsizetype at = 0;
    while (at < ics.size()) {
        qsizetype end = ics.indexOf('\n', at);
        const qsizetype next = end < 0 ? ics.size() : end + 1;
        if (end < 0)
            end = ics.size();
        QByteArray piece = ics.mid(at, end - at);
        if (piece.endsWith('\r'))
            piece.chop(1);
        const bool continued = !lines.isEmpty() && !piece.isEmpty()
            && (piece.front() == ' ' || piece.front() == '\t');
        if (continued) {
            lines.last().text += piece.mid(1);
            lines.last().to = next;
        } else {
            lines.append({ piece, at, next });
        }
        at = next;
    }
    return lines;
}

// The first task's own line for a property (not one of its alarms'), in text libical wrote; -1
// when there is none.
qsizetype ownLine(const QList<Line> &lines, const QByteArray &name)
{
    int depth = 0; // inside the first task: 1, deeper in its alarms
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray upper = lines[i].text.toUpper();
        if (upper.startsWith("BEGIN:")) {
            if (depth > 0 || upper.trimmed() == "BEGIN:VTODO")
                ++depth;
        } else if (upper.startsWith("END:") && depth > 0) {
            if (--depth == 0)
                return -1;
        } else if (depth == 1 && (upper.startsWith(name + ':') || upper.startsWith(name + ';'))) {
            return i;
        }
    }
    return -1;
}

// A property of another client's task that Kestrova leaves as it came: its name, how libical
// reads it from a task, and the value libical read.
struct KeptProperty
{
    QByteArray name;
    const char *(*get)(icalcomponent *);
    QByteArray value;
};

// The first line that libical reads, inside a task, as this property with this value.
qsizetype lineReadingAs(const QList<Line> &lines, const KeptProperty &kept)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].text.toUpper().startsWith(kept.name))
            continue;
        // Read inside a task, as the whole text was: libical reads a line with a broken
        // parameter there, and on its own it does not.
        const Component alone(icalcomponent_new_from_string(
            ("BEGIN:VTODO\r\n" + lines[i].text + "\r\nEND:VTODO\r\n").constData()));
        const char *read = alone ? kept.get(alone.get()) : nullptr;
        if (read && kept.value == read)
            return i;
    }
    return -1;
}

// The text as libical is given it: up to its first NUL, where libical stops, and with its last
// line ended, since libical reads an unended last line in pieces.
QByteArray ended(const QByteArray &ics)
{
    QByteArray text(ics.constData());
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += "\r\n";
    return text;
}

// A logical line folded at 75 octets, never inside a UTF-8 sequence.
QByteArray folded(const QByteArray &line)
{
    QByteArray out;
    qsizetype at = 0;
    qsizetype room = 75;
    while (line.size() - at > room) {
        qsizetype cut = at + room;
        while (cut > at + 1 && (uchar(line[cut]) & 0xc0) == 0x80)
            --cut;
        out += line.mid(at, cut - at) + "\r\n ";
        at = cut;
        room = 74;
    }
    return out + line.mid(at) + "\r\n";
}

// Puts the lines of previous that carried the kept properties, as they came, in place of the
// ones libical wrote. libical drops a bare CR, a backspace and a form feed from what it
// writes, decodes an escape it does not know as a space, and trims what it reads: its own
// rendering of another client's UID or name can read back as another, or as none.
QByteArray withLinesOf(const QByteArray &previous, const QList<KeptProperty> &kept,
                       QByteArray written)
{
    // Where each property came from is found by what libical made of it, since its reading of
    // lines and components is its own.
    const QList<Line> was = logicalLines(ended(previous));
    for (const KeptProperty &property : kept) {
        const QList<Line> now = logicalLines(written);
        const qsizetype from = lineReadingAs(was, property), to = ownLine(now, property.name);
        if (from < 0 || to < 0 || was[from].text == now[to].text)
            continue;
        written.replace(now[to].from, now[to].to - now[to].from, folded(was[from].text));
    }
    return written;
}

// A unit as the program holds it: on one line, at most maxUnitLength characters as the user
// counts them.
QString shownUnit(const QString &written)
{
    const QString unit = written.simplified();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, unit);
    int count = 0;
    while (graphemes.toNextBoundary() >= 0) {
        if (++count == maxUnitLength)
            return unit.left(graphemes.position());
    }
    return unit;
}

// The unit goes on as our own property; other clients show none of those, so it is also put
// in DESCRIPTION, only where the task has no description of its own (one that holds nothing
// but the unit written before is ours to change).
void writeUnit(icalcomponent *todo, const QString &unit)
{
    const QString before = [todo] {
        icalproperty *u = findX(todo, unitName);
        return u ? text(icalproperty_get_x(u)) : QString();
    }();
    removeX(todo, unitName);
    const QString description = text(icalcomponent_get_description(todo));
    const bool ours = description.isEmpty() || (!before.isEmpty() && description == before);
    if (!unit.isEmpty()) {
        icalproperty *p = icalproperty_new_x(oneLine(unit).constData());
        icalproperty_set_x_name(p, unitName);
        icalcomponent_add_property(todo, p);
    }
    if (!ours)
        return;
    removeAll(todo, ICAL_DESCRIPTION_PROPERTY);
    if (!unit.isEmpty())
        icalcomponent_add_property(todo, icalproperty_new_description(oneLine(unit).constData()));
}

} // namespace

std::optional<Item> read(const QByteArray &ics, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<Item> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (ics.size() > maxTaskBytes)
        return fail(QStringLiteral("task too large"));
    icalerror_set_errors_are_fatal(0);
    Component root(icalcomponent_new_from_string(ended(ics).constData()));
    if (!root)
        return fail(QStringLiteral("not iCalendar"));
    icalcomponent *todo = icalcomponent_isa(root.get()) == ICAL_VTODO_COMPONENT
        ? root.get()
        : icalcomponent_get_first_component(root.get(), ICAL_VTODO_COMPONENT);
    if (!todo)
        return fail(QStringLiteral("no task"));

    Item item;
    item.uid = readUid(todo);
    if (item.uid.isEmpty())
        return fail(QStringLiteral("task without UID"));
    item.name = shownName(text(icalcomponent_get_summary(todo)));
    if (icalproperty *a = findX(todo, amountName)) {
        const QString written = text(icalproperty_get_value_as_string(a)).trimmed();
        bool ok = false;
        const qlonglong amount = written.toLongLong(&ok);
        const bool digits = !written.isEmpty()
            && std::all_of(written.cbegin(), written.cend(),
                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        // However many another client wrote, it stays many; nonsense counts one.
        if (ok && amount > 0)
            item.amount = int(qMin<qlonglong>(amount, maxAmount));
        else if (!ok && digits)
            item.amount = maxAmount;
    }
    if (icalproperty *u = findX(todo, unitName))
        item.unit = shownUnit(text(icalproperty_get_x(u)));
    item.bought = icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED;
    if (icalproperty *m = icalcomponent_get_first_property(todo, ICAL_LASTMODIFIED_PROPERTY))
        item.lastModified = toQt(icalproperty_get_lastmodified(m));
    if (!item.lastModified.isValid())
        item.lastModified = toQt(icalcomponent_get_dtstamp(todo));
    item.times = readStamps(todo, item.lastModified);

    // GEO is the standard's own and wins; a structured location stands in where it is missing
    // and names the place where LOCATION does not.
    const QList<Place> structured = structuredPlaces(todo);
    icalproperty *geo = icalcomponent_get_first_property(todo, ICAL_GEO_PROPERTY);
    if (geo) {
        const icalgeotype g = icalproperty_get_geo(geo);
        QString name = text(icalcomponent_get_location(todo));
        for (qsizetype i = 0; i < structured.size() && name.isEmpty(); ++i)
            name = structured[i].name;
        if (qAbs(g.lat) <= 90 && qAbs(g.lon) <= 180 && !name.isEmpty())
            item.place = { name, g.lat, g.lon, true };
    }
    for (qsizetype i = 0; i < structured.size() && !item.place.valid; ++i)
        item.place = structured[i];
    if (!item.place.valid)
        item.place = {};
    return item;
}

QByteArray write(const Item &item, const QByteArray &previous)
{
    icalerror_set_errors_are_fatal(0);
    Component root;
    icalcomponent *todo = nullptr;
    if (!previous.isEmpty() && previous.size() <= maxTaskBytes) {
        root.reset(icalcomponent_new_from_string(ended(previous).constData()));
        if (root && icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
            todo = icalcomponent_get_first_component(root.get(), ICAL_VTODO_COMPONENT);
        } else if (root) {
            // A task that read without a calendar around it keeps what it carries in one.
            icalcomponent *found = icalcomponent_isa(root.get()) == ICAL_VTODO_COMPONENT
                ? root.get()
                : icalcomponent_get_first_component(root.get(), ICAL_VTODO_COMPONENT);
            if (found) {
                todo = icalcomponent_new_clone(found);
                root.reset(icalcomponent_new_vcalendar());
                icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
                icalcomponent_add_property(root.get(),
                                           icalproperty_new_prodid("-//Orvell//Kestrova//EN"));
                icalcomponent_add_component(root.get(), todo);
            }
        }
        if (!todo)
            root.reset();
    }
    if (!root) {
        root.reset(icalcomponent_new_vcalendar());
        icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
        icalcomponent_add_property(root.get(), icalproperty_new_prodid("-//Orvell//Kestrova//EN"));
        todo = icalcomponent_new_vtodo();
        icalcomponent_add_component(root.get(), todo);
    }

    const QDateTime modified
        = item.lastModified.isValid() ? item.lastModified : QDateTime::currentDateTimeUtc();
    // Another client's UID stays as it came, its line copied at the end.
    const QByteArray rawUid(icalcomponent_get_uid(todo));
    const bool keptUid = readUid(todo) == item.uid && icalcomponent_get_uid(todo);
    if (!keptUid)
        icalcomponent_set_uid(todo, utf8(item.uid).constData());
    // A name not edited here leaves the server's whole text alone, a cut one or one with a
    // line break in it: its line is copied at the end.
    const QByteArray rawSummary(icalcomponent_get_summary(todo));
    const bool keptSummary = shownName(text(icalcomponent_get_summary(todo))) == item.name
        && icalcomponent_get_summary(todo);
    if (!keptSummary)
        icalcomponent_set_summary(todo, oneLine(item.name).constData());
    removeX(todo, amountName);
    icalproperty *amount = icalproperty_new_x(QByteArray::number(item.amount).constData());
    icalproperty_set_x_name(amount, amountName);
    icalcomponent_add_property(todo, amount);
    writeUnit(todo, item.unit);

    const bool wasBought = icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED;
    icalcomponent_set_status(todo, item.bought ? ICAL_STATUS_COMPLETED : ICAL_STATUS_NEEDSACTION);
    if (!item.bought) {
        removeAll(todo, ICAL_COMPLETED_PROPERTY);
        removeAll(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
    } else if (!wasBought || !icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY)) {
        removeAll(todo, ICAL_COMPLETED_PROPERTY);
        icalcomponent_add_property(todo, icalproperty_new_completed(toIcal(modified)));
    }
    removeAll(todo, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(todo, icalproperty_new_lastmodified(toIcal(modified)));
    icalcomponent_set_dtstamp(todo, toIcal(QDateTime::currentDateTimeUtc()));
    writeStamps(todo, item.times, modified);

    if (item.place.valid)
        setPlace(todo, item.place);

    char *out = icalcomponent_as_ical_string_r(root.get());
    QByteArray result(out);
    free(out);
    QList<KeptProperty> kept;
    if (keptUid)
        kept.append({ "UID", icalcomponent_get_uid, rawUid });
    if (keptSummary)
        kept.append({ "SUMMARY", icalcomponent_get_summary, rawSummary });
    return withLinesOf(previous, kept, result);
}

QString shownName(const QString &full)
{
    if (full.size() <= maxNameLength)
        return full;
    qsizetype cut = maxNameLength - 1;
    if (full[cut - 1].isHighSurrogate())
        --cut;
    return full.left(cut) + QChar(0x2026);
}

QString newUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@kestrova");
}

} // namespace Vtodo
