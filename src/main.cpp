#include "shopwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int result = 0;
    {
        ShopWindow window;
        window.show();
        result = app.exec();
    }
    return result;
}
