#pragma once

#include <QFrame>

// The sunken line between the parts of a page, painted as the pixels QFrame paints for it. The
// frame's own way draws them as polylines through the general polygon path, which costs more
// than the rest of a page's frames together. Any other shape, shadow or width, and a scaled
// paint device, is painted by QFrame itself.
class SeparatorLine : public QFrame
{
public:
    explicit SeparatorLine(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
