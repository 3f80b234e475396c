// The baseline for bench_start: a bare main window with one label, built with the same flags,
// ended by StartProbe at the label's first paint.
#include "startprobe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    StartProbe probe(QStringLiteral("bareLabel"));
    int result = 0;
    {
        QMainWindow window;
        auto *label = new QLabel(QStringLiteral("Kestrova"), &window);
        label->setObjectName(QStringLiteral("bareLabel"));
        window.setCentralWidget(label);
        window.show();
        result = app.exec();
    }
    return result;
}
