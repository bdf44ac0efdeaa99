/*
 * Turns XN_SOURCE_DIR into one shared string, built at first call.
 */
#include "tests/support/SourceDir.h"

const std::string& TestSourceDir()
{
    static const std::string Dir = XN_SOURCE_DIR;
    return Dir;
}
