// Where tests find the repository's own files (system/, fuzz seeds, golden
// pictures). Defined in one small file, so the checkout's path reaches one
// compile only and the compiler cache serves the rest across clones.
#pragma once

#include <string>

const std::string& TestSourceDir();
