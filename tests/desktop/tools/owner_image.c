/* Offers only image/png (and TARGETS): a clipboard with no text on it. */
#include "owner.h"

#include <stdio.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 2;
    }
    Owner o;
    OwnerOpen(&o, argc, argv);
    o.content.target = XInternAtom(o.dpy, "image/png", False);
    o.content.data = o.heap = OwnerReadFile(argv[1], &o.content.size);
    if (!OwnerTake(&o, 1)) {
        fprintf(stderr, "%s: the server did not make us the owner\n", argv[0]);
        return 1;
    }
    return OwnerServe(&o);
}
