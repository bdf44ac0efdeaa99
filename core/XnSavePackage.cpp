// Saving a package: the tagging passes that choose exports, imports and
// names, the order of the three tables, and the one-pass write with a
// placeholder summary rewritten at the end.
#include <algorithm>

#include "core/XnLocalize.h"
#include "core/XnPackage.h"
#include "script/XnLinker.h"

namespace
{
// Flags the tagging sets on objects, and the same bits on name entries.
constexpr DWORD OF_LoadTargets = OF_LoadForClient | OF_LoadForServer | OF_LoadForEdit;
constexpr DWORD NAME_TagMask = 0x00070018;
constexpr DWORD NAME_TableTags = 0x00070010;
// Package flag set on every saved package.
constexpr DWORD PKG_Saved = 0x00000001;

// Where an object is to be loaded: everywhere it is not kept from.
DWORD LoadTargetsOf(const UObject* Object)
{
    const DWORD Flags = Object->GetFlags();
    DWORD Result = 0;
    if (!(Flags & OF_NotForEdit))
        Result |= OF_LoadForEdit;
    if (!(Flags & OF_NotForClient))
        Result |= OF_LoadForClient;
    if (!(Flags & OF_NotForServer))
        Result |= OF_LoadForServer;
    return Result;
}

// The tagging archives walk what the saver writes: same flags, same
// versions, no bytes.
void SetUpTagArchive(FArchive& Ar)
{
    Ar.Saving = 1;
    Ar.Persistent = 1;
    Ar.EditorFlag = 0;
}

// A use count that grows with objects and names made during the save.
void CountUse(TArray<INT>& Counts, INT Index)
{
    if (Index < 0)
        return;
    if (Index >= Counts.Num())
        Counts.AddZeroed(Index + 1 - Counts.Num());
    Counts(Index)++;
}

void TagName(FName Name, DWORD Flags)
{
    if (FNameEntry* Entry = FName::GetEntry(Name.GetIndex()))
        Entry->Flags |= Flags;
}

// Tags with OF_TagExport every object inside Outer that the objects passed
// to it reach, walking class, outer and serialised references. The walk
// keeps its own list, so a long chain of references needs no stack.
class FArchiveSaveTagExports : public FArchive
{
public:
    UObject* Outer;

    explicit FArchiveSaveTagExports(UObject* InOuter) : Outer(InOuter) { SetUpTagArchive(*this); }

    FArchive& operator<<(UObject*& Object) override
    {
        if (!Object || !Object->IsIn(Outer) || (Object->GetFlags() & (OF_Transient | OF_TagExport)))
            return *this;
        Object->SetFlags(OF_TagExport | LoadTargetsOf(Object));
        Pending.AddItem(Object);
        return *this;
    }

    // Tags Root and everything it reaches.
    void Tag(UObject* Root)
    {
        *this << Root;
        while (Pending.Num())
        {
            UObject* Object = Pending(Pending.Num() - 1);
            Pending.Remove(Pending.Num() - 1);
            UObject* ClassRef = Object->GetClass();
            UObject* OuterRef = Object->GetOuter();
            *this << ClassRef << OuterRef;
            Object->Serialize(*this);
        }
    }

private:
    // Tagged and not yet walked.
    TArray<UObject*> Pending;
};

// Counts the uses of objects and names by one export, and tags with
// OF_TagImport every object of another package the export refers to, with
// all its outers.
class FArchiveSaveTagImports : public FArchive
{
public:
    DWORD ContextFlags;
    ULinkerSave* Linker;

    FArchiveSaveTagImports(ULinkerSave* InLinker, DWORD InContextFlags)
        : ContextFlags(InContextFlags), Linker(InLinker)
    {
        SetUpTagArchive(*this);
    }

    FArchive& operator<<(UObject*& Object) override
    {
        if (!Object || Object->IsPendingKill() || (Object->GetFlags() & (OF_Transient | OF_Public)) == OF_Transient)
            return *this;
        CountUse(Linker->ObjectIndices, Object->GetIndex());
        if (Object->GetFlags() & OF_TagExport)
            return *this;
        Object->SetFlags(OF_TagImport | LoadTargetsOf(Object));
        UObject* Outer = Object->GetOuter();
        if (Outer && Outer != UObject::GetTransientPackage())
            *this << Outer;
        return *this;
    }

    FArchive& operator<<(FName& Name) override
    {
        TagName(Name, ContextFlags | NAME_TagExp);
        CountUse(Linker->NameIndices, Name.GetIndex());
        return *this;
    }
};

// The use count read by the sort comparisons below; zero when there is none.
INT UseCount(const TArray<INT>& Counts, INT Index)
{
    return Index >= 0 && Index < Counts.Num() ? Counts(Index) : 0;
}

// The most used entries first. Entries used equally often keep their table
// order, so the same objects always give the same file.
struct LinkerNameSort
{
    const ULinkerSave* Linker;
    bool operator()(const FName& A, const FName& B) const
    {
        return UseCount(Linker->NameIndices, A.GetIndex()) > UseCount(Linker->NameIndices, B.GetIndex());
    }
};
struct LinkerImportSort
{
    const ULinkerSave* Linker;
    bool operator()(const FObjectImport& A, const FObjectImport& B) const
    {
        return UseCount(Linker->ObjectIndices, A.ResolvedObject->GetIndex()) >
               UseCount(Linker->ObjectIndices, B.ResolvedObject->GetIndex());
    }
};
struct LinkerExportSort
{
    const ULinkerSave* Linker;
    bool operator()(const FObjectExport& A, const FObjectExport& B) const
    {
        return UseCount(Linker->ObjectIndices, A.LiveObject->GetIndex()) >
               UseCount(Linker->ObjectIndices, B.LiveObject->GetIndex());
    }
};

template <class T, class Compare>
void SortFrom(TArray<T>& Array, INT First, Compare Less)
{
    if (First < Array.Num())
        std::stable_sort(Array.GetTypedData() + First, Array.GetTypedData() + Array.Num(), Less);
}

// The name table: every name the tagging marked, in index order; with a
// conform loader its names first, at their old positions.
void BuildNameMap(ULinkerSave* Linker, ULinkerLoad* Conform)
{
    TArray<FName>& Map = Linker->NameMap;
    for (INT i = 0; i < FName::Names.Num(); i++)
        if (FName::Names(i) && (FName::Names(i)->Flags & NAME_TagExp))
            Map.AddItem(FName((EName)i));
    INT Conformed = 0;
    if (Conform)
    {
        Conformed = Conform->NameMap.Num();
        for (INT i = 0; i < Conformed; i++)
        {
            const FName Name = Conform->NameMap(i);
            const INT Found = Map.FindItem(Name);
            if (i == Map.Num())
                Map.AddItem(Name);
            else if (Name == FName(NAME_None) || Found == INDEX_NONE || Found < i)
            {
                // The old name keeps its place; the entry there moves last.
                Map.AddItem(Map(i));
                Map(i) = Name;
            }
            else
                std::swap(Map(i), Map(Found));
        }
    }
    SortFrom(Map, Conformed, LinkerNameSort{Linker});
}

// The export table: every object tagged for export, in table order; with a
// conform loader the old exports' positions first, held by the new object
// of the same full name or else by an empty export.
void BuildExportMap(ULinkerSave* Linker, UObject* Outer, ULinkerLoad* Conform)
{
    TArray<FObjectExport>& Map = Linker->ExportMap;
    TArray<UObject*> Tagged;
    for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
        if (UObject* Object = UObject::GObjObjects(i))
            if (Object->GetFlags() & OF_TagExport)
                Tagged.AddItem(Object);
    INT Conformed = 0;
    if (Conform)
    {
        TMap<FString, INT> ByFullName;
        for (INT i = 0; i < Tagged.Num(); i++)
            ByFullName.Set(FString(Tagged(i)->GetFullName()), i);
        const FString Root = Outer->GetPathName();
        Conformed = Conform->ExportMap.Num();
        for (INT i = 0; i < Conformed; i++)
        {
            const INT* Found = ByFullName.Find(Conform->GetExportFullName(i, *Root));
            UObject* Object = Found && Tagged(*Found) ? Tagged(*Found) : nullptr;
            if (Object)
                Tagged(*Found) = nullptr;
            Map.AddItem(FObjectExport(Object));
        }
    }
    for (INT i = 0; i < Tagged.Num(); i++)
        if (Tagged(i))
            Map.AddItem(FObjectExport(Tagged(i)));
    SortFrom(Map, Conformed, LinkerExportSort{Linker});
}

// Package index of an import's outer: none for a top-level package.
INT ImportOuterIndex(ULinkerSave* Linker, UObject* Outer)
{
    return Outer && Outer != UObject::GetTransientPackage() ? Linker->MapObject(Outer) : 0;
}

// Everything of the save after the tagging: lays out and writes the file.
void WritePackage(ULinkerSave* Linker, UObject* InOuter, const char* Filename, ULinkerLoad* Conform)
{
    FArchive& Ar = *Linker;
    FPackageFileSummary& Summary = Linker->Summary;

    // Tag and count imports, export by export.
    for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
    {
        UObject* Object = UObject::GObjObjects(i);
        if (!Object || !(Object->GetFlags() & OF_TagExport))
            continue;
        if (Object->IsIn(UObject::GetTransientPackage()))
            appErrorf(CoreErrorFormat("TransientImport", "Transient object imported: %s"), Object->GetFullName());
        FArchiveSaveTagImports Tagger(Linker, Object->GetFlags() & OF_LoadTargets);
        Object->Serialize(Tagger);
        UObject* ClassRef = Object->GetClass();
        Tagger << ClassRef;
    }

    // The names the tables themselves hold.
    for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
    {
        UObject* Object = UObject::GObjObjects(i);
        if (!Object || !(Object->GetFlags() & (OF_TagImport | OF_TagExport)))
            continue;
        TagName(Object->GetFName(), NAME_TableTags);
        if (Object->GetOuter())
            TagName(Object->GetOuter()->GetFName(), NAME_TableTags);
        if (Object->GetFlags() & OF_TagImport)
        {
            TagName(Object->GetClass()->GetFName(), NAME_TableTags);
            TagName(Object->GetClass()->GetOuter()->GetFName(), NAME_TableTags);
        }
    }

    // Generations: the old file's when conforming, and one for this save.
    if (Conform)
    {
        Summary.Guid = Conform->Summary.Guid;
        Summary.Generations = Conform->Summary.Generations;
    }
    else
    {
        Summary.Guid = appCreateGuid();
        Summary.Generations.Empty();
    }
    Summary.Generations.AddItem(FGenerationInfo(0, 0));

    // The summary as a placeholder: every field has its final size.
    Ar << Summary;
    const INT SummarySize = Ar.Tell();
    Summary.VerifyPackageVersion(Ar, Filename);
    Summary.NameOffset = Ar.Tell();

    BuildNameMap(Linker, Conform);
    Summary.NameCount = Linker->NameMap.Num();
    for (INT i = 0; i < Linker->NameMap.Num(); i++)
    {
        const INT Index = Linker->NameMap(i).GetIndex();
        FNameEntry* Entry = FName::GetEntry(Index);
        if (!Entry)
            appThrowf("Can't save %s: name %i has no entry", Filename, Index);
        Ar << *Entry;
        if (Index >= Linker->NameIndices.Num())
            Linker->NameIndices.AddZeroed(Index + 1 - Linker->NameIndices.Num());
        Linker->NameIndices(Index) = i;
    }

    for (INT i = 0; i < UObject::GObjObjects.Num(); i++)
        if (UObject* Object = UObject::GObjObjects(i))
            if (Object->GetFlags() & OF_TagImport)
                Linker->ImportMap.AddItem(FObjectImport(Object));
    SortFrom(Linker->ImportMap, 0, LinkerImportSort{Linker});
    Summary.ImportCount = Linker->ImportMap.Num();

    BuildExportMap(Linker, InOuter, Conform);
    Summary.ExportCount = Linker->ExportMap.Num();

    // Package indices replace the use counts.
    TArray<INT>& Indices = Linker->ObjectIndices;
    if (Indices.Num() < UObject::GObjObjects.Num())
        Indices.AddZeroed(UObject::GObjObjects.Num() - Indices.Num());
    for (INT i = 0; i < Indices.Num(); i++)
        Indices(i) = 0;
    for (INT i = 0; i < Linker->ExportMap.Num(); i++)
        if (UObject* Object = Linker->ExportMap(i).LiveObject)
            Indices(Object->GetIndex()) = i + 1;
    for (INT i = 0; i < Linker->ImportMap.Num(); i++)
        Indices(Linker->ImportMap(i).ResolvedObject->GetIndex()) = -(i + 1);
    if (!g_temp_save)
        for (INT i = 0; i < Linker->ImportMap.Num(); i++)
        {
            FObjectImport& Import = Linker->ImportMap(i);
            Import.OuterIndex = ImportOuterIndex(Linker, Import.ResolvedObject->GetOuter());
        }

    for (INT i = 0; i < Linker->ExportMap.Num(); i++)
    {
        FObjectExport& Export = Linker->ExportMap(i);
        UObject* Object = Export.LiveObject;
        if (!Object)
            continue;
        if (!Object->IsA(UClass::StaticClass()))
            Export.ClassIndex = Linker->MapObject(Object->GetClass());
        if (UStruct* Struct = Cast<UStruct>(Object))
            if (Struct->GetSuperStruct())
                Export.SuperIndex = Linker->MapObject(Struct->GetSuperStruct());
        if (Object->GetOuter() != InOuter)
            Export.OuterIndex = Linker->MapObject(Object->GetOuter());
        Export.SerialOffset = Ar.Tell();
        Object->Serialize(Ar);
        Export.SerialSize = Ar.Tell() - Export.SerialOffset;
    }

    Summary.ImportOffset = Ar.Tell();
    for (INT i = 0; i < Linker->ImportMap.Num(); i++)
        Ar << Linker->ImportMap(i);
    Summary.ExportOffset = Ar.Tell();
    for (INT i = 0; i < Linker->ExportMap.Num(); i++)
        Ar << Linker->ExportMap(i);

    if (GWarn)
        GWarn->StatusUpdatef(0, 0, "%s %s", LocalizeProgress("Closing", "Core"), Filename);
    FGenerationInfo& Last = Summary.Generations(Summary.Generations.Num() - 1);
    Last.ExportCount = Summary.ExportCount;
    Last.NameCount = Summary.NameCount;
    Ar.Seek(0);
    Ar << Summary;
    if (Ar.Tell() != SummarySize || Ar.ErrorFlag)
        appThrowf("Can't save %s: the file could not be written", Filename);
}
} // namespace

UBOOL UObject::SavePackage(UObject* InOuter, UObject* Base, DWORD TopLevelFlags, const char* Filename,
                           FOutputDevice* Error, ULinkerLoad* Conform, FFileManager* HostFiles)
{
    // Failures go to the caller as the result; the device gets nothing.
    (void)Error;
    if (!InOuter || !Filename)
        return 0;

    if (UPackage* Package = Cast<UPackage>(InOuter))
        Package->PackageFlags |= PKG_Saved;
    if (GWarn)
        GWarn->StatusUpdatef(0, 0, "%s %s", LocalizeProgress("Saving", "Core"), Filename);
    ResetLoaders(InOuter, 0, 1);

    for (INT i = 0; i < GObjObjects.Num(); i++)
        if (UObject* Object = GObjObjects(i))
            Object->ClearFlags(OF_TagImport | OF_TagExport | OF_LoadTargets);
    for (INT i = 0; i < FName::Names.Num(); i++)
        if (FName::Names(i))
            FName::Names(i)->Flags &= ~NAME_TagMask;

    FArchiveSaveTagExports ExportTagger(InOuter);
    ExportTagger.Tag(Base);
    if (TopLevelFlags)
        for (INT i = 0; i < GObjObjects.Num(); i++)
        {
            UObject* Object = GObjObjects(i);
            if (Object && (Object->GetFlags() & TopLevelFlags) && Object->IsIn(InOuter))
                ExportTagger.Tag(Object);
        }

    ULinkerSave* Linker = nullptr;
    UBOOL Result = 0;
    try
    {
        Linker = new (GetTransientPackage()) ULinkerSave(InOuter, Filename, HostFiles);
        if (!Linker->Saver)
            appThrowf("%s", CoreErrorFormat("OpenFailed", "Failed to open file"));
        WritePackage(Linker, InOuter, Filename, Conform);
        Result = Linker->FinishFile();
    }
    catch (const char*)
    {
        Result = 0;
    }
    catch (...)
    {
        // A fatal error whose device returned by throwing: the file is
        // dropped all the same.
        delete Linker;
        throw;
    }
    delete Linker;
    return Result;
}
