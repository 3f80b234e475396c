/*
 * Turns each edit of a name field into a short ranked popup of names from the history. prepare()
 * keeps the index fresh, typed() ranks its candidates and fills the model, and the completer shows
 * that model as it stands. Picking a name sets the field's text, which does not emit textEdited
 * and so does not start another round.
 */
#include "itemsuggester.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStringListModel>

ItemSuggester::ItemSuggester(QLineEdit *field, std::function<int()> storeOf)
    : QObject(field)
    , field(field)
    , storeOf(std::move(storeOf))
{
    model = new QStringListModel(this);
    completer = new QCompleter(model, this);
    // The model holds exactly what is offered, ranked here; the completer only shows it.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setMaxVisibleItems(shownAtMost);
    // setWidget only ties the popup to the field; QLineEdit::setCompleter would have the field
    // drive the completer as well, beside typed().
    completer->setWidget(field);
    QAbstractItemView *view = completer->popup();
    view->setObjectName(QStringLiteral("itemNameSuggestions"));
    view->setAccessibleName(QCoreApplication::translate("ShopWindow", "Names bought before"));
    view->setFont(field->font());
    connect(field, &QLineEdit::textEdited, this, &ItemSuggester::typed);
    connect(completer, qOverload<const QString &>(&QCompleter::activated), field,
            [this](const QString &name) {
                if (this->field)
                    this->field->setText(name);
            });
}

QAbstractItemView *ItemSuggester::popup() const
{
    return completer->popup();
}

QStringList ItemSuggester::shown() const
{
    // The model keeps its last names after the popup closes, hence the visibility check.
    return completer->popup()->isVisible() ? model->stringList() : QStringList();
}

void ItemSuggester::prepare()
{
    // The history is made the first time it is asked for.
    NameHistory::ensureTables();
    const int store = storeOf ? storeOf() : 0;
    QSqlQuery changes;
    const qint64 now = changes.exec(QStringLiteral("select total_changes()")) && changes.next()
        ? changes.value(0).toLongLong()
        : -1;
    // Both start at -1, so the first call loads even for store 0. A failed count is also -1, and
    // now >= 0 keeps it from passing as unchanged.
    if (store == loadedStore && now == loadedChanges && now >= 0)
        return;
    index.load(store);
    loadedStore = store;
    loadedChanges = now;
}

void ItemSuggester::typed(const QString &text)
{
    // Something may have come in while the page was open (a sync).
    prepare();
    const QList<Suggestions::Candidate> &candidates = index.candidates();
    const QList<int> best
        = Suggestions::rank(candidates, text, QDateTime::currentDateTimeUtc(), shownAtMost);
    QStringList names;
    names.reserve(best.size());
    for (int i : best)
        names << candidates.at(i).name;
    model->setStringList(names);
    if (names.isEmpty()) {
        completer->popup()->hide();
        return;
    }
    completer->complete();
}
