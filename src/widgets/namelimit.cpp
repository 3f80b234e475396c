#include "namelimit.h"

#include "textlimit.h"

#include <QLineEdit>
#include <QValidator>

namespace {

// Room for the longest emoji sequences at every place, and still a bound for text that is one
// endless cluster of combining marks.
constexpr int unitsPerCharacter = 32;

class GraphemeLimitValidator : public QValidator
{
public:
    GraphemeLimitValidator(int maxCharacters, QObject *parent)
        : QValidator(parent)
        , maxCharacters(maxCharacters)
    {
    }

    State validate(QString &input, int &) const override
    {
        if (input.size() > qsizetype(maxCharacters) * unitsPerCharacter
            || TextLimit::graphemeCount(input) > maxCharacters)
            return Invalid;
        return Acceptable;
    }

    void fixup(QString &input) const override
    {
        input = TextLimit::leftGraphemes(input, maxCharacters,
                                         qsizetype(maxCharacters) * unitsPerCharacter);
    }

private:
    int maxCharacters;
};

} // namespace

namespace NameLimit {

void apply(QLineEdit *edit, int maxCharacters)
{
    auto *validator = new GraphemeLimitValidator(maxCharacters, edit);
    edit->setValidator(validator);
    // setText() is not validated: a stored name that is too long is cut here instead.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, validator](const QString &text) {
        QString fitted = text;
        int position = 0;
        if (validator->validate(fitted, position) == QValidator::Acceptable)
            return;
        validator->fixup(fitted);
        edit->setText(fitted);
    });
}

} // namespace NameLimit
