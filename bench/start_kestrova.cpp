// The program's own start (as main.cpp does it), ended by StartProbe at the main page's first
// paint. Started by bench_start.
#include "shopwindow.h"
#include "startprobe.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    StartProbe probe(QStringLiteral("mainPage"));
    int result = 0;
    {
        ShopWindow window;
        window.show();
        result = app.exec();
    }
    return result;
}
