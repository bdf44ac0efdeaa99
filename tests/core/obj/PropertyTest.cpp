/*
 * Checks how properties are laid out in memory, stored as tagged binary data, written as text,
 * copied and packed for the network. The usual pattern is to make a struct, add properties, link
 * it so that offsets are assigned, and use a zeroed byte vector of its size as one value,
 * addressed through each property's offset. Saves and loads run through in-memory archives, so
 * exact bytes can be compared or supplied by hand. Strings and arrays placed in such a vector own
 * separate storage that the vector does not release, hence the DestroyValues calls after tests
 * that fill them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "ObjTestSupport.h"
#include "core/XnPropertyTag.h"
#include "tests/fixtures/NameArchive.h"
#include "tests/fixtures/StructFixture.h"

namespace
{
// The copy lets a whole archive be compared with a literal byte list in a single expectation.
std::vector<BYTE> Bytes(const TArray<BYTE>& A)
{
    return std::vector<BYTE>(A.GetTypedData(), A.GetTypedData() + A.Num());
}
} // namespace

TEST(PropertyLayout, BooleansShareWordsAndVectorsAlignTo16)
{
    // The first 32 booleans fill one 32-bit word at offset 0, and the 33rd opens a new word at
    // offset 4 with mask 1.
    UStruct* S = MakeStruct("BoolHolder");
    std::vector<UBoolProperty*> Bools;
    for (INT i = 0; i < 33; i++)
        Bools.push_back(AddProp<UBoolProperty>(S, ("B" + std::to_string(i)).c_str()));
    // An integer between booleans ends the sharing. After gets its own word at 12, although the
    // word at 4 still has 31 unused bits.
    UIntProperty* Between = AddProp<UIntProperty>(S, "Between");
    UBoolProperty* After = AddProp<UBoolProperty>(S, "After");
    LinkStruct(S);
    for (INT i = 0; i < 32; i++)
    {
        EXPECT_EQ(Bools[i]->Offset, 0);
        EXPECT_EQ(Bools[i]->BitMask, 1u << i);
    }
    EXPECT_EQ(Bools[32]->Offset, 4);
    EXPECT_EQ(Bools[32]->BitMask, 1u);
    EXPECT_EQ(Between->Offset, 8);
    EXPECT_EQ(After->Offset, 12);
    EXPECT_EQ(After->BitMask, 1u);

    UStruct* Vector = MakeStruct("Vector");
    AddProp<UFloatProperty>(Vector, "X");
    AddProp<UFloatProperty>(Vector, "Y");
    AddProp<UFloatProperty>(Vector, "Z");
    LinkStruct(Vector);
    UStruct* Holder = MakeStruct("VectorHolder");
    // A single byte in front shows the alignment. Three floats need 12 bytes, yet the vector takes
    // 16 and starts on a multiple of 16: the byte is at 0, Location at 16, and the holder ends at
    // 32.
    AddProp<UByteProperty>(Holder, "Lead");
    UStructProperty* V = AddProp<UStructProperty>(Holder, "Location");
    V->Struct = Vector;
    LinkStruct(Holder);
    EXPECT_TRUE(Holder->StructFlags & STRUCT_Align16);
    EXPECT_EQ(V->Offset, 16);
    EXPECT_EQ(V->ElementSize, 16);
    EXPECT_EQ(Holder->PropertiesSize, 32);

    // Host sizes: strings, arrays and references take their C++ layout.
    UStruct* Refs = MakeStruct("RefHolder");
    AddProp<UIntProperty>(Refs, "Count");
    UStrProperty* Str = AddProp<UStrProperty>(Refs, "Text");
    UObjectProperty* Obj = AddProp<UObjectProperty>(Refs, "Target");
    LinkStruct(Refs);
    // Count ends at 4, and the string starts at 8 because of its pointer alignment.
    EXPECT_EQ(Str->Offset, 8);
    EXPECT_EQ(Str->ElementSize, (INT)sizeof(FString));
    EXPECT_EQ(Obj->Offset, 8 + (INT)sizeof(FString));
    EXPECT_TRUE(Str->PropertyFlags & PF_NeedsConstruct);
    // Linking also threads the properties into chains by need. The string heads the chain of
    // values to construct and the object the chain of references; the plain integer heads neither.
    EXPECT_EQ(Refs->ConstructChain, Str);
    EXPECT_EQ(Refs->ReferenceChain, Obj);

    UStruct* BadBools = MakeStruct("BoolArray");
    AddProp<UBoolProperty>(BadBools, "Flags", 4);
    // A boolean is a single bit of a shared word, so a static array of four has no layout. Linking
    // from code treats that as fatal.
    EXPECT_NE(FatalMessage([&] { LinkStruct(BadBools); }).find("boolean static array"), std::string::npos);
    // Loaded, the same layout fails the load instead.
    UStruct* LoadedBools = MakeStruct("LoadedBoolArray");
    AddProp<UBoolProperty>(LoadedBools, "Flags", 4);
    TArray<BYTE> Nothing;
    // The reader holds no bytes. It tells Link that the struct comes from a load, and it receives
    // the error flag in place of a fatal error.
    FNameReader Loading(Nothing);
    LoadedBools->Link(Loading, 1);
    EXPECT_TRUE(Loading.CriticalErrorFlag);
}

TEST(TaggedProperties, TagBytes)
{
    // Property names with fixed indices below 64 store as one byte.
    UStruct* S = MakeStruct("TagBytes");
    UBoolProperty* Flag = AddProp<UBoolProperty>(S, "Core");
    AddProp<UIntProperty>(S, "Engine");
    AddProp<UIntProperty>(S, "Editor", 3);
    LinkStruct(S);
    std::vector<BYTE> Data(S->PropertiesSize, 0);
    const INT Value = 0x01020304;
    // Editor is the last property, so the final four bytes are its element 2. The layout is the
    // boolean at 0, Engine at 4 and Editor at 8, 12 and 16, with 20 bytes in all.
    appMemcpy(&Data[S->PropertiesSize - 4], &Value, 4);

    FNameWriter Out;
    // With no defaults to compare, zero values are written too. Each item is a name index, an info
    // byte and the value. The low four bits of the info byte give the type, the next three a size
    // code, and the top bit marks an array index: 0x22 is an integer of 4 bytes and 0xA2 the same
    // with an index following. In 0x53 the size code says that the size is in the next byte.
    S->SerializeTaggedProperties(Out, Data.data(), nullptr);
    const std::vector<BYTE> Expected = {0x14, 0x53, 0x00,                         // bool false
                                        0x15, 0x22, 0, 0, 0, 0,                   // int
                                        0x16, 0x22, 0, 0, 0, 0,                   // static element 0
                                        0x16, 0xA2, 0x01, 0, 0, 0, 0,             // element 1
                                        0x16, 0xA2, 0x02, 0x04, 0x03, 0x02, 0x01, // element 2
                                        0x00};
    EXPECT_EQ(Bytes(Out.Bytes), Expected);

    Data[Flag->Offset] = 1;
    FNameWriter True;
    S->SerializeTaggedProperties(True, Data.data(), nullptr);
    // A boolean has no value bytes. Its state is the top bit of the info byte, so 0x53 becomes
    // 0xD3.
    EXPECT_EQ(True.Bytes(1), 0xD3);

    struct Case
    {
        INT Index;
        std::vector<BYTE> Stored;
    };
    // An array index takes one, two or four bytes, with the high byte first. 3 is stored as 03,
    // 200 is 0xC8 and gets the marker 0x80 in front, and 20000 is 0x4E20 and is stored as four
    // bytes that begin with 0xC0.
    for (const Case& C : {Case{3, {0x03}}, Case{200, {0x80, 0xC8}}, Case{20000, {0xC0, 0x00, 0x4E, 0x20}}})
    {
        FPropertyTag Tag;
        Tag.Name = FName(NAME_Core);
        Tag.Type = NAME_IntProperty;
        // The info byte is set by hand. Its top bit makes the archive write and read the index.
        Tag.Info = 0xA2;
        Tag.ArrayIndex = C.Index;
        FNameWriter W;
        W << Tag;
        std::vector<BYTE> Want = {0x14, 0xA2};
        Want.insert(Want.end(), C.Stored.begin(), C.Stored.end());
        EXPECT_EQ(Bytes(W.Bytes), Want);
        FNameReader R(W.Bytes);
        FPropertyTag Back;
        R << Back;
        EXPECT_EQ(Back.ArrayIndex, C.Index);
    }
}

TEST(TaggedProperties, UnknownAndRetypedTagsAreSkippedBySize)
{
    UStruct* S = MakeStruct("SkipTarget");
    AddProp<UBoolProperty>(S, "Core");
    UIntProperty* Engine = AddProp<UIntProperty>(S, "Engine");
    UFloatProperty* Ratio = AddProp<UFloatProperty>(S, "Gameplay");
    LinkStruct(S);
    TArray<BYTE> Stored;
    // The reader may advance just by the size each tag gives. One byte too few or too many would
    // make it take value bytes for names, and Engine, placed after the items it must skip, would
    // not come out as 7.
    const BYTE Raw[] = {0x17, 0x52, 0x03, 'a', 'b', 'c', // "Gameplay" with the wrong type, 3 bytes
                        0x14, 0x22, 9, 9, 9, 9,          // "Core" stored as an int: retyped
                        0x16, 0x22, 1, 2, 3, 4,          // "Editor": no such property
                        0x17, 0x01, 200,                 // a byte tag into the float
                        0x15, 0x22, 7, 0, 0, 0,          // "Engine" = 7
                        0x00};
    for (BYTE B : Raw)
        Stored.AddItem(B);
    std::vector<BYTE> Data(S->PropertiesSize, 0);
    FNameReader In(Stored);
    S->SerializeTaggedProperties(In, Data.data(), nullptr);
    EXPECT_FALSE(In.ErrorFlag);
    // The offset at the end of the data shows that the closing zero name was consumed as well.
    EXPECT_EQ(In.Offset, Stored.Num());
    INT EngineValue;
    FLOAT RatioValue;
    appMemcpy(&EngineValue, &Data[Engine->Offset], 4);
    appMemcpy(&RatioValue, &Data[Ratio->Offset], 4);
    EXPECT_EQ(EngineValue, 7);
    // Not each type mismatch is skipped. A byte stored for a float is converted by value, so 200
    // arrives as 200.0; the integer tag for the same property earlier in the data was dropped.
    EXPECT_EQ(RatioValue, 200.0f);
    // This is the word of the boolean Core. The integer stored under that name was skipped, so no
    // bit was set.
    EXPECT_EQ(Data[0], 0);
}

TEST(TaggedProperties, ObjectsWriteOnlyWhatDiffersAndLoadBack)
{
    UStruct* Holder = MakeStruct("Plain");
    UClass* Class = UTestObj::StaticClass();
    UObject* Obj = UObject::StaticConstructObject(Class, UObject::GetTransientPackage(), FName("Tagged"));
    FNameWriter Out;
    // A fresh object equals its class defaults, so no property is written and just the zero name
    // that ends the list remains.
    Obj->Serialize(Out);
    EXPECT_EQ(Bytes(Out.Bytes), std::vector<BYTE>{0x00});

    // Every kind through a save and a load.
    UStruct* S = MakeStruct("AllKinds");
    UStrProperty* Str = AddProp<UStrProperty>(S, "Str");
    UNameProperty* Nm = AddProp<UNameProperty>(S, "Nm");
    UObjectProperty* Ref = AddProp<UObjectProperty>(S, "Ref");
    Ref->PropertyClass = UObject::StaticClass();
    UArrayProperty* Arr = AddProp<UArrayProperty>(S, "Arr");
    // The element property is owned by the array property and has to be set before linking.
    Arr->Inner = (UProperty*)UObject::StaticConstructObject(UIntProperty::StaticClass(), Arr, FName("ArrInner"));
    UStructProperty* Sub = AddProp<UStructProperty>(S, "Sub");
    Sub->Struct = Holder;
    AddProp<UIntProperty>(Holder, "Deep");
    // The inner struct is linked first, because the outer one needs its final size to place Sub
    // and whatever comes after it.
    LinkStruct(Holder);
    LinkStruct(S);

    std::vector<BYTE> Data(S->PropertiesSize, 0), Loaded(S->PropertiesSize, 0);
    ASSERT_NE(Str->ImportText("Hello", &Data[Str->Offset], 0), nullptr);
    ASSERT_NE(Nm->ImportText("SomeName", &Data[Nm->Offset], 0), nullptr);
    *(UObject**)&Data[Ref->Offset] = Obj;
    ASSERT_NE(Arr->ImportText("(1,2,3)", &Data[Arr->Offset], 0), nullptr);
    ASSERT_NE(Sub->ImportText("(Deep=5)", &Data[Sub->Offset], 0), nullptr);

    FNameWriter Saved;
    S->SerializeTaggedProperties(Saved, Data.data(), nullptr);
    FNameReader In(Saved.Bytes);
    S->SerializeTaggedProperties(In, Loaded.data(), nullptr);
    EXPECT_FALSE(In.ErrorFlag);
    // Each value is compared through its own property. Comparing raw bytes would fail, since the
    // loaded string and array hold pointers to storage of their own.
    for (TFieldIterator<UProperty> It(S); It; ++It)
        EXPECT_TRUE(It->Identical(&Data[It->Offset], &Loaded[It->Offset])) << It->GetName();
    DestroyValues(S, Data.data());
    DestroyValues(S, Loaded.data());
}

TEST(TaggedProperties, HugeArrayCountsFailTheLoad)
{
    UStruct* S = MakeStruct("HugeArray");
    UArrayProperty* Arr = AddProp<UArrayProperty>(S, "Core");
    Arr->Inner = (UProperty*)UObject::StaticConstructObject(UIntProperty::StaticClass(), Arr, FName("HugeInner"));
    LinkStruct(S);
    // Both cases load into the same block, so the first one has to leave the array empty for the
    // second to start clean.
    std::vector<BYTE> Data(S->PropertiesSize, 0);
    struct Case
    {
        std::vector<BYTE> Stored;
    };
    // A count of 2^27 elements in a 10-byte file; an element index of 20,000
    // for an int tag into the array.
    const Case Cases[] = {{{0x14, 0x59, 0x05, 0x40, 0x80, 0x80, 0x80, 0x01, 0x00, 0x00}},
                          {{0x14, 0xA2, 0xC0, 0x00, 0x4E, 0x20, 1, 0, 0, 0, 0x00}}};
    // The count is a compact index. Its first byte, 0x40, holds six zero bits and a continue mark;
    // each of the three 0x80 bytes adds seven zero bits; and 0x01 lands at bit 27. Five bytes thus
    // claim 134,217,728 elements.
    for (const Case& C : Cases)
    {
        TArray<BYTE> Stored;
        for (BYTE B : C.Stored)
            Stored.AddItem(B);
        FNameReader In(Stored);
        S->SerializeTaggedProperties(In, Data.data(), nullptr);
        // The load has to be given up before the array is sized from the stored number, so the
        // array still has no elements.
        EXPECT_TRUE(In.CriticalErrorFlag);
        EXPECT_EQ(((FArray*)&Data[Arr->Offset])->Num(), 0);
    }
}

// A stored reference to an object of another class (damaged or edited data)
// loads as None: native code reads the value as its declared class.
TEST(TaggedProperties, ReferencesOfTheWrongClassLoadAsNone)
{
    UStruct* S = MakeStruct("TypedRefs");
    UObjectProperty* Ref = AddProp<UObjectProperty>(S, "Typed");
    Ref->PropertyClass = UTestObj::StaticClass();
    UClassProperty* ClassRef = AddProp<UClassProperty>(S, "TypedClass");
    // Two filters apply to a class reference: the stored object must itself be a class, and that
    // class must derive from MetaClass.
    ClassRef->PropertyClass = UClass::StaticClass();
    ClassRef->MetaClass = UTestObj::StaticClass();
    LinkStruct(S);
    UObject* Pkg = UObject::GetTransientPackage();
    UObject* Sub = UObject::StaticConstructObject(UTestSub::StaticClass(), Pkg, FName("RightKind"));
    UObject* Other = UObject::StaticConstructObject(UTestOther::StaticClass(), Pkg, FName("WrongKind"));
    struct Case
    {
        UObject* Stored;
        UObject* StoredClass;
        UObject* Loaded;
        UObject* LoadedClass;
    };
    // In the second row the object and the class are both unrelated to UTestObj. The third row
    // stores an ordinary object where a class is expected, and it is refused although that object
    // is a UTestObj.
    const Case Cases[] = {
        {Sub, UTestSub::StaticClass(), Sub, UTestSub::StaticClass()},
        {Other, UTestOther::StaticClass(), nullptr, nullptr},
        {Other, Sub, nullptr, nullptr},
    };
    for (const Case& C : Cases)
    {
        // Written through a property of no declared class, read back through the typed ones.
        std::vector<BYTE> Data(S->PropertiesSize, 0);
        // The declared classes are taken off for the save, so that even a wrong reference reaches
        // the file as it stands.
        UClass* SavedClass = Ref->PropertyClass;
        UClass* SavedMeta = ClassRef->MetaClass;
        Ref->PropertyClass = nullptr;
        ClassRef->MetaClass = nullptr;
        ClassRef->PropertyClass = nullptr;
        *(UObject**)&Data[Ref->Offset] = C.Stored;
        *(UObject**)&Data[ClassRef->Offset] = C.StoredClass;
        FNameWriter Saved;
        S->SerializeTaggedProperties(Saved, Data.data(), nullptr);
        // They go back on before the load, because the filtering under test happens on reading.
        Ref->PropertyClass = SavedClass;
        ClassRef->MetaClass = SavedMeta;
        ClassRef->PropertyClass = UClass::StaticClass();

        std::vector<BYTE> Loaded(S->PropertiesSize, 0);
        FNameReader In(Saved.Bytes);
        S->SerializeTaggedProperties(In, Loaded.data(), nullptr);
        // A reference of the wrong class is dropped without an error, so the rest of the data
        // still loads.
        EXPECT_FALSE(In.ErrorFlag);
        EXPECT_EQ(*(UObject**)&Loaded[Ref->Offset], C.Loaded) << C.Stored->GetName();
        EXPECT_EQ(*(UObject**)&Loaded[ClassRef->Offset], C.LoadedClass) << C.StoredClass->GetName();
    }

    // Text naming an object of another class by its path reads as None too.
    std::vector<BYTE> Data(S->PropertiesSize, 0);
    // The result is not null because the text itself was well formed and was consumed. The value
    // is what shows the refusal.
    ASSERT_NE(Ref->ImportText("TestOther'Transient.WrongKind'", &Data[Ref->Offset], 0), nullptr);
    EXPECT_EQ(*(UObject**)&Data[Ref->Offset], nullptr);
    ASSERT_NE(Ref->ImportText("TestSub'Transient.RightKind'", &Data[Ref->Offset], 0), nullptr);
    EXPECT_EQ(*(UObject**)&Data[Ref->Offset], Sub);
}

TEST(PropertyText, ScalarAndArrayForms)
{
    UStruct* S = MakeStruct("TextForms");
    UFloatProperty* F = AddProp<UFloatProperty>(S, "F");
    UByteProperty* B = AddProp<UByteProperty>(S, "B");
    UIntProperty* I = AddProp<UIntProperty>(S, "I");
    UBoolProperty* Flag = AddProp<UBoolProperty>(S, "Flag");
    UArrayProperty* Arr = AddProp<UArrayProperty>(S, "Arr");
    Arr->Inner = (UProperty*)UObject::StaticConstructObject(UIntProperty::StaticClass(), Arr, FName("TextInner"));
    LinkStruct(S);
    std::vector<BYTE> Data(S->PropertiesSize, 0);
    std::vector<char> Text(PROPERTY_TEXT_SIZE);

    const FLOAT One = 1.0f;
    appMemcpy(&Data[F->Offset], &One, 4);
    F->ExportTextItem(Text.data(), &Data[F->Offset], nullptr, 0);
    EXPECT_STREQ(Text.data(), "1.000000");
    // ImportText returns the first character it did not use, so a caller reading a list can go on
    // from the comma. A null result means failure.
    const char* Rest = F->ImportText("2.5,3", &Data[F->Offset], 0);
    ASSERT_NE(Rest, nullptr);
    EXPECT_STREQ(Rest, ",3");
    EXPECT_EQ(*(FLOAT*)&Data[F->Offset], 2.5f);

    // The number is cut to a byte without complaint: 300 - 256 = 44.
    ASSERT_NE(B->ImportText("300", &Data[B->Offset], 0), nullptr);
    EXPECT_EQ(Data[B->Offset], 44);
    EXPECT_EQ(B->ImportText("x", &Data[B->Offset], 0), nullptr);
    const char* Word = "word";
    // An integer without digits is not a failure here, unlike the byte above. The result is the
    // unchanged start pointer, so a caller cannot take a non-null result as proof that anything
    // was read.
    EXPECT_EQ(I->ImportText(Word, &Data[I->Offset], 0), Word);

    for (const char* Yes : {"true", "TRUE", "1"})
    {
        // The bit is cleared before each word, so a text that is accepted but not stored cannot
        // pass on the result of the one before.
        Data[Flag->Offset] = 0;
        EXPECT_NE(Flag->ImportText(Yes, &Data[Flag->Offset], 0), nullptr) << Yes;
        EXPECT_EQ(Data[Flag->Offset] & 1, 1) << Yes;
    }
    // The text is compared as a word and not as a number, so 01 is refused even though 1 is
    // accepted.
    for (const char* No : {"yes", "01"})
        EXPECT_EQ(Flag->ImportText(No, &Data[Flag->Offset], 0), nullptr) << No;

    char Token[16];
    // Inside quotes a backslash takes two hexadecimal digits: 5a is 90, the code of Z.
    ASSERT_NE(ReadToken("\"\\5a\"", Token, sizeof(Token)), nullptr);
    EXPECT_STREQ(Token, "Z");
    const char* Paren = "(x";
    // An opening parenthesis cannot start a token. The start pointer comes back, meaning that
    // nothing was read, and not the null of a failure.
    EXPECT_EQ(ReadToken(Paren, Token, sizeof(Token)), Paren);
    ASSERT_NE(ReadToken("Pkg.Name", Token, sizeof(Token)), nullptr);
    EXPECT_STREQ(Token, "Pkg");
    // A dot ends an unquoted token unless the last argument allows it, as object paths need.
    ASSERT_NE(ReadToken("Pkg.Name", Token, sizeof(Token), 1), nullptr);
    EXPECT_STREQ(Token, "Pkg.Name");

    ASSERT_NE(Arr->ImportText("(4,5)", &Data[Arr->Offset], 0), nullptr);
    EXPECT_EQ(((FArray*)&Data[Arr->Offset])->Num(), 2);
    // An import replaces the old contents, so empty parentheses remove the two elements read
    // before.
    ASSERT_NE(Arr->ImportText("()", &Data[Arr->Offset], 0), nullptr);
    EXPECT_EQ(((FArray*)&Data[Arr->Offset])->Num(), 0);
    Text[0] = 0;
    Arr->ExportTextItem(Text.data(), &Data[Arr->Offset], nullptr, 0);
    EXPECT_STREQ(Text.data(), "()");
}

TEST(PropertyText, ExportComparesWithDefaultsAndPortRules)
{
    UStruct* S = MakeStruct("ExportRules");
    UIntProperty* I = AddProp<UIntProperty>(S, "Value");
    UIntProperty* Hidden = AddProp<UIntProperty>(S, "Hidden");
    Hidden->PropertyFlags = PF_Transient;
    UIntProperty* ClassNamed = AddProp<UIntProperty>(S, "Class");
    UDelegateProperty* D = AddProp<UDelegateProperty>(S, "OnDone");
    LinkStruct(S);
    // Data is the value block and Delta, left at zero, plays the defaults.
    std::vector<BYTE> Data(S->PropertiesSize, 0), Delta(S->PropertiesSize, 0);
    std::vector<char> Text(PROPERTY_TEXT_SIZE);

    // A zero value against no default is not written; the same block always is.
    EXPECT_FALSE(I->ExportText(0, Text.data(), Data.data(), nullptr, 0));
    EXPECT_STREQ(Text.data(), "");
    // Passing the value block as its own default is a way to force the text out: even a zero that
    // equals its default is written as 0.
    EXPECT_TRUE(I->ExportText(0, Text.data(), Data.data(), Data.data(), 0));
    EXPECT_STREQ(Text.data(), "0");
    *(INT*)&Data[I->Offset] = 3;
    // The value 3 differs from the zero in Delta, so it is written.
    EXPECT_TRUE(I->ExportText(0, Text.data(), Data.data(), Delta.data(), 0));
    EXPECT_STREQ(Text.data(), "3");
    // A delegate compared with no default always differs.
    EXPECT_TRUE(D->ExportText(0, Text.data(), Data.data(), nullptr, 0));
    EXPECT_STREQ(Text.data(), "None::None");

    // Port tells whether a property takes part in text transfer. A transient property does so just
    // when it has a category, and a property named Class stays out even with one.
    EXPECT_TRUE(I->Port());
    EXPECT_FALSE(Hidden->Port());
    Hidden->Category = FName("Cat");
    EXPECT_TRUE(Hidden->Port());
    ClassNamed->Category = FName("Cat");
    EXPECT_FALSE(ClassNamed->Port());
}

TEST(PropertyText, StructsExportDifferencesAndSkipUnknownItems)
{
    UStruct* Inner = MakeStruct("TextInnerStruct");
    UIntProperty* Count = AddProp<UIntProperty>(Inner, "Count");
    UStrProperty* Label = AddProp<UStrProperty>(Inner, "Label");
    UIntProperty* Slots = AddProp<UIntProperty>(Inner, "Slots", 2);
    // Inner has to be linked before the struct that contains it, which needs its size.
    LinkStruct(Inner);
    UStruct* S = MakeStruct("TextOuterStruct");
    UStructProperty* P = AddProp<UStructProperty>(S, "Inner");
    P->Struct = Inner;
    LinkStruct(S);
    // The struct property takes this flag from its contents: the string inside needs construction,
    // so the whole value does.
    EXPECT_TRUE(P->PropertyFlags & PF_NeedsConstruct);

    std::vector<BYTE> Data(S->PropertiesSize, 0);
    std::vector<char> Text(PROPERTY_TEXT_SIZE);
    BYTE* Value = &Data[P->Offset];
    // Unknown names and indices out of range are skipped, not refused. The quoted a,b) must be
    // passed over as one item, or its comma and parenthesis would end the struct early. Slots has
    // two elements, so index 5 is ignored while index 1 is stored.
    const char* Rest = P->ImportText("(Count=4,Bogus=\"a,b)\",Slots[1]=6,Slots[5]=1,Label=\"Hi\"),tail", Value, 0);
    ASSERT_NE(Rest, nullptr);
    EXPECT_STREQ(Rest, ",tail");
    EXPECT_EQ(*(INT*)(Value + Count->Offset), 4);
    // Element 1 lies one 4-byte integer past the offset of the property.
    EXPECT_EQ(*(INT*)(Value + Slots->Offset + 4), 6);
    EXPECT_STREQ(**(FString*)(Value + Label->Offset), "Hi");

    Text[0] = 0;
    P->ExportText(0, Text.data(), Data.data(), nullptr, 0);
    // Just non-zero elements appear, in the order of declaration. Slots[0] is zero and is left
    // out, so Slots[1] carries its index.
    EXPECT_STREQ(Text.data(), "(Count=4,Label=\"Hi\",Slots[1]=6)");

    // The texts lack, in order, the opening parenthesis, the equals sign, a numeric index, the
    // outer closing parenthesis and the closing quote.
    for (const char* Bad : {"Count=1)", "(Count 1)", "(Slots[x]=1)", "(Bogus=(1)", "(Bogus=\"open)"})
        EXPECT_EQ(P->ImportText(Bad, Value, 0), nullptr) << Bad;
    DestroyValues(S, Data.data());
}

TEST(PropertyText, ReferencesAndEnumerations)
{
    UObject* Pkg = new (nullptr, FName("TexPkg")) UPackage;
    UObject* Tex = UObject::StaticConstructObject(UTestObj::StaticClass(), Pkg, FName("Tex"));
    UStruct* S = MakeStruct("RefText");
    UObjectProperty* Ref = AddProp<UObjectProperty>(S, "Ref");
    Ref->PropertyClass = UTestObj::StaticClass();
    UClassProperty* ClassRef = AddProp<UClassProperty>(S, "ClassRef");
    ClassRef->PropertyClass = UClass::StaticClass();
    ClassRef->MetaClass = UTestObj::StaticClass();
    UByteProperty* Kind = AddProp<UByteProperty>(S, "Kind");
    UEnum* Enum = (UEnum*)UObject::StaticConstructObject(UEnum::StaticClass(), S, FName("ERefKind"));
    // The position in the list is the stored value: RK_One is 0 and RK_Two is 1.
    Enum->Names.AddItem(FName("RK_One"));
    Enum->Names.AddItem(FName("RK_Two"));
    Kind->Enum = Enum;
    LinkStruct(S);
    std::vector<BYTE> Data(S->PropertiesSize, 0);
    std::vector<char> Text(PROPERTY_TEXT_SIZE);
    BYTE* RefValue = &Data[Ref->Offset];

    *(UObject**)RefValue = Tex;
    Ref->ExportTextItem(Text.data(), RefValue, nullptr, 0);
    EXPECT_STREQ(Text.data(), "TestObj'TexPkg.Tex'");
    *(UObject**)RefValue = nullptr;
    // The exported form, a class name and a quoted path, must read back to the same object, so the
    // reference is cleared first.
    ASSERT_NE(Ref->ImportText(Text.data(), RefValue, 0), nullptr);
    EXPECT_EQ(*(UObject**)RefValue, Tex);
    // The space after the path is consumed as well, which leaves the returned text at the comma.
    const char* Rest = Ref->ImportText("TexPkg.Tex ,next", RefValue, 0);
    ASSERT_NE(Rest, nullptr);
    EXPECT_STREQ(Rest, ",next");
    // None is a valid value in any letter case and clears the reference. A path that finds no
    // object is a failure and returns null.
    ASSERT_NE(Ref->ImportText("nOnE", RefValue, 0), nullptr);
    EXPECT_EQ(*(UObject**)RefValue, nullptr);
    EXPECT_EQ(Ref->ImportText("TexPkg.Missing", RefValue, 0), nullptr);

    // A class property keeps only classes derived from its meta class.
    UTestSub::StaticClass();
    // Called for its effect: a class record is built on first use, and the imports below can find
    // just those classes that already exist.
    UTestOther::StaticClass();
    BYTE* ClassValue = &Data[ClassRef->Offset];
    ASSERT_NE(ClassRef->ImportText("TestSub", ClassValue, 0), nullptr);
    EXPECT_EQ(*(UObject**)ClassValue, UTestSub::StaticClass());
    // The name is found, so the import itself succeeds, but TestOther does not derive from
    // UTestObj and is replaced by null.
    ASSERT_NE(ClassRef->ImportText("TestOther", ClassValue, 0), nullptr);
    EXPECT_EQ(*(UObject**)ClassValue, nullptr);
    // Class references go by the type name of object references, so a tag does not tell the two
    // apart.
    EXPECT_EQ(ClassRef->GetID(), NAME_ObjectProperty);

    BYTE* KindValue = &Data[Kind->Offset];
    ASSERT_NE(Kind->ImportText("RK_Two", KindValue, 0), nullptr);
    EXPECT_EQ(*KindValue, 1);
    *KindValue = 2;
    // The enumeration has two names, so the value 2 has none. The text written in its place is
    // refused on import and does not turn into some other value.
    Kind->ExportTextItem(Text.data(), KindValue, nullptr, 0);
    EXPECT_STREQ(Text.data(), "(INVALID)");
    EXPECT_EQ(Kind->ImportText(Text.data(), KindValue, 0), nullptr);
}

TEST(PropertyValues, ComparisonsAndCopies)
{
    UStruct* S = MakeStruct("ValueOps");
    UFloatProperty* F = AddProp<UFloatProperty>(S, "F");
    UStrProperty* Str = AddProp<UStrProperty>(S, "Str");
    UArrayProperty* Arr = AddProp<UArrayProperty>(S, "Arr");
    Arr->Inner = MakeInner<UStrProperty>(Arr, "ArrInnerStr");
    UObjectProperty* Owned = AddProp<UObjectProperty>(S, "Owned");
    Owned->PropertyClass = UTestObj::StaticClass();
    // Together these flags make the reference an owning one, which is copied by making a new
    // object. That is also why the property needs construction.
    Owned->PropertyFlags = PF_EditInline | PF_ExportObject;
    LinkStruct(S);
    EXPECT_TRUE(Owned->PropertyFlags & PF_NeedsConstruct);

    // The comparison follows floating-point rules and not bit patterns: 0.0 equals -0.0, a null
    // second value stands for zero, and NaN differs even from itself.
    const FLOAT Zero = 0.0f, NegZero = -0.0f, NaN = std::numeric_limits<FLOAT>::quiet_NaN();
    EXPECT_TRUE(F->Identical(&Zero, &NegZero));
    EXPECT_TRUE(F->Identical(&NegZero, nullptr));
    EXPECT_FALSE(F->Identical(&NaN, &NaN));

    std::vector<BYTE> A(S->PropertiesSize, 0), B(S->PropertiesSize, 0);
    ASSERT_NE(Str->ImportText("Mixed", &A[Str->Offset], 0), nullptr);
    ASSERT_NE(Str->ImportText("mIXED", &B[Str->Offset], 0), nullptr);
    // Strings compare without regard to letter case, so a change of case alone does not count as a
    // difference.
    EXPECT_TRUE(Str->Identical(&A[Str->Offset], &B[Str->Offset]));
    ASSERT_NE(Arr->ImportText("(\"x\",\"y\")", &A[Arr->Offset], 0), nullptr);

    // Copies own their storage; copying over an array releases what it held.
    ASSERT_NE(Arr->ImportText("(\"old\")", &B[Arr->Offset], 0), nullptr);
    Arr->CopyCompleteValue(&B[Arr->Offset], &A[Arr->Offset]);
    FArray* From = (FArray*)&A[Arr->Offset];
    FArray* To = (FArray*)&B[Arr->Offset];
    ASSERT_EQ(To->Num(), 2);
    // The first strings of the two arrays must not share characters. With a shared pointer,
    // destroying both blocks below would release the same storage twice.
    EXPECT_NE(((FString*)To->GetData())[0].GetData(), ((FString*)From->GetData())[0].GetData());
    EXPECT_TRUE(Arr->Identical(From, To));

    // An owning reference copies into a new object each time.
    UTestObj* Source = (UTestObj*)UObject::StaticConstructObject(UTestObj::StaticClass(),
                                                                  UObject::GetTransientPackage(), FName("Owned"));
    Source->Value = 11;
    *(UObject**)&A[Owned->Offset] = Source;
    // The target already holds a reference on the second copy, and still a further object is made,
    // with a name of its own. Source itself is not referred to by either copy.
    Owned->CopyCompleteValue(&B[Owned->Offset], &A[Owned->Offset]);
    UTestObj* First = *(UTestObj**)&B[Owned->Offset];
    Owned->CopyCompleteValue(&B[Owned->Offset], &A[Owned->Offset]);
    UTestObj* Second = *(UTestObj**)&B[Owned->Offset];
    ASSERT_NE(First, nullptr);
    EXPECT_NE(First, Source);
    EXPECT_NE(First, Second);
    // The new object takes its values from Source, as with a template.
    EXPECT_EQ(Second->Value, 11);
    EXPECT_NE(First->GetFName(), Second->GetFName());
    DestroyValues(S, A.data());
    DestroyValues(S, B.data());
    // From points into block A, which is still allocated, so the count can be read after its
    // contents were destroyed.
    EXPECT_EQ(From->Num(), 0);
}

TEST(PropertyRecords, ArrayDimensionWidthFollowsTheLicenseeVersion)
{
    UStruct* S = MakeStruct("RecordForm");
    UIntProperty* P = AddProp<UIntProperty>(S, "Recorded", 3);
    P->PropertyFlags = PF_Net | PF_Config;
    LinkStruct(S);
    // The two versions lie on either side of the change: the array dimension takes four bytes up
    // to version 20 and two from 21 on. The whole record is 14 bytes in one case and 12 in the
    // other.
    for (INT Version : {20, 21})
    {
        FNameWriter Out;
        Out.LicenseeVersion = Version;
        P->Serialize(Out);
        // The second pass asks for the same name and outer, so the property is rebuilt in place
        // and keeps nothing from the first.
        UIntProperty* Back = (UIntProperty*)UObject::StaticConstructObject(UIntProperty::StaticClass(), S,
                                                                           FName("RecordedBack"));
        FNameReader In(Out.Bytes);
        // The version is not stored in the bytes. The reader must be given the one used for
        // writing, or it would take the wrong width and misread what follows the dimension.
        In.LicenseeVersion = Version;
        Back->Serialize(In);
        EXPECT_EQ(In.Offset, Out.Bytes.Num());
        EXPECT_EQ(Back->ArrayDim, 3);
        EXPECT_EQ(Back->PropertyFlags, (DWORD)(PF_Net | PF_Config));
        // The offset in memory is not part of the record. Linking assigns it, and Back has not
        // been linked.
        EXPECT_EQ(Back->Offset, 0);
        // The object's empty tagged list (1), field links (2), dimension,
        // flags (4), category (1), replication offset (2).
        EXPECT_EQ(Out.Bytes.Num(), 1 + 2 + (Version < 21 ? 4 : 2) + 4 + 1 + 2) << Version;
    }
}

TEST(TaggedProperties, OldStringFormIsCutToItsBuffer)
{
    UStruct* S = MakeStruct("OldStrings");
    UStrProperty* Str = AddProp<UStrProperty>(S, "Core");
    UIntProperty* After = AddProp<UIntProperty>(S, "Engine");
    LinkStruct(S);
    TArray<BYTE> Stored;
    // "StringProperty" tag, 300 characters and a zero, size in two bytes.
    for (BYTE B : {0x14, 0x67, 0x2D, 0x01})
        Stored.AddItem(B);
    // The info byte 0x67 announces a two-byte size, low byte first: 0x2D + 256 * 0x01 = 301, which
    // is these 300 letters and the zero after them.
    for (INT i = 0; i < 300; i++)
        Stored.AddItem('a');
    Stored.AddItem(0);
    for (BYTE B : {0x15, 0x22, 9, 0, 0, 0, 0})
        Stored.AddItem(B);
    std::vector<BYTE> Data(S->PropertiesSize, 0);
    FNameReader In(Stored);
    S->SerializeTaggedProperties(In, Data.data(), nullptr);
    EXPECT_FALSE(In.ErrorFlag);
    // The stored text is longer than the buffer used for this form, so 254 characters are kept.
    EXPECT_EQ(((FString*)&Data[Str->Offset])->Len(), 254);
    // The characters that were cut must still be consumed. If reading stopped at the buffer limit,
    // the next name would be taken from among the letters and Engine would not get its 9.
    EXPECT_EQ(*(INT*)&Data[After->Offset], 9);
    DestroyValues(S, Data.data());
}

TEST(PropertyText, ReadTokenForms)
{
    struct Case
    {
        const char* Text;
        INT MaxLength;
        bool Succeeds;
        const char* Token;
    };
    // The limit is the same for plain and quoted tokens: a length of MaxLength - 1 already fails.
    // With 5, the three characters of abc pass and the four of abcd do not. Underscores and
    // hyphens belong to a plain token, and a space ends it.
    const Case Cases[] = {
        {"\"a\\\\b\"", 16, true, "a\\b"},   // two backslashes give one
        {"\"\\zz\"", 16, true, ""},         // not hexadecimal: code 0
        {"\"open", 16, false, ""},          // no closing quote
        {"abcd", 4, false, ""},             // MaxLength - 1 characters fail
        {"abc", 5, true, "abc"},
        {"\"abcd\"", 5, false, ""},
        {"a_b-c d", 16, true, "a_b-c"},
    };
    for (const Case& C : Cases)
    {
        // The real buffer has 16 characters in each case; MaxLength passes a smaller limit without
        // making the buffer smaller.
        char Token[16] = "";
        const char* After = ReadToken(C.Text, Token, C.MaxLength);
        EXPECT_EQ(After != nullptr, C.Succeeds) << C.Text;
        // After a failure the token may hold a partial text, so it is compared just on success.
        if (C.Succeeds)
        {
            EXPECT_STREQ(Token, C.Token) << C.Text;
        }
    }
}

TEST(PropertyText, NativeDeclarations)
{
    UStruct* S = MakeStruct("CppForms");
    UBoolProperty* Flag = AddProp<UBoolProperty>(S, "bFlag");
    UStrProperty* Str = AddProp<UStrProperty>(S, "Name", 2);
    UArrayProperty* Arr = AddProp<UArrayProperty>(S, "List");
    Arr->Inner = MakeInner<UIntProperty>(Arr, "ListInner");
    LinkStruct(S);
    struct Case
    {
        UProperty* Property;
        UBOOL IsLocal, IsParm;
        const char* Text;
    };
    // The member and parameter forms differ. A boolean member has a width of one bit, which the
    // parameter drops; a string member shows its type and dimension, while the parameter is a
    // pointer to a constant string without the dimension.
    const Case Cases[] = {
        {Flag, 0, 0, "BITFIELD bFlag:1"},   {Flag, 0, 1, "BITFIELD bFlag"},
        {Str, 0, 0, "FStringNoInit Name[2]"}, {Str, 0, 1, "const FString* Name"},
        {Arr, 0, 0, "TArrayNoInit<INT> List"},
    };
    for (const Case& C : Cases)
    {
        FStringOutputDevice Out;
        C.Property->ExportCpp(Out, C.IsLocal, C.IsParm, 0);
        EXPECT_STREQ(*Out, C.Text);
    }
}

namespace
{
// Records what network serialisation hands the archive: integers with their
// maximum, single bits and raw bytes.
class FNetRecorder : public FArchive
{
public:
    std::vector<std::pair<DWORD, DWORD>> Ints;
    std::vector<BYTE> Bits, Raw;
    // Acting as a saving archive makes the property hand over its values instead of waiting for
    // them to be filled in.
    FNetRecorder() { Saving = 1; }
    void SerializeInt(DWORD& Value, DWORD Max) override { Ints.emplace_back(Value, Max); }
    // Calls for more than one bit are not recorded, so a test that depends on them would see
    // nothing here.
    void SerializeBits(void* V, INT LengthBits) override
    {
        if (LengthBits == 1)
            Bits.push_back(*(BYTE*)V & 1);
    }
    // Appends byte by byte in call order, so separate calls cannot be told apart afterwards.
    void Serialize(void* V, INT Length) override { Raw.insert(Raw.end(), (BYTE*)V, (BYTE*)V + Length); }
};
} // namespace

TEST(PropertyNet, PackedVectorsAndRotators)
{
    UStruct* Vector = MakeStruct("Vector");
    AddProp<UFloatProperty>(Vector, "X");
    AddProp<UFloatProperty>(Vector, "Y");
    AddProp<UFloatProperty>(Vector, "Z");
    LinkStruct(Vector);
    UStruct* Rotator = MakeStruct("Rotator");
    AddProp<UIntProperty>(Rotator, "Pitch");
    AddProp<UIntProperty>(Rotator, "Yaw");
    AddProp<UIntProperty>(Rotator, "Roll");
    LinkStruct(Rotator);
    UStruct* S = MakeStruct("NetHolder");
    UStructProperty* V = AddProp<UStructProperty>(S, "V");
    V->Struct = Vector;
    UStructProperty* R = AddProp<UStructProperty>(S, "R");
    R->Struct = Rotator;
    LinkStruct(S);

    struct Case
    {
        FLOAT X, Y, Z;
        DWORD Bits, A, B, C, Max;
    };
    // The bit count comes first, with a maximum of 20, since the other numbers depend on it. A
    // component is sent as its whole part plus 2^(Bits+1), below a maximum of 2^(Bits+2). For Bits
    // = 6 this gives 128 and 256: 100 becomes 228, -3 becomes 125, and 0.9 loses its fraction and
    // becomes 128. For Bits = 0 each zero is sent as 2 below 4.
    for (const Case& C : {Case{0, 0, 0, 0, 2, 2, 2, 4}, Case{100, -3, 0.9f, 6, 228, 125, 128, 256}})
    {
        // The fourth float is padding, because a vector value occupies 16 bytes.
        const FLOAT Value[4] = {C.X, C.Y, C.Z, 0};
        FNetRecorder Ar;
        V->NetSerializeItem(Ar, nullptr, (void*)Value);
        const std::vector<std::pair<DWORD, DWORD>> Want = {{C.Bits, 20}, {C.A, C.Max}, {C.B, C.Max}, {C.C, C.Max}};
        EXPECT_EQ(Ar.Ints, Want);
    }

    // For each angle one bit says whether its high byte is non-zero, and just then is that byte
    // sent. 0x1234 sends a 1 and 0x12. 0x00FF sends a 0 and nothing else, so the low byte is lost
    // in transfer.
    const INT Rot[3] = {0x1234, 0x00FF, 0};
    FNetRecorder Ar;
    R->NetSerializeItem(Ar, nullptr, (void*)Rot);
    EXPECT_EQ(Ar.Bits, (std::vector<BYTE>{1, 0, 0}));
    EXPECT_EQ(Ar.Raw, std::vector<BYTE>{0x12});
}

TEST(TaggedProperties, NestedValuesAreSizedAsTheyAreWritten)
{
    // A struct member's own tags are sized through a counter of the outer
    // counter; names above the one-byte indices must count as written, or
    // the outer tag's size is short and the properties after it are lost.
    UStruct* Mid = MakeStruct("NamesHolder");
    UArrayProperty* Names = AddProp<UArrayProperty>(Mid, "Names");
    Names->Inner = MakeInner<UNameProperty>(Names, "NamesInner");
    LinkStruct(Mid);
    UStruct* S = MakeStruct("NestedSizes");
    UStructProperty* Held = AddProp<UStructProperty>(S, "Held");
    Held->Struct = Mid;
    UIntProperty* After = AddProp<UIntProperty>(S, "After");
    LinkStruct(S);

    std::vector<BYTE> Data(S->PropertiesSize, 0), Loaded(S->PropertiesSize, 0);
    // The array sits inside the nested struct, so its address is the sum of both offsets. The
    // three names are new, which gives them indices that take more than one byte.
    ASSERT_NE(Names->ImportText("(NestedNameA,NestedNameB,NestedNameC)", &Data[Held->Offset + Names->Offset], 0),
              nullptr);
    const INT Seven = 7;
    appMemcpy(&Data[After->Offset], &Seven, 4);
    FNameWriter Saved;
    S->SerializeTaggedProperties(Saved, Data.data(), nullptr);
    FNameReader In(Saved.Bytes);
    S->SerializeTaggedProperties(In, Loaded.data(), nullptr);
    // A size that is too short would leave the reader at the wrong place after the struct, and it
    // would not finish exactly at the end of the data.
    EXPECT_EQ(In.Offset, Saved.Bytes.Num());
    INT AfterValue;
    appMemcpy(&AfterValue, &Loaded[After->Offset], 4);
    // The integer after the struct is the real witness: it is found just if the size in the tag of
    // Held covers all its nested bytes.
    EXPECT_EQ(AfterValue, 7);
    EXPECT_TRUE(Held->Identical(&Data[Held->Offset], &Loaded[Held->Offset]));
    DestroyValues(S, Data.data());
    DestroyValues(S, Loaded.data());
}
