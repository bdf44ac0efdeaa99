/*
 * Reads and writes the fixed parts of a package file, the summary and the import and export table
 * entries, and holds the tables once they are read. Each operator serves both directions, so the
 * order of its fields is the file format, and Ar.Loading only decides what is reset or allocated
 * on the way in. Table entries mix stored fields with run-time ones such as ResolvedObject and
 * LiveObject, which the operators do not store. The base linker also turns an entry's chain of
 * outers into a path for messages. The flags g_temp_save and g_temp_load switch import entries to
 * the saved-game layout, so they must not change while a table is read or written.
 */
#include "script/XnLinker.h"

#include "core/XnLocalize.h"
#include "core/XnPackage.h"

UBOOL g_temp_save = 0;

IMPLEMENT_CLASS(ULinker)

const char* CoreErrorFormat(const char* Key, const char* BuiltIn)
{
    return LocalizeFormat(LocalizeError(Key, "Core"), BuiltIn);
}

/*-----------------------------------------------------------------------------
	Summary.
-----------------------------------------------------------------------------*/

FPackageFileSummary::FPackageFileSummary()
    : Tag(0), FileVersion(0), PackageFlags(0), NameCount(0), NameOffset(0), ExportCount(0), ExportOffset(0),
      ImportCount(0), ImportOffset(0), Guid()
{
}

FArchive& operator<<(FArchive& Ar, FPackageFileSummary& Sum)
{
    Ar << Sum.Tag << Sum.FileVersion << Sum.PackageFlags;
    Ar << Sum.NameCount << Sum.NameOffset << Sum.ExportCount << Sum.ExportOffset << Sum.ImportCount
       << Sum.ImportOffset;
    // The low 16 bits of FileVersion pick the layout: 0x0015007B is package version 123 with
    // licensee version 21 and takes this branch.
    if (Sum.GetFileVersion() >= VER_PACKAGE_GENERATIONS)
    {
        Ar << Sum.Guid;
        INT GenerationCount = Sum.Generations.Num();
        Ar << GenerationCount;
        if (Ar.Loading)
        {
            // The loop below runs over Num(), so on loading the array must first be sized to the
            // stored count; on saving it already has its size.
            Sum.Generations.Empty();
            // A stored generation is two INTs, 8 bytes. A count that fails the check returns with
            // the array empty, before Add could allocate for it.
            if (Ar.ErrorFlag || !Ar.CheckStoredCount(GenerationCount, 8, sizeof(FGenerationInfo)))
                return Ar;
            Sum.Generations.Add(GenerationCount);
        }
        for (INT i = 0; i < Sum.Generations.Num() && !Ar.ErrorFlag; i++)
            Ar << Sum.Generations(i).ExportCount << Sum.Generations(i).NameCount;
    }
    else
    {
        INT HeritageCount = 0, HeritageOffset = 0;
        Ar << HeritageCount << HeritageOffset;
        // The heritage table lies elsewhere in the file, so this position is restored for whatever
        // is read after the summary.
        const INT Saved = Ar.Tell();
        // The offset is tested before the subtraction, so the bytes left cannot be negative. The
        // product is taken in 64 bits, since a count of 0x10000000 times 16 would wrap to 0 in 32.
        if (HeritageCount && !Ar.ErrorFlag)
        {
            // Every heritage GUID is read into the one field: the last remains.
            if (HeritageCount < 0 || HeritageOffset < 0 || HeritageOffset > Ar.TotalSize() ||
                (QWORD)HeritageCount * 16 > (QWORD)(Ar.TotalSize() - HeritageOffset))
                Ar.SetCriticalError();
            else
            {
                Ar.Seek(HeritageOffset);
                for (INT i = 0; i < HeritageCount && !Ar.ErrorFlag; i++)
                    Ar << Sum.Guid;
                Ar.Seek(Saved);
            }
        }
        if (Ar.Loading)
        {
            // This layout stores no generations, so one is made from the table counts just read.
            Sum.Generations.Empty();
            Sum.Generations.AddItem(FGenerationInfo(Sum.ExportCount, Sum.NameCount));
        }
    }
    return Ar;
}

void FPackageFileSummary::VerifyPackageVersion(FArchive& Ar, const char* PackageName)
{
    if (GetFileVersionLicensee() < VER_LICENSEE_EXTENDED)
        return;
    DWORD Extended = PACKAGE_EXTENDED_VERSION;
    Ar << Extended;
    // On saving, Extended goes out with its current value; on loading it has been overwritten by
    // the stored one, where 183 passes and 184 is refused.
    if (Ar.Loading && Extended >= PACKAGE_EXTENDED_VERSION + 1)
    {
        GError->Logf(NAME_UserPrompt, "Cannot load package %s: it was saved with version %d (current version is %d)",
                     PackageName ? PackageName : "Unknown", (INT)Extended, (INT)PACKAGE_EXTENDED_VERSION);
        appThrowf("%s", CoreErrorFormat("OpenFailed", "Failed to open file"));
    }
}

/*-----------------------------------------------------------------------------
	Table entries.
-----------------------------------------------------------------------------*/

FObjectImport::FObjectImport()
    : OuterIndex(0), ResolvedObject(nullptr), SourceLoader(nullptr), SourceExport(INDEX_NONE)
{
}

FObjectImport::FObjectImport(UObject* Object)
    : ClassPackage(Object->GetClass()->GetOuter()->GetFName()), ClassName(Object->GetClass()->GetFName()),
      OuterIndex(0), ObjectName(Object->GetFName()), ResolvedObject(Object), SourceLoader(nullptr),
      SourceExport(INDEX_NONE)
{
    // OuterIndex holds a name index here, not a table reference; it stays 0 when no game is being
    // saved.
    if (g_temp_save && Object->GetOuter())
        OuterIndex = Object->GetOuter()->GetFName().GetIndex();
    UObject::GImportCount++;
}

FArchive& operator<<(FArchive& Ar, FObjectImport& I)
{
    Ar << I.ClassPackage << I.ClassName;
    if (g_temp_save || g_temp_load)
    {
        // A name index has meaning only in the running program, so the archive gets an FName to
        // store in its own way, and the index is taken again from the name it returns.
        FName OuterName(E_NoInit);
        OuterName = FName((EName)I.OuterIndex);
        Ar << OuterName;
        I.OuterIndex = OuterName.GetIndex();
    }
    else
        Ar << I.OuterIndex;
    Ar << I.ObjectName;
    if (Ar.Loading)
    {
        I.SourceExport = INDEX_NONE;
        I.ResolvedObject = nullptr;
    }
    return Ar;
}

FObjectExport::FObjectExport()
    : ClassIndex(0), SuperIndex(0), OuterIndex(0), ObjectFlags(0), SerialSize(0), SerialOffset(0),
      LiveObject(nullptr), HashNext(INDEX_NONE)
{
}

FObjectExport::FObjectExport(UObject* Object)
    : ClassIndex(0), SuperIndex(0), OuterIndex(0), ObjectName(Object ? Object->GetFName() : FName(NAME_None)),
      ObjectFlags(Object ? Object->GetFlags() & RF_Load : 0), SerialSize(0), SerialOffset(0), LiveObject(Object),
      HashNext(INDEX_NONE)
{
}

FArchive& operator<<(FArchive& Ar, FObjectExport& E)
{
    Ar << AR_INDEX(E.ClassIndex) << AR_INDEX(E.SuperIndex) << E.OuterIndex << E.ObjectName << E.ObjectFlags
       << AR_INDEX(E.SerialSize);
    // The offset is in the file only when the size is not 0, so SerialSize has to be read first.
    if (E.SerialSize)
        Ar << AR_INDEX(E.SerialOffset);
    else if (Ar.Loading)
        E.SerialOffset = 0;
    return Ar;
}

/*-----------------------------------------------------------------------------
	ULinker.
-----------------------------------------------------------------------------*/

ULinker::ULinker(UObject* InRoot, const char* InFilename)
    : Root(InRoot), Filename(InFilename ? InFilename : ""),
      ContextFlags((GIsClient ? (DWORD)OF_LoadForClient : 0u) | (GIsServer ? (DWORD)OF_LoadForServer : 0u))
{
}

void ULinker::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar.CountBytes(ImportMap.Num() * sizeof(FObjectImport), ImportMap.Capacity * sizeof(FObjectImport));
    Ar.CountBytes(ExportMap.Num() * sizeof(FObjectExport), ExportMap.Capacity * sizeof(FObjectExport));
    Ar << NameMap << Root;
    for (INT i = 0; i < ExportMap.Num(); i++)
        Ar << ExportMap(i).ObjectName;
    for (INT i = 0; i < ImportMap.Num(); i++)
    {
        FObjectImport& I = ImportMap(i);
        // The archive takes a reference to a UObject pointer and may change it, hence the local
        // copy and the write back.
        UObject* Source = (UObject*)I.SourceLoader;
        Ar << Source;
        I.SourceLoader = (ULinkerLoad*)Source;
        Ar << I.ClassPackage << I.ClassName;
    }
}

FString ULinker::GetImportFullName(INT i)
{
    FString Path;
    // Outer chains are checked when the tables are read; the step bound
    // keeps a chain that was not from looping.
    INT Steps = 0;
    // For i = 2 the walk starts at j = -3, which is entry 2 itself, and each turn puts an outer's
    // name in front. In a saved game OuterIndex is no table reference, so no path is built.
    for (INT j = -i - 1; j != 0 && -j - 1 < ImportMap.Num() && Steps++ <= ImportMap.Num();
         j = ImportMap(-j - 1).OuterIndex)
    {
        if (j > 0 || g_temp_load)
            break;
        if (Path.Len())
            Path = FString(".") + Path;
        Path = FString(*ImportMap(-j - 1).ObjectName) + Path;
    }
    return FString(*ImportMap(i).ClassName) + " " + Path;
}

FString ULinker::GetExportFullName(INT i, const char* FakeRoot)
{
    FString Path;
    INT Steps = 0;
    for (INT j = i + 1; j > 0 && j - 1 < ExportMap.Num() && Steps++ <= ExportMap.Num();
         j = ExportMap(j - 1).OuterIndex)
    {
        if (Path.Len())
            Path = FString(".") + Path;
        Path = FString(*ExportMap(j - 1).ObjectName) + Path;
    }
    const INT ClassIndex = ExportMap(i).ClassIndex;
    const char* ClassName = "Class";
    // A class reference of 3 names export 2 and -3 names import 2; 0, or one outside the tables,
    // leaves the text "Class".
    if (ClassIndex > 0 && ClassIndex - 1 < ExportMap.Num())
        ClassName = *ExportMap(ClassIndex - 1).ObjectName;
    else if (ClassIndex < 0 && -ClassIndex - 1 < ImportMap.Num())
        ClassName = *ImportMap(-ClassIndex - 1).ObjectName;
    return FString(ClassName) + " " + (FakeRoot ? FakeRoot : Root ? Root->GetPathName() : "None") + "." + Path;
}
