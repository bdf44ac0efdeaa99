/*
 * Empty bodies: bracketing work with these hooks excludes nothing and nests freely.
 */
#include "sound/core/SndThread.h"

void SND_fn_vInitThreadSnd() {}

void SND_fn_vDesInitThreadSnd() {}

void SND_fn_vMouchardThreadsnd(const char*, INT) {}

void EnterCriticalSectionTool_() {}

void QuitCriticalSectionTool() {}

void MouchardThreadTool(const char*, INT) {}
