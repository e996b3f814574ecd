/*
 * Constructs OS from the command-line arguments and returns 0 once it has been built and
 * destroyed.
 */
#include "OS/OS.h"

int main(int argc, char *argv[])
{
    OS start_up(argc, argv);
    return 0;
}
