/*
 * Looks up the engine's factory in the sharing stack at run time, and returns null without it.
 */
#include "sharingservice.h"

#include "stacklibrary.h"

SharingService *SharingService::create(const QString &connectionName, QObject *parent, QString *why)
{
    const auto make = reinterpret_cast<SharingServiceFactory>(
        StackLibrary::resolve("sharing", "kestrova_sharing_create", why));
    return make ? make(connectionName, parent) : nullptr;
}
