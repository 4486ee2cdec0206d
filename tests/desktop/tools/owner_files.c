/* Offers FILE's lines as text/uri-list and the same bytes as UTF8_STRING,
 * as a file manager offers files it copied. */
#include "owner.h"

#include <stdio.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    Owner o;
    OwnerOpen(&o, argc, argv);
    o.content.target = XInternAtom(o.dpy, "text/uri-list", False);
    o.content.also = XInternAtom(o.dpy, "UTF8_STRING", False);
    o.content.data = o.heap = OwnerReadFile(argv[1], &o.content.size);
    if (!OwnerTake(&o, 1)) {
        fprintf(stderr, "%s: the server did not make us the owner\n", argv[0]);
        return 1;
    }
    return OwnerServe(&o);
}
