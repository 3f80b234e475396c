#include "datadir.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace KestrovaData {

QString directory()
{
    // A build works before it is installed: run from its tree, it reads what it staged there,
    // never an older install's files.
    const QString staged = QStringLiteral(KESTROVA_STAGED_DATA_DIR);
    if (QFileInfo(staged).isDir()) {
        // The command line is read before the application object exists.
        const QString program = QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        const QString in = QFileInfo(program).canonicalFilePath();
        const QString tree = QFileInfo(QStringLiteral(KESTROVA_BUILD_DIR)).canonicalFilePath();
        if (!tree.isEmpty() && (in == tree || in.startsWith(tree + QLatin1Char('/'))))
            return staged;
    }
    return QStringLiteral(KESTROVA_DATA_DIR);
}

} // namespace KestrovaData
