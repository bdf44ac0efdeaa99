// CVoiceEngine: spoken team orders. The glue between the game and the
// speech-recognition kit (console/Gsapi.h): it starts the kit, loads the
// language and the order vocabulary's data files, runs the recogniser once
// a frame while the player holds the talk input, and hands each recognised
// phrase to a script event as a string. One engine exists, g_voiceEngine.
#pragma once

#include "core/XnName.h"
#include "core/XnString.h"

class FFileManager;
class UObject;
struct _GSAPI_RESULT;

// One phrase of a vocabulary: its identifier and its text (ISO 8859-1).
struct FVoicePhrase
{
    INT Id;
    const char* Text;
};

struct FVoiceVocabulary
{
    const char* Name;
    const FVoicePhrase* Phrases;
    INT Count;
};

struct FVoiceLanguage
{
    const char* Description;
    const char* File;
};

enum
{
    NUM_VOCABS = 1,
    VOICE_LANGUAGES = 8,
    // The phrase buffer of the engine, and the one a result is built in.
    VOICE_PHRASE_SIZE = 64,
    VOICE_RESULT_SIZE = 496,
};

extern const FVoiceLanguage g_aLanguages[VOICE_LANGUAGES];
extern FVoiceVocabulary g_aVocabularies[NUM_VOCABS];
extern DWORD g_dwActiveVocabulary;
extern FVoiceVocabulary* g_pActiveVocabulary;
extern const FVoicePhrase g_order_INT_Words[89];
extern const FVoicePhrase g_order_FRA_Words[51];
extern const FVoicePhrase g_order_GER_Words[51];
extern const FVoicePhrase g_order_ESP_Words[51];

// The file manager the engine reads its data files through; start-up sets
// it (not in the split-screen menus).
extern FFileManager* g_VR_pFileManager;

class CVoiceEngine
{
public:
    INT m_bRecording;
    INT m_bInitialized;
    // 0 default (English), 1 French, 2 German, 3 Spanish.
    INT m_iLanguage;
    INT m_hEngine;
    INT m_bContextsLoaded;
    char m_szPhrase[VOICE_PHRASE_SIZE];
    INT m_iPhraseLength;
    UObject* m_pCallbackObject;
    FName m_CallbackEvent;

    // Starts the kit and selects the language of the game's setting; -1
    // when the kit does not start.
    INT Initialize();
    // Loads language L's data and the contexts, configures the recogniser;
    // 0 or -1.
    INT SelectLanguage(DWORD Language);
    // Loads every vocabulary's context files into the recogniser; 0, or -1
    // when the kit refuses them.
    INT RegisterContext();
    // Starts listening (initialising first when needed); 0 or -1. Without a
    // file manager (split screen) the engine is not started: -1.
    INT StartRecord(DWORD Player);
    // Stops listening and clears the phrase buffer; 0 or -1.
    INT StopRecord(DWORD Player);
    INT IsRecording(DWORD) const { return m_bRecording; }
    // One recogniser step; once per frame from the game engine's tick.
    void UpdateEngine();
    // Frees the data blocks, forgets the receiver and closes the kit; the
    // kit's close result.
    INT UnInitialize();
    // The object and script event recognised phrases go to, until the
    // object is destroyed.
    void RegisterEvent(UObject* Object, FName Event, DWORD Player);
    INT GetNbWords(DWORD) const;
    FString GetCurrentVocabulary(DWORD) const;
    INT IsCommunicatorInserted(DWORD) const { return 1; }
    void EnableString(FString&) {}
};

extern CVoiceEngine g_voiceEngine;

// Reads the whole file Path through g_VR_pFileManager into a block of the
// engine heap (tag "VOICEENGINE") stored in *Data; the bytes read, 0 when
// the file cannot be read (then *Data holds nothing to free).
INT VR_load_file(const char* Path, void** Data);
// The kit's result callback: the recognised words, joined by blanks, go to
// the registered receiver's event.
void cbResult(void* Engine, unsigned int Event, _GSAPI_RESULT* Result, unsigned int User);

// The kit's memory, from the engine heap (tag "VoiceEngineHeap"); blocks
// come zero-filled. A reallocation keeps the old contents and zero-fills
// only what it adds.
void* heap_Alloc(void* Heap, unsigned int Size);
void* heap_Calloc(void* Heap, unsigned int Count, unsigned int Size);
void* heap_Realloc(void* Heap, void* Block, unsigned int Size);
void heap_Free(void* Heap, void* Block);
unsigned int heap_Open(unsigned int* Handle);
unsigned int* heap_Close(unsigned int* Handle);
