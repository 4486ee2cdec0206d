// Quenrick's entry: with arguments the program is the command line of the
// detection library; without, it runs its window.
#include <cstdio>

#include "ztdll/ztdll.h"

int main(int argc, char *argv[])
{
    if (argc > 1)
        return ZTmain(argc, argv);
    std::fputs("quenrick: the window is not part of this build yet; 'quenrick --help' shows the command line\n",
               stderr);
    return 1;
}
