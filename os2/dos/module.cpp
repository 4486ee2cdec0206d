// Dynamic link modules on dlopen: how the executable reaches the display
// driver without loading the desktop's libraries for the command line.
#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "os2/os2.h"
#include "os2/os2int.h"

namespace {

std::mutex g_lock;
std::vector<void *> &Modules() {
  static auto *modules = new std::vector<void *>(1, nullptr);  // handle 0 is none
  return *modules;
}

}  // namespace

APIRET DosLoadModule(PSZ pszObjName, ULONG cbObjName, PCSZ pszModName, HMODULE *phmod) {
  OS2_TRACE("DosLoadModule(\"%s\")", pszModName ? pszModName : "(null)");
  if (pszModName == nullptr || phmod == nullptr) return ERROR_INVALID_PARAMETER;
  void *pv = dlopen(pszModName, RTLD_NOW | RTLD_LOCAL);
  if (pv == nullptr) {
    if (pszObjName != nullptr && cbObjName > 0) snprintf(pszObjName, cbObjName, "%s", dlerror());
    return ERROR_FILE_NOT_FOUND;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  Modules().push_back(pv);
  *phmod = static_cast<HMODULE>(Modules().size() - 1);
  return NO_ERROR;
}

APIRET DosQueryProcAddr(HMODULE hmod, ULONG ulOrdinal, PCSZ pszProcName, PFN *ppfn) {
  OS2_TRACE("DosQueryProcAddr(%u, \"%s\")", hmod, pszProcName ? pszProcName : "(null)");
  if (ulOrdinal != 0 || pszProcName == nullptr || ppfn == nullptr) return ERROR_INVALID_PARAMETER;
  void *pv;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (hmod == 0 || hmod >= Modules().size()) return ERROR_INVALID_HANDLE;
    pv = Modules()[hmod];
  }
  void *pfn = dlsym(pv, pszProcName);
  if (pfn == nullptr) return ERROR_INVALID_NAME;
  *ppfn = reinterpret_cast<PFN>(pfn);
  return NO_ERROR;
}
