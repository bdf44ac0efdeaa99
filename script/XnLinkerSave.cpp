/*
 * Writes a package through an archive while turning names and object pointers into compact table
 * indices. The constructor picks the archive, a memory buffer for a host file or a writer from the
 * in-memory file manager, and sizes the lookup tables. ObjectIndices, NameIndices and the import
 * and export maps must be filled before references are written, since the stream operators look up
 * each one there. FinishFile commits the result, while destruction without it discards the
 * unfinished save.
 */
#include "core/FBufferArchive.h"
#include "core/FFileManager.h"
#include "core/XnFile.h"
#include "core/XnPackage.h"
#include "script/XnLinker.h"

IMPLEMENT_CLASS(ULinkerSave)

ULinkerSave::ULinkerSave(UObject* Parent, const char* InFilename, FFileManager* InHostFiles)
    : ULinker(Parent, InFilename), Saver(nullptr), HostFiles(InHostFiles)
{
    Saving = 1;
    Persistent = 1;
    ClientFlag = 1;
    ServerFlag = 1;
    EditorFlag = 0;
    PackageVersion = PACKAGE_FILE_VERSION;
    LicenseeVersion = PACKAGE_FILE_VERSION_LICENSEE;

    // A host file is written whole once complete (through a temporary file
    // beside it), so the bytes gather in memory first.
    if (HostFiles)
        Saver = new FBufferArchive;
    else if (GGetMemFileManager)
        if (FFileManager* MemFiles = GGetMemFileManager())
            Saver = MemFiles->CreateFileWriter(*Filename, 0, GThrow);

    Summary.Tag = PACKAGE_FILE_TAG;
    // The licensee version takes the high 16 bits and the file version the low ones: licensee 2
    // with version 100 gives 131172.
    Summary.FileVersion = (INT)(((DWORD)PACKAGE_FILE_VERSION_LICENSEE << 16) | (DWORD)PACKAGE_FILE_VERSION);
    Summary.PackageFlags = Root && Root->IsA(UPackage::StaticClass()) ? ((UPackage*)Root)->PackageFlags : 0;

    // Sized to the global tables as they stand now, so a name or object given a higher index later
    // fails the range checks in MapName and MapObject.
    ObjectIndices.AddZeroed(UObject::GObjObjects.Num());
    NameIndices.AddZeroed(FName::Names.Num());
}

ULinkerSave::~ULinkerSave()
{
    ConditionalDestroy();
    DropSaver();
}

void ULinkerSave::DropSaver()
{
    if (!Saver)
        return;
    // The in-memory writer finishes its file when deleted unless it failed:
    // an unfinished save must leave no file behind.
    Saver->SetCriticalError();
    delete Saver;
    Saver = nullptr;
}

void ULinkerSave::Destroy()
{
    DropSaver();
    ULinker::Destroy();
}

UBOOL ULinkerSave::FinishFile()
{
    if (!Saver)
        return 0;
    FArchive* Done = Saver;
    // Cleared first so that a later DropSaver finds nothing to discard, and a second call returns
    // 0.
    Saver = nullptr;
    UBOOL Ok = !Done->ErrorFlag && !ErrorFlag;
    if (HostFiles)
    {
        if (Ok)
            Ok = appSaveArrayToFile(((FBufferArchive*)Done)->Bytes, *Filename, HostFiles);
    }
    else if (!Ok)
        Done->SetCriticalError();
    delete Done;
    // The in-memory writer reports a failure to finish only by leaving no
    // file.
    if (Ok && !HostFiles)
        Ok = GGetMemFileManager()->FileSize(*Filename) >= 0;
    return Ok;
}

/*-----------------------------------------------------------------------------
	References.
-----------------------------------------------------------------------------*/

INT ULinkerSave::MapName(FName* Name)
{
    const INT i = Name->GetIndex();
    if (i >= 0 && i < NameIndices.Num())
    {
        const INT At = NameIndices(i);
        // A zeroed entry looks like index 0, so only comparing the stored name tells a real
        // mapping from an unset one.
        if (At >= 0 && At < NameMap.Num() && NameMap(At) == *Name)
            return At;
    }
    appThrowf("Can't save %s: the name %s is not in its name table", *Filename, **Name);
}

INT ULinkerSave::MapObject(UObject* Object)
{
    if (!Object)
        return 0;
    const INT i = Object->GetIndex();
    if (i >= 0 && i < ObjectIndices.Num())
    {
        // Positive values are exports and negative ones imports, both offset by one because 0
        // means no object: 3 is ExportMap(2), -3 is ImportMap(2).
        const INT k = ObjectIndices(i);
        if (k > 0 && k <= ExportMap.Num() && ExportMap(k - 1).LiveObject == Object)
            return k;
        if (k < 0 && -k <= ImportMap.Num() && ImportMap(-k - 1).ResolvedObject == Object)
            return k;
    }
    // What the save leaves out on purpose is stored as no object.
    if (Object->IsPendingKill() || (Object->GetFlags() & (OF_Transient | OF_Public)) == OF_Transient)
        return 0;
    appThrowf("Can't save %s: %s is neither exported nor imported", *Filename, Object->GetFullName());
}

FArchive& ULinkerSave::operator<<(FName& Name)
{
    INT Index = MapName(&Name);
    *Saver << AR_INDEX(Index);
    ErrorFlag |= Saver->ErrorFlag;
    return *this;
}

FArchive& ULinkerSave::operator<<(UObject*& Object)
{
    INT Index = MapObject(Object);
    *Saver << AR_INDEX(Index);
    ErrorFlag |= Saver->ErrorFlag;
    return *this;
}

/*-----------------------------------------------------------------------------
	Bytes.
-----------------------------------------------------------------------------*/

void ULinkerSave::Serialize(void* V, INT Length)
{
    Saver->Serialize(V, Length);
    // Errors accumulate in the linker's own flag, which FinishFile checks before committing.
    ErrorFlag |= Saver->ErrorFlag;
}

INT ULinkerSave::Tell()
{
    // Needs a live Saver, so it must come before FinishFile or Destroy.
    return Saver->Tell();
}

void ULinkerSave::Seek(INT InPos)
{
    Saver->Seek(InPos);
    ErrorFlag |= Saver->ErrorFlag;
}
