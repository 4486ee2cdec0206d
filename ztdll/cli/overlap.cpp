#include "ztdll/cli/overlap.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Enough for each side to be a slot or two ahead of the other.
constexpr unsigned cSlots = 4;
// Readers of a file, each reading every other piece: one thread's copying
// from the file's pages is slower than a conversion, two are not.
constexpr unsigned cReaders = 2;

}  // namespace

struct CliAhead {
    struct Slot {
        std::vector<char> ab;
        size_t cb = 0;
        int iErrno = 0;
        bool fEnd = false;
        uint64_t iFilled = ~0ull;  // the piece it holds, once read
    };
    int fd = -1;
    size_t cbSlot = 0;
    off_t offBase = 0;  // where piece 0 starts
    Slot aSlots[cSlots];
    std::mutex mutex;
    std::condition_variable cvFilled, cvFree;
    uint64_t iTake = 0;       // the piece the caller takes next; those before it are given back
    uint64_t iLast = ~0ull;   // the piece the file ended in, once found
    bool fStop = false;
    // The caller's side, touched by the caller alone.
    bool fHolding = false;  // it holds piece iTake
    size_t offTaken = 0;
    std::thread aThreads[cReaders];
};

struct CliBehind {
    struct Slot {
        std::vector<char> ab;
        size_t cb = 0;
    };
    int fd = -1;
    size_t cbSlot = 0;
    Slot aSlots[cSlots];
    std::mutex mutex;
    std::condition_variable cvQueued, cvFree;
    unsigned cQueued = 0;
    unsigned iFill = 0, iWrite = 0;
    int iErrno = 0;
    bool fStop = false, fFinish = false;
    size_t cbFilling = 0;  // in slot iFill, the caller's
    std::thread thread;
};

namespace {

// Reads pieces iFirst, iFirst + cReaders, ... into their slots, until the
// file ends or the reader is stopped.
void ReadAhead(CliAhead *a, uint64_t iFirst)
{
    for (uint64_t iPiece = iFirst;; iPiece += cReaders) {
        CliAhead::Slot *pSlot;
        {
            std::unique_lock<std::mutex> lock(a->mutex);
            a->cvFree.wait(lock, [a, iPiece] { return a->fStop || iPiece < a->iTake + cSlots || iPiece > a->iLast; });
            if (a->fStop || iPiece > a->iLast)
                return;
            pSlot = &a->aSlots[iPiece % cSlots];
        }
        CliAhead::Slot &s = *pSlot;
        s.cb = 0;
        s.iErrno = 0;
        s.fEnd = false;
        const off_t off = a->offBase + static_cast<off_t>(iPiece * a->cbSlot);
        // A short read is no end: only a read of nothing is.
        while (s.cb < a->cbSlot) {
            const ssize_t cbGot = pread(a->fd, s.ab.data() + s.cb, a->cbSlot - s.cb, off + static_cast<off_t>(s.cb));
            if (cbGot < 0 && errno == EINTR)
                continue;
            if (cbGot < 0) {
                s.iErrno = errno;
                break;
            }
            if (cbGot == 0) {
                s.fEnd = true;
                break;
            }
            s.cb += static_cast<size_t>(cbGot);
        }
        const bool fLast = s.fEnd || s.iErrno;
        {
            std::lock_guard<std::mutex> lock(a->mutex);
            s.iFilled = iPiece;
            if (fLast && iPiece < a->iLast)
                a->iLast = iPiece;
        }
        a->cvFilled.notify_all();
        a->cvFree.notify_all();
        if (fLast)
            return;
    }
}

void WriteBehind(CliBehind *b)
{
    for (;;) {
        CliBehind::Slot *pSlot;
        bool fFailed;
        {
            std::unique_lock<std::mutex> lock(b->mutex);
            b->cvQueued.wait(lock, [b] { return b->fStop || b->fFinish || b->cQueued > 0; });
            if (b->fStop || b->cQueued == 0)
                return;
            pSlot = &b->aSlots[b->iWrite % cSlots];
            fFailed = b->iErrno != 0;
        }
        int iErrno = 0;
        // After a failure the rest is dropped: the caller reports the first.
        for (size_t off = 0; !fFailed && off < pSlot->cb;) {
            const ssize_t cbPut = write(b->fd, pSlot->ab.data() + off, pSlot->cb - off);
            if (cbPut < 0 && errno == EINTR)
                continue;
            if (cbPut < 0) {
                iErrno = errno;
                break;
            }
            off += static_cast<size_t>(cbPut);
        }
        {
            std::lock_guard<std::mutex> lock(b->mutex);
            if (iErrno && !b->iErrno)
                b->iErrno = iErrno;
            --b->cQueued;
            ++b->iWrite;
        }
        b->cvFree.notify_one();
    }
}

// The caller's slot goes to the writer; waits for the next one to be free.
int Submit(CliBehind *b)
{
    std::unique_lock<std::mutex> lock(b->mutex);
    b->aSlots[b->iFill % cSlots].cb = b->cbFilling;
    ++b->cQueued;
    ++b->iFill;
    b->cbFilling = 0;
    b->cvQueued.notify_one();
    b->cvFree.wait(lock, [b] { return b->cQueued < cSlots; });
    return b->iErrno;
}

}  // namespace

CliAhead *CliStartAhead(int fd, size_t cbSlot)
{
    CliAhead *a = new CliAhead;
    a->fd = fd;
    a->cbSlot = cbSlot;
    const off_t off = lseek(fd, 0, SEEK_CUR);
    a->offBase = off > 0 ? off : 0;
    for (CliAhead::Slot &s : a->aSlots)
        s.ab.resize(cbSlot + cbAheadSpare);
    for (unsigned r = 0; r < cReaders; ++r)
        a->aThreads[r] = std::thread(ReadAhead, a, uint64_t{r});
    return a;
}

ssize_t CliAheadView(CliAhead *a, size_t cb, char **pp)
{
    for (;;) {
        CliAhead::Slot &s = a->aSlots[a->iTake % cSlots];
        if (!a->fHolding) {
            std::unique_lock<std::mutex> lock(a->mutex);
            a->cvFilled.wait(lock, [a, &s] { return s.iFilled == a->iTake; });
            a->fHolding = true;
            a->offTaken = 0;
        }
        if (a->offTaken < s.cb) {
            const size_t cbGiven = cb < s.cb - a->offTaken ? cb : s.cb - a->offTaken;
            *pp = s.ab.data() + a->offTaken;
            a->offTaken += cbGiven;
            return static_cast<ssize_t>(cbGiven);
        }
        if (s.iErrno) {
            errno = s.iErrno;
            return -1;
        }
        if (s.fEnd)
            return 0;
        {
            std::lock_guard<std::mutex> lock(a->mutex);
            ++a->iTake;
            a->fHolding = false;
        }
        a->cvFree.notify_all();
    }
}

ssize_t CliAheadRead(CliAhead *a, char *p, size_t cb)
{
    char *pFrom;
    const ssize_t cbGot = CliAheadView(a, cb, &pFrom);
    if (cbGot > 0)
        std::memcpy(p, pFrom, static_cast<size_t>(cbGot));
    return cbGot;
}

void CliStopAhead(CliAhead *a)
{
    {
        std::lock_guard<std::mutex> lock(a->mutex);
        a->fStop = true;
    }
    a->cvFree.notify_all();
    for (std::thread &thread : a->aThreads)
        thread.join();
    // The offset where a plain reader's would be: after what the caller took.
    const CliAhead::Slot &s = a->aSlots[a->iTake % cSlots];
    const size_t cbTaken = a->fHolding ? a->offTaken : 0;
    lseek(a->fd, a->offBase + static_cast<off_t>(a->iTake * a->cbSlot + (s.iFilled == a->iTake ? cbTaken : 0)), SEEK_SET);
    delete a;
}

CliBehind *CliStartBehind(int fd, size_t cbSlot)
{
    CliBehind *b = new CliBehind;
    b->fd = fd;
    b->cbSlot = cbSlot;
    for (CliBehind::Slot &s : b->aSlots)
        s.ab.resize(cbSlot);
    b->thread = std::thread(WriteBehind, b);
    return b;
}

int CliBehindWrite(CliBehind *b, const char *p, size_t cb)
{
    while (cb > 0) {
        const size_t cbRoom = b->cbSlot - b->cbFilling;
        const size_t cbTake = cb < cbRoom ? cb : cbRoom;
        std::memcpy(b->aSlots[b->iFill % cSlots].ab.data() + b->cbFilling, p, cbTake);
        b->cbFilling += cbTake;
        p += cbTake, cb -= cbTake;
        if (b->cbFilling == b->cbSlot)
            if (const int iErrno = Submit(b))
                return iErrno;
    }
    std::lock_guard<std::mutex> lock(b->mutex);
    return b->iErrno;
}

int CliFinishBehind(CliBehind *b)
{
    if (b->cbFilling > 0)
        Submit(b);
    {
        std::lock_guard<std::mutex> lock(b->mutex);
        b->fFinish = true;
    }
    b->cvQueued.notify_all();
    b->thread.join();
    const int iErrno = b->iErrno;
    delete b;
    return iErrno;
}

void CliStopBehind(CliBehind *b)
{
    {
        std::lock_guard<std::mutex> lock(b->mutex);
        b->fStop = true;
    }
    b->cvQueued.notify_all();
    b->thread.join();
    delete b;
}
