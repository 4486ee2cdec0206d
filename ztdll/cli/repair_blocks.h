// The command line's line repair in blocks of whole lines: each block is
// repaired on its own, on worker threads where a text is long, and handed
// back in order with what its lines did, so that the output and the report
// are those of the lines repaired one after another.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ztdll/repair/repair.h"

// What every line of a text is repaired with.
struct LineSetup {
    RepairChain doc;        // the chain the text's sample gave
    int iSourcePage = -1;   // the text is the bytes of this full page, not UTF-8
    bool fBeyond = true;    // lines no chain explains are repaired too (the text goes on as UTF-8)
};

// What a line did: repaired (with what), or left. Repeats in a row are kept
// once: they say nothing more.
struct LineNote {
    bool fLine;
    RepairChain used;
};

// The lines a block may hold: a longer one is cut where a character ends.
constexpr size_t cbRepairLineMax = 64u << 10;

// Where the line that starts at i ends, cut as the line repair cuts them; npos
// when more text is needed to say.
size_t RepairLineEnd(const unsigned char *pb, size_t cb, size_t i, int iSourcePage);

// Repairs the whole lines of a block (its last line ends the block), each
// line's UTF-8 appended to sOut, into notes what they did. fFirst: the block
// starts the text, where a byte order mark stays in front. Returns the offset
// of the first invalid UTF-8 sequence, the lines before it repaired, or cb.
size_t RepairBlockLines(const LineSetup &setup, const unsigned char *pb, size_t cb, bool fFirst, std::string &sOut,
                        std::vector<LineNote> &notes);

// A block on its way through the workers.
struct RepairedBlock {
    std::string sIn;
    uint64_t offIn = 0;  // the input offset of sIn[0]
    bool fFirst = false;
    std::string sOut;
    std::vector<LineNote> notes;
    size_t offInvalid = 0;
    bool fDone = false;
};

// The workers and the blocks they have, oldest first; at most a few blocks a
// worker, so that memory stays bounded however long the text.
struct RepairCrew {
    LineSetup setup;
    std::vector<std::thread> aThreads;
    std::mutex mutex;
    std::condition_variable cvWork, cvDone;
    std::vector<RepairedBlock> aBlocks;
    std::deque<size_t> queue;  // blocks no worker has taken yet
    size_t iOldest = 0, cInUse = 0;
    bool fStop = false;

    ~RepairCrew();
};

// The workers the repair of a long text uses: the processors this process
// may run on, at most eight (QUENRICK_THREADS sets the number; 1: none).
unsigned RepairThreads();

// Starts cThreads workers; false when none could start (the caller repairs
// the blocks itself).
bool StartRepairCrew(RepairCrew *pCrew, const LineSetup &setup, unsigned cThreads);
// Whether another block can be handed out, and handing it out.
bool CrewHasRoom(const RepairCrew *pCrew);
void SubmitBlock(RepairCrew *pCrew, const char *p, size_t cb, uint64_t offIn, bool fFirst);
// The oldest block handed out, once repaired (null when there is none, or
// with fWait false when it is not done yet); ReleaseOldest frees its place.
RepairedBlock *OldestBlock(RepairCrew *pCrew, bool fWait);
void ReleaseOldest(RepairCrew *pCrew);
