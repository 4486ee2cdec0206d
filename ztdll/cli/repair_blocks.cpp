#include "ztdll/cli/repair_blocks.h"

#include <cstdlib>
#include <system_error>

#include "ztdll/cli/io.h"

namespace {

constexpr unsigned cRepairThreadsMax = 8;
constexpr size_t cBlocksPerThread = 2;

void RepairQueued(RepairCrew *pCrew)
{
    std::unique_lock<std::mutex> lock(pCrew->mutex);
    for (;;) {
        pCrew->cvWork.wait(lock, [pCrew] { return pCrew->fStop || !pCrew->queue.empty(); });
        if (pCrew->fStop)
            return;
        RepairedBlock &block = pCrew->aBlocks[pCrew->queue.front()];
        pCrew->queue.pop_front();
        lock.unlock();
        block.sOut.clear();
        block.notes.clear();
        block.offInvalid = RepairBlockLines(pCrew->setup, reinterpret_cast<const unsigned char *>(block.sIn.data()),
                                            block.sIn.size(), block.fFirst, block.sOut, block.notes);
        lock.lock();
        block.fDone = true;
        pCrew->cvDone.notify_all();
    }
}

}  // namespace

RepairCrew::~RepairCrew()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        fStop = true;
    }
    cvWork.notify_all();
    for (std::thread &thread : aThreads)
        thread.join();
}

unsigned RepairThreads()
{
    if (const char *psz = std::getenv("QUENRICK_THREADS")) {
        const long c = std::strtol(psz, nullptr, 10);
        if (c >= 1)
            return c < static_cast<long>(cRepairThreadsMax) ? static_cast<unsigned>(c) : cRepairThreadsMax;
    }
    const unsigned cCores = CliProcessors();
    return cCores < cRepairThreadsMax ? cCores : cRepairThreadsMax;
}

bool StartRepairCrew(RepairCrew *pCrew, const LineSetup &setup, unsigned cThreads)
{
    pCrew->setup = setup;
    pCrew->aBlocks.resize(cThreads * cBlocksPerThread);
    for (unsigned i = 0; i < cThreads; ++i) {
        try {
            pCrew->aThreads.emplace_back(RepairQueued, pCrew);
        } catch (const std::system_error &) {
            break;
        }
    }
    return !pCrew->aThreads.empty();
}

bool CrewHasRoom(const RepairCrew *pCrew) { return pCrew->cInUse < pCrew->aBlocks.size(); }

void SubmitBlock(RepairCrew *pCrew, const char *p, size_t cb, uint64_t offIn, bool fFirst)
{
    const size_t iBlock = (pCrew->iOldest + pCrew->cInUse) % pCrew->aBlocks.size();
    RepairedBlock &block = pCrew->aBlocks[iBlock];
    // Only this thread touches a block that is not in use.
    block.sIn.assign(p, cb);
    block.offIn = offIn;
    block.fFirst = fFirst;
    block.fDone = false;
    {
        std::lock_guard<std::mutex> lock(pCrew->mutex);
        pCrew->queue.push_back(iBlock);
    }
    ++pCrew->cInUse;
    pCrew->cvWork.notify_one();
}

RepairedBlock *OldestBlock(RepairCrew *pCrew, bool fWait)
{
    if (!pCrew->cInUse)
        return nullptr;
    RepairedBlock &block = pCrew->aBlocks[pCrew->iOldest];
    std::unique_lock<std::mutex> lock(pCrew->mutex);
    if (fWait)
        pCrew->cvDone.wait(lock, [&block] { return block.fDone; });
    return block.fDone ? &block : nullptr;
}

void ReleaseOldest(RepairCrew *pCrew)
{
    pCrew->iOldest = (pCrew->iOldest + 1) % pCrew->aBlocks.size();
    --pCrew->cInUse;
}
