/*
 * Runs the command line on the standard streams and flushes output before exit.
 */
#include "cli/CommandLine.h"

#include <iostream>

int main(int argc, char* argv[])
{
    std::ios::sync_with_stdio(false);
    const int status = brimla::cli::run(argc, argv, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
