// The speech-recognition kit on the host: call order checked, phrases from
// the host, words handed to the callback.
#include "console/host/GsapiHost.h"

#include <cstdio>
#include <cstring>

#include "console/KeptState.h"

namespace
{
enum
{
    MAX_PENDING = 16,
    MAX_PHRASE = 1024,
    // The longest phrase is 1023 characters, which holds at most 512 one-letter words split by
    // single spaces. The one extra entry leaves room for the closing ".S", 513 in all.
    MAX_WORDS = MAX_PHRASE / 2 + 1,
    HANDLE = 1,
    // The call log: its latest lines (the oldest go first).
    MAX_LOG = 512,
    LOG_LINE = 96,
};

// The kit's state (closed between levels: the engine closes it before a
// restart) and the host's phrases.
XN_KEPT bool GInited = false;
XN_KEPT GSAPI_CALLBACK GCallback = nullptr;
XN_KEPT unsigned int GUser = 0;
XN_KEPT bool GLanguage = false;
XN_KEPT bool GOpen = false;
XN_KEPT bool GContext = false;
XN_KEPT bool GStarted = false;
XN_KEPT GSAPI_HEAP_HOOKS GHooks = {};
// The hooks get the address of this word as their heap argument, from Open through Alloc, Realloc
// and Free to Close.
XN_KEPT unsigned int GHeapWord = 0;
XN_KEPT char GPending[MAX_PENDING][MAX_PHRASE];
XN_KEPT INT GPendingCount = 0;
XN_KEPT char GFailing[64] = {};
// Host data only: the engine's heap starts over at a restart in place.
XN_KEPT char GLog[MAX_LOG][LOG_LINE];
XN_KEPT INT GLogCount = 0;
XN_KEPT INT GExecCount = 0;

// The result being reported: its words in one block of the kit's heap.
struct FResult
{
    char* Words;
    // Offsets into Words rather than pointers, because a Realloc while words are still being added
    // may move the block.
    unsigned int Offsets[MAX_WORDS];
    unsigned int Count;
};
XN_KEPT FResult GResult;
// Set only while the callback runs; gsapi_GetResultString refuses when it is null.
XN_KEPT FResult* GReporting = nullptr;

// Logs the call; true when the host made it fail.
bool Call(const char* Name, const char* Fmt = "", long long A = 0, long long B = 0, long long C = 0)
{
    if (GLogCount == MAX_LOG)
    {
        std::memmove(GLog[0], GLog[1], sizeof(GLog[0]) * (MAX_LOG - 1));
        GLogCount--;
    }
    char* Line = GLog[GLogCount++];
    const int N = std::snprintf(Line, LOG_LINE, "%s", Name);
    if (*Fmt && N < LOG_LINE)
        std::snprintf(Line + N, LOG_LINE - N, Fmt, A, B, C);
    return GFailing[0] && std::strcmp(GFailing, Name) == 0;
}

bool HandleOK(int Handle)
{
    return GInited && GOpen && Handle == HANDLE;
}

// Appends Word to the result's block, growing it through the hooks.
bool AddWord(FResult& R, unsigned int& Capacity, unsigned int& Used, const char* Word, size_t Length)
{
    if (R.Count == MAX_WORDS)
        return false;
    const unsigned int Need = Used + (unsigned int)Length + 1;
    if (Need > Capacity)
    {
        unsigned int Grown = Capacity ? Capacity : 16;
        while (Grown < Need)
            Grown *= 2;
        char* Block = (char*)(R.Words ? GHooks.Realloc(&GHeapWord, R.Words, Grown) : GHooks.Alloc(&GHeapWord, Grown));
        // R.Words still holds the old block here, so gsapi_ExecServer can free it after a failed
        // growth.
        if (!Block)
            return false;
        R.Words = Block;
        Capacity = Grown;
    }
    std::memcpy(R.Words + Used, Word, Length);
    R.Words[Used + Length] = 0;
    R.Offsets[R.Count++] = Used;
    Used = Need;
    return true;
}
} // namespace

// The hooks are copied, so the caller's struct need not outlive the call; null clears them all.
void gsapi_SetHeapHooks(const GSAPI_HEAP_HOOKS* Hooks)
{
    GHooks = Hooks ? *Hooks : GSAPI_HEAP_HOOKS{};
}

int gsapi_Init(GSAPI_CALLBACK Callback, unsigned int User)
{
    if (Call("gsapi_Init", " %lld", User) || GInited || !Callback)
        return -1;
    GInited = true;
    GCallback = Callback;
    GUser = User;
    if (GHooks.Open)
        GHooks.Open(&GHeapWord);
    return 0;
}

int gsapi_LanguageLoadBuffer(const void* Data, unsigned int Flags)
{
    if (Call("gsapi_LanguageLoadBuffer", " %lld", Data != nullptr, Flags) || !GInited || !Data)
        return -1;
    GLanguage = true;
    return 0;
}

int gsapi_EngineOpen(unsigned int Flags, int* Handle)
{
    if (Call("gsapi_EngineOpen", " %lld", Flags) || !GInited || !GLanguage || !Handle || GOpen)
        return -1;
    GOpen = true;
    *Handle = HANDLE;
    return 0;
}

int gsapi_EngineSetMode(int Handle, int Mode)
{
    if (Call("gsapi_EngineSetMode", " %lld %lld", Handle, Mode) || !HandleOK(Handle))
        return -1;
    return 0;
}

int gsapi_EngineSetParam(int Handle, int Id, int Value)
{
    if (Call("gsapi_EngineSetParam", " %lld %lld %lld", Handle, Id, Value) || !HandleOK(Handle))
        return -1;
    return 0;
}

int gsapi_EngineSetImmediateContext(int Handle, const void* Context, const void* Grammar, const void* Words)
{
    if (Call("gsapi_EngineSetImmediateContext", " %lld %lld", Handle,
             (Context != nullptr) + (Grammar != nullptr) + (Words != nullptr)) ||
        !HandleOK(Handle) || !Context || !Grammar || !Words)
        return -1;
    GContext = true;
    return 0;
}

// Needs a context set since the engine was opened. Stopping keeps that context, so the engine can
// start again without setting it anew.
int gsapi_EngineStart(int Handle)
{
    if (Call("gsapi_EngineStart", " %lld", Handle) || !HandleOK(Handle) || !GContext || GStarted)
        return -1;
    GStarted = true;
    return 0;
}

int gsapi_EngineStop(int Handle)
{
    if (Call("gsapi_EngineStop", " %lld", Handle) || !HandleOK(Handle) || !GStarted)
        return -1;
    GStarted = false;
    return 0;
}

int gsapi_ExecServer()
{
    // Called every frame: counted, not logged.
    GExecCount++;
    if (!GInited)
        return -1;
    // Phrases wait in the queue until the engine is started; each call takes at most one.
    if (!GStarted || GPendingCount == 0)
        return 0;
    char Phrase[MAX_PHRASE];
    // The phrase leaves the queue before any step that can fail, so a failed report is not
    // retried. The callback may also queue new phrases without touching this one.
    std::memcpy(Phrase, GPending[0], MAX_PHRASE);
    std::memmove(GPending[0], GPending[1], sizeof(GPending[0]) * (MAX_PENDING - 1));
    GPendingCount--;
    if (!GHooks.Alloc || !GHooks.Realloc || !GHooks.Free)
        return -1;

    FResult* R = &GResult;
    R->Words = nullptr;
    R->Count = 0;
    unsigned int Capacity = 0, Used = 0;
    bool Fits = true;
    for (const char* At = Phrase; *At && Fits;)
    {
        while (*At == ' ')
            At++;
        const char* End = At;
        while (*End && *End != ' ')
            End++;
        if (End > At)
            Fits = AddWord(*R, Capacity, Used, At, (size_t)(End - At));
        At = End;
    }
    int Answer = -1;
    if (Fits)
    {
        // A phrase that is empty or all spaces has no words: it is reported as type 3 with 0 items
        // and gets no ".S". Otherwise the type is 0 and Items is counted again after the mark, so
        // "open door" reports 3.
        _GSAPI_RESULT Result = {R->Count ? 0 : 3, R->Count};
        if (R->Count)
            Fits = AddWord(*R, Capacity, Used, ".S", 2);
        if (Fits)
        {
            Result.Items = R->Count;
            GReporting = R;
            GCallback(R, 0, &Result, GUser);
            GReporting = nullptr;
            Answer = 0;
        }
    }
    // Reached on success and failure alike. Text pointers given out during the callback end with
    // this block.
    if (R->Words)
        GHooks.Free(&GHeapWord, R->Words);
    R->Words = nullptr;
    return Answer;
}

int gsapi_GetResultString(void* Engine, unsigned int Item, const char** Text)
{
    if (!GReporting || Engine != GReporting || Item >= GReporting->Count || !Text)
        return -1;
    *Text = GReporting->Words + GReporting->Offsets[Item];
    return 0;
}

// The loaded language stays, so the engine can be opened again without loading it, but its context
// must be set anew.
int gsapi_EngineClose(int Handle)
{
    if (Call("gsapi_EngineClose", " %lld", Handle) || !HandleOK(Handle))
        return -1;
    GOpen = GContext = GStarted = false;
    return 0;
}

int gsapi_Close()
{
    if (Call("gsapi_Close") || !GInited)
        return -1;
    if (GHooks.Close)
        GHooks.Close(&GHeapWord);
    GInited = GLanguage = GOpen = GContext = GStarted = false;
    GCallback = nullptr;
    return 0;
}

// Copies the text, cut to 1023 characters. A null text, or one arriving while 16 wait, is dropped.
void GsapiHostSay(const char* Text)
{
    if (!Text || GPendingCount == MAX_PENDING)
        return;
    std::snprintf(GPending[GPendingCount++], MAX_PHRASE, "%s", Text);
}

void GsapiHostReset()
{
    GInited = GLanguage = GOpen = GContext = GStarted = false;
    GCallback = nullptr;
    GHooks = {};
    GPendingCount = 0;
    GFailing[0] = 0;
    GLogCount = 0;
}

// One name at a time, and it keeps failing until replaced; null or an empty name ends that. It
// only affects functions that go through Call, so not gsapi_ExecServer or gsapi_GetResultString.
void GsapiHostFail(const char* CallName)
{
    std::snprintf(GFailing, sizeof(GFailing), "%s", CallName ? CallName : "");
}

INT GsapiHostCallCount()
{
    return GLogCount;
}

// Index 0 is the oldest line still kept; an index out of range gives an empty string, not null.
const char* GsapiHostCall(INT Index)
{
    return Index >= 0 && Index < GLogCount ? GLog[Index] : "";
}

INT GsapiHostExecCount()
{
    return GExecCount;
}

INT GsapiHostPending()
{
    return GPendingCount;
}
