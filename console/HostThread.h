// Which host thread is running: the engine runs on the process's first
// thread; other threads (the host's audio callback, a test runner's workers)
// never touch engine state.
#pragma once

// Whether the caller is the process's first thread.
bool HostIsMainThread();

// The main thread inside a host library the stand-ins call (the window's
// SDL and the graphics driver under it, which may compile shaders with a C++
// compiler at any draw): while one of these lives, the global operator new
// takes memory from the C library, not from the engine heap that a restart
// in place resets under the library's feet.
class FHostLibraryScope
{
public:
    FHostLibraryScope();
    ~FHostLibraryScope();
    FHostLibraryScope(const FHostLibraryScope&) = delete;
    FHostLibraryScope& operator=(const FHostLibraryScope&) = delete;
};
// Whether the caller is inside such a scope.
bool HostInLibrary();
