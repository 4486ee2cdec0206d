/* Offers UTF8_STRING whose bytes are exactly FILE's, valid UTF-8 or not;
 * big files go by INCR. With TARGET, the same bytes as that format too (a
 * file manager offers text/uri-list with the names as text). */
#include "owner.h"

#include <stdio.h>

int main(int argc, char **argv) {
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: %s FILE [TARGET]\n", argv[0]);
        return 2;
    }
    Owner o;
    OwnerOpen(&o, argc, argv);
    o.content.target = XInternAtom(o.dpy, "UTF8_STRING", False);
    if (argc == 3)
        o.content.also = XInternAtom(o.dpy, argv[2], False);
    o.content.data = o.heap = OwnerReadFile(argv[1], &o.content.size);
    if (!OwnerTake(&o, 1)) {
        fprintf(stderr, "%s: the server did not make us the owner\n", argv[0]);
        return 1;
    }
    return OwnerServe(&o);
}
