/* Takes the clipboard N times in a row from one client, with the texts
 * TEXT-1 .. TEXT-N, as a clipboard manager or a script does; then serves
 * TEXT-N. Requests not answered when the next text comes are dropped, as by
 * an owner that left. With INTERVAL_MS, serves each text that long before
 * the next take (an xclip loop); without, the takes go back to back. With
 * SIZE, each text goes on with filler lines to SIZE bytes, so that every
 * read of it costs what a real text's does. */
#include "owner.h"

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    if (argc < 3 || argc > 5) {
        fprintf(stderr, "usage: %s N TEXT [INTERVAL_MS [SIZE]]\n", argv[0]);
        return 2;
    }
    long n = atol(argv[1]);
    long interval = argc >= 4 ? atol(argv[3]) : 0;
    long size = argc == 5 ? atol(argv[4]) : 0;
    if (n < 1 || interval < 0 || size < 0) {
        fprintf(stderr, "%s: N must be at least 1, INTERVAL_MS and SIZE not below 0\n", argv[0]);
        return 2;
    }
    Owner o;
    OwnerOpen(&o, argc, argv);
    o.content.target = XInternAtom(o.dpy, "UTF8_STRING", False);
    int len = snprintf(NULL, 0, "%s-%ld ", argv[2], n);
    size_t cap = (size_t)(size > len ? size : len) + 1;
    char *text = o.heap = malloc(cap);
    o.content.data = (const unsigned char *)text;
    static const char filler[] = "\n0123456789 abcdefghijklmnopqrstuvwxyz";
    for (size_t i = 0; i + 1 < cap; i++)
        text[i] = filler[i % (sizeof filler - 1)];
    for (long i = 1; i <= n; i++) {
        int head = sprintf(text, "%s-%ld", argv[2], i);
        o.content.size = (size_t)head;
        if (size > 0) {
            /* A space ends the label: TEXT-20 is not read as TEXT-2. */
            text[head] = ' ';
            o.content.size = (size_t)size > (size_t)head ? (size_t)size : (size_t)head + 1;
        }
        /* Each text's owner leaves as the next one comes, as a script's
         * xclip does: what it had not answered yet is never answered. */
        if (i > 1)
            OwnerForget(&o);
        /* Back to back as the server's clock allows; the first and the last
         * take check that we own it. */
        if (!OwnerTake(&o, i == 1 || i == n || interval > 0)) {
            fprintf(stderr, "%s: the server did not make us the owner\n", argv[0]);
            return 1;
        }
        if (interval > 0 && i < n)
            OwnerServeFor(&o, interval / 1000.0);
    }
    return OwnerServe(&o);
}
