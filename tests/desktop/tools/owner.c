#define _GNU_SOURCE
#include "owner.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Pieces of an INCR transfer; contents above this go by INCR, as big
 * clipboard texts do between real programs. */
enum { kChunk = 256 * 1024 };

typedef struct {
    Window requestor;
    Atom property, target;
    size_t offset;        /* next byte to send; size + 1 once the end was sent */
} Transfer;

typedef struct {
    XSelectionRequestEvent req;
    double due;
} Pending;

static volatile sig_atomic_t stop_signal;
static sigset_t wait_mask;
static Atom a_targets, a_timestamp, a_incr, a_stamp_prop;
static Transfer *transfers;
static size_t n_transfers;
static Pending *pending;
static size_t n_pending;

static void on_signal(int sig) { stop_signal = sig; }

/* A requestor that went away must not end the owner. */
static int ignore_error(Display *dpy, XErrorEvent *e) {
    (void)dpy;
    (void)e;
    return 0;
}

static double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

unsigned char *OwnerReadFile(const char *path, size_t *size) {
    FILE *f = fopen(path, "rb");
    if (!f) {
        perror(path);
        exit(2);
    }
    size_t cap = 1 << 16, len = 0, got;
    unsigned char *buf = malloc(cap);
    while (buf && (got = fread(buf + len, 1, cap - len, f)) > 0) {
        len += got;
        if (len == cap)
            buf = realloc(buf, cap *= 2);
    }
    if (!buf || ferror(f)) {
        fprintf(stderr, "%s: cannot read\n", path);
        exit(2);
    }
    fclose(f);
    *size = len;
    return buf;
}

void OwnerOpen(Owner *o, int argc, char **argv) {
    (void)argc;
    memset(o, 0, sizeof *o);
    o->dpy = XOpenDisplay(NULL);
    if (!o->dpy) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        exit(2);
    }
    XSetErrorHandler(ignore_error);
    a_targets = XInternAtom(o->dpy, "TARGETS", False);
    a_timestamp = XInternAtom(o->dpy, "TIMESTAMP", False);
    a_incr = XInternAtom(o->dpy, "INCR", False);
    a_stamp_prop = XInternAtom(o->dpy, "_OWNER_TIMESTAMP", False);
    o->clipboard = XInternAtom(o->dpy, "CLIPBOARD", False);
    o->win = XCreateSimpleWindow(o->dpy, DefaultRootWindow(o->dpy), 0, 0, 1, 1, 0, 0, 0);
    XStoreName(o->dpy, o->win, argv[0]);
    XSelectInput(o->dpy, o->win, PropertyChangeMask);

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGHUP);
    /* Blocked except inside the wait, so none is lost between a check and it. */
    sigprocmask(SIG_BLOCK, &block, &wait_mask);
    sigaction(SIGTERM, &sa, NULL);
    sigaction(SIGINT, &sa, NULL);
    sigaction(SIGHUP, &sa, NULL);
}

/* A server timestamp, as ICCCM wants for SetSelectionOwner: a zero-length
 * append to our own window and the time of its PropertyNotify. */
static Time server_time(Owner *o) {
    XEvent ev;
    XChangeProperty(o->dpy, o->win, a_stamp_prop, XA_STRING, 8, PropModeAppend, NULL, 0);
    XWindowEvent(o->dpy, o->win, PropertyChangeMask, &ev);
    return ev.xproperty.time;
}

int OwnerTake(Owner *o, int fetch_time) {
    o->taken = fetch_time ? server_time(o) : CurrentTime;
    XSetSelectionOwner(o->dpy, o->clipboard, o->win, o->taken);
    if (!fetch_time)
        return 1;
    return XGetSelectionOwner(o->dpy, o->clipboard) == o->win;
}

static void notify(Owner *o, const XSelectionRequestEvent *req, Atom property) {
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xselection.type = SelectionNotify;
    ev.xselection.requestor = req->requestor;
    ev.xselection.selection = req->selection;
    ev.xselection.target = req->target;
    ev.xselection.property = property;
    ev.xselection.time = req->time;
    XSendEvent(o->dpy, req->requestor, False, NoEventMask, &ev);
}

static void answer(Owner *o, const XSelectionRequestEvent *req) {
    /* Obsolete clients give no property: the target names it. */
    Atom property = req->property != None ? req->property : req->target;
    const OwnerContent *c = &o->content;
    if (req->selection != o->clipboard) {
        property = None;
    } else if (req->target == a_targets) {
        Atom list[] = {a_targets, c->target, c->also};
        XChangeProperty(o->dpy, req->requestor, property, XA_ATOM, 32, PropModeReplace,
                        (unsigned char *)list, c->also != None ? 3 : 2);
    } else if (req->target == a_timestamp) {
        long t = (long)o->taken;
        XChangeProperty(o->dpy, req->requestor, property, XA_INTEGER, 32, PropModeReplace,
                        (unsigned char *)&t, 1);
    } else if ((req->target == c->target || (c->also != None && req->target == c->also)) && c->size <= kChunk) {
        XChangeProperty(o->dpy, req->requestor, property, req->target, 8, PropModeReplace, c->data,
                        (int)c->size);
    } else if (req->target == c->target || (c->also != None && req->target == c->also)) {
        long size = (long)c->size;
        XSelectInput(o->dpy, req->requestor, PropertyChangeMask);
        XChangeProperty(o->dpy, req->requestor, property, a_incr, 32, PropModeReplace,
                        (unsigned char *)&size, 1);
        transfers = realloc(transfers, (n_transfers + 1) * sizeof *transfers);
        transfers[n_transfers++] = (Transfer){req->requestor, property, req->target, 0};
    } else {
        property = None;
    }
    notify(o, req, property);
}

/* The requestor deleted the last piece: the next one, or the empty end. */
static void incr_step(Owner *o, const XPropertyEvent *ev) {
    if (ev->state != PropertyDelete)
        return;
    for (size_t i = 0; i < n_transfers; i++) {
        Transfer *t = &transfers[i];
        if (t->requestor != ev->window || t->property != ev->atom)
            continue;
        size_t left = o->content.size - t->offset;
        size_t n = left < kChunk ? left : kChunk;
        XChangeProperty(o->dpy, t->requestor, t->property, t->target, 8, PropModeReplace,
                        o->content.data + t->offset, (int)n);
        if (n == 0)
            transfers[i] = transfers[--n_transfers];
        else
            t->offset += n;
        return;
    }
}

/* Returns 1 once the selection went to another client. */
static int handle(Owner *o, XEvent *ev) {
    switch (ev->type) {
    case SelectionRequest:
        if (o->silent)
            break;
        if (o->delay > 0) {
            pending = realloc(pending, (n_pending + 1) * sizeof *pending);
            pending[n_pending++] = (Pending){ev->xselectionrequest, now() + o->delay};
        } else {
            answer(o, &ev->xselectionrequest);
        }
        break;
    case SelectionClear:
        return ev->xselectionclear.selection == o->clipboard;
    case PropertyNotify:
        incr_step(o, &ev->xproperty);
        break;
    }
    return 0;
}

static int finish(Owner *o, int status) {
    XCloseDisplay(o->dpy);
    free(o->heap);
    free(transfers);
    free(pending);
    return status;
}

static int pump(Owner *o) {
    XEvent ev;
    while (XPending(o->dpy)) {
        XNextEvent(o->dpy, &ev);
        if (handle(o, &ev))
            return 1;
    }
    return 0;
}

void OwnerForget(Owner *o) {
    XEvent ev;
    /* What has reached us by now; no round trip, so that takes back to back
     * stay a burst. */
    while (XCheckTypedEvent(o->dpy, SelectionRequest, &ev)) {
    }
    n_pending = 0;
    n_transfers = 0;
}

/* Serves until the selection is lost or a signal came (returns 1), until
 * the deadline when there is one (returns 0), or on a failed wait (-1). */
static int serve(Owner *o, double deadline) {
    struct pollfd pfd = {ConnectionNumber(o->dpy), POLLIN, 0};
    for (;;) {
        if (pump(o) || stop_signal)
            return 1;
        double t = now(), wait = -1;
        if (deadline > 0 && t >= deadline) {
            XFlush(o->dpy);
            return 0;
        }
        /* Answers in the order the requests came, each its delay after it. */
        while (n_pending > 0 && pending[0].due <= t) {
            answer(o, &pending[0].req);
            memmove(pending, pending + 1, --n_pending * sizeof *pending);
        }
        if (n_pending > 0)
            wait = pending[0].due - t;
        if (deadline > 0 && (wait < 0 || deadline - t < wait))
            wait = deadline - t;
        XFlush(o->dpy);
        if (XPending(o->dpy))
            continue;
        struct timespec ts = {(time_t)wait, (long)((wait - (time_t)wait) * 1e9)};
        if (ppoll(&pfd, 1, wait < 0 ? NULL : &ts, &wait_mask) < 0 && errno != EINTR)
            return -1;
    }
}

void OwnerServeFor(Owner *o, double seconds) {
    int r = serve(o, now() + seconds);
    if (r != 0)
        exit(finish(o, r < 0));
}

int OwnerServe(Owner *o) {
    printf("ready\n");
    fflush(stdout);
    return finish(o, serve(o, 0) < 0);
}
