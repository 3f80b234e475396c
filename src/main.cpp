/*
 * Passes the command line to ProgramStart::run, whose result becomes the exit status.
 */
#include "programstart.h"

int main(int argc, char *argv[])
{
    return ProgramStart::run(argc, argv);
}
