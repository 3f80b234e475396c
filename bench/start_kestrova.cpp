// The program's own start, main() itself, with StartProbe made as soon as the application
// object stands; it ends the program at the main page's first paint. Started by bench_start.
#include "programstart.h"
#include "startprobe.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    return ProgramStart::run(argc, argv,
                             [] { (new StartProbe(QStringLiteral("mainPage")))->setParent(qApp); });
}
