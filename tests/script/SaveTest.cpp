/*
 * Saves small object graphs with UObject::SavePackage, then loads them back or opens them with a
 * linker to check objects, tables, bytes and failure results. Make builds the USaveObj payloads,
 * FRoundTrip links them into a graph, and the SaveTest helpers save and read back files. Two
 * static pointers shared by all USaveObj objects let one test write references the tagging missed,
 * so they must be cleared after use. Files are loaded into packages with new names, which keeps
 * loaded objects apart from the originals still in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "PackageTestSupport.h"
#include "core/FFileManager.h"

// Stored data: tagged properties (none), a label, then three references.
// With Sneak set, the writing pass (the only archive with a position) also
// stores a name or an object the tagging never saw.
class USaveObj : public UObject
{
    DECLARE_CLASS(USaveObj, UObject, 0, LoadTest)
public:
    FName Label;
    UObject* Refs[3];
    USaveObj() {}
    // Tagging, writing and loading all run this function, so its order is the file layout. With
    // one-byte indices an object takes five bytes: end of properties, label, then Refs[0] to
    // Refs[2].
    void Serialize(FArchive& Ar) override
    {
        Super::Serialize(Ar);
        Ar << Label;
        for (UObject*& Ref : Refs)
            Ar << Ref;
        // IsSaving keeps a load from reading extra data, and the position test leaves the tagging
        // passes out. What is written here is therefore missing from the tables and has no index
        // to store, which must make the save fail.
        if (Ar.Tell() >= 0 && Ar.IsSaving())
        {
            if (SneakName)
                Ar << *SneakName;
            if (SneakObject)
                Ar << *SneakObject;
        }
    }
    static FName* SneakName;
    static UObject** SneakObject;
};
IMPLEMENT_CLASS(USaveObj)
FName* USaveObj::SneakName = nullptr;
UObject** USaveObj::SneakObject = nullptr;

namespace
{
// The constructor sets no field, so the label and all three references get defined values here,
// before a save can follow them. Tests then fill in the ones they need.
USaveObj* Make(UObject* Outer, const char* Name, DWORD Flags = OF_Public)
{
    USaveObj* Object = ConstructObject<USaveObj>(USaveObj::StaticClass(), Outer, FName(Name), Flags);
    Object->Label = FName(NAME_None);
    for (UObject*& Ref : Object->Refs)
        Ref = nullptr;
    return Object;
}

class SaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        USaveObj::StaticClass();
        ULoadObj::StaticClass();
        FTestPackage Empty;
        Empty.Name("None");
        // The packages of the native classes: files without exports.
        WriteTestFile("LoadTest.u", Empty.Build());
        WriteTestFile("Core.u", Empty.Build());
    }
    // Runs even when a failed ASSERT ends a test early, so sneaked pointers do not carry over into
    // the next test.
    void TearDown() override
    {
        USaveObj::SneakName = nullptr;
        USaveObj::SneakObject = nullptr;
        UObject::ResetLoaders(nullptr, 0, 0);
    }

    // Saves through the host file manager; a SavePackage call without one goes to the in-memory
    // file. With a null Base, the roots are the objects that have a flag in TopLevel.
    static UBOOL SaveToDisc(UObject* Pkg, UObject* Base, const char* File, DWORD TopLevel = 0,
                            ULinkerLoad* Conform = nullptr)
    {
        return UObject::SavePackage(Pkg, Base, TopLevel, File, GNull, Conform, GFileManager);
    }
    static std::vector<uint8_t> ReadTestFile(const std::string& Name)
    {
        std::ifstream In(GTestRoot + "/" + Name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
    }
    // The caller owns the reader, hence the delete. Without a file the result is empty, which the
    // size check in the comparing test reports.
    static std::vector<uint8_t> ReadMemFile()
    {
        FArchive* Reader = GGetMemFileManager()->CreateFileReader("", 0, nullptr);
        if (!Reader)
            return {};
        std::vector<uint8_t> Bytes((size_t)Reader->TotalSize());
        Reader->Serialize(Bytes.data(), (INT)Bytes.size());
        delete Reader;
        return Bytes;
    }
    static std::set<std::string> TableNames(ULinkerLoad* Linker)
    {
        std::set<std::string> Names;
        for (INT i = 0; i < Linker->NameMap.Num(); i++)
            Names.insert(*Linker->NameMap(i));
        return Names;
    }
};

// A package whose base reaches Level -> A -> B -> Ext (in another package,
// inside a group); B, used most, also refers to a transient object;
// Unreached refers to Level but nothing refers to it.
struct FRoundTrip
{
    UPackage* Other;
    USaveObj* Ext;
    UPackage* Pkg;
    USaveObj *Level, *A, *B, *Transient, *Unreached;

    // Among saved objects, Level and A refer to B, Level refers to A, and nothing refers to Level,
    // since Unreached is not saved. These use counts of 2, 1 and 0 decide the expected export
    // order, so a changed reference here can break the table and byte checks.
    explicit FRoundTrip(const char* Name, const char* OtherName)
    {
        Other = UObject::CreatePackage(nullptr, OtherName);
        Ext = Make(UObject::CreatePackage(Other, "Grp"), "Ext");
        Pkg = UObject::CreatePackage(nullptr, Name);
        Level = Make(Pkg, "Level");
        A = Make(Pkg, "A", OF_Public | OF_Standalone);
        B = Make(Pkg, "B", OF_NotForServer);
        Transient = Make(Pkg, "Scratch", OF_Transient);
        Unreached = Make(Pkg, "Unreached");
        Level->Label = FName("Alpha");
        A->Label = FName("Beta");
        B->Label = FName("Gamma");
        Level->Refs[0] = A;
        Level->Refs[2] = B;
        A->Refs[0] = B;
        A->Refs[1] = Ext;
        B->Refs[0] = Ext;
        B->Refs[1] = Transient;
        B->Refs[2] = Ext;
        Unreached->Refs[0] = Level;
    }
};

TEST_F(SaveTest, SavedPackageLoadsBackWithItsNamesReferencesAndFlags)
{
    FRoundTrip Objects("SaveRound", "SaveOther");
    ASSERT_TRUE(SaveToDisc(Objects.Other, Objects.Ext, "SaveOther.u"));
    ASSERT_TRUE(SaveToDisc(Objects.Pkg, Objects.Level, "SaveRound.u"));
    EXPECT_EQ(Objects.Pkg->PackageFlags & 1u, 1u);

    // Under another package name, Level, A and B load as new objects, while Ext still resolves to
    // the one in memory because its package keeps its name. The reference checks below rely on
    // both.
    UObject* Back = UObject::LoadPackage(UObject::CreatePackage(nullptr, "SaveBack"), "SaveRound.u", LOAD_Throw);
    ASSERT_NE(Back, nullptr);
    USaveObj* Level = FindObject<USaveObj>(Back, "Level");
    USaveObj* A = FindObject<USaveObj>(Back, "A");
    USaveObj* B = FindObject<USaveObj>(Back, "B");
    ASSERT_TRUE(Level && A && B);
    EXPECT_EQ(FindObject<USaveObj>(Back, "Scratch"), nullptr);
    EXPECT_EQ(FindObject<USaveObj>(Back, "Unreached"), nullptr);

    EXPECT_STREQ(*Level->Label, "Alpha");
    EXPECT_STREQ(*A->Label, "Beta");
    EXPECT_STREQ(*B->Label, "Gamma");
    EXPECT_EQ(Level->Refs[0], A);
    EXPECT_EQ(Level->Refs[2], B);
    EXPECT_EQ(A->Refs[0], B);
    EXPECT_EQ(A->Refs[1], Objects.Ext);
    EXPECT_EQ(B->Refs[0], Objects.Ext);
    // Transient objects are not saved, so the reference to Scratch comes back null while its
    // neighbours keep their slots.
    EXPECT_EQ(B->Refs[1], nullptr);
    EXPECT_EQ(B->Refs[2], Objects.Ext);

    const USaveObj* Pairs[][2] = {{Objects.Level, Level}, {Objects.A, A}, {Objects.B, B}};
    for (const auto& Pair : Pairs)
        EXPECT_EQ(Pair[1]->GetFlags() & RF_Load, Pair[0]->GetFlags() & RF_Load) << Pair[0]->GetName();
    EXPECT_EQ(B->GetFlags() & (OF_LoadForServer | OF_NotForServer), (DWORD)OF_NotForServer);
    EXPECT_TRUE(A->GetFlags() & OF_Standalone);
}

TEST_F(SaveTest, TablesSummaryAndReferenceBytes)
{
    FRoundTrip Objects("SaveBytes", "SaveBytesOther");
    ASSERT_TRUE(SaveToDisc(Objects.Other, Objects.Ext, "SaveBytesOther.u"));
    ASSERT_TRUE(SaveToDisc(Objects.Pkg, Objects.Level, "SaveBytes.u"));
    const std::vector<uint8_t> File = ReadTestFile("SaveBytes.u");

    ULinkerLoad* Linker =
        ULinkerLoad::Open(UObject::CreatePackage(nullptr, "SaveBytesView"), "SaveBytes.u", LOAD_NoVerify);
    // One generation, no extended version word: the rewritten summary is
    // as long as the placeholder, and its generation has the final counts.
    EXPECT_EQ(Linker->Summary.NameOffset, 56 + 8);
    // Nine 32-bit fields, the 16-byte GUID and the generation count make 36 + 16 + 4 = 56 bytes.
    // One generation's export and name counts add 8, so the name table starts at 64.
    ASSERT_EQ(Linker->Summary.Generations.Num(), 1);
    EXPECT_EQ(Linker->Summary.Generations(0).ExportCount, 3);
    EXPECT_EQ(Linker->Summary.Generations(0).NameCount, Linker->Summary.NameCount);

    // Only the reached objects of the package are exported; Ext comes in
    // with every outer up to its package.
    std::set<std::string> Exports, Imports;
    for (INT i = 0; i < Linker->ExportMap.Num(); i++)
        Exports.insert(*Linker->ExportMap(i).ObjectName);
    for (INT i = 0; i < Linker->ImportMap.Num(); i++)
        Imports.insert(*Linker->GetImportFullName(i));
    EXPECT_EQ(Exports, (std::set<std::string>{"Level", "A", "B"}));
    EXPECT_EQ(Imports, (std::set<std::string>{"Class LoadTest.SaveObj", "Package LoadTest",
                                              "SaveObj SaveBytesOther.Grp.Ext", "Package SaveBytesOther.Grp",
                                              "Package SaveBytesOther"}));
    // Most used first: B (two references), A (one), Level (none).
    const char* Order[] = {"B", "A", "Level"};
    for (INT i = 0; i < 3; i++)
        EXPECT_STREQ(*Linker->ExportMap(i).ObjectName, Order[i]) << i;

    // B's data: end of properties, label, Ext, none, Ext. The null
    // reference is the single byte 0.
    INT Ext = 0;
    // The position of Ext depends on how the saver orders the imports, so it is looked up by name.
    // If it is missing, the index ends at Num and the assert stops the test before it is used.
    while (Ext < Linker->ImportMap.Num() && Linker->ImportMap(Ext).ObjectName != FName("Ext"))
        Ext++;
    ASSERT_LT(Ext, Linker->ImportMap.Num());
    const FObjectExport& BExport = Linker->ExportMap(0);
    // Five items of one byte each: a compact index below 64 fits in the six low bits of its first
    // byte, where 0x80 is the sign and 0x40 marks a following byte. If Ext is import 0, its
    // reference is -1 and the byte is 0x81.
    ASSERT_EQ(BExport.SerialSize, 5);
    const uint8_t* Data = File.data() + BExport.SerialOffset;
    EXPECT_EQ(Data[2], 0x80 | (Ext + 1)); // the compact index -(Ext + 1)
    EXPECT_EQ(Data[3], 0x00);
    EXPECT_EQ(Data[4], Data[2]);
}

TEST_F(SaveTest, InMemoryFileDiffersFromTheHostFileOnlyInItsGuid)
{
    FRoundTrip Objects("SaveMem", "SaveMemOther");
    ASSERT_TRUE(SaveToDisc(Objects.Other, Objects.Ext, "SaveMemOther.u"));
    ASSERT_TRUE(SaveToDisc(Objects.Pkg, Objects.Level, "SaveMem.u"));
    ASSERT_TRUE(UObject::SavePackage(Objects.Pkg, Objects.Level, 0, "Game1.osa", GNull));
    std::vector<uint8_t> Host = ReadTestFile("SaveMem.u");
    std::vector<uint8_t> Mem = ReadMemFile();
    ASSERT_EQ(Host.size(), Mem.size());
    // The GUID: 16 bytes after the nine 32-bit fields.
    std::fill(Host.begin() + 36, Host.begin() + 52, 0);
    // The range runs from 9 * 4 = 36 up to, but not including, 36 + 16 = 52. The two saves may
    // differ in their GUIDs, so both are blanked before the comparison.
    std::fill(Mem.begin() + 36, Mem.begin() + 52, 0);
    EXPECT_TRUE(Host == Mem);

    UObject* Back = UObject::LoadPackage(UObject::CreatePackage(nullptr, "SaveMemBack"), "", LOAD_Throw);
    ASSERT_NE(Back, nullptr);
    EXPECT_NE(FindObject<USaveObj>(Back, "B"), nullptr);
}

TEST_F(SaveTest, FixtureWriterAndSaverLoadToTheSameObjects)
{
    // P -> Q -> P, and R with no reference.
    FLoadObjPackage Fixture;
    // The 2 is a forward reference to the second export, Q, which is added next. References count
    // exports from 1, because 0 means none, as R shows.
    const int32_t P = Fixture.Obj("P", 2);
    Fixture.Obj("Q", P);
    Fixture.Obj("R", 0);
    WriteTestFile("SaveFix.u", Fixture.Build());
    UObject* FromFixture = UObject::LoadPackage(UObject::CreatePackage(nullptr, "SaveFixA"), "SaveFix.u", LOAD_Throw);
    ASSERT_NE(FromFixture, nullptr);

    // Every public object is a root: R is saved too.
    ASSERT_TRUE(SaveToDisc(FromFixture, nullptr, "SaveFixSaved.u", OF_Public));
    UObject* FromSaver =
        UObject::LoadPackage(UObject::CreatePackage(nullptr, "SaveFixB"), "SaveFixSaved.u", LOAD_Throw);
    ASSERT_NE(FromSaver, nullptr);

    for (const char* Name : {"P", "Q", "R"})
    {
        ULoadObj* Fixed = FindObject<ULoadObj>(FromFixture, Name);
        ULoadObj* Saved = FindObject<ULoadObj>(FromSaver, Name);
        ASSERT_TRUE(Fixed && Saved) << Name;
        EXPECT_EQ(Saved->GetClass(), Fixed->GetClass());
        EXPECT_EQ(Saved->GetFlags() & RF_Load, Fixed->GetFlags() & RF_Load) << Name;
        // The two loads made separate objects, so references are compared by name, with "null"
        // standing for no reference.
        EXPECT_STREQ(Saved->Ref ? Saved->Ref->GetName() : "null", Fixed->Ref ? Fixed->Ref->GetName() : "null");
    }
    // The same names, besides the saved package's own (the outer of every
    // export).
    ULinkerLoad* FixedLinker = ULinkerLoad::Open(UObject::CreatePackage(nullptr, "SaveFixViewA"), "SaveFix.u", 0);
    ULinkerLoad* SavedLinker =
        ULinkerLoad::Open(UObject::CreatePackage(nullptr, "SaveFixViewB"), "SaveFixSaved.u", 0);
    std::set<std::string> Expected = TableNames(FixedLinker);
    Expected.insert("SaveFixA");
    EXPECT_EQ(TableNames(SavedLinker), Expected);
}

// The old file exports CA, CB and CC at 0, 1 and 2. The new package lacks CB and adds CD, so CA
// and CC stay at 0 and 2, slot 1 becomes an empty export named None, and CD is appended at 3.
TEST_F(SaveTest, ConformingKeepsTheOldIndices)
{
    UPackage* Old = UObject::CreatePackage(nullptr, "SaveConfOld");
    for (const char* Name : {"CA", "CB", "CC"})
        Make(Old, Name);
    ASSERT_TRUE(SaveToDisc(Old, nullptr, "SaveConf1.u", OF_Public));
    ULinkerLoad* Conform = ULinkerLoad::Open(UObject::CreatePackage(nullptr, "SaveConfOldView"), "SaveConf1.u", 0);

    UObject* New = UObject::CreatePackage(nullptr, "SaveConfNew");
    for (const char* Name : {"CD", "CC", "CA"})
        Make(New, Name);
    ASSERT_TRUE(SaveToDisc(New, nullptr, "SaveConf2.u", OF_Public, Conform));

    ULinkerLoad* Linker = ULinkerLoad::Open(UObject::CreatePackage(nullptr, "SaveConfView"), "SaveConf2.u", 0);
    ASSERT_EQ(Linker->ExportMap.Num(), 4);
    const char* Order[] = {"CA", "None", "CC", "CD"};
    for (INT i = 0; i < 4; i++)
        EXPECT_STREQ(*Linker->ExportMap(i).ObjectName, Order[i]) << i;
    EXPECT_EQ(Linker->ExportMap(1).SerialSize, 0);
    EXPECT_EQ(Linker->Summary.Guid, Conform->Summary.Guid);
    ASSERT_EQ(Linker->Summary.Generations.Num(), 2);
    EXPECT_EQ(Linker->Summary.Generations(1).ExportCount, 4);
    // The old names keep their positions. Those the new file no longer uses
    // (CB, the old package's name) hold theirs too, without load flags, so
    // a loader reads them as None.
    ASSERT_GE(Linker->NameMap.Num(), Conform->NameMap.Num());
    INT Unused = 0;
    // An entry that was already None in the old table is not counted as unused, but must match
    // like the others. A name that changed to anything except None fails in the else branch.
    for (INT i = 0; i < Conform->NameMap.Num(); i++)
        if (Linker->NameMap(i) == FName(NAME_None) && Conform->NameMap(i) != FName(NAME_None))
            Unused++;
        else
            EXPECT_EQ(Linker->NameMap(i), Conform->NameMap(i)) << i;
    EXPECT_EQ(Unused, 2);
}

TEST_F(SaveTest, UnreachedReferencesAndFailedWritesLeaveTheOldFile)
{
    UPackage* Pkg = UObject::CreatePackage(nullptr, "SaveFail");
    USaveObj* Root = Make(Pkg, "Root");
    ASSERT_TRUE(SaveToDisc(Pkg, Root, "SaveFail.u"));
    const std::vector<uint8_t> Good = ReadTestFile("SaveFail.u");

    FName Hidden("SaveNeverTagged");
    UObject* Stranger = Make(UObject::CreatePackage(nullptr, "SaveStranger"), "Stranger");
    struct FCase
    {
        const char* What;
        FName* Name;
        UObject** Object;
    } Cases[] = {{"name", &Hidden, nullptr}, {"object", nullptr, &Stranger}};
    for (const FCase& Case : Cases)
    {
        // Both pointers are set in each round, so the null in one case clears what the previous
        // case left and each save has a single cause of failure.
        USaveObj::SneakName = Case.Name;
        USaveObj::SneakObject = Case.Object;
        EXPECT_FALSE(SaveToDisc(Pkg, Root, "SaveFail.u")) << Case.What;
        // The old bytes must survive, so the saver cannot write straight over the existing file
        // before it knows the save succeeded.
        EXPECT_TRUE(ReadTestFile("SaveFail.u") == Good) << Case.What;
        // The in-memory file: no half-written file is left to read.
        EXPECT_FALSE(UObject::SavePackage(Pkg, Root, 0, "Game2.osa", GNull)) << Case.What;
        EXPECT_LT(GGetMemFileManager()->FileSize(""), 0) << Case.What;
    }
    // With the pointers cleared, the missing directory is the sole cause of the failure below, and
    // the last save can succeed.
    USaveObj::SneakName = nullptr;
    USaveObj::SneakObject = nullptr;

    // No temporary file stays behind, and a file that cannot be made fails.
    for (const auto& Entry : std::filesystem::directory_iterator(GTestRoot))
        EXPECT_EQ(Entry.path().filename().string().find(".tmp"), std::string::npos) << Entry.path();
    EXPECT_FALSE(SaveToDisc(Pkg, Root, "NoSuchDir/SaveFail.u"));
    EXPECT_TRUE(SaveToDisc(Pkg, Root, "SaveFail.u"));
}

// This misuse must end in a fatal error, whose text FatalMessage returns, and not in the false
// result a failed write gives.
TEST_F(SaveTest, ExportInsideTheTransientPackageIsFatal)
{
    USaveObj* Loose = Make(UObject::GetTransientPackage(), "SaveLoose");
    const std::string Message = FatalMessage(
        [&] { UObject::SavePackage(UObject::GetTransientPackage(), Loose, 0, "SaveLoose.u", GNull); });
    EXPECT_NE(Message.find("SaveLoose"), std::string::npos) << Message;
}
} // namespace
