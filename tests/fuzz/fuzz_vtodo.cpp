// Any bytes as a task from another client, read and written back as a sync does: with the
// user's own change (a tick, a new amount, a unit) and without. What the user sees must read back
// the same, and the other client's UID must leave exactly as it came.
#include "vtodo.h"

#include <libical/ical.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The UID's bytes as libical reads them, or null when the text has no task. A text that stops
// inside its last line is read with that line ended.
std::optional<QByteArray> rawUid(const QByteArray &ics)
{
    QByteArray text(ics.constData());
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += "\r\n";
    icalcomponent *root = icalcomponent_new_from_string(text.constData());
    if (!root)
        return std::nullopt;
    icalcomponent *todo = icalcomponent_isa(root) == ICAL_VTODO_COMPONENT
        ? root
        : icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT);
    std::optional<QByteArray> uid;
    if (todo)
        uid = QByteArray(icalcomponent_get_uid(todo));
    icalcomponent_free(root);
    return uid;
}

// A valid place is ours to write: its name goes on one line, without the backspace and form
// feed that iCalendar text cannot carry and the blanks at its ends, its coordinates with six
// decimals. Without one, the
// task's own location is another client's text and stays as libical keeps it; a property
// libical cannot read back as it came (a bare CR inside coordinates) may read differently.
bool samePlace(const Vtodo::Place &back, const Vtodo::Place &sent)
{
    if (!sent.valid)
        return true;
    if (!back.valid)
        return false;
    QString name = sent.name;
    name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    name.remove(QLatin1Char('\b')).remove(QLatin1Char('\f'));
    // libical reads a text without the blanks at its ends.
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (!name.isEmpty() && blank(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && blank(name.back()))
        name.chop(1);
    return !sent.valid
        || (back.name == name && std::abs(back.latitude - sent.latitude) < 1e-6
            && std::abs(back.longitude - sent.longitude) < 1e-6);
}

void roundTrip(const Vtodo::Item &item, const QByteArray &previous, const QByteArray &foreignUid)
{
    const QByteArray written = Vtodo::write(item, previous);
    const auto back = Vtodo::read(written);
    require(bool(back));
    require(back->uid == item.uid);
    require(back->name == item.name);
    require(back->amount == item.amount);
    require(back->bought == item.bought);
    require(back->unit == item.unit);
    require(samePlace(back->place, item.place));
    require(rawUid(written) == foreignUid);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    icalerror_set_errors_are_fatal(0);
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto item = Vtodo::read(input);
    if (!item)
        return 0;
    const auto uid = rawUid(input);
    require(bool(uid));

    roundTrip(*item, input, *uid);

    Vtodo::Item changed = *item;
    changed.bought = !changed.bought;
    changed.amount = changed.amount % Vtodo::maxAmount + 1;
    roundTrip(changed, input, *uid);

    // A unit set here, as the item page tidies it, whatever description the task had.
    changed.unit = item->unit.isEmpty() ? QStringLiteral("1,5 l; \\ pk") : QString();
    roundTrip(changed, input, *uid);

    // The list's store goes on the task, named as another client named something.
    // (A store's name is never blank.)
    changed.place = { item->name.trimmed().isEmpty() ? QStringLiteral("Corner shop") : item->name,
                      double(size % 181) - 90.0, double(size % 361) - 180.0, true };
    roundTrip(changed, input, *uid);
    return 0;
}
