#include <QtGlobal>

// The pictures are compiled into the static library; referencing the bundle's initialiser
// keeps the linker from dropping it.
void kestrovaInitResources()
{
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(kestrova);
        done = true;
    }
}
