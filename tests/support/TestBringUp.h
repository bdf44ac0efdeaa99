// What a test binary adds to the shared bring-up of the object system
// (tests/support/TestMainObjects.cpp): the heap and the platform's allocator,
// a fatal-error device that throws the message, the name table, then
//   Before(argc, argv)   files, configuration, classes registered before the
//                        object system starts
//   the object system    (UObject::StaticInit)
//   After()              classes, natives and settings that need it running
// and script allowed to run when Scriptable is set. A binary linking that
// entry defines GTestBringUp once.
#pragma once

struct FTestBringUp
{
    void (*Before)(int argc, char** argv) = nullptr;
    void (*After)() = nullptr;
    bool Scriptable = false;
};

extern const FTestBringUp GTestBringUp;
