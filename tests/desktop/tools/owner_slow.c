/* Offers TEXT as UTF8_STRING and answers every request (TARGETS included)
 * SECONDS after it came. */
#include "owner.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s SECONDS TEXT\n", argv[0]);
        return 2;
    }
    Owner o;
    OwnerOpen(&o, argc, argv);
    o.delay = atof(argv[1]);
    o.content.target = XInternAtom(o.dpy, "UTF8_STRING", False);
    o.content.data = (const unsigned char *)argv[2];
    o.content.size = strlen(argv[2]);
    if (!OwnerTake(&o, 1)) {
        fprintf(stderr, "%s: the server did not make us the owner\n", argv[0]);
        return 1;
    }
    return OwnerServe(&o);
}
