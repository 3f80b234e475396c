/*
 * Resolves the tiles library's factory by name and calls it, returning nullptr if either step
 * fails.
 */
#include "tilefetcher.h"

#include "stacklibrary.h"

TileFetcher *TileFetcher::create(QObject *parent, QString *why)
{
    const auto factory = reinterpret_cast<TileFetcherFactory>(
        StackLibrary::resolve("tiles", "kestrova_tiles_create", why));
    if (!factory)
        return nullptr;
    TileFetcher *fetcher = factory(parent);
    // The lookup succeeded, so this failure needs its own reason.
    if (!fetcher && why)
        *why = QStringLiteral("the tiles library made no fetcher");
    return fetcher;
}
