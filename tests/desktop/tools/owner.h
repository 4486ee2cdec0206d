/* What the clipboard owners share: taking CLIPBOARD, answering (or not
 * answering) requests, INCR for big contents, and leaving when another
 * client takes it or on a signal. */
#ifndef OWNER_H
#define OWNER_H

#include <X11/Xlib.h>
#include <stddef.h>

typedef struct {
    Atom target;          /* the one format offered besides TARGETS and TIMESTAMP */
    Atom also;            /* None, or a second format served with the same bytes */
    const unsigned char *data;
    size_t size;
} OwnerContent;

typedef struct {
    Display *dpy;
    Window win;
    Atom clipboard;
    Time taken;           /* the timestamp of the last take */
    OwnerContent content;
    int silent;           /* never answer a request */
    double delay;         /* seconds before each answer */
    void *heap;           /* freed when the owner ends */
} Owner;

/* Opens the display and makes the owner's window; exits with a message when
 * there is no display. */
void OwnerOpen(Owner *o, int argc, char **argv);
/* Takes CLIPBOARD (fetch_time: with a fresh server timestamp, else with
 * CurrentTime); returns 0 when the server does not make us the owner. */
int OwnerTake(Owner *o, int fetch_time);
/* Prints "ready" and serves until another client takes the selection or a
 * signal arrives; closes the display and returns the exit status. */
int OwnerServe(Owner *o);
/* Drops the requests not answered yet and the INCR transfers under way,
 * as an owner that left would: their requestors never hear of them. */
void OwnerForget(Owner *o);
/* Answers requests as they come for SECONDS, as OwnerServe does, then
 * returns; ends the program as OwnerServe would when the selection is lost
 * or a signal came. */
void OwnerServeFor(Owner *o, double seconds);
/* The whole of a file, or exits with a message. */
unsigned char *OwnerReadFile(const char *path, size_t *size);

#endif
