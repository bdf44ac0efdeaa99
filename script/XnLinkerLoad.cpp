/*
 * Opens a package file and builds live objects from it on demand. OpenFile reads the summary and
 * tables, checks and hashes them, registers the loader in GObjLoaders and, unless told not to, has
 * Verify tie the imports to exports of other loaders. CreateExport and CreateImport then make an
 * object when it is first asked for, calling each other across loaders as classes, outers and
 * supers require. A new object is a shell marked OF_NeedLoad until Preload reads its data, and the
 * references in that data come back through the same two methods. Destroy cuts the links from
 * objects and lazy loaders before it closes the file.
 */
#include "core/FFileManager.h"
#include "core/XnLocalize.h"
#include "core/XnPackage.h"
#include "script/XnLinker.h"

IMPLEMENT_CLASS(ULinkerLoad)

namespace
{
// Buckets of the hash of exports by object name.
constexpr INT NAME_HASH_COUNT = 4096;

// Classes whose exports are never created.
const FName& CameraName()
{
    // The name is built at the first call and not during static initialisation, whose order across
    // source files is not fixed.
    static const FName Name("Camera");
    return Name;
}
const FName& PlayerInputName()
{
    static const FName Name("PlayerInput");
    return Name;
}

// Deepest nesting of export creation; deeper chains of classes and outers
// are a damaged file, not a reason to exhaust the stack.
constexpr INT MaxCreateDepth = 2000;
// One count serves all loaders, because creation recurses from one file into another and the
// counts in Creating see only their own loader.
INT CreateDepth = 0;

// Smallest stored sizes of the table entries, to check counts against the
// bytes that can hold them.
constexpr INT MinNameEntry = 5;
// Two class names of at least one byte each, a 4-byte outer and a name of at least one byte: 1 + 1
// + 4 + 1 = 7.
constexpr INT MinImportEntry = 7;
// A saved game stores an import's outer as a name reference (one byte).
constexpr INT MinSavedGameImportEntry = 4;
// Class, super, name and size take at least one byte each, outer and flags 4 bytes each: 4 + 8 =
// 12. The offset is not counted, as an export without data stores none.
constexpr INT MinExportEntry = 12;

// Fails the open of a damaged file: the tag's warning and "Aborted".
[[noreturn]] void BinaryFormatError(const char* Filename)
{
    // The warning depends on GWarn, the throw does not: callers carry on below their checks as if
    // a bad value could not get there.
    if (GWarn)
        GWarn->Logf(CoreErrorFormat("BinaryFormat", "The file '%s' contains unrecognizable data"), Filename);
    // The localised text goes in as an argument, so a percent sign in it is not taken for a
    // format.
    appThrowf("%s", LocalizeError("Aborted", "Core"));
}
// The name a loader's steps show in a fatal error's history: its file, or
// its package for the in-memory file.
const char* HistoryName(const ULinkerLoad* Linker)
{
    if ((*Linker->Filename)[0])
        return *Linker->Filename;
    return Linker->Root ? Linker->Root->GetName() : "None";
}
} // namespace

// Entries are filed and looked up with the same three names, so the insertion in OpenFile and the
// searches in FindExportIndex and VerifyImport must all use this function. Name indices 300, 2 and
// 3 give 300 + 14 + 93 = 407, and the mask leaves 151. The mask works as a remainder only while
// EXPORT_HASH_COUNT is a power of two.
DWORD ULinkerLoad::HashBucket(FName ObjectName, FName ClassName, FName ClassPackage)
{
    return ((DWORD)ObjectName.GetIndex() + 7u * (DWORD)ClassName.GetIndex() + 31u * (DWORD)ClassPackage.GetIndex()) &
           (EXPORT_HASH_COUNT - 1);
}

/*-----------------------------------------------------------------------------
	Opening.
-----------------------------------------------------------------------------*/

ULinkerLoad::ULinkerLoad(UObject* InParent, const char* InFilename, DWORD InLoadFlags)
    : ULinker(InParent, InFilename), LoadFlags(InLoadFlags), Verified(0), Loader(nullptr)
{
    // Open takes an empty text to mean success, so it must be cleared before anything can fail.
    OpenError[0] = 0;
    Loading = 1;
    Persistent = 1;
    ClientFlag = 1;
    ServerFlag = 1;
    EditorFlag = 0;
    // Both versions are provisional; OpenFile replaces them with the file's own once the summary
    // is read.
    PackageVersion = PACKAGE_FILE_VERSION;
    LicenseeVersion = PACKAGE_FILE_VERSION_LICENSEE;
    for (INT i = 0; i < EXPORT_HASH_COUNT; i++)
        ExportHash[i] = INDEX_NONE;
    // An exception that left the constructor would skip ~ULinkerLoad, and the file held in Loader
    // would stay open. The error is therefore kept in the object, and Open throws it after a
    // normal delete.
    try
    {
        OpenFile(InFilename ? InFilename : "");
    }
    catch (const char* Error)
    {
        // The loader stays out of GObjLoaders; Open frees it.
        appStrncpy(OpenError, Error, sizeof(OpenError));
        // An error thrown with an empty text would look like success to Open, so it is given one.
        if (!OpenError[0])
            appStrncpy(OpenError, "Failed to open package", sizeof(OpenError));
        // OpenFile registers the loader before it verifies imports, so a failure can come after
        // registration.
        GObjLoaders.RemoveItem(this);
    }
    catch (...)
    {
        // An exception that is not a plain text is kept whole, so that Open can rethrow the same
        // one.
        OpenFatal = std::current_exception();
        GObjLoaders.RemoveItem(this);
    }
}

ULinkerLoad* ULinkerLoad::Open(UObject* InParent, const char* InFilename, DWORD InLoadFlags)
{
    ULinkerLoad* Linker = new (GetTransientPackage()) ULinkerLoad(InParent, InFilename, InLoadFlags);
    if (Linker->OpenFatal)
    {
        // The exception is held by a local because the member is gone once the loader is deleted.
        std::exception_ptr Fatal = Linker->OpenFatal;
        Linker->OpenFatal = nullptr;
        delete Linker;
        std::rethrow_exception(Fatal);
    }
    if (Linker->OpenError[0])
    {
        // The text lies inside the loader, so it is copied to the stack before the delete.
        char Error[1024];
        appStrncpy(Error, Linker->OpenError, sizeof(Error));
        delete Linker;
        appThrowf("%s", Error);
    }
    return Linker;
}

void ULinkerLoad::OpenFile(const char* InFilename)
{
    const FHistoryScope History(this, "loading", HistoryName(this));
    const char* Name = InFilename;
    // The empty name selects the in-memory file. If its manager is missing, Loader stays null and
    // the open fails just as it does for a file that cannot be opened.
    if (!*Name)
        Loader = GGetMemFileManager ? GGetMemFileManager()->CreateFileReader("", 0, GThrow) : nullptr;
    else
        Loader = GFileManager->CreateFileReader(Name, 0, GError);
    if (!Loader)
        appThrowf("%s", CoreErrorFormat("OpenFailed", "Failed to open file"));

    // A package has one loader at a time. Two would each keep their own LiveObject per export and
    // so could build the same object twice.
    for (INT i = 0; i < GObjLoaders.Num(); i++)
        if (GObjLoaders(i) != this && GetLoader(i)->Root == Root)
            appThrowf(CoreErrorFormat("LinkerExists", "Linker for '%s' already exists"), Root ? Root->GetName() : "None");

    *this << Summary;
    // Set before the tables are read, so that anything read from here on sees the file's versions
    // instead of the current ones.
    PackageVersion = Summary.GetFileVersion();
    LicenseeVersion = Summary.GetFileVersionLicensee();
    if (LicenseeVersion >= VER_LICENSEE_EXTENDED)
    {
        DWORD Extended = 0;
        *this << Extended;
        // A stored word of 183 is accepted and 184 stops the open, as in VerifyPackageVersion;
        // here the message names the file.
        if (Extended >= PACKAGE_EXTENDED_VERSION + 1)
        {
            GError->Logf(NAME_UserPrompt,
                         "Cannot load package %s: it was saved with version %d (current version is %d)", Name,
                         (INT)Extended, (INT)PACKAGE_EXTENDED_VERSION);
            appThrowf("%s", CoreErrorFormat("OpenFailed", "Failed to open file"));
        }
    }
    if (Root && Root->IsA(UPackage::StaticClass()))
        ((UPackage*)Root)->PackageFlags = Summary.PackageFlags;

    if (Summary.Tag != PACKAGE_FILE_TAG || ErrorFlag)
        BinaryFormatError(Name);
    // Versions below 60 go on only after a yes. With no GWarn there is nobody to ask, and the open
    // is aborted.
    if (Summary.GetFileVersion() < VER_PACKAGE_OLDEST)
    {
        // The question's text lives in the "Query" section, not "Errors".
        const char* Question = LocalizeFormat(LocalizeQuery("OldVersion", "Core"),
                                              "The file %s was saved by a previous version which is not backwards "
                                              "compatible with this one. Reading it will likely fail. Try anyway?");
        if (!GWarn || !GWarn->YesNof(Question, Name))
            appThrowf("%s", LocalizeError("Aborted", "Core"));
    }

    // Every count and offset is checked against the file before use.
    const INT Size = TotalSize();
    // An empty table passes whatever its offset. Otherwise the offset is bounded before it is
    // subtracted, and the product is taken in 64 bits so that a huge count cannot wrap. With a
    // size of 1000 and an offset of 900, 8 exports need at least 96 bytes and fit, while 9 need
    // 108 and do not.
    auto TableFits = [&](INT Count, INT Offset, INT MinEntry) {
        if (Count == 0)
            return true;
        return Count > 0 && Offset >= 0 && Offset <= Size && (QWORD)Count * (QWORD)MinEntry <= (QWORD)(Size - Offset);
    };
    if (!TableFits(Summary.NameCount, Summary.NameOffset, MinNameEntry) ||
        !TableFits(Summary.ImportCount, Summary.ImportOffset,
                   g_temp_load ? MinSavedGameImportEntry : MinImportEntry) ||
        !TableFits(Summary.ExportCount, Summary.ExportOffset, MinExportEntry))
        BinaryFormatError(Name);

    // The tables' counts were checked against the file: their room is taken
    // at once.
    NameMap.Empty(Summary.NameCount);
    ImportMap.Empty(Summary.ImportCount);
    ExportMap.Empty(Summary.ExportCount);
    if (Summary.NameCount > 0)
    {
        // Read in small batches: the name table's index slots of a batch are
        // fetched while the batch is read, before its names are looked up.
        Seek(Summary.NameOffset);
        constexpr INT NameBatch = 16;
        FNameEntry Entries[NameBatch];
        DWORD Hashes[NameBatch];
        // 40 names are read as batches of 16, 16 and 8. Read holds how many entries this round
        // filled, so a short batch does not pick up leftovers of the one before.
        for (INT First = 0; First < Summary.NameCount && !ErrorFlag; First += NameBatch)
        {
            INT Read = 0;
            for (; Read < NameBatch && First + Read < Summary.NameCount && !ErrorFlag; Read++)
            {
                // Each entry starts empty, as a fresh one would.
                Entries[Read].Name[0] = 0;
                Entries[Read].Flags = 0;
                *this << Entries[Read];
                // A name that shares no flag with ContextFlags is not used on this client or
                // server, so no hash is worked out for it.
                if (Entries[Read].Flags & ContextFlags)
                    Hashes[Read] = FName::HashAndPrefetch(Entries[Read].Name);
            }
            // Each entry read adds exactly one to NameMap, NAME_None where it was filtered out,
            // because stored references are positions in this table. The flag test must match the
            // one above, since Hashes[i] is not set for a filtered name.
            for (INT i = 0; i < Read; i++)
                NameMap.AddItem((Entries[i].Flags & ContextFlags) ? FName(Entries[i].Name, Hashes[i], FNAME_Add)
                                                                  : FName(NAME_None));
        }
    }
    // Import and export entries contain name references, which operator<< looks up in NameMap, so
    // the names have to be complete before either table is read.
    if (Summary.ImportCount > 0 && !ErrorFlag)
    {
        Seek(Summary.ImportOffset);
        for (INT i = 0; i < Summary.ImportCount && !ErrorFlag; i++)
        {
            // The entry is default-built before it is read, because its operator leaves
            // SourceLoader alone and VerifyImport relies on that being null at first.
            FObjectImport& Import = ImportMap(ImportMap.AddItem(FObjectImport()));
            *this << Import;
        }
    }
    if (Summary.ExportCount > 0 && !ErrorFlag)
    {
        Seek(Summary.ExportOffset);
        for (INT i = 0; i < Summary.ExportCount && !ErrorFlag; i++)
        {
            FObjectExport& Export = ExportMap(ExportMap.AddItem(FObjectExport()));
            *this << Export;
        }
    }
    // The loops above stop at the first read error and can leave a table short, so nothing may
    // follow a reference between the tables before this test.
    if (ErrorFlag)
        BinaryFormatError(Name);
    CheckTables();
    // CreateExport indexes Creating by export, so the zeroed counts must be there before the
    // loader is registered and other loaders can call it.
    if (ExportMap.Num())
        Creating.AddZeroed(ExportMap.Num());

    // Each export goes to the head of its chain, so of two equal entries the later one is found
    // first. The class lookups index the tables without a check and rely on CheckTables having
    // passed.
    for (INT i = 0; i < ExportMap.Num(); i++)
    {
        FObjectExport& Export = ExportMap(i);
        const DWORD Bucket = HashBucket(Export.ObjectName, GetExportClassName(i), GetExportClassPackage(i));
        Export.HashNext = ExportHash[Bucket];
        ExportHash[Bucket] = i;
    }
    NameHash.Add(NAME_HASH_COUNT);
    for (INT i = 0; i < NAME_HASH_COUNT; i++)
        NameHash(i) = INDEX_NONE;
    NameHashNext.Add(ExportMap.Num());
    // Running from the last export to the first leaves each chain in table order: exports 3 and 9
    // in one bucket are visited as 3, then 9.
    for (INT i = ExportMap.Num() - 1; i >= 0; i--)
    {
        const DWORD Bucket = (DWORD)ExportMap(i).ObjectName.GetIndex() & (NAME_HASH_COUNT - 1);
        NameHashNext(i) = NameHash(Bucket);
        NameHash(Bucket) = i;
    }
    // Verify may open other packages whose imports lead back to this one. By then the loader must
    // be in the list with its tables and hashes ready to search.
    GObjLoaders.AddItem(this);
    if (!(LoadFlags & LOAD_NoVerify))
        Verify();
}

void ULinkerLoad::CheckTables()
{
    // References between the tables stay inside them, outer chains end, and
    // each export's data lies inside the file. A damaged file fails as a
    // whole here, before anything is built from it.
    const INT Size = TotalSize();
    const char* Name = *Filename;
    for (INT i = 0; i < ImportMap.Num(); i++)
    {
        INT Outer = ImportMap(i).OuterIndex;
        // In a saved game OuterIndex is a name index, so there is no chain to follow.
        if (g_temp_load)
            continue;
        // A chain without a loop cannot have more links than there are imports, so a higher step
        // count proves a loop. With 3 imports, a chain going round between -1 and -2 is refused
        // when Steps reaches 4.
        for (INT Steps = 0; Outer != 0; Steps++)
        {
            // An import's outer must be another import, hence the refusal of positive values. The
            // form -(Outer + 1) also holds for the smallest INT, whose plain negation would
            // overflow.
            if (Outer > 0 || -(Outer + 1) >= ImportMap.Num() || Steps > ImportMap.Num())
                BinaryFormatError(Name);
            Outer = ImportMap(-Outer - 1).OuterIndex;
        }
    }
    auto RefFits = [&](INT Ref) {
        // With 5 exports and 2 imports, references from -2 to 5 fit.
        return Ref == 0 || (Ref > 0 ? Ref - 1 < ExportMap.Num() : -(Ref + 1) < ImportMap.Num());
    };
    for (INT i = 0; i < ExportMap.Num(); i++)
    {
        const FObjectExport& E = ExportMap(i);
        if (!RefFits(E.ClassIndex) || !RefFits(E.SuperIndex) || !RefFits(E.OuterIndex))
            BinaryFormatError(Name);
        // The offset is bounded first, so the bytes left are not negative. The size is compared
        // with that difference because offset plus size could overflow.
        if (E.SerialSize < 0 || E.SerialOffset < 0 || E.SerialOffset > Size ||
            E.SerialSize > Size - E.SerialOffset)
            BinaryFormatError(Name);
        INT Outer = E.OuterIndex;
        // Only links to exports are followed. An outer below 0 passes into the import table, whose
        // chains were checked above.
        for (INT Steps = 0; Outer > 0; Steps++)
        {
            // A later export's outer is not checked yet.
            if (Steps > ExportMap.Num() || Outer - 1 >= ExportMap.Num())
                BinaryFormatError(Name);
            Outer = ExportMap(Outer - 1).OuterIndex;
        }
    }
}

ULinkerLoad::~ULinkerLoad()
{
    // This has to run here: inside ~ULinker the object is no longer a ULinkerLoad, and the virtual
    // call would reach the base Destroy. Destroy sets Loader to null, so the file is not deleted
    // twice.
    ConditionalDestroy();
    if (Loader)
    {
        delete Loader;
        Loader = nullptr;
    }
}

/*-----------------------------------------------------------------------------
	Export lookup.
-----------------------------------------------------------------------------*/

FName ULinkerLoad::GetExportClassName(INT i)
{
    // A ClassIndex of -3 means import 2, 3 means export 2, and 0 means that the export is itself a
    // class.
    const INT ClassIndex = ExportMap(i).ClassIndex;
    if (ClassIndex < 0)
        return ImportMap(-ClassIndex - 1).ObjectName;
    if (ClassIndex > 0)
        return ExportMap(ClassIndex - 1).ObjectName;
    return FName(NAME_Class);
}

FName ULinkerLoad::GetExportClassPackage(INT i)
{
    const INT ClassIndex = ExportMap(i).ClassIndex;
    if (ClassIndex < 0)
    {
        const FObjectImport& Import = ImportMap(-ClassIndex - 1);
        // In a saved game the import's outer is stored as a name, and that name is already the
        // package.
        if (g_temp_load)
            return FName((EName)Import.OuterIndex);
        if (Import.OuterIndex < 0 && -Import.OuterIndex - 1 < ImportMap.Num())
            return ImportMap(-Import.OuterIndex - 1).ObjectName;
        return FName(NAME_None);
    }
    // A class defined in this file counts as belonging to Root, whatever outer its export entry
    // has.
    if (ClassIndex > 0)
        return Root ? Root->GetFName() : FName(NAME_None);
    return FName(NAME_Core);
}

INT ULinkerLoad::FindExportIndex(FName ClassName, FName ClassPackage, FName ObjectName, INT OuterIndex)
{
    for (;;)
    {
        // The exact class is looked for first. Different names can share a bucket, so each
        // candidate is compared in full, cheap tests before the class lookups. An OuterIndex of
        // INDEX_NONE accepts any outer.
        for (INT i = ExportHash[HashBucket(ObjectName, ClassName, ClassPackage)]; i != INDEX_NONE;
             i = ExportMap(i).HashNext)
        {
            const FObjectExport& E = ExportMap(i);
            if (E.ObjectName == ObjectName && (OuterIndex == INDEX_NONE || E.OuterIndex == OuterIndex) &&
                GetExportClassPackage(i) == ClassPackage && GetExportClassName(i) == ClassName)
                return i;
        }
        // An export of a subclass of the class asked for.
        for (INT i = NameHash((DWORD)ObjectName.GetIndex() & (NAME_HASH_COUNT - 1)); i != INDEX_NONE;
             i = NameHashNext(i))
        {
            const FObjectExport& E = ExportMap(i);
            if (E.ObjectName != ObjectName || (OuterIndex != INDEX_NONE && E.OuterIndex != OuterIndex))
                continue;
            // The superclass chain is known only from the live class, so this pass creates the
            // classes of the candidates. A search can therefore load other packages and fail with
            // their errors. Matching here is by class name alone, without ClassPackage.
            UObject* ClassObject = nullptr;
            if (E.ClassIndex > 0)
                ClassObject = CreateExport(E.ClassIndex - 1);
            else if (E.ClassIndex < 0)
                ClassObject = CreateImport(-E.ClassIndex - 1);
            if (ClassObject && ClassObject->IsA(UClass::StaticClass()))
                for (UClass* C = (UClass*)ClassObject; C; C = C->GetSuperClass())
                    if (C->GetFName() == ClassName)
                        return i;
        }
        static const FName LodMesh("LodMesh");
        // A search for "Mesh" that finds nothing is repeated as "LodMesh". The new name fails this
        // test in the second round, so the loop ends there.
        if (!appStricmp(*ClassName, "Mesh") && ClassName != LodMesh)
        {
            ClassName = LodMesh;
            continue;
        }
        return INDEX_NONE;
    }
}

UObject* ULinkerLoad::Create(UClass* ObjectClass, FName ObjectName, DWORD InLoadFlags, UBOOL Checked)
{
    const INT Index = FindExportIndex(ObjectClass->GetFName(), ObjectClass->GetOuter()->GetFName(), ObjectName,
                                      INDEX_NONE);
    // With LOAD_Verify the caller learns only that the export exists. The -1 pointer is a mark to
    // compare with null and must not be followed.
    if (Index != INDEX_NONE)
        return (InLoadFlags & LOAD_Verify) ? (UObject*)(intptr_t)-1 : CreateExport(Index);
    if (Checked)
        appThrowf(CoreErrorFormat("FailedCreate", "%s %s not found for creation"), ObjectClass->GetName(), *ObjectName);
    return nullptr;
}

void ULinkerLoad::LoadAllObjects()
{
    // The objects made here still carry OF_NeedLoad; their own data is read when Preload is called
    // on them.
    for (INT i = 0; i < Summary.ExportCount && i < ExportMap.Num(); i++)
        CreateExport(i);
}

/*-----------------------------------------------------------------------------
	Creating objects.
-----------------------------------------------------------------------------*/

void ULinkerLoad::CheckObjectIndex(INT Index, INT Which)
{
    // Which: > 0 an export reference, < 0 an import reference.
    if (Which < 0 && (Index < 0 || Index >= ImportMap.Num()))
        appErrorf(CoreErrorFormat("ImportIndex", "Bad import index %i/%i"), Index, ImportMap.Num());
    if (Which > 0 && (Index < 0 || Index >= ExportMap.Num()))
        appErrorf(CoreErrorFormat("ExportIndex", "Bad export index %i/%i"), Index, ExportMap.Num());
}

UObject* ULinkerLoad::CreateExport(INT Index)
{
    const FHistoryScope History(this, "loading", HistoryName(this));
    CheckObjectIndex(Index, 1);
    FObjectExport& Export = ExportMap(Index);
    // An export is built once and later calls return the same object. One whose flags share no bit
    // with ContextFlags stays null, so callers must expect null from a valid index.
    if (Export.LiveObject || !(Export.ObjectFlags & ContextFlags))
        return Export.LiveObject;

    // References that loop back to an export still being created, or chains
    // deeper than any sound package holds, are a damaged file.
    if (Creating(Index) >= 2 || CreateDepth >= MaxCreateDepth)
        appErrorf(CoreErrorFormat("ExportIndex", "Bad export index %i/%i"), Index, ExportMap.Num());
    // An export may be entered twice at once, with Creating at 0 and then 1; a third entry finds 2
    // and is refused above. The destructor takes both counts back on early returns and exceptions
    // too, as otherwise a failed attempt would block the export for good.
    struct FNesting
    {
        BYTE& Count;
        explicit FNesting(BYTE& InCount) : Count(InCount) { Count++, CreateDepth++; }
        ~FNesting() { Count--, CreateDepth--; }
    } Nesting(Creating(Index));

    UObject* ClassObject = nullptr;
    if (Export.ClassIndex > 0)
    {
        CheckObjectIndex(Export.ClassIndex - 1, 1);
        ClassObject = CreateExport(Export.ClassIndex - 1);
    }
    else if (Export.ClassIndex < 0)
    {
        CheckObjectIndex(-Export.ClassIndex - 1, -1);
        ClassObject = CreateImport(-Export.ClassIndex - 1);
    }
    else
        ClassObject = UClass::StaticClass();
    // The class may be out of context or left unresolved by its import; the export is then skipped
    // without an error.
    if (!ClassObject)
        return nullptr;
    // A reference whose object is not a class cannot make an object.
    if (!ClassObject->IsA(UClass::StaticClass()))
        appErrorf(CoreErrorFormat("ExportIndex", "Bad export index %i/%i"), Index, ExportMap.Num());
    UClass* LoadClass = (UClass*)ClassObject;
    if (LoadClass->GetFName() == CameraName() || LoadClass->GetFName() == PlayerInputName())
        return nullptr;
    // The class may still be a shell with OF_NeedLoad set. Its data must be read before an object
    // is constructed from it.
    Preload(LoadClass);

    // An OuterIndex of 0 puts the object directly into the package.
    UObject* ThisParent = Root;
    if (Export.OuterIndex > 0)
    {
        CheckObjectIndex(Export.OuterIndex - 1, 1);
        ThisParent = CreateExport(Export.OuterIndex - 1);
    }
    else if (Export.OuterIndex < 0)
    {
        CheckObjectIndex(-Export.OuterIndex - 1, -1);
        ThisParent = CreateImport(-Export.OuterIndex - 1);
    }
    // Making the class or the outer can lead back to this export and finish it in the inner call.
    // Going on here would build a second object for the same entry.
    if (Export.LiveObject)
        return Export.LiveObject;

    // Stored flags are cut down to RF_Load, and the two added ones mark the object as still to be
    // read and post-loaded.
    Export.LiveObject = StaticConstructObject(LoadClass, ThisParent, Export.ObjectName,
                                              (Export.ObjectFlags & RF_Load) | OF_NeedLoad | OF_NeedPostLoad, nullptr,
                                              GError);
    if (!Export.LiveObject)
        return nullptr;
    // Preload finds the entry to read through this link and index, and DetachExport insists that
    // both match.
    Export.LiveObject->SetLinker(this, Index);
    GObjLoaded.AddItem(Export.LiveObject);

    // The super is fetched only after LiveObject is set, so a reference that comes back to this
    // export gets the object instead of creating it again. Preload later follows SuperField to
    // read the super first.
    if (Export.SuperIndex != 0 && Export.LiveObject->IsA(UStruct::StaticClass()))
    {
        UObject* Super = nullptr;
        if (Export.SuperIndex > 0)
        {
            CheckObjectIndex(Export.SuperIndex - 1, 1);
            Super = CreateExport(Export.SuperIndex - 1);
        }
        else
        {
            CheckObjectIndex(-Export.SuperIndex - 1, -1);
            Super = CreateImport(-Export.SuperIndex - 1);
        }
        // A super that is no struct, or whose chain leads back here, would
        // leave the struct's walks without an end.
        if (Super && !Super->IsA(UStruct::StaticClass()))
            appErrorf(CoreErrorFormat("ExportIndex", "Bad export index %i/%i"), Export.SuperIndex, ExportMap.Num());
        for (UStruct* S = (UStruct*)Super; S; S = S->GetSuperStruct())
            if (S == Export.LiveObject)
                appErrorf(CoreErrorFormat("ExportIndex", "Bad export index %i/%i"), Export.SuperIndex,
                          ExportMap.Num());
        ((UStruct*)Export.LiveObject)->SuperField = (UStruct*)Super;
    }
    // Bind comes after SuperField is set, so the class already knows its super.
    if (Export.LiveObject->IsA(UClass::StaticClass()))
        ((UClass*)Export.LiveObject)->Bind();
    return Export.LiveObject;
}

UObject* ULinkerLoad::CreateImport(INT Index)
{
    const FHistoryScope History(this, "loading", HistoryName(this));
    CheckObjectIndex(Index, -1);
    FObjectImport& Import = ImportMap(Index);
    if (!Import.ResolvedObject)
    {
        // A loader opened with LOAD_NoVerify has not tied its imports yet, so this is done on
        // first use.
        if (!Import.SourceLoader)
        {
            BeginLoad();
            try
            {
                VerifyImport(Index);
            }
            catch (const char*)
            {
                // A text error ends the load in the regular way through EndLoad. For any other
                // exception the handler below only steps the count back, so that BeginLoad stays
                // balanced without running EndLoad.
                EndLoad();
                throw;
            }
            catch (...)
            {
                GObjBeginLoadCount--;
                throw;
            }
            EndLoad();
        }
        // Without a source export the result is whatever ResolvedObject holds: an object
        // VerifyImport or Verify found in memory, or null for an import left unresolved.
        if (Import.SourceExport != INDEX_NONE && Import.SourceLoader)
        {
            Import.ResolvedObject = Import.SourceLoader->CreateExport(Import.SourceExport);
            GImportCount++;
        }
    }
    return Import.ResolvedObject;
}

/*-----------------------------------------------------------------------------
	Import resolution.
-----------------------------------------------------------------------------*/

void ULinkerLoad::Verify()
{
    if (Verified)
        return;
    const FHistoryScope History(this, "loading", HistoryName(this));
    // The flag is cleared first because VerifyImport sets it again for an import that a forgiving
    // load gives up.
    if (Root && Root->IsA(UPackage::StaticClass()))
        ((UPackage*)Root)->PackageFlags &= ~PKG_BrokenLinks;
    try
    {
        for (INT i = 0; i < Summary.ImportCount && i < ImportMap.Num(); i++)
        {
            FObjectImport& Import = ImportMap(i);
            if (g_temp_load)
            {
                // A SourceLoader that is set stops CreateImport from calling VerifyImport, and
                // SourceExport stays INDEX_NONE, so CreateImport just returns ResolvedObject.
                Import.SourceLoader = this;
                if (Import.ClassName == NAME_Package)
                    continue;
                // A saved game refers to objects already in memory, found by class, outer name and
                // own name. If the class is not there, the import becomes null instead of failing
                // the load.
                UPackage* ClassPackage = FindObject<UPackage>(nullptr, *Import.ClassPackage);
                UClass* ImportClass = ClassPackage ? FindObject<UClass>(ClassPackage, *Import.ClassName) : nullptr;
                Import.ResolvedObject =
                    ImportClass ? StaticFindObjectByName(ImportClass, FName((EName)Import.OuterIndex), Import.ObjectName)
                                : nullptr;
            }
            else
                VerifyImport(i);
        }
    }
    catch (...)
    {
        // A loader whose imports are only partly tied must not be found by others.
        GObjLoaders.RemoveItem(this);
        throw;
    }
    // Set last, so that a run ended by an exception does not count as done.
    Verified = 1;
}

void ULinkerLoad::VerifyImport(INT i)
{
    CheckObjectIndex(i, -1);
    FObjectImport& Import = ImportMap(i);
    // An import already tied is left as it is. One with a NAME_None part, which is also how names
    // outside this context are read, stays unresolved without an error.
    if ((Import.SourceLoader && Import.SourceExport != INDEX_NONE) || Import.ClassPackage == NAME_None ||
        Import.ClassName == NAME_None || Import.ObjectName == NAME_None)
        return;

    // Pkg stays null for a top-level import, which keeps a package without an export of its own
    // from being reported as missing below.
    UObject* Pkg = nullptr;
    if (Import.OuterIndex == 0)
    {
        UPackage* TopPackage = CreatePackage(nullptr, *Import.ObjectName);
        try
        {
            Import.SourceLoader = GetPackageLinker(TopPackage, nullptr, LOAD_Throw, nullptr, nullptr);
        }
        catch (const char* Error)
        {
            appThrowf("%s", Error);
        }
    }
    else
    {
        // Outer chains were checked when the tables were read.
        const INT OuterImport = -Import.OuterIndex - 1;
        // The outer is resolved first because its loader is the one to search. For Pkg.Group.Item
        // the calls go from Item to Group to Pkg, and all three end up with Pkg's loader.
        CheckObjectIndex(OuterImport, -1);
        VerifyImport(OuterImport);
        Import.SourceLoader = ImportMap(OuterImport).SourceLoader;
        if (Import.SourceLoader)
        {
            // The walk climbs to the entry with OuterIndex 0, whose name is the package in which
            // the search in memory further down looks.
            INT Top = OuterImport;
            while (ImportMap(Top).OuterIndex < 0)
                Top = -ImportMap(Top).OuterIndex - 1;
            Pkg = CreatePackage(nullptr, *ImportMap(Top).ObjectName);
        }
    }

    UBOOL SafeReplace = 0;
    // Without a loader there is nothing to search. Otherwise the loop runs once, or twice for an
    // import of class "Mesh".
    for (UBOOL Retried = 0; Import.SourceLoader;)
    {
        ULinkerLoad* Source = Import.SourceLoader;
        const FObjectImport* OuterEntry = Import.OuterIndex < 0 ? &ImportMap(-Import.OuterIndex - 1) : nullptr;
        // Name indices are the same in all loaders, so the bucket worked out from this import's
        // names is valid in the source's table.
        for (INT j = Source->ExportHash[HashBucket(Import.ObjectName, Import.ClassName, Import.ClassPackage)];
             j != INDEX_NONE; j = Source->ExportMap(j).HashNext)
        {
            FObjectExport& Source_Export = Source->ExportMap(j);
            if (Source_Export.ObjectName != Import.ObjectName || Source->GetExportClassName(j) != Import.ClassName ||
                Source->GetExportClassPackage(j) != Import.ClassPackage)
                continue;
            // An export with an outer matches only if that outer is the export found for the outer
            // import: SourceExport 4 must appear as OuterIndex 5. An import directly inside a
            // package thus does not match a nested export of the same name, while exports with
            // OuterIndex 0 pass without this test.
            if (OuterEntry && OuterEntry->SourceLoader && Source_Export.OuterIndex != 0 &&
                (OuterEntry->SourceExport == INDEX_NONE || Source_Export.OuterIndex != OuterEntry->SourceExport + 1))
                continue;
            // In a forgiving load a match that is not public ends the search, with the import
            // unresolved and the package marked.
            if (!(Source_Export.ObjectFlags & OF_Public) && (LoadFlags & LOAD_Forgiving))
            {
                if (Root && Root->IsA(UPackage::StaticClass()))
                    ((UPackage*)Root)->PackageFlags |= PKG_BrokenLinks;
                return;
            }
            Import.SourceExport = j;
            break;
        }
        static const FName LodMesh("LodMesh");
        if (Retried || appStricmp(*Import.ClassName, "Mesh"))
            break;
        // The new class name is written into the entry itself, and the next round hashes it again,
        // since it belongs to another bucket.
        Import.ClassName = LodMesh;
        Retried = 1;
    }

    // The source file has no such export, so the object may exist only in memory.
    if (Import.SourceExport == INDEX_NONE && Pkg)
    {
        UPackage* ClassPackage = FindObject<UPackage>(nullptr, *Import.ClassPackage);
        UClass* FindClass = ClassPackage ? FindObject<UClass>(ClassPackage, *Import.ClassName) : nullptr;
        if (ClassPackage && FindClass)
        {
            UObject* Found = StaticFindObject(FindClass, Pkg, *Import.ObjectName);
            // The comparison demands all three flags at once; an object lacking one of them is not
            // accepted.
            if (Found && (Found->GetFlags() & (OF_Public | OF_Native | OF_Transient)) ==
                             (OF_Public | OF_Native | OF_Transient))
            {
                Import.ResolvedObject = Found;
                GImportCount++;
            }
            // Once the import's class is known, a missing object is left null. The error below is
            // raised only when the class or its package is not in memory either.
            SafeReplace = 1;
        }
        if (!SafeReplace && !Import.ResolvedObject)
        {
            if (LoadFlags & LOAD_Forgiving)
            {
                if (Root && Root->IsA(UPackage::StaticClass()))
                    ((UPackage*)Root)->PackageFlags |= PKG_BrokenLinks;
                return;
            }
            appThrowf(CoreErrorFormat("FailedImport", "Can't find %s in file '%s'"), *Import.ClassName,
                      *GetImportFullName(i));
        }
    }
}

/*-----------------------------------------------------------------------------
	Reading objects.
-----------------------------------------------------------------------------*/

void ULinkerLoad::Preload(UObject* Object)
{
    if (!Object)
        return;
    if (Object->GetLinker() != this)
    {
        // The data lies in the file of the object's own linker, so the call is passed on, except
        // while a saved game loads. An object without a linker has nothing to read.
        if (Object->GetLinker() && !g_temp_load)
            Object->GetLinker()->Preload(Object);
        return;
    }
    if (!(Object->GetFlags() & OF_NeedLoad))
        return;
    // A struct's super is read before the struct itself.
    if (Object->IsA(UStruct::StaticClass()) && ((UStruct*)Object)->GetSuperStruct())
        Preload(((UStruct*)Object)->GetSuperStruct());
    // Reading the super can lead back here and load this object, so the flag is tested again to
    // avoid reading it twice.
    if (!(Object->GetFlags() & OF_NeedLoad))
        return;

    const FHistoryScope History(this, "loading", HistoryName(this));
    const INT Index = Object->GetLinkerIndex();
    CheckObjectIndex(Index, 1);
    const FObjectExport& Export = ExportMap(Index);
    // Preload nests: data being read can refer to an object whose class must be loaded from the
    // same file. Each call puts the position back at its end, so the outer read goes on where it
    // stopped.
    const INT SavedPos = Loader->Tell();
    Loader->Seek(Export.SerialOffset);
    Loader->Precache(Export.SerialSize);
    // Cleared before the read, so that a reference back to this object does not start a second
    // read inside the first.
    Object->ClearFlags(OF_NeedLoad);
    Object->SetFlags(OF_Preloading);
    Object->Serialize(*this);
    Object->ClearFlags(OF_Preloading);
    // Nested calls restore the position, so the difference is what this object alone consumed. An
    // offset of 500 with a size of 40 must end at 540; any other end means that the code and the
    // stored data disagree on the layout.
    const INT Consumed = Tell() - Export.SerialOffset;
    if (Consumed != Export.SerialSize)
        appErrorf(CoreErrorFormat("SerialSize", "%s: Serial size mismatch: Got %i, Expected %i"),
                  Object->GetFullName(), Consumed, Export.SerialSize);
    // A record its data damaged (a reference of the wrong kind, a layout
    // that cannot be held, a read past the file) fails the load.
    if (ErrorFlag)
        BinaryFormatError(*Filename);
    Loader->Seek(SavedPos);
}

FArchive& ULinkerLoad::operator<<(FName& Name)
{
    INT Index = 0;
    *Loader << AR_INDEX(Index);
    // The stored number is a position in this file's NameMap, not the index the FName has in
    // memory.
    if (Index < 0 || Index >= NameMap.Num())
        appErrorf("Bad name index %i/%i", Index, NameMap.Num());
    Name = NameMap(Index);
    return *this;
}

FArchive& ULinkerLoad::operator<<(UObject*& Object)
{
    INT Index = 0;
    *Loader << AR_INDEX(Index);
    // Reading a reference creates the object but does not read its data. The result can be null
    // although the index is not 0, for instance for an export outside this context.
    if (Index > 0)
        Object = CreateExport(Index - 1);
    else if (Index < 0)
        Object = CreateImport(-Index - 1);
    else
        Object = nullptr;
    return *this;
}

void ULinkerLoad::Serialize(void* V, INT Length)
{
    Loader->Serialize(V, Length);
    // The loading code tests this object's flag, so an error of the underlying file is copied up
    // to it.
    if (Loader->ErrorFlag)
        ErrorFlag = 1;
}

INT ULinkerLoad::Tell() { return Loader->Tell(); }
INT ULinkerLoad::TotalSize() { return Loader->TotalSize(); }

void ULinkerLoad::Seek(INT InPos)
{
    Loader->Seek(InPos);
    if (Loader->ErrorFlag)
        ErrorFlag = 1;
}

/*-----------------------------------------------------------------------------
	Lazy loaders and detaching.
-----------------------------------------------------------------------------*/

void ULinkerLoad::AttachLazyLoader(FLazyLoader* LazyLoader)
{
    // The list lets Destroy and DetachAllLazyLoaders reach each attached loader and clear its
    // pointer to this archive.
    LazyLoaders.AddItem(LazyLoader);
    LazyLoader->LoaderArchive = this;
    // This is the archive's position at the moment of the call, so the attaching code must call
    // while the archive stands at the data.
    LazyLoader->LoaderPosition = Tell();
}

void ULinkerLoad::DetachLazyLoader(FLazyLoader* LazyLoader)
{
    LazyLoaders.RemoveItem(LazyLoader);
    LazyLoader->LoaderArchive = nullptr;
    LazyLoader->LoaderPosition = 0;
}

void ULinkerLoad::DetachAllLazyLoaders(UBOOL Load)
{
    const FHistoryScope History(this, "loading", HistoryName(this));
    for (INT i = 0; i < LazyLoaders.Num(); i++)
    {
        FLazyLoader* LazyLoader = LazyLoaders(i);
        // Load has to come before the links are cut, while the lazy loader still has its archive
        // and position.
        if (Load)
            LazyLoader->Load();
        LazyLoader->LoaderArchive = nullptr;
        LazyLoader->LoaderPosition = 0;
    }
    LazyLoaders.Empty();
}

void ULinkerLoad::DetachExport(INT i)
{
    CheckObjectIndex(i, 1);
    FObjectExport& E = ExportMap(i);
    const char* ClassName = *GetExportClassName(i);
    const char* RootName = Root ? Root->GetName() : "None";
    // Before the link is cut, the entry and the object must prove to point at each other: a valid
    // object, this linker, this index. A mismatch is a fatal error, since clearing the link could
    // detach an object that belongs elsewhere.
    if (!E.LiveObject || !E.LiveObject->IsValid())
        appErrorf("Linker object %s %s.%s is invalid", ClassName, RootName, *E.ObjectName);
    if (E.LiveObject->GetLinker() != this)
        appErrorf("Linker object %s %s.%s mislinked", ClassName, RootName, *E.ObjectName);
    if (E.LiveObject->GetLinkerIndex() != i)
        appErrorf("Linker object %s %s.%s misindexed", ClassName, RootName, *E.ObjectName);
    // Only the object's side is cleared; the entry keeps its LiveObject.
    E.LiveObject->SetLinker(nullptr, INDEX_NONE);
}

void ULinkerLoad::Destroy()
{
    // Lazy loaders are cut off without loading, so data not yet read cannot be fetched through
    // this file afterwards. Use DetachAllLazyLoaders with Load set beforehand to keep it.
    for (INT i = 0; i < LazyLoaders.Num(); i++)
    {
        LazyLoaders(i)->LoaderArchive = nullptr;
        LazyLoaders(i)->LoaderPosition = 0;
    }
    LazyLoaders.Empty();
    // After a failed open the table may be empty or hold entries without objects, so only exports
    // that were really created are detached.
    for (INT i = 0; i < ExportMap.Num(); i++)
        if (ExportMap(i).LiveObject)
            DetachExport(i);
    GObjLoaders.RemoveItem(this);
    // The file is closed last, after nothing attached here points to the loader any more. Loader
    // may be null when the open failed.
    if (Loader)
        delete Loader;
    Loader = nullptr;
    ULinker::Destroy();
}

void ULinkerLoad::Serialize(FArchive& Ar)
{
    ULinker::Serialize(Ar);
    // Only the memory of the list is counted; the lazy loaders themselves are not passed to the
    // archive.
    Ar.CountBytes(LazyLoaders.Num() * sizeof(FLazyLoader*), LazyLoaders.Capacity * sizeof(FLazyLoader*));
}
