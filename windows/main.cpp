/*
 * Hands the command-line arguments to BehProgramu and returns its exit code.
 */
#include "Aplikace.h"

int main(int argc, char* argv[]) { return BehProgramu(argc, argv); }
