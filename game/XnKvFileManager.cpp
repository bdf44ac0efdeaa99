/*
 * Lets script search for, probe and delete files through GFileManager. A search keeps its names in
 * the object, so GetNbFile has to run before GetFileName can hand them out by index, and each new
 * search replaces the list.
 */
#include "game/XnKvFileManager.h"

#include "core/FFileManager.h"
#include "game/XnKvNatives.h"
#include "script/XnStack.h"

IMPLEMENT_CLASS(UKvFileManager)

XN_GAME_NATIVE(UKvFileManager, GetNbFile)
XN_GAME_NATIVE(UKvFileManager, GetFileName)
XN_GAME_NATIVE(UKvFileManager, DeleteFile)
XN_GAME_NATIVE(UKvFileManager, FindFile)

void UKvFileManager::Destroy()
{
    FileNames.Empty();
    UObject::Destroy();
}

// The list keeps the names as they were found; only the copy handed out is in upper case.
void UKvFileManager::GetFileName(INT Index, FString* Name)
{
    *Name = Index >= 0 && Index < FileNames.Num() ? FileNames(Index).Caps() : FString();
}

INT UKvFileManager::GetNbFile(FString* Path, FString* Extension)
{
    FileNames.Empty();
    FString Pattern = *Path;
    // Path "Save\" is searched as "Save\*.*" with no extension and as "Save\*.sav" with "sav";
    // with "*.sav" it is searched unchanged, so Path must then carry the pattern itself.
    if (!Extension->Len())
        Pattern += "*.*";
    else if (Extension->InStr("*.") < 0)
        Pattern += FString("*.") + *Extension;
    FileNames = GFileManager->FindFiles(*Pattern, 1, 0);
    return FileNames.Num();
}

UBOOL UKvFileManager::FindFile(FString* Path)
{
    FArchive* Reader = GFileManager->CreateFileReader(**Path, 0, nullptr);
    if (!Reader)
        return 0;
    Reader->Flush();
    delete Reader;
    return 1;
}

void UKvFileManager::execGetNbFile(FFrame& Stack, void* Result)
{
    P_GET_STR(Path);
    P_GET_STR(Extension);
    P_FINISH;
    *(INT*)Result = GetNbFile(&Path, &Extension);
}

void UKvFileManager::execGetFileName(FFrame& Stack, void*)
{
    P_GET_INT(Index);
    P_GET_STR_REF(Name);
    P_FINISH;
    GetFileName(Index, Name);
}

void UKvFileManager::execDeleteFile(FFrame& Stack, void* Result)
{
    P_GET_STR_REF(Path);
    P_FINISH;
    *(DWORD*)Result = GFileManager->Delete(**Path, 0, 0);
}

void UKvFileManager::execFindFile(FFrame& Stack, void* Result)
{
    P_GET_STR_REF(Path);
    P_FINISH;
    *(DWORD*)Result = FindFile(Path);
}
