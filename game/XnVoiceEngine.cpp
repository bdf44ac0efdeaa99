// The voice-command engine over the speech-recognition kit.
#include "game/XnVoiceEngine.h"

#include <cstdio>
#include <cstring>

#include "console/Gsapi.h"
#include "core/FFileManager.h"
#include "core/FMalloc.h"
#include "core/FOutputDevice.h"
#include "core/XnArchive.h"
#include "core/XnObj.h"

CVoiceEngine g_voiceEngine;
FFileManager* g_VR_pFileManager = nullptr;

namespace
{
// The data blocks: whole files, from the engine heap.
void* s_pLngData = nullptr;
// These three are refilled for each vocabulary in RegisterContext, so they hold the files of the
// last one loaded.
void* s_pCtxData = nullptr;
void* s_pGcdData = nullptr;
void* s_pWrdData = nullptr;

// The language file of each recogniser language (its entry of g_aLanguages)
// and its context files' suffix.
constexpr INT LanguageEntry[4] = {0, 3, 4, 6};
// Indexed by m_iLanguage, in the same order as LanguageEntry; the two tables must stay in step.
const char* const ContextSuffix[4] = {"_EN", "_FR", "_GE", "_SP"};

// The recogniser's parameters, set in this order after the mode.
constexpr INT Params[][2] = {{9, 4500}, {8, 7}, {0, 1}, {17, 1}, {10, 500}, {3, 100}, {6, 0}, {5, 10}, {16, 6}, {11, 3000}};

constexpr const char* HeapTag = "VoiceEngineHeap";
constexpr const char* FileTag = "VOICEENGINE";

// The receiver is kept as a plain pointer: it is let go when its object is
// destroyed (an actor destroyed, an object collected), so no later phrase
// reaches freed memory.
void ForgetDestroyedReceiver(UObject* Object)
{
    // The hook is told of destroyed objects that have nothing to do with voice, so anything but
    // the registered receiver is ignored.
    if (Object != g_voiceEngine.m_pCallbackObject)
        return;
    g_voiceEngine.m_pCallbackObject = nullptr;
    g_voiceEngine.m_CallbackEvent = NAME_None;
}
// The comma expression installs the hook as a side effect of initialising this constant. It is a
// plain assignment, so a later assignment to GObjectDestroyed would replace it.
const bool GReceiverWatched = (GObjectDestroyed = &ForgetDestroyedReceiver, true);

// Takes the pointer by reference and nulls it, so freeing the same block variable twice does
// nothing the second time.
void FreeBlock(void*& Block)
{
    if (Block)
        GMalloc->Free(Block);
    Block = nullptr;
}

// The kit's blocks carry their size in front, so that a reallocation knows
// how much it adds.
constexpr unsigned int HeapHeader = 16;

// Returns a pointer 16 bytes into the allocation. For a Size of 100 it allocates 116 bytes, stores
// 100 at the start and hands out byte 16; heap_Realloc and heap_Free step back by the same 16.
void* HeapBlock(unsigned int Size)
{
    // Without this test a Size of 0xFFFFFFF8 plus the header would wrap round to 8 and yield a
    // tiny block.
    if (Size > 0xFFFFFFFFu - HeapHeader)
        return nullptr;
    BYTE* Block = (BYTE*)GMalloc->Malloc(Size + HeapHeader, HeapTag);
    if (!Block)
        return nullptr;
    *(unsigned int*)Block = Size;
    return Block + HeapHeader;
}

void* OutOfMemory()
{
    std::printf("=====VR===VR======Not enough memory\n");
    return nullptr;
}

const GSAPI_HEAP_HOOKS HeapHooks = {heap_Alloc, heap_Calloc, heap_Realloc, heap_Free, heap_Open, heap_Close};
} // namespace

/*-----------------------------------------------------------------------------
	The kit's memory.
-----------------------------------------------------------------------------*/

void* heap_Alloc(void*, unsigned int Size)
{
    void* Block = HeapBlock(Size);
    if (!Block)
        return OutOfMemory();
    std::memset(Block, 0, Size);
    return Block;
}

void* heap_Calloc(void* Heap, unsigned int Count, unsigned int Size)
{
    // Catches a product that would wrap: 0x10000 items of 0x10000 bytes multiply to 0 in 32 bits,
    // but the Count exceeds 0xFFFF here and is refused. A Size of 0 skips the division.
    if (Size && Count > 0xFFFFFFFFu / Size)
        return OutOfMemory();
    return heap_Alloc(Heap, Count * Size);
}

void* heap_Realloc(void* Heap, void* Block, unsigned int Size)
{
    if (!Block)
        return heap_Alloc(Heap, Size);
    if (Size > 0xFFFFFFFFu - HeapHeader)
        return OutOfMemory();
    // Block must have come from this family of functions, since its size is read from the header
    // in front of it.
    BYTE* Base = (BYTE*)Block - HeapHeader;
    const unsigned int Old = *(unsigned int*)Base;
    BYTE* Moved = (BYTE*)GMalloc->Realloc(Base, Size + HeapHeader, HeapTag);
    if (!Moved)
        return OutOfMemory();
    *(unsigned int*)Moved = Size;
    // Growing from 100 to 150 bytes clears bytes 100 to 149; shrinking clears nothing. A Size of 0
    // does not free the block, it leaves one holding just the header.
    if (Size > Old)
        std::memset(Moved + HeapHeader + Old, 0, Size - Old);
    return Moved + HeapHeader;
}

void heap_Free(void*, void* Block)
{
    if (Block)
        GMalloc->Free((BYTE*)Block - HeapHeader);
}

unsigned int heap_Open(unsigned int* Handle)
{
    return *Handle;
}

unsigned int* heap_Close(unsigned int* Handle)
{
    return Handle;
}

/*-----------------------------------------------------------------------------
	Data files and results.
-----------------------------------------------------------------------------*/

INT VR_load_file(const char* Path, void** Data)
{
    *Data = nullptr;
    if (!g_VR_pFileManager)
        return 0;
    FArchive* Reader = g_VR_pFileManager->CreateFileReader(Path, 0, GNull);
    if (!Reader)
        return 0;
    const INT Size = Reader->TotalSize();
    // A negative size is turned into a null block, so it shares the failure path of a refused
    // allocation.
    void* Block = Size >= 0 ? GMalloc->Malloc((unsigned int)Size, FileTag) : nullptr;
    if (!Block)
    {
        delete Reader;
        return 0;
    }
    *Data = Block;
    Reader->Serialize(Block, Size);
    const UBOOL Closed = Reader->Close();
    delete Reader;
    return Closed ? Size : 0;
}

void cbResult(void* Engine, unsigned int, _GSAPI_RESULT* Result, unsigned int)
{
    char Phrase[VOICE_RESULT_SIZE] = {};
    INT Length = 0;
    // A result without items, or of type 3, leaves the phrase empty but still goes on to the
    // receiver's event.
    if (Result && Result->Items > 0 && Result->Type != 3)
    {
        UBOOL bCut = 0;
        for (unsigned int Item = 0; Item < Result->Items; Item++)
        {
            const char* Word = nullptr;
            // A word that cannot be fetched abandons the whole phrase: the event is not called,
            // not even with the words gathered so far.
            if (gsapi_GetResultString(Engine, Item, &Word) < 0 || !Word)
                return;
            if (std::strcmp(Word, ".S") == 0 || bCut)
                continue;
            // A phrase too long for the buffer ends at its last whole word.
            const INT Size = (INT)std::strlen(Word);
            // Counts the blank before the word and keeps one byte for the terminator. With Length
            // at 490, a word of 4 gives 495 and fits; one of 5 gives 496 and cuts the phrase. The
            // buffer starts zeroed, so it stays terminated.
            if (Length + 1 + Size >= VOICE_RESULT_SIZE)
            {
                bCut = 1;
                continue;
            }
            // Each word brings its own blank in front, so the phrase starts with one; the log and
            // the event skip it by starting at Phrase + 1.
            Phrase[Length++] = ' ';
            std::memcpy(Phrase + Length, Word, Size);
            Length += Size;
        }
        if (bCut)
            GLog->Logf("Voice phrase cut to %i bytes: %s", Length ? Length - 1 : 0, Phrase + (Length ? 1 : 0));
    }
    CVoiceEngine& Voice = g_voiceEngine;
    if (!Voice.m_pCallbackObject || Voice.m_CallbackEvent == NAME_None)
        return;
    UFunction* Function = Voice.m_pCallbackObject->FindFunction(Voice.m_CallbackEvent);
    if (!Function)
        return;
    // Stands for the event's parameter block, so the registered script event must take exactly one
    // string.
    struct
    {
        FString Phrase;
    } Parms{FString(Phrase + (Length ? 1 : 0))};
    Voice.m_pCallbackObject->ProcessEvent(Function, &Parms);
}

/*-----------------------------------------------------------------------------
	The engine.
-----------------------------------------------------------------------------*/

INT CVoiceEngine::Initialize()
{
    // Set before the kit starts because SelectLanguage, called below, refuses to run without it.
    m_bInitialized = 1;
    const char* Setting = UObject::GetLanguage();
    const DWORD Language = appStricmp(Setting, "fra") == 0   ? 1
                           : appStricmp(Setting, "ger") == 0 ? 2
                           : appStricmp(Setting, "esp") == 0 ? 3
                                                             : 0;
    // Installed ahead of gsapi_Init, so that memory the kit asks for while starting already comes
    // from these hooks.
    gsapi_SetHeapHooks(&HeapHooks);
    if (gsapi_Init(cbResult, 0) < 0)
        return -1;
    SelectLanguage(Language);
    std::memset(m_szPhrase, 0, sizeof(m_szPhrase));
    m_iPhraseLength = 0;
    return 0;
}

INT CVoiceEngine::SelectLanguage(DWORD Language)
{
    if (!m_bInitialized)
        return -1;
    m_iLanguage = (INT)Language;
    // An unknown language keeps its number in m_iLanguage but uses the English tables;
    // RegisterContext falls back the same way. A Language of 7 thus loads entry 0 and the "_EN"
    // files.
    const DWORD Table = Language < 4 ? Language : 0;
    FVoiceVocabulary& Active = g_aVocabularies[g_dwActiveVocabulary];
    Active.Phrases = Table == 1 ? g_order_FRA_Words : Table == 2 ? g_order_GER_Words : Table == 3 ? g_order_ESP_Words
                                                                                                  : g_order_INT_Words;
    // The English table has 89 phrases; 51 is the declared size of each of the other three, so the
    // number must change with them.
    Active.Count = Table == 0 ? ARRAY_COUNT(g_order_INT_Words) : 51;

    FreeBlock(s_pLngData);
    VR_load_file(g_aLanguages[LanguageEntry[Table]].File, &s_pLngData);
    if (gsapi_LanguageLoadBuffer(s_pLngData, 0) < 0 || gsapi_EngineOpen(0, &m_hEngine) < 0)
        return -1;
    // The answer is checked only after RegisterContext, so the contexts are loaded and
    // m_bContextsLoaded is set even when the mode is refused.
    const INT Mode = gsapi_EngineSetMode(m_hEngine, 1);
    if (RegisterContext() < 0)
    {
        m_bContextsLoaded = 0;
        return -1;
    }
    m_bContextsLoaded = 1;
    if (Mode < 0)
        return -1;
    for (const auto& Param : Params)
        if (gsapi_EngineSetParam(m_hEngine, Param[0], Param[1]) < 0)
            return -1;
    // Unlike the parameters of the table, this one may be refused without failing the call.
    gsapi_EngineSetParam(m_hEngine, 12, 10);
    return 0;
}

INT CVoiceEngine::RegisterContext()
{
    const INT Suffix = m_iLanguage >= 0 && m_iLanguage < 4 ? m_iLanguage : 0;
    INT Answer = 0;
    for (INT i = 0; i < NUM_VOCABS; i++)
    {
        void** Blocks[3] = {&s_pCtxData, &s_pGcdData, &s_pWrdData};
        const char* Extensions[3] = {".CTX", ".GCD", ".WRD"};
        for (INT j = 0; j < 3; j++)
        {
            char Path[128];
            // For French a vocabulary named Name reads VRDATA\CTX\Name_FR.CTX, then the .GCD and
            // .WRD files beside it.
            std::snprintf(Path, sizeof(Path), "VRDATA\\CTX\\%s%s%s", g_aVocabularies[i].Name, ContextSuffix[Suffix],
                          Extensions[j]);
            void*& Block = *Blocks[j];
            // Must come before the load, which nulls the pointer first and would lose the old
            // block.
            FreeBlock(Block);
            VR_load_file(Path, &Block);
        }
        // A refusal is remembered but does not end the loop, so the remaining vocabularies are
        // still tried.
        if (gsapi_EngineSetImmediateContext(m_hEngine, s_pCtxData, s_pGcdData, s_pWrdData) < 0)
            Answer = -1;
    }
    return Answer;
}

INT CVoiceEngine::StartRecord(DWORD)
{
    if (!m_bInitialized)
    {
        // Split screen: start-up set no file manager, so the data files
        // cannot be read; the engine stays down.
        if (!g_VR_pFileManager || Initialize() < 0)
            return -1;
    }
    // Starting twice is harmless: the second call answers 0 without reaching the kit.
    if (m_bRecording)
        return 0;
    if (gsapi_EngineStart(m_hEngine) < 0)
        return -1;
    m_bRecording = 1;
    return 0;
}

INT CVoiceEngine::StopRecord(DWORD)
{
    if (!m_bInitialized)
        return -1;
    if (m_bRecording)
    {
        // When the kit refuses to stop, the recording flag stays set, so UpdateEngine keeps
        // running it and a later call can try again.
        if (gsapi_EngineStop(m_hEngine) < 0)
            return -1;
        m_bRecording = 0;
    }
    std::memset(m_szPhrase, 0, sizeof(m_szPhrase));
    m_iPhraseLength = 0;
    return 0;
}

void CVoiceEngine::UpdateEngine()
{
    if (m_bInitialized && m_bRecording)
        gsapi_ExecServer();
}

INT CVoiceEngine::UnInitialize()
{
    // The level that registered the receiver is being released.
    m_pCallbackObject = nullptr;
    m_CallbackEvent = NAME_None;
    FreeBlock(s_pLngData);
    FreeBlock(s_pCtxData);
    FreeBlock(s_pGcdData);
    FreeBlock(s_pWrdData);
    gsapi_EngineClose(m_hEngine);
    const INT Answer = gsapi_Close();
    m_bInitialized = 0;
    return Answer;
}

void CVoiceEngine::RegisterEvent(UObject* Object, FName Event, DWORD)
{
    // Replaces any earlier receiver, as there is only one. A null Object or NAME_None turns
    // delivery off, since cbResult checks both.
    m_pCallbackObject = Object;
    m_CallbackEvent = Event;
}

INT CVoiceEngine::GetNbWords(DWORD) const
{
    return m_bInitialized ? g_pActiveVocabulary->Count : 0;
}

FString CVoiceEngine::GetCurrentVocabulary(DWORD) const
{
    return m_bInitialized ? FString(g_pActiveVocabulary->Name) : FString();
}
