// Which host thread is running: the engine runs on the process's first
// thread; other threads (the host's audio callback, a test runner's workers)
// never touch engine state.
#pragma once

// Whether the caller is the process's first thread.
bool HostIsMainThread();
