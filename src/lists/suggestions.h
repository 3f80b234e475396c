#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rules behind the item page's suggestions, without a window: how names are compared while
// typing, how the household's history ranks them, and what "already on this list" means.
namespace Suggestions {

// The form names are compared in: case folded, accents dropped, blanks trimmed and single.
// Cyrillic folds too (Ё to Е), but Й keeps its breve: it is a letter of its own, not an И with
// an accent.
QString fold(const QString &name);

// One name of the history as the ranking sees it: its uses at the list's store and elsewhere,
// each with the last time (invalid when not known).
struct Candidate
{
    QString name;
    QString key; // fold(name)
    int usesHere = 0;
    QDateTime lastHere;
    int usesElsewhere = 0;
    QDateTime lastElsewhere;
};

// How much a name's uses weigh now: every use counts, a recent one more than an old one (a use
// a month old counts half). A use of unknown date counts as a year old.
double weight(int uses, const QDateTime &last, const QDateTime &now);

// Where typed (folded) is found in key: at the start of the name, at the start of one of its
// later words, or not at all.
enum class Match { None, Word, Start };
Match match(const QString &key, const QString &typedKey);

// Indexes into candidates of at most limit names matching typed, best first: the history's
// weight, with uses at this store counting twice; then a match at the name's start before one
// inside it; then the shorter name; then by the folded name. A name exactly as typed is left
// out, and nothing is offered for blank text.
QList<int> rank(const QList<Candidate> &candidates, const QString &typed, const QDateTime &now,
                int limit);

// The row of names (the list's rows) that holds typed, compared folded; -1 when none does.
// skipRow is left out (the row being edited).
int findOnList(const QStringList &names, const QString &typed, int skipRow = -1);

// The amount a row gets when added is put onto it instead of a new row; nothing when the row
// is at the maximum already (or beyond it: an amount another device set) or added is no amount.
std::optional<int> raisedAmount(int existing, int added, int maximum);

} // namespace Suggestions
