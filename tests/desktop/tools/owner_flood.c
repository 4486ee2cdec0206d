/* Takes the clipboard N times in a row from one client, with the texts
 * TEXT-1 .. TEXT-N, as a clipboard manager or a script does; then serves
 * TEXT-N. With INTERVAL_MS, waits that long between takes and answers
 * requests meanwhile (an xclip loop); without, the takes go back to back. */
#include "owner.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: %s N TEXT [INTERVAL_MS]\n", argv[0]);
        return 2;
    }
    long n = atol(argv[1]);
    long interval = argc == 4 ? atol(argv[3]) : 0;
    if (n < 1) {
        fprintf(stderr, "%s: N must be at least 1\n", argv[0]);
        return 2;
    }
    Owner o;
    OwnerOpen(&o, argc, argv);
    o.content.target = XInternAtom(o.dpy, "UTF8_STRING", False);
    int len = snprintf(NULL, 0, "%s-%ld", argv[2], n);
    char *text = o.heap = malloc(len + 1);
    o.content.data = (const unsigned char *)text;
    for (long i = 1; i <= n; i++) {
        o.content.size = (size_t)sprintf(text, "%s-%ld", argv[2], i);
        /* Back to back as the server's clock allows; the first and the last
         * take check that we own it. */
        if (!OwnerTake(&o, i == 1 || i == n || interval > 0)) {
            fprintf(stderr, "%s: the server did not make us the owner\n", argv[0]);
            return 1;
        }
        if (interval > 0 && i < n) {
            struct timespec ts = {interval / 1000, (interval % 1000) * 1000000L};
            OwnerPump(&o);
            nanosleep(&ts, NULL);
            OwnerPump(&o);
        }
    }
    return OwnerServe(&o);
}
