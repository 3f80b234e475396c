#pragma once

#include "namehistory.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractItemView;
class QCompleter;
class QLineEdit;
class QStringListModel;

// Offers the household's names under an item's name field as the user types, best first. The
// popup lists only the few best; a choice puts its name into the field.
class ItemSuggester : public QObject
{
    Q_OBJECT

public:
    static constexpr int shownAtMost = 7;

    // storeOf tells the store of the list being edited (0 for none); it is asked as typing
    // starts, so a list bound to another store meanwhile is ranked for that one.
    ItemSuggester(QLineEdit *field, std::function<int()> storeOf);

    // Reads the history again when anything was written since the last read, or the store
    // changed; the page calls it as it opens, so no keystroke waits for the reading.
    void prepare();

    QAbstractItemView *popup() const;
    // The names now offered, best first.
    QStringList shown() const;

private:
    void typed(const QString &text);

    QPointer<QLineEdit> field;
    std::function<int()> storeOf;
    QCompleter *completer = nullptr;
    QStringListModel *model = nullptr;
    NameHistory::Index index;
    int loadedStore = -1;
    qint64 loadedChanges = -1;
};
