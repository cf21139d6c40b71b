/*
 * Hands the process arguments to run and exits with status zero once it returns.
 */
#include "shell/studio.h"

int main(int argc, char** argv) { lumacrest::run(argc, argv); }
