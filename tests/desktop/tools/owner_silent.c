/* Takes the clipboard and never answers a request, as a hung program does. */
#include "owner.h"

#include <X11/Xatom.h>
#include <stdio.h>

int main(int argc, char **argv) {
    Owner o;
    OwnerOpen(&o, argc, argv);
    o.silent = 1;
    o.content.target = XInternAtom(o.dpy, "UTF8_STRING", False);
    if (!OwnerTake(&o, 1)) {
        fprintf(stderr, "%s: the server did not make us the owner\n", argv[0]);
        return 1;
    }
    return OwnerServe(&o);
}
