// A program that starts a child session ignoring TERM, asks it to stop and
// ends before the stop's grace period is over.
//   session_parent CHILD FILE   (CHILD: the session_child program)
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "os2/os2.h"

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  HQUEUE hq;
  if (DosCreateQueue(&hq, QUE_FIFO, "\\QUEUES\\TEST\\PARENT.QUE") != NO_ERROR) return 3;
  std::string inputs = std::string("stubborn ") + argv[2];
  STARTDATA sd{};
  sd.Length = 60;
  sd.Related = SSF_RELATED_CHILD;
  sd.PgmName = argv[1];
  sd.PgmInputs = reinterpret_cast<PBYTE>(inputs.data());
  sd.TermQ = reinterpret_cast<PBYTE>(const_cast<char *>("\\QUEUES\\TEST\\PARENT.QUE"));
  ULONG id;
  if (DosStartSession(&sd, &id, nullptr) != NO_ERROR) return 4;
  while (!std::filesystem::exists(argv[2]) || std::filesystem::file_size(argv[2]) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  DosStopSession(STOP_SESSION_SPECIFIED, id);
  return 0;
}
