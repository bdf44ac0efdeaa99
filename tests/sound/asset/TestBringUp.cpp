// The sound assets need the object system only.
#include "tests/support/TestBringUp.h"

const FTestBringUp GTestBringUp = {};
