/* How long a window stops answering: a _NET_WM_PING to it every 100 ms for
 * SECONDS, and the longest time without an answer (between two answers, or
 * from the start or to the end), in ms, on stdout. A toolkit answers pings
 * on its user-interface thread, so a freeze there shows as a gap; an idle
 * window gives about the period. Details (pings sent, answered, the worst
 * round trip) go to stderr. Exits 1 when the window is gone or does not
 * take pings. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { kPeriodMs = 100 };

static int bad_window;

static int on_error(Display *dpy, XErrorEvent *e) {
    (void)dpy;
    if (e->error_code == BadWindow)
        bad_window = 1;
    return 0;
}

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int takes_pings(Display *dpy, Window w, Atom ping) {
    Atom *protocols;
    int n, found = 0;
    if (!XGetWMProtocols(dpy, w, &protocols, &n))
        return 0;
    for (int i = 0; i < n; i++)
        found |= protocols[i] == ping;
    XFree(protocols);
    return found;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s WINDOW_ID SECONDS\n", argv[0]);
        return 2;
    }
    Window target = strtoul(argv[1], NULL, 0);
    double span = atof(argv[2]) * 1e3;
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    XSetErrorHandler(on_error);
    Window root = DefaultRootWindow(dpy);
    Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
    if (!takes_pings(dpy, target, ping)) {
        fprintf(stderr, "%s: window 0x%lx does not take _NET_WM_PING\n", argv[0], target);
        return 1;
    }
    /* Answers go to the root with SubstructureRedirect, which only the window
     * manager holds, and SubstructureNotify or (Qt) StructureNotify, which any
     * client may select. */
    XSelectInput(dpy, root, SubstructureNotifyMask | StructureNotifyMask);
    /* Our pings carry our pid, so the window manager's own pings are told apart. */
    long tag = (long)getpid();

    double start = now_ms(), end = start + span, last_answer = start, gap = 0, worst_trip = 0;
    double *sent_at = calloc((size_t)(span / kPeriodMs) + 2, sizeof *sent_at);
    long sent = 0, answered = 0;
    double next = start;
    struct pollfd pfd = {ConnectionNumber(dpy), POLLIN, 0};
    for (;;) {
        double t = now_ms();
        if (t >= end)
            break;
        if (t >= next && sent <= (long)(span / kPeriodMs)) {
            XEvent ev;
            memset(&ev, 0, sizeof ev);
            ev.xclient.type = ClientMessage;
            ev.xclient.window = target;
            ev.xclient.message_type = protocols;
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = (long)ping;
            ev.xclient.data.l[1] = sent + 1; /* echoed back: which ping */
            ev.xclient.data.l[2] = (long)target;
            ev.xclient.data.l[3] = tag;
            XSendEvent(dpy, target, False, NoEventMask, &ev);
            XSync(dpy, False);
            if (bad_window) {
                fprintf(stderr, "%s: window 0x%lx is gone\n", argv[0], target);
                return 1;
            }
            sent_at[sent++] = t;
            next += kPeriodMs;
        }
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type != ClientMessage || ev.xclient.message_type != protocols ||
                (Atom)ev.xclient.data.l[0] != ping || ev.xclient.data.l[3] != tag)
                continue;
            long which = ev.xclient.data.l[1];
            if (which < 1 || which > sent)
                continue;
            double at = now_ms();
            if (at - last_answer > gap)
                gap = at - last_answer;
            if (at - sent_at[which - 1] > worst_trip)
                worst_trip = at - sent_at[which - 1];
            last_answer = at;
            answered++;
        }
        t = now_ms();
        double wait = (next < end ? next : end) - t;
        if (wait > 0)
            poll(&pfd, 1, (int)wait + 1);
    }
    if (end - last_answer > gap)
        gap = end - last_answer;
    printf("%.0f\n", gap);
    fflush(stdout);
    fprintf(stderr, "pings %ld, answered %ld, worst round trip %.0f ms\n", sent, answered, worst_trip);
    free(sent_at);
    XCloseDisplay(dpy);
    return 0;
}
