// The speech-recognition kit the voice-command engine calls, on the host.
// It recognises nothing from sound: the host hands it the words a player
// would have said (console/host/GsapiHost.h), and the next gsapi_ExecServer
// while an engine listens passes them to the result callback, one result
// item a word, ending with the sentence mark ".S". The language and
// context blocks are only checked for presence; the kit keeps no pointer
// into them. Every call answers a negative value on failure.
#pragma once

#include "console/BaseTypes.h"

// One recognition result as the callback receives it: Type 3 is a
// rejection (nothing understood); Items the number of words.
struct _GSAPI_RESULT
{
    int Type;
    unsigned int Items;
};

// The result callback: the kit's engine object (given back to
// gsapi_GetResultString), an event code, the result and the user word.
typedef void (*GSAPI_CALLBACK)(void* Engine, unsigned int Event, _GSAPI_RESULT* Result, unsigned int User);

// The memory the kit takes for itself, through the application's hooks
// (installed before gsapi_Init; without them the kit takes none and its
// calls that need memory fail).
struct GSAPI_HEAP_HOOKS
{
    void* (*Alloc)(void* Heap, unsigned int Size);
    void* (*Calloc)(void* Heap, unsigned int Count, unsigned int Size);
    void* (*Realloc)(void* Heap, void* Block, unsigned int Size);
    void (*Free)(void* Heap, void* Block);
    unsigned int (*Open)(unsigned int* Handle);
    unsigned int* (*Close)(unsigned int* Handle);
};
void gsapi_SetHeapHooks(const GSAPI_HEAP_HOOKS* Hooks);

int gsapi_Init(GSAPI_CALLBACK Callback, unsigned int User);
int gsapi_LanguageLoadBuffer(const void* Data, unsigned int Flags);
int gsapi_EngineOpen(unsigned int Flags, int* Handle);
int gsapi_EngineSetMode(int Handle, int Mode);
int gsapi_EngineSetParam(int Handle, int Id, int Value);
int gsapi_EngineSetImmediateContext(int Handle, const void* Context, const void* Grammar, const void* Words);
int gsapi_EngineStart(int Handle);
int gsapi_EngineStop(int Handle);
// Drives the recogniser: a phrase heard while listening reaches the
// callback here.
int gsapi_ExecServer();
// Word Item of the result being reported (valid inside the callback).
int gsapi_GetResultString(void* Engine, unsigned int Item, const char** Text);
int gsapi_EngineClose(int Handle);
int gsapi_Close();
