// Shared set-up of the travel-address, input and viewport tests: the object
// system over a scratch host directory with in-memory configuration files
// and a fatal-error device that throws.
#pragma once

#include <string>

// The scratch directory the tests' file manager serves.
const std::string& ClientTestRoot();
// Brings the object system up once (no-op after the first call).
void EnsureObjectSystem();
