#pragma once

#include "plaintext.h"

#include <QWidget>

class QLabel;
class QListWidget;

// What "Paste items" would add, before anything is saved: one row per item to add, then one
// per refused line with its number and the reason.
class PastePreview : public QWidget
{
    Q_OBJECT

public:
    explicit PastePreview(QWidget *parent = nullptr);

    // Reads text and shows what it gives.
    void showText(const QString &text);
    const QList<PlainText::Item> &items() const { return taken; }

    static QString reason(PlainText::Refusal refusal);

private:
    QLabel *summary = nullptr;
    QListWidget *list = nullptr;
    QList<PlainText::Item> taken;
};
