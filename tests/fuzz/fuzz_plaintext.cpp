// Any bytes as text pasted into the items page: reading never fails, stays within its bounds,
// and every item it takes is written by "Share as text" so that it reads back the same.
#include "plaintext.h"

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
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<PlainText::Line> lines = PlainText::read(text);
    require(lines.size() <= PlainText::maxLines + 1);
    int previous = 0;
    for (const PlainText::Line &line : lines) {
        require(line.number > previous);
        previous = line.number;
        require(line.text.size() <= PlainText::maxLineLength);
        if (line.refusal != PlainText::Refusal::None)
            continue;
        require(!line.item.name.isEmpty());
        require(line.item.amount >= 1 && line.item.amount <= 99);
        const QList<PlainText::Line> back = PlainText::read(PlainText::itemLine(line.item));
        require(back.size() == 1);
        require(back[0].refusal == PlainText::Refusal::None);
        require(back[0].item.name == line.item.name);
        require(back[0].item.amount == line.item.amount);
        require(back[0].item.unit == line.item.unit);
        require(back[0].item.bought == line.item.bought);
    }
    return 0;
}
