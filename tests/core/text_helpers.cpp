/*
 * Makes a fresh temporary directory the current one for the object's lifetime, so relative names
 * passed to WriteFile land there, then deletes it.
 */
#include "text_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

ScratchDirectory::ScratchDirectory()
{
    char szBuf[4096];
    sOldDir_ = getcwd(szBuf, sizeof szBuf) ? szBuf : ".";
    char szTemplate[] = "/tmp/quenrick-test-XXXXXX";
    sDir_ = mkdtemp(szTemplate);
    if (chdir(sDir_.c_str()) != 0)
        std::abort();
}

ScratchDirectory::~ScratchDirectory()
{
    // Step out first, so the process does not stay in a deleted directory.
    if (chdir(sOldDir_.c_str()) != 0)
        std::abort();
    std::filesystem::remove_all(sDir_);
}

void ScratchDirectory::WriteFile(const char *pszName, const std::string &sContent) const
{
    std::FILE *pFile = std::fopen(pszName, "wb");
    std::fwrite(sContent.data(), 1, sContent.size(), pFile);
    std::fclose(pFile);
}
