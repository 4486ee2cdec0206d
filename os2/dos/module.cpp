// Dynamic link modules on dlopen: how the executable reaches the display
// driver without loading the desktop's libraries for the command line.
#include <dlfcn.h>
#include <link.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "os2/os2.h"
#include "os2/os2int.h"

namespace {

std::mutex g_lock;

std::string ExecutablePath() {
  char szExe[PATH_MAX];
  const ssize_t cch = readlink("/proc/self/exe", szExe, sizeof szExe - 1);
  return cch > 0 ? std::string(szExe, static_cast<size_t>(cch)) : std::string();
}

std::vector<void *> &Modules() {
  static auto *modules = new std::vector<void *>(1, nullptr);  // handle 0 is none
  return *modules;
}

// A bare name is searched beside the executable and in its library directory,
// as the executable finds its own libraries; dlopen alone would search from
// whoever calls it, which under a sanitizer's interceptor is not the program.
void *OpenModule(PCSZ pszModName) {
  if (strchr(pszModName, '/') == nullptr) {
    std::string dir = ExecutablePath();
    if (!dir.empty()) {
      dir.erase(dir.rfind('/') + 1);
      for (const std::string &candidate : {dir + pszModName, dir + "../" OS2_MODULE_LIBDIR "/" + pszModName})
        if (void *pv = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return pv;
    }
  }
  return dlopen(pszModName, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

APIRET DosLoadModule(PSZ pszObjName, ULONG cbObjName, PCSZ pszModName, HMODULE *phmod) {
  OS2_TRACE("DosLoadModule(\"%s\")", pszModName ? pszModName : "(null)");
  if (pszModName == nullptr || phmod == nullptr) return ERROR_INVALID_PARAMETER;
  void *pv = OpenModule(pszModName);
  if (pv == nullptr) {
    const char *pszReason = dlerror();
    OS2_TRACE("DosLoadModule: %s", pszReason ? pszReason : "?");
    if (pszObjName != nullptr && cbObjName > 0) snprintf(pszObjName, cbObjName, "%s", pszReason ? pszReason : "?");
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

APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pchName) {
  OS2_TRACE("DosQueryModuleName(%u)", hmod);
  if (pchName == nullptr) return ERROR_INVALID_PARAMETER;
  std::string path;
  if (hmod == NULLHANDLE) {
    path = ExecutablePath();
  } else {
    void *pv;
    {
      std::lock_guard<std::mutex> hold(g_lock);
      if (hmod >= Modules().size()) return ERROR_INVALID_HANDLE;
      pv = Modules()[hmod];
    }
    struct link_map *pMap = nullptr;
    if (dlinfo(pv, RTLD_DI_LINKMAP, &pMap) == 0 && pMap != nullptr) path = pMap->l_name;
  }
  if (path.empty()) return ERROR_INVALID_HANDLE;
  if (path.size() + 1 > cbName) return ERROR_BUFFER_OVERFLOW;
  memcpy(pchName, path.c_str(), path.size() + 1);
  return NO_ERROR;
}
