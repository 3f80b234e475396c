#include "stacklibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <dlfcn.h>

namespace StackLibrary {

namespace {

QString fileOf(const char *stack)
{
    return directory() + QStringLiteral("/libkestrova-") + QString::fromLatin1(stack)
        + QStringLiteral(".so");
}

QString &chosenDirectory()
{
    // Where this very function's library was mapped from: a build tree and an install each
    // keep the stacks beside it, and nothing the user's environment says can point elsewhere.
    static QString found = [] {
        Dl_info info {};
        if (!dladdr(reinterpret_cast<void *>(&chosenDirectory), &info) || !info.dli_fname)
            return QString();
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath();
    }();
    return found;
}

} // namespace

QString directory()
{
    return chosenDirectory();
}

void setDirectory(const QString &directory)
{
    chosenDirectory() = directory;
}

void *resolve(const char *stack, const char *symbol, QString *why)
{
    static QMutex lock;
    static QHash<QByteArray, void *> handles;
    const QMutexLocker held(&lock);
    void *handle = handles.value(QByteArray(stack));
    if (!handle) {
        const QString file = fileOf(stack);
        if (directory().isEmpty()) {
            if (why)
                *why = QStringLiteral("the program's library directory is unknown");
            return nullptr;
        }
        // Local: the stack's own names stay its own; now: a missing symbol shows here, not at
        // a later call.
        handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            if (why)
                *why = QString::fromLocal8Bit(dlerror());
            return nullptr;
        }
        handles.insert(QByteArray(stack), handle);
    }
    dlerror();
    void *entry = dlsym(handle, symbol);
    if (!entry && why)
        *why = QStringLiteral("%1 has no %2").arg(fileOf(stack), QString::fromLatin1(symbol));
    return entry;
}

bool isLoaded(const char *stack)
{
    void *handle = dlopen(QFile::encodeName(fileOf(stack)).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

} // namespace StackLibrary
