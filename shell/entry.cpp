// The executable's entry. The platform sees first whether this start is one
// of the display driver's own (the clipboard keeper, a second start handing
// over to the first); every other start is the program's.
#include "shell/shell.h"

int main(int argc, char *argv[])
{
    int iExit = 0;
    if (PmStartDisplay(argc, argv, &iExit))
        return iExit;
    return ProgramMain(argc, argv);
}
