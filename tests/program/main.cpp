// Entry of the program's tests: no engine allocator in the parent, so the
// test framework keeps to the host's own heap. Each case brings the program
// up in a child process of its own (ProgramTestSupport.h), where the engine
// heap is reset at every restart point.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
