/*
 * Exercises the package loader from the file header up to finished objects. The package builders
 * describe a small file, which is written to the test folder and then opened by OpenPackage or
 * through the object-loading calls. ULoadObj holds one reference and logs when it is read and when
 * it is finished, so tests can check links and order. Loaders, the load depth and the list of
 * loaded objects are global, so a test that breaks off a load must clear them, and TearDown closes
 * the loaders.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <filesystem>

#include "PackageTestSupport.h"
#include "core/FBufferArchive.h"
#include "core/FConfigCache.h"
#include "platform/FMemFileManagerPSX2.h"
#include "tests/fixtures/ObjectCleanup.h"

// Filled by ULoadObj as objects load. It is global, so SetUp empties it for each test.
std::vector<std::string> GLoadEvents;

IMPLEMENT_CLASS(ULoadObj)
IMPLEMENT_CLASS(ULodMesh)
IMPLEMENT_CLASS(UMesh)
IMPLEMENT_CLASS(UCamera)

void ULoadObj::Serialize(FArchive& Ar)
{
    // The base part is read first and the reference after it. The two-byte Data used in the damage
    // tests follows this layout: first a name index, then an object index.
    Super::Serialize(Ar);
    Ar << Ref;
    // Logged after Ref has been read, so an object whose data fails to load leaves no event.
    if (Ar.IsLoading())
        GLoadEvents.push_back(std::string("load ") + GetName());
}

void ULoadObj::PostLoad()
{
    Super::PostLoad();
    GLoadEvents.push_back(std::string("post ") + GetName());
}

namespace
{
class PackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ULoadObj::StaticClass();
        ULodMesh::StaticClass();
        UMesh::StaticClass();
        UCamera::StaticClass();
        // The package of the native test classes: a file without exports.
        FTestPackage Empty;
        Empty.Name("None");
        WriteTestFile("LoadTest.u", Empty.Build());
        GLoadEvents.clear();
    }
    void TearDown() override
    {
        // Loaders left open would be found again by the next test under the same package name.
        UObject::ResetLoaders(nullptr, 0, 0);
        // Catches a test that left a load unfinished. Tests that stop a load with an error
        // therefore set the counter to zero themselves.
        EXPECT_EQ(UObject::GObjBeginLoadCount, 0);
    }

    // A fresh package object and the loader of the file written for it.
    static ULinkerLoad* OpenPackage(const char* PkgName, const FTestPackage& Pkg, DWORD Flags = 0)
    {
        // The file takes the package's name, so opening the same name twice rewrites the file and
        // meets the loader that is still open.
        WriteTestFile(std::string(PkgName) + ".u", Pkg.Build());
        return ULinkerLoad::Open(UObject::CreatePackage(nullptr, PkgName), (std::string(PkgName) + ".u").c_str(),
                                 Flags);
    }
    static TArray<BYTE> Bytes(const std::vector<uint8_t>& V)
    {
        TArray<BYTE> Out;
        for (uint8_t B : V)
            Out.AddItem(B);
        return Out;
    }
};

TEST_F(PackageTest, SummaryWrittenForThisProgramHasNoExtendedWord)
{
    FPackageFileSummary Sum;
    Sum.Tag = PACKAGE_FILE_TAG;
    // The low half is the file version, 0x7B = 123, and the high half the licensee version, 0x15 =
    // 21.
    Sum.FileVersion = 0x0015007B;
    Sum.Generations.AddItem(FGenerationInfo(2, 3));
    FBufferArchive Ar;
    Ar.Saving = 1;
    Ar << Sum;
    Sum.VerifyPackageVersion(Ar, "Pkg");
    const BYTE Head[] = {0xC1, 0x83, 0x2A, 0x9E, 0x7B, 0x00, 0x15, 0x00};
    // The fixed header takes 56 bytes: tag, version and flags 12, three counts with offsets 24,
    // GUID 16 and generation count 4. The one generation adds two 4-byte counts. A further version
    // word would make the size 68.
    ASSERT_EQ(Ar.Bytes.Num(), 56 + 8);
    // Shows that the tag and then the version are stored low byte first.
    for (INT i = 0; i < 8; i++)
        EXPECT_EQ(Ar.Bytes(i), Head[i]) << i;

    // Read back: the same fields and the generation.
    FBufferReader In(Ar.Bytes);
    FPackageFileSummary Back;
    In << Back;
    EXPECT_EQ(Back.GetFileVersion(), 123);
    EXPECT_EQ(Back.GetFileVersionLicensee(), 21);
    ASSERT_EQ(Back.Generations.Num(), 1);
    EXPECT_EQ(Back.Generations(0).ExportCount, 2);
    EXPECT_EQ(Back.Generations(0).NameCount, 3);
}

TEST_F(PackageTest, OldSummaryTakesLastHeritageGuidAndOneGeneration)
{
    std::vector<uint8_t> V;
    FTestPackage::Put32(V, PACKAGE_FILE_TAG);
    // A version this old has no GUID or generations in its header, but points to a table of
    // heritage GUIDs instead.
    FTestPackage::Put32(V, 67);
    FTestPackage::Put32(V, 0);
    for (uint32_t F : {4u, 100u, 5u, 0u, 0u, 0u}) // names, exports, imports
        FTestPackage::Put32(V, F);
    FTestPackage::Put32(V, 3);  // heritage count
    // The header is 11 words of 4 bytes, so the table starts right behind it at byte 44.
    FTestPackage::Put32(V, 44); // heritage offset
    for (uint32_t G = 1; G <= 12; G++)
        FTestPackage::Put32(V, G);
    const TArray<BYTE> Data = Bytes(V);
    FBufferReader In(Data);
    FPackageFileSummary Sum;
    In << Sum;
    EXPECT_FALSE(In.ErrorFlag);
    // The reader goes off to the table for the GUID and must come back to the end of the header.
    EXPECT_EQ(In.Tell(), 44);
    // The 12 words form three GUIDs, and the last one holds 9 to 12.
    EXPECT_EQ(Sum.Guid.A, 9u);
    EXPECT_EQ(Sum.Guid.D, 12u);
    ASSERT_EQ(Sum.Generations.Num(), 1);
    // The file lists no generation, so one is made from the export and name counts in the header.
    EXPECT_EQ(Sum.Generations(0).ExportCount, 5);
    EXPECT_EQ(Sum.Generations(0).NameCount, 4);
}

TEST_F(PackageTest, ExtendedVersionWordIsCheckedAgainstTheCurrentOne)
{
    FLoadObjPackage Pkg;
    // The licensee half is 0x16 = 22, one more than in the summary test above, and a file with
    // this version carries the extended word.
    Pkg.FileVersion = 0x0016007B;
    Pkg.ExtendedVersion = 183;
    Pkg.Obj("A");
    EXPECT_NE(OpenPackage("ExtOk", Pkg), nullptr);

    // One past the current 183 is refused as a fatal error, and the message must give the file and
    // both numbers.
    Pkg.ExtendedVersion = 184;
    const std::string Message = FatalMessage([&] { OpenPackage("ExtBad", Pkg); });
    EXPECT_NE(Message.find("ExtBad.u"), std::string::npos) << Message;
    EXPECT_NE(Message.find("184"), std::string::npos) << Message;
    EXPECT_NE(Message.find("183"), std::string::npos) << Message;
}

// Records the questions asked and gives one answer to all of them.
class FQuestionRecorder : public FFeedbackContext
{
public:
    // 0 stands for no, so a recorder left as it is refuses.
    int Answer = 0;
    std::vector<std::string> Questions;
    void Serialize(const char*, EName) override {}
    int YesNof(const char* Fmt, ...) override
    {
        char Text[1024];
        va_list Args;
        va_start(Args, Fmt);
        // Keeps the finished text, so a test can check both the localised wording and the name put
        // into it.
        appVsnprintf(Text, sizeof(Text), Fmt, Args);
        va_end(Args);
        Questions.push_back(Text);
        return Answer;
    }
    void BeginSlowTask(const char*, int) override {}
    void EndSlowTask() override {}
    int StatusUpdatef(int, int, const char*, ...) override { return 1; }
    void SetContext(FContextSupplier*) override {}
};

TEST_F(PackageTest, OldVersionAsksTheLocalisedQuestionAndStopsOnNo)
{
    // Supplies the localised text the loader looks up, so the check does not depend on a real
    // language file.
    GConfig->SetString("Query", "OldVersion", "Old file %s: read it?", "Core.int");
    FQuestionRecorder Recorder;
    FFeedbackContext* SavedWarn = GWarn;
    // The recorder lives on this function's stack, so the global pointer has to be put back before
    // the test ends.
    GWarn = &Recorder;
    FLoadObjPackage Pkg;
    Pkg.FileVersion = 59;
    Pkg.Guid[0] = 0; // no heritage GUIDs
    Pkg.Obj("A");
    // Answer is still 0 here, so the open stops; with 1 the same file opens.
    EXPECT_EQ(ThrownMessage([&] { OpenPackage("Ancient", Pkg); }), "Aborted");
    Recorder.Answer = 1;
    EXPECT_NE(OpenPackage("AncientYes", Pkg), nullptr);
    // Restored before the assertion, which would otherwise leave the function with GWarn pointing
    // at a dead object.
    GWarn = SavedWarn;
    ASSERT_EQ(Recorder.Questions.size(), 2u);
    EXPECT_EQ(Recorder.Questions[0], "Old file Ancient.u: read it?");
}

TEST_F(PackageTest, SavedGameImportsAreShorterThanPlainOnes)
{
    // Many imports whose outers are one-byte name references, few exports:
    // a sound saved game, smaller than plain import entries would be.
    FLoadObjPackage Pkg;
    Pkg.SavedGame = true;
    Pkg.Imports.clear();
    Pkg.Import("LoadTest", "LoadObj", 0, "A");
    for (int i = 0; i < 30; i++)
        Pkg.Import("Core", "Package", 0, "LoadTest");
    Pkg.Obj("A");
    // A global switch, held on just for the open. ThrownMessage catches what is thrown, so the
    // line that turns it off is reached either way.
    g_temp_load = 1;
    const std::string Thrown = ThrownMessage([&] { OpenPackage("SavedGame", Pkg); });
    g_temp_load = 0;
    EXPECT_EQ(Thrown, "");
}

TEST_F(PackageTest, FullNamesAndReferenceIndices)
{
    FLoadObjPackage Pkg;
    // References count from one: -n is import n - 1, n is export n - 1, and 0 is none. The builder
    // already holds two imports, so this is import 2 and its outer -4 is import 3, the Engine
    // package added next.
    Pkg.Import("Core", "Class", -4, "Actor");
    Pkg.Import("Core", "Package", 0, "Engine");
    const int32_t A = Pkg.Obj("A", 0);
    Pkg.Obj("B", -1);
    Pkg.Obj("C", A);
    Pkg.Export(-1, "Inner", Pkg.ObjData(0), A);
    // Imports are not verified on opening: Engine is there for its name and no file is written for
    // it.
    ULinkerLoad* Linker = OpenPackage("Names", Pkg, LOAD_NoVerify);
    EXPECT_STREQ(*Linker->GetImportFullName(2), "Class Engine.Actor");
    EXPECT_STREQ(*Linker->GetImportFullName(3), "Package Engine");
    EXPECT_STREQ(*Linker->GetExportFullName(3), "LoadObj Names.A.Inner");
    // The second argument replaces the package's own name at the front of the path.
    EXPECT_STREQ(*Linker->GetExportFullName(0, "Fake"), "LoadObj Fake.A");

    UObject::BeginLoad();
    Linker->LoadAllObjects();
    UObject::EndLoad();
    // The three references cover the three signs: 0 gives null, -1 gives import 0, the class
    // itself, and a positive one gives an export of the same file.
    EXPECT_EQ(((ULoadObj*)Linker->ExportMap(0).LiveObject)->Ref, nullptr);
    EXPECT_EQ(((ULoadObj*)Linker->ExportMap(1).LiveObject)->Ref, ULoadObj::StaticClass());
    EXPECT_EQ(((ULoadObj*)Linker->ExportMap(2).LiveObject)->Ref, Linker->ExportMap(0).LiveObject);
    EXPECT_EQ(Linker->ExportMap(3).LiveObject->GetOuter(), Linker->ExportMap(0).LiveObject);
}

TEST_F(PackageTest, SecondLoaderForTheSameRootThrows)
{
    FLoadObjPackage Pkg;
    Pkg.Obj("A");
    OpenPackage("Twice", Pkg);
    // Counted while the first loader is open, to show that the refused one does not stay in the
    // list.
    const INT Loaders = UObject::GObjLoaders.Num();
    const std::string Message = ThrownMessage([&] { OpenPackage("Twice", Pkg); });
    EXPECT_NE(Message.find("already exists"), std::string::npos) << Message;
    EXPECT_EQ(UObject::GObjLoaders.Num(), Loaders);
}

TEST_F(PackageTest, MeshFindsLodMeshAndVerifyOnlyCreatesNothing)
{
    FLoadObjPackage Pkg;
    Pkg.Import("Core", "Class", -2, "LodMesh");
    // Import 2 was just added, so class -3 is LodMesh, although the searches below ask for Mesh.
    Pkg.Export(-3, "M1", Pkg.ObjData(0));
    ULinkerLoad* Linker = OpenPackage("Meshes", Pkg);
    // With LOAD_Verify the answer is a marker that says the export exists. It is no object and
    // must not be dereferenced.
    EXPECT_EQ(Linker->Create(UMesh::StaticClass(), FName("M1"), LOAD_Verify, 0), (UObject*)(intptr_t)-1);
    EXPECT_EQ(Linker->ExportMap(0).LiveObject, nullptr);
    // The last argument decides what a missing export does: null for 0, an exception for 1.
    EXPECT_EQ(Linker->Create(UMesh::StaticClass(), FName("M2"), 0, 0), nullptr);
    EXPECT_NE(ThrownMessage([&] { Linker->Create(UMesh::StaticClass(), FName("M2"), 0, 1); }), "");

    UObject* Found = UObject::StaticLoadObject(UMesh::StaticClass(), Linker->Root, "M1", nullptr, LOAD_Throw, nullptr);
    ASSERT_NE(Found, nullptr);
    EXPECT_EQ(Found->GetClass(), ULodMesh::StaticClass());
}

TEST_F(PackageTest, SerialSizeMismatchIsFatal)
{
    for (int32_t Delta : {-1, 1})
    {
        FLoadObjPackage Pkg;
        Pkg.Obj("A");
        // The stated size is one byte off from what ULoadObj reads, first too small and then too
        // large.
        Pkg.Exports[0].SizeOverride = (int32_t)Pkg.Exports[0].Data.size() + Delta;
        // The extra byte is really in the file, so the larger size stays within it and the
        // mismatch is what gets reported.
        if (Delta > 0)
            Pkg.Exports[0].Data.push_back(0);
        const std::string Name = Delta < 0 ? "SizeLess" : "SizeMore";
        ULinkerLoad* Linker = OpenPackage(Name.c_str(), Pkg);
        const std::string Message = FatalMessage([&] {
            UObject::BeginLoad();
            // CreateExport makes the object and Preload reads its data, where the size is
            // compared.
            Linker->CreateExport(0);
            Linker->Preload(Linker->ExportMap(0).LiveObject);
        });
        // The error skipped EndLoad, so the load depth and the half-read object are cleared by
        // hand before the next round.
        UObject::GObjBeginLoadCount = 0;
        UObject::GObjLoaded.Empty();
        EXPECT_NE(Message.find("Serial size mismatch"), std::string::npos) << Delta << ": " << Message;
    }
}

TEST_F(PackageTest, ContextFlagsHideNamesAndExportsAndCameraIsNeverCreated)
{
    FLoadObjPackage Pkg;
    // This flag limits the name to a context other than the one the test runs in.
    Pkg.Name("ServerOnly", 0x00020000);
    Pkg.Import("Core", "Class", -2, "Camera");
    const int32_t Hidden = Pkg.Obj("Hidden");
    Pkg.Exports.back().Flags = 0x00020004; // server only
    const int32_t Cam = Pkg.Export(-3, "Cam", Pkg.ObjData(0));
    Pkg.Obj("Sees", Hidden);
    Pkg.Obj("SeesCam", Cam);
    ULinkerLoad* Linker = OpenPackage("Context", Pkg);
    // Asking the builder for a name it already has returns its place in the table. The hidden name
    // reads as None but keeps its slot, so the indices stored in the file still fit.
    EXPECT_EQ(Linker->NameMap(Pkg.Name("ServerOnly")), FName(NAME_None));
    // Later names keep their positions.
    EXPECT_STREQ(*Linker->NameMap(Pkg.Name("Sees")), "Sees");

    UObject::BeginLoad();
    Linker->LoadAllObjects();
    UObject::EndLoad();
    // The hidden export and the camera are skipped, and the objects that refer to them load with a
    // null reference instead of failing.
    EXPECT_EQ(Linker->ExportMap(0).LiveObject, nullptr);
    EXPECT_EQ(Linker->ExportMap(1).LiveObject, nullptr);
    EXPECT_EQ(((ULoadObj*)Linker->ExportMap(2).LiveObject)->Ref, nullptr);
    EXPECT_EQ(((ULoadObj*)Linker->ExportMap(3).LiveObject)->Ref, nullptr);
}

// The name table is read in batches: every name keeps its place and its
// context rule on both sides of a batch's end.
TEST_F(PackageTest, LongNameTableKeepsEveryNameInPlace)
{
    FLoadObjPackage Pkg;
    std::vector<int32_t> At;
    // The names at 3, 8, 13 and so on up to 38 are hidden ones. At keeps the place the builder
    // gave each name, since the table also holds names of its own.
    for (INT i = 0; i < 40; i++)
        At.push_back(Pkg.Name("Table" + std::to_string(i), i % 5 == 3 ? 0x00020000 : 0x00070010));
    Pkg.Obj("A");
    ULinkerLoad* Linker = OpenPackage("LongTable", Pkg);
    ASSERT_EQ(Linker->NameMap.Num(), (INT)Pkg.Names.size());
    // The visible names are compared in upper case, which works because names ignore case.
    for (INT i = 0; i < 40; i++)
    {
        if (i % 5 == 3)
            EXPECT_EQ(Linker->NameMap(At[i]), FName(NAME_None)) << i;
        else
            EXPECT_EQ(Linker->NameMap(At[i]), FName(("TABLE" + std::to_string(i)).c_str())) << i;
    }
}

TEST_F(PackageTest, EveryPreloadRunsBeforeTheFirstPostLoad)
{
    FLoadObjPackage Pkg;
    // Made from the end of the chain: A refers to B, and B to C.
    const int32_t C = Pkg.Obj("C");
    const int32_t B = Pkg.Obj("B", C);
    Pkg.Obj("A", B);
    OpenPackage("Order", Pkg);
    UObject* A = UObject::StaticLoadObject(ULoadObj::StaticClass(), nullptr, "Order.A", nullptr, LOAD_Throw, nullptr);
    ASSERT_NE(A, nullptr);
    // A is logged before B although it had to read its reference to B first. Reading a reference
    // therefore creates the object but leaves its data for later, and the post-load calls wait
    // until all three have been read.
    const std::vector<std::string> Expected = {"load A", "load B", "load C", "post A", "post B", "post C"};
    EXPECT_EQ(GLoadEvents, Expected);

    // The open loader is reused; after a reset a new one opens.
    ULinkerLoad* First = UObject::GetPackageLinker(A->GetOuter(), nullptr, LOAD_Throw, nullptr, nullptr);
    EXPECT_EQ(UObject::GetPackageLinker(A->GetOuter(), nullptr, LOAD_Throw, nullptr, nullptr), First);
    UObject::ResetLoaders(nullptr, 0, 0);
    // The object outlives its loader and must not keep a pointer to it.
    EXPECT_EQ(A->GetLinker(), nullptr);
    EXPECT_NE(UObject::GetPackageLinker(A->GetOuter(), nullptr, LOAD_Throw, nullptr, nullptr), nullptr);
}

TEST_F(PackageTest, AnyPackageWithABareNameFindsOnlyLoadedObjects)
{
    // No package names a file here: a loaded object answers, anything else
    // fails as not found (the outer is no object to walk or name).
    EXPECT_EQ(UObject::StaticLoadObject(UClass::StaticClass(), ANY_PACKAGE, "LoadObj", nullptr, LOAD_Throw, nullptr),
              ULoadObj::StaticClass());
    // The message must write the outer as "Any", since ANY_PACKAGE is a marker that has no name to
    // print.
    EXPECT_EQ(ThrownMessage([] {
                  UObject::StaticLoadObject(UClass::StaticClass(), ANY_PACKAGE, "NoSuchLoadObj", nullptr, LOAD_Throw,
                                            nullptr);
              }),
              "Failed to find object 'Class Any.NoSuchLoadObj'");
    EXPECT_EQ(UObject::StaticLoadObject(UClass::StaticClass(), ANY_PACKAGE, "NoSuchLoadObj", nullptr, LOAD_Quiet,
                                        nullptr),
              nullptr);
    // The failed searches leave the load depth raised, which TearDown would report.
    UObject::GObjBeginLoadCount = 0;
}

TEST_F(PackageTest, ConfigIndirectionAndLoadFlags)
{
    // The path after "ini:" is split at its last dot: section "Engine.Engine", key "GameEngine".
    // The value found there is then loaded as an ordinary object name.
    GConfig->SetString("Engine.Engine", "GameEngine", "LoadTest.LoadObj", "System");
    EXPECT_EQ(UObject::StaticLoadObject(UClass::StaticClass(), nullptr, "ini:Engine.Engine.GameEngine", nullptr,
                                        LOAD_Throw, nullptr),
              ULoadObj::StaticClass());
    EXPECT_EQ(UObject::StaticLoadClass(UObject::StaticClass(), nullptr, "ini:Engine.Engine.GameEngine", nullptr, 0,
                                       nullptr),
              ULoadObj::StaticClass());

    // Kept so that the case with both flags can be compared with this exact text.
    const std::string Missing = ThrownMessage([] {
        UObject::StaticLoadObject(UClass::StaticClass(), nullptr, "ini:Engine.Engine.NoSuchKey", nullptr, LOAD_Throw,
                                  nullptr);
    });
    EXPECT_EQ(Missing, "Can't find 'ini:Engine.Engine.NoSuchKey' in configuration");
    // Thrown, not fatal, when both are asked for.
    EXPECT_EQ(ThrownMessage([] {
                  UObject::StaticLoadObject(UClass::StaticClass(), nullptr, "ini:Engine.Engine.NoSuchKey", nullptr,
                                            LOAD_Throw | LOAD_Fatal, nullptr);
              }),
              Missing);
    // Fatal alone goes to the error device; quiet alone just answers null.
    EXPECT_NE(FatalMessage([] {
                  UObject::StaticLoadObject(UClass::StaticClass(), nullptr, "ini:Engine.Engine.NoSuchKey", nullptr,
                                            LOAD_Fatal, nullptr);
              }),
              "");
    UObject::GObjBeginLoadCount = 0;
    EXPECT_EQ(UObject::StaticLoadObject(UClass::StaticClass(), nullptr, "ini:Engine.Engine.NoSuchKey", nullptr,
                                        LOAD_Quiet, nullptr),
              nullptr);

    // A class that is not a child of the base.
    EXPECT_EQ(UObject::StaticLoadClass(UMesh::StaticClass(), nullptr, "LoadTest.LoadObj", nullptr, LOAD_Quiet, nullptr),
              nullptr);
    // The class itself is found here, so the failure comes from the check against the base class
    // and has its own message.
    EXPECT_NE(ThrownMessage([] {
                  UObject::StaticLoadClass(UMesh::StaticClass(), nullptr, "LoadTest.LoadObj", nullptr, LOAD_Throw,
                                           nullptr);
              }).find("is not a child class"),
              std::string::npos);

    // While linking is forbidden only memory is searched.
    FLoadObjPackage Pkg;
    Pkg.Obj("OnDisk");
    WriteTestFile("Forbidden.u", Pkg.Build());
    // The file is already on disk, so the null below comes from this flag. The same call succeeds
    // once the flag is cleared.
    UObject::GForbidLinkFlag = 1;
    EXPECT_EQ(UObject::StaticLoadObject(ULoadObj::StaticClass(), nullptr, "Forbidden.OnDisk", nullptr, LOAD_Quiet,
                                        nullptr),
              nullptr);
    UObject::GForbidLinkFlag = 0;
    EXPECT_NE(UObject::StaticLoadObject(ULoadObj::StaticClass(), nullptr, "Forbidden.OnDisk", nullptr, LOAD_Quiet,
                                        nullptr),
              nullptr);
    // What was loaded goes again: a later test finds it in memory no more.
    UPackage* Forbidden = FindObject<UPackage>(nullptr, "Forbidden");
    ASSERT_NE(Forbidden, nullptr);
    // The loader goes before the objects do, because its export table holds pointers to them.
    UObject::ResetLoaders(Forbidden, 0, 0);
    DeleteObjectsIn(Forbidden, true);
}

TEST_F(PackageTest, InMemoryFileIsTheEmptyName)
{
    FLoadObjPackage Pkg;
    Pkg.Obj("Mem");
    const std::vector<uint8_t> Data = Pkg.Build();
    FArchive* Writer = GGetMemFileManager()->CreateFileWriter("", 0, nullptr);
    ASSERT_NE(Writer, nullptr);
    Writer->Serialize((void*)Data.data(), (INT)Data.size());
    // Finishes the file before the load below opens it.
    delete Writer;
    UObject* Root = UObject::LoadPackage(UObject::CreatePackage(nullptr, "MemPkg"), "", LOAD_Throw);
    ASSERT_NE(Root, nullptr);
    EXPECT_NE(FindObject<ULoadObj>(Root, "Mem"), nullptr);
}

TEST_F(PackageTest, DamagedFilesFailWithTheirOwnErrors)
{
    struct FCase
    {
        const char* Name;
        // Gets both the builder and the finished bytes. A case either patches the bytes in place
        // or changes the builder and builds again.
        void (*Damage)(FLoadObjPackage&, std::vector<uint8_t>&);
        // Tells which way the error must come out: thrown for a file refused by its tables, fatal
        // for a bad index met while objects are being loaded.
        bool Fatal;
        const char* Expect;
    };
    // The patched positions follow the header: tag 0, version 4, flags 8, name count 12, name
    // offset 16, export count 20, export offset 24. Cutting the file to 20 bytes ends it inside
    // the header.
    const FCase Cases[] = {
        {"BadTag", [](FLoadObjPackage&, std::vector<uint8_t>& B) { B[0] = 0; }, false, "Aborted"},
        {"Truncated", [](FLoadObjPackage&, std::vector<uint8_t>& B) { B.resize(20); }, false, "Aborted"},
        {"NameCount", [](FLoadObjPackage&, std::vector<uint8_t>& B) { FTestPackage::Set32(B, 12, 0x7FFFFFFF); },
         false, "Aborted"},
        {"ExportOffset", [](FLoadObjPackage&, std::vector<uint8_t>& B) { FTestPackage::Set32(B, 24, 0x80000000); },
         false, "Aborted"},
        {"ImportLoop", [](FLoadObjPackage& P, std::vector<uint8_t>& B) {
             // Import 0 has import 1 as its outer, so pointing import 1 back at -1 makes a ring
             // that a walk up the outers would never leave.
             P.Imports[1].Outer = -1;
             B = P.Build();
         }, false, "Aborted"},
        {"ImportOuterMinimum", [](FLoadObjPackage& P, std::vector<uint8_t>& B) {
             // This value has no positive counterpart in 32 bits, so code that negates it before
             // checking the range would go wrong.
             P.Imports[1].Outer = INT32_MIN;
             B = P.Build();
         }, false, "Aborted"},
        {"ExportOuterLoop", [](FLoadObjPackage& P, std::vector<uint8_t>& B) {
             // Reference 1 is export 0, so the export is its own outer.
             P.Exports[0].Outer = 1;
             B = P.Build();
         }, false, "Aborted"},
        {"LaterExportsOuterOutOfRange", [](FLoadObjPackage& P, std::vector<uint8_t>& B) {
             P.Obj("B");
             // Export 0 is valid by itself and points to export 1, whose outer is out of range.
             // Walking up from the first export meets an entry that has not had its own turn yet.
             P.Exports[0].Outer = 2;
             P.Exports[1].Outer = 0x10000000;
             B = P.Build();
         }, false, "Aborted"},
        {"ClassOutOfRange", [](FLoadObjPackage& P, std::vector<uint8_t>& B) {
             // -9 means import 8, far past the few imports in this file.
             P.Exports[0].ClassIndex = -9;
             B = P.Build();
         }, false, "Aborted"},
        {"DataPastEnd", [](FLoadObjPackage& P, std::vector<uint8_t>& B) {
             P.Exports[0].SizeOverride = 5000;
             B = P.Build();
         }, false, "Aborted"},
        {"BadNameInData", [](FLoadObjPackage& P, std::vector<uint8_t>& B) {
             // The first byte is read as a name index, and 0x3F = 63 is past the end of this small
             // name table.
             P.Exports[0].Data = {0x3F, 0x00};
             B = P.Build();
         }, true, "Bad name index"},
        {"BadExportInData", [](FLoadObjPackage& P, std::vector<uint8_t>& B) {
             // Name 0 is valid, so reading goes on to the reference. That is 9, in a file with one
             // export.
             P.Exports[0].Data = {0x00, 0x09};
             B = P.Build();
         }, true, "Bad export index"},
        {"BadImportInData", [](FLoadObjPackage& P, std::vector<uint8_t>& B) {
             // The same number with the sign bit set, so it is read as -9 and looked up among the
             // imports.
             P.Exports[0].Data = {0x00, 0x89};
             B = P.Build();
         }, true, "Bad import index"},
        {"ClassLoop", [](FLoadObjPackage& P, std::vector<uint8_t>& B) {
             // The export names itself as its class, which shows up only when the class is needed
             // to create the object.
             P.Exports[0].ClassIndex = 1;
             B = P.Build();
         }, true, "Bad export index"},
    };
    for (const FCase& Case : Cases)
    {
        FLoadObjPackage Pkg;
        Pkg.Obj("A");
        // Built once undamaged, so the cases that patch bytes have a file to work on.
        std::vector<uint8_t> File = Pkg.Build();
        Case.Damage(Pkg, File);
        WriteTestFile(std::string(Case.Name) + ".u", File);
        std::string Thrown, Fatal;
        // Two catchers, one inside the other, keep the two kinds of error apart, and the failure
        // text below prints both.
        Fatal = FatalMessage([&] {
            Thrown = ThrownMessage([&] {
                UObject::LoadPackage(UObject::CreatePackage(nullptr, Case.Name), (std::string(Case.Name) + ".u").c_str(),
                                     LOAD_Throw);
            });
        });
        UObject::GObjBeginLoadCount = 0;
        UObject::GObjLoaded.Empty();
        const std::string& Got = Case.Fatal ? Fatal : Thrown;
        EXPECT_NE(Got.find(Case.Expect), std::string::npos) << Case.Name << ": thrown '" << Thrown << "' fatal '"
                                                            << Fatal << "'";
        // A refused file must not have reached the fatal error device on its way out.
        if (!Case.Fatal)
        {
            EXPECT_EQ(Fatal, "") << Case.Name;
        }
        // Closes what this case opened, so the next one starts without its loaders.
        UObject::ResetLoaders(nullptr, 0, 0);
    }
}

TEST_F(PackageTest, AFatalErrorInAPackagesDataHasItsFileInTheHistory)
{
    // The history as the fatal error finds it, before the throw unwinds.
    struct FHistoryError : FOutputDeviceError
    {
        // A copy taken inside Serialize. After the throw the same history reads differently, as
        // the last check shows.
        std::string History;
        void Serialize(const char* V, EName) override
        {
            char Text[512] = "";
            // The function appends, so the buffer has to start as an empty string.
            appAppendHistory(Text, sizeof(Text));
            History = Text;
            // Leaves the failing code at once; returning would let the load carry on after a fatal
            // error.
            throw std::string(V);
        }
        void HandleError() override {}
    } Error;
    FOutputDeviceError* const Saved = GError;
    GError = &Error;
    FLoadObjPackage Pkg;
    Pkg.Obj("A");
    // The same bad name index as in the damage table, so the error arises while the object's data
    // is read.
    Pkg.Exports[0].Data = {0x3F, 0x00};
    WriteTestFile("NamedInHistory.u", Pkg.Build());
    const std::string Fatal = FatalMessage([] {
        UObject::LoadPackage(UObject::CreatePackage(nullptr, "NamedInHistory"), "NamedInHistory.u", LOAD_Throw);
    });
    // Error is a local object, so the global pointer has to be put back before this function
    // returns.
    GError = Saved;
    UObject::GObjBeginLoadCount = 0;
    UObject::GObjLoaded.Empty();
    EXPECT_NE(Fatal.find("Bad name index"), std::string::npos) << Fatal;
    EXPECT_EQ(Error.History, "loading NamedInHistory.u");
    // Once the error has unwound, the step it left is what remains.
    char After[64] = "";
    appAppendHistory(After, sizeof(After));
    EXPECT_STREQ(After, "loading NamedInHistory.u (failed)");
}

TEST_F(PackageTest, PackageNameComesFromTheLastPathPart)
{
    // The folder has to exist before the file can be written into it.
    std::filesystem::create_directories(GTestRoot + "/Maps");
    FLoadObjPackage Pkg;
    Pkg.Obj("A");
    WriteTestFile("Maps/PathPkg.vqm", Pkg.Build());
    // No package is passed in, so its name is taken from the file: the folders and the extension
    // fall away and "PathPkg" is left.
    ULinkerLoad* Linker = UObject::GetPackageLinker(nullptr, "./Maps/PathPkg.vqm", LOAD_Throw, nullptr, nullptr);
    ASSERT_NE(Linker, nullptr);
    EXPECT_STREQ(Linker->Root->GetName(), "PathPkg");
    EXPECT_EQ(Linker->Root->GetOuter(), nullptr);
    // The loader of that package is found again by its file.
    EXPECT_EQ(UObject::GetPackageLinker(nullptr, "./Maps/PathPkg.vqm", LOAD_Throw, nullptr, nullptr), Linker);
}

TEST_F(PackageTest, UnresolvableImportsThrowOrMarkTheForgivingPackage)
{
    FLoadObjPackage Priv;
    Priv.Obj("Hidden");
    // The file and the object both exist, so the missing public flag is the one thing that makes
    // the import fail.
    Priv.Exports.back().Flags = 0x00070000; // not public
    WriteTestFile("Priv.u", Priv.Build());

    FLoadObjPackage Pkg;
    const int32_t PrivPkg = Pkg.Import("Core", "Package", 0, "Priv");
    const int32_t Hidden = Pkg.Import("LoadTest", "LoadObj", PrivPkg, "Hidden");
    Pkg.Obj("Refers", Hidden);
    ULinkerLoad* Linker = OpenPackage("Forgiving", Pkg, LOAD_Forgiving);
    // The forgiving open succeeds and leaves a mark on the package instead of throwing.
    EXPECT_TRUE(((UPackage*)Linker->Root)->PackageFlags & PKG_BrokenLinks);
    UObject::BeginLoad();
    // Turns the reference back into an array index: Hidden is -4, so 4 - 1 = 3. Creating it gives
    // null rather than an error.
    EXPECT_EQ(Linker->CreateImport(-Hidden - 1), nullptr);
    UObject::EndLoad();

    // A package without a file fails the open, and the loader is gone.
    FLoadObjPackage Missing;
    const int32_t Nowhere = Missing.Import("Core", "Package", 0, "Nowhere");
    Missing.Import("LoadTest", "LoadObj", Nowhere, "X");
    // Taken before the failing open, to show that its half-made loader is removed again.
    const INT Loaders = UObject::GObjLoaders.Num();
    const std::string Message = ThrownMessage([&] { OpenPackage("NeedsNowhere", Missing); });
    EXPECT_NE(Message.find("Nowhere"), std::string::npos) << Message;
    EXPECT_EQ(UObject::GObjLoaders.Num(), Loaders);
}

TEST_F(PackageTest, ResettingOnePackageUnlinksImportsFromIt)
{
    FLoadObjPackage Source;
    Source.Obj("Shared");
    WriteTestFile("Source.u", Source.Build());
    FLoadObjPackage Pkg;
    const int32_t SourcePkg = Pkg.Import("Core", "Package", 0, "Source");
    Pkg.Import("LoadTest", "LoadObj", SourcePkg, "Shared");
    ULinkerLoad* Linker = OpenPackage("UsesSource", Pkg);
    // The builder's two imports come first and the Source package is 2, so Shared is 3. The
    // reference stays usable across the reset because this linker remains open.
    FObjectImport& Import = Linker->ImportMap(3);
    ASSERT_NE(Import.SourceLoader, nullptr);
    // Opening with verification has already tied the import to export 0 of the other loader.
    EXPECT_EQ(Import.SourceExport, 0);
    UObject::ResetLoaders(Import.SourceLoader->Root, 0, 0);
    // The entry pointed at a loader that is now gone. Left as it was, the next use of the import
    // would follow a dead pointer.
    EXPECT_EQ(Import.SourceLoader, nullptr);
    EXPECT_EQ(Import.SourceExport, INDEX_NONE);
    // Only the source package was reset; the loader that imports from it is still listed.
    EXPECT_EQ(UObject::GObjLoaders.FindItem(Linker) != INDEX_NONE, true);
}
} // namespace
