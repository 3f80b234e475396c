// What a CalDAV server sends: any bytes as a multistatus body and as a task. Neither reader may
// crash or trip a sanitizer, and a task that reads writes back to one that reads the same.
#include "davxml.h"
#include "vtodo.h"

#include <cstdint>

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    const DavXml::Multistatus ms = DavXml::parse(input);
    require(ms.entries.size() <= DavXml::maxEntries);
    require(ms.ok || ms.entries.isEmpty());
    require(DavXml::errorConditions(input).size() <= DavXml::maxErrorConditions);

    const auto item = Vtodo::read(input);
    if (item) {
        require(!item->uid.isEmpty());
        require(item->amount >= 1 && item->amount <= Vtodo::maxAmount);
        require(item->name.size() <= Vtodo::maxNameLength);
        const QByteArray written = Vtodo::write(*item, input);
        const auto back = Vtodo::read(written);
        require(bool(back));
        require(back->uid == item->uid);
        require(back->amount == item->amount);
        require(back->bought == item->bought);
    }
    return 0;
}
