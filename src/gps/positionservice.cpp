/*
 * Makes the service through a factory looked up by name in the positions library; when the lookup
 * fails, the caller gets nullptr.
 */
#include "positionservice.h"

#include "stacklibrary.h"

PositionService::PositionService(QObject *parent)
    : QObject(parent)
{
}

PositionService::~PositionService() = default;

PositionService *PositionService::create(QObject *parent, QString *why)
{
    void *entry = StackLibrary::resolve("positions", "kestrova_positions_create", why);
    if (!entry)
        return nullptr;
    const auto factory = reinterpret_cast<PositionServiceFactory>(entry);
    return factory(parent);
}
