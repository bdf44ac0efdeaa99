/*
 * Checks the stored byte forms of archive values and how loading treats damaged input. Most tests
 * save through a buffer archive and compare exact bytes, or feed handmade bytes to a reader and
 * look at the value, the position and the error flags. Counts and string lengths are stored as
 * compact indices, so those byte patterns recur in the string, array and map tests. FStreamArchive
 * stands in for archives that cannot tell their size, where a count cannot be checked against the
 * data left.
 */
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <vector>

#include "core/FBufferArchive.h"

namespace
{
std::vector<BYTE> ToVector(const TArray<BYTE>& Array)
{
    return std::vector<BYTE>(Array.begin(), Array.end());
}

TArray<BYTE> MakeBytes(std::initializer_list<int> Values)
{
    TArray<BYTE> Array;
    for (int Value : Values)
        Array.AddItem((BYTE)Value);
    return Array;
}

// Bytes of whatever the function writes through a saving archive.
template <typename F>
std::vector<BYTE> Saved(F&& Write)
{
    FBufferArchive Ar;
    Write(Ar);
    // The expectation is not fatal, so a failed save still returns its bytes for the caller to
    // compare.
    EXPECT_FALSE(Ar.ErrorFlag);
    return ToVector(Ar.Bytes);
}

// An archive that serves bytes in order but knows neither its position nor
// its size, like a stream; with neither flag set it records what is written.
class FStreamArchive : public FArchive
{
public:
    std::vector<BYTE> Bytes;
    // Tells one four-byte write from four single-byte writes, which the recorded bytes alone
    // cannot show.
    std::vector<INT> Calls; // length of every Serialize
    size_t Pos = 0;

    void Serialize(void* V, INT Length) override
    {
        Calls.push_back(Length);
        if (Loading)
        {
            for (INT i = 0; i < Length; i++)
            {
                // Must be tested before Pos advances: reading the last byte is fine, and the flag
                // rises at the first byte beyond it. Missing bytes are served as zeros.
                ErrorFlag |= Pos == Bytes.size();
                ((BYTE*)V)[i] = Pos < Bytes.size() ? Bytes[Pos++] : 0;
            }
        }
        else
            Bytes.insert(Bytes.end(), (BYTE*)V, (BYTE*)V + Length);
    }
};
} // namespace

TEST(Archive, DefaultsAndBaseOperations)
{
    FArchive Ar;
    EXPECT_EQ(Ar.PackageVersion, 123);
    EXPECT_EQ(Ar.Ver(), 123);
    EXPECT_EQ(Ar.NetVersion, 600);
    EXPECT_EQ(Ar.LicenseeVersion, 21);
    EXPECT_FALSE(Ar.Loading || Ar.Saving || Ar.Transacting || Ar.Persistent);
    EXPECT_TRUE(Ar.EditorFlag && Ar.ClientFlag && Ar.ServerFlag);
    EXPECT_FALSE(Ar.ErrorFlag || Ar.CriticalErrorFlag);
    EXPECT_EQ(Ar.MaxStringLength, 0);
    EXPECT_EQ(Ar.StopperPos, -1);
    EXPECT_EQ(Ar.Tell(), -1);
    EXPECT_EQ(Ar.TotalSize(), -1);
    // Position and size are both -1 here, yet the archive must not report its end: -1 means
    // unknown, and two unknowns do not count as equal.
    EXPECT_FALSE(Ar.AtEnd());
    Ar.SetStopper(0);
    EXPECT_FALSE(Ar.AtStopper());
    EXPECT_EQ(Ar.MapName(nullptr), 0);
    EXPECT_EQ(Ar.MapObject(nullptr), 0);
    EXPECT_TRUE(Ar.Close());
    Ar.ErrorFlag = 1;
    // Close reports failure through its result once ErrorFlag is set; on the same archive it
    // returned true just before.
    EXPECT_FALSE(Ar.Close());
    EXPECT_TRUE(Ar.GetError());
}

TEST(Archive, StopperAndEndFollowThePosition)
{
    const TArray<BYTE> Bytes = MakeBytes({1, 2, 3});
    FBufferReader Reader(Bytes);
    EXPECT_FALSE(Reader.AtStopper());
    // The stopper is an absolute position, reached after two one-byte reads. It does not block
    // reading: the third byte still loads without an error.
    Reader.SetStopper(2);
    BYTE B = 0;
    Reader << B;
    EXPECT_FALSE(Reader.AtStopper());
    Reader << B;
    EXPECT_TRUE(Reader.AtStopper());
    EXPECT_FALSE(Reader.AtEnd());
    Reader << B;
    EXPECT_TRUE(Reader.AtEnd());
    EXPECT_FALSE(Reader.ErrorFlag);
}

TEST(Archive, CompactIndexBytesAndRoundTrip)
{
    const struct
    {
        // The first byte holds the sign in 0x80, a continuation mark in 0x40 and the low six bits
        // of the magnitude; later bytes hold seven bits each with 0x80 as the mark. So 64 is 0x40,
        // 0x01, and -64 differs just in the sign bit. The cases sit on both sides of each length
        // change. INT_MIN has magnitude 2^31, which leaves 0x10 for the fifth byte after 6 + 7 + 7
        // + 7 bits.
        INT Value;
        std::vector<BYTE> Bytes;
    } Cases[] = {
        {0, {0x00}},
        {63, {0x3F}},
        {-63, {0xBF}},
        {64, {0x40, 0x01}},
        {-64, {0xC0, 0x01}},
        {8191, {0x7F, 0x7F}},
        {8192, {0x40, 0x80, 0x01}},
        {1048575, {0x7F, 0xFF, 0x7F}},
        {1048576, {0x40, 0x80, 0x80, 0x01}},
        {134217727, {0x7F, 0xFF, 0xFF, 0x7F}},
        {134217728, {0x40, 0x80, 0x80, 0x80, 0x01}},
        {INT_MAX, {0x7F, 0xFF, 0xFF, 0xFF, 0x0F}},
        {INT_MIN, {0xC0, 0x80, 0x80, 0x80, 0x10}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Value);
        FCompactIndex Index{Case.Value};
        EXPECT_EQ(Saved([&](FArchive& Ar) { Ar << Index; }), Case.Bytes);

        // The reader decodes in place when 5 bytes are left, else byte by
        // byte; other archives take the generic path.
        TArray<BYTE> Bytes;
        for (BYTE B : Case.Bytes)
            Bytes.AddItem(B);
        TArray<BYTE> Padded(Bytes);
        // Four extra bytes bring even a one-byte index to five, enough for the in-place decoder.
        // The offset checks below prove that none of the padding is consumed.
        for (INT i = 0; i < 4; i++)
            Padded.AddItem(0xEE);
        for (const TArray<BYTE>* Source : {&Bytes, &Padded})
        {
            FBufferReader Reader(*Source);
            // Starts from a value that no case uses, so a load that stores nothing cannot pass.
            FCompactIndex Loaded{12345};
            Reader << Loaded;
            EXPECT_EQ(Loaded.Value, Case.Value);
            EXPECT_EQ(Reader.Offset, (INT)Case.Bytes.size());

            FBufferReader Generic(*Source);
            INT Field = 12345;
            // The operator is chosen by static type, so the cast to the base class is what selects
            // the generic path for the same reader.
            static_cast<FArchive&>(Generic) << AR_INDEX(Field);
            EXPECT_EQ(Field, Case.Value);
            EXPECT_EQ(Generic.Offset, (INT)Case.Bytes.size());
            EXPECT_FALSE(Reader.ErrorFlag || Generic.ErrorFlag);
        }
    }
}

TEST(Archive, CompactIndexOfWalkerIsFourRawBytes)
{
    FStreamArchive Walker;
    INT Value = 64;
    // With neither Loading nor Saving set, the index is passed on as a plain INT. 64 would take
    // two bytes in compact form, 0x40, 0x01.
    Walker << AR_INDEX(Value);
    EXPECT_EQ(Walker.Calls, std::vector<INT>{4});
    EXPECT_EQ(Walker.Bytes, (std::vector<BYTE>{0x40, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Value, 64);
}

TEST(ArchiveDeathTest, CompactIndexMismatchIsFatal)
{
    // A saving archive whose bytes do not read back as written.
    class FLossyWriter : public FArchive
    {
    public:
        FLossyWriter() { Saving = 1; }
        // Zeroing the caller's buffer makes the written index decode as 0. The message therefore
        // shows 0 against 64, which is 0x40.
        void Serialize(void* V, INT Length) override { appMemset(V, 0, Length); }
    };
    EXPECT_DEATH(
        {
            FLossyWriter Ar;
            FCompactIndex Index{64};
            Ar << Index;
        },
        "Mismatch: 00000000 00000040");
}

TEST(Archive, BasicTypesAreLittleEndian)
{
    BYTE B = 0x81;
    SBYTE SB = -2;
    _WORD W = 0x1234;
    SWORD SW = -2;
    DWORD D = 0x89ABCDEF;
    INT I = -2;
    QWORD Q = 0x0102030405060708ull;
    SQWORD SQ = -2;
    FLOAT F = 1.0f;
    DOUBLE Dbl = -2.0;
    UBOOL U = 1;
    ANSICHAR C = 'x';
    // The twelve values take 47 bytes with no padding between them. Negative numbers are in two's
    // complement, and UBOOL takes four bytes, not one.
    const std::vector<BYTE> Expected = {
        0x81,                                           // BYTE
        0xFE,                                           // SBYTE
        0x34, 0x12,                                     // _WORD
        0xFE, 0xFF,                                     // SWORD
        0xEF, 0xCD, 0xAB, 0x89,                         // DWORD
        0xFE, 0xFF, 0xFF, 0xFF,                         // INT
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // QWORD
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // SQWORD
        0x00, 0x00, 0x80, 0x3F,                         // FLOAT
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, // DOUBLE
        0x01, 0x00, 0x00, 0x00,                         // UBOOL
        'x',                                            // ANSICHAR
    };
    EXPECT_EQ(Saved([&](FArchive& Ar) { Ar << B << SB << W << SW << D << I << Q << SQ << F << Dbl << U << C; }),
              Expected);

    TArray<BYTE> Bytes;
    for (BYTE Byte : Expected)
        Bytes.AddItem(Byte);
    // A generic lambda keeps the static type of the archive, so the two calls below exercise the
    // reader's own operators and those of the base class.
    auto Check = [&](auto& Ar) {
        BYTE B2 = 0;
        SBYTE SB2 = 0;
        _WORD W2 = 0;
        SWORD SW2 = 0;
        DWORD D2 = 0;
        INT I2 = 0;
        QWORD Q2 = 0;
        SQWORD SQ2 = 0;
        FLOAT F2 = 0;
        DOUBLE Dbl2 = 0;
        UBOOL U2 = 0;
        ANSICHAR C2 = 0;
        Ar << B2 << SB2 << W2 << SW2 << D2 << I2 << Q2 << SQ2 << F2 << Dbl2 << U2 << C2;
        EXPECT_EQ(B2, B);
        EXPECT_EQ(SB2, SB);
        EXPECT_EQ(W2, W);
        EXPECT_EQ(SW2, SW);
        EXPECT_EQ(D2, D);
        EXPECT_EQ(I2, I);
        EXPECT_EQ(Q2, Q);
        EXPECT_EQ(SQ2, SQ);
        EXPECT_EQ(F2, F);
        EXPECT_EQ(Dbl2, Dbl);
        EXPECT_EQ(U2, U);
        EXPECT_EQ(C2, C);
        // Reaching the end exactly shows that the twelve reads consumed the same 47 bytes that
        // were written.
        EXPECT_TRUE(Ar.AtEnd());
        EXPECT_FALSE(Ar.ErrorFlag);
    };
    FBufferReader Reader(Bytes);
    Check(Reader);
    FBufferReader Generic(Bytes);
    Check(static_cast<FArchive&>(Generic));
}

TEST(Archive, SerializeBitsClearsUnusedHighBitsOnLoad)
{
    const TArray<BYTE> Bytes = MakeBytes({0xFF, 0xFF, 0xFF});
    FBufferReader Reader(Bytes);
    BYTE Three = 0;
    // Bits are rounded up to whole bytes: 3 bits take one byte and 10 bits take two, which uses up
    // all three. The next call starts at a fresh byte, not at bit 3. Of the second byte for 10
    // bits, two bits count, so 0xFF loads as 0x03.
    Reader.SerializeBits(&Three, 3);
    EXPECT_EQ(Three, 0x07);
    BYTE Ten[2] = {};
    Reader.SerializeBits(Ten, 10);
    EXPECT_EQ(Ten[0], 0xFF);
    EXPECT_EQ(Ten[1], 0x03);
    EXPECT_TRUE(Reader.AtEnd());

    BYTE Out[2] = {0xFF, 0xFF};
    // Saving does not mask: 9 bits write two full bytes, and the seven unused bits go out as they
    // are.
    EXPECT_EQ(Saved([&](FArchive& Ar) { Ar.SerializeBits(Out, 9); }), (std::vector<BYTE>{0xFF, 0xFF}));
}

TEST(Archive, StringStoredForms)
{
    FString Empty, A("A");
    EXPECT_EQ(Saved([&](FArchive& Ar) { Ar << Empty; }), std::vector<BYTE>{0x00});
    EXPECT_EQ(Saved([&](FArchive& Ar) { Ar << A; }), (std::vector<BYTE>{0x02, 'A', 0x00}));

    const struct
    {
        // The leading index counts characters including the terminator, and a negative count marks
        // 16-bit characters. 0x83 is -3: three units, of which 0x0100 does not fit 8 bits and
        // loads as 0x7F. A lone terminator becomes a truly empty string with Count 0. Without a
        // stored terminator the last character is overwritten by one, so "xyz" loads as "xy".
        std::vector<BYTE> Bytes;
        const char* Text;
        INT Count;
    } Cases[] = {
        {{0x00}, "", 0},
        {{0x01, 0x00}, "", 0},                                   // just the terminator
        {{0x04, 'a', 'b', 'c', 0x00}, "abc", 4},                 // 8-bit
        {{0x83, 'H', 0x00, 0x00, 0x01, 0x00, 0x00}, "H\x7F", 3}, // 16-bit, one above 255
        {{0x03, 'x', 'y', 'z'}, "xy", 3},                        // no stored terminator
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Text);
        TArray<BYTE> Bytes;
        for (BYTE B : Case.Bytes)
            Bytes.AddItem(B);
        FBufferReader Reader(Bytes);
        // Old text shows that loading replaces the string, also when the stored one is empty.
        FString Str("previous");
        Reader << Str;
        EXPECT_STREQ(*Str, Case.Text);
        EXPECT_EQ(Str.Count, Case.Count);
        EXPECT_EQ(Str.Capacity, Case.Count);
        EXPECT_TRUE(Reader.AtEnd());
        EXPECT_FALSE(Reader.ErrorFlag);
    }
}

TEST(Archive, BadStoredStringLengthsFlagErrorsAndKeepTheString)
{
    const struct
    {
        const char* What;
        std::vector<BYTE> Bytes;
        // The limit applies to the stored count, terminator included, so "ab" counts as 3 and
        // fails a limit of 2. Zero sets no limit. The other lengths must be refused against the
        // bytes left: 0x40, 0x01 asks for 64 with two there, and 0x83 needs six bytes with four
        // there. INT_MIN cannot be negated in 32 bits, so it needs care before any size is
        // computed.
        INT MaxStringLength;
    } Cases[] = {
        {"over MaxStringLength", {0x03, 'a', 'b', 0x00}, 2},
        {"longer than the data", {0x40, 0x01, 'a', 'b'}, 0},
        {"16-bit, longer than the data", {0x83, 'a', 0x00, 'b', 0x00}, 0},
        {"most negative length", {0xC0, 0x80, 0x80, 0x80, 0x10}, 0},
        {"huge 8-bit length", {0x7F, 0xFF, 0xFF, 0xFF, 0x0F}, 0},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        TArray<BYTE> Bytes;
        for (BYTE B : Case.Bytes)
            Bytes.AddItem(B);
        FBufferReader Reader(Bytes);
        Reader.MaxStringLength = Case.MaxStringLength;
        FString Str("kept");
        Reader << Str;
        // The length is judged before the old text is touched, so a refused load leaves the string
        // as it was.
        EXPECT_STREQ(*Str, "kept");
        EXPECT_TRUE(Reader.ErrorFlag);
        EXPECT_TRUE(Reader.CriticalErrorFlag);
        EXPECT_FALSE(Reader.Close());
    }

    // A string exactly at the limit loads.
    const TArray<BYTE> Bytes = MakeBytes({0x03, 'a', 'b', 0x00});
    FBufferReader Reader(Bytes);
    Reader.MaxStringLength = 3;
    FString Str;
    Reader << Str;
    EXPECT_STREQ(*Str, "ab");
    EXPECT_FALSE(Reader.ErrorFlag);
}

TEST(Archive, ArrayStoredForms)
{
    TArray<INT> Ints;
    for (INT Value : {1, -1, 0x01020304})
        Ints.AddItem(Value);
    // The count comes first as a compact index, here one byte, then the elements in order with
    // nothing between them.
    EXPECT_EQ(Saved([&](FArchive& Ar) { Ar << Ints; }),
              (std::vector<BYTE>{0x03, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}));

    TArray<BYTE> Hundred;
    for (INT i = 0; i < 100; i++)
        Hundred.AddItem((BYTE)i);
    const std::vector<BYTE> Stored = Saved([&](FArchive& Ar) { Ar << Hundred; });
    ASSERT_EQ(Stored.size(), 102u);
    // 100 is 36 + 1 * 64: the low six bits 0x24 with the continuation mark 0x40 give 0x64, and
    // 0x01 follows. With 100 elements that makes 102 bytes.
    EXPECT_EQ(Stored[0], 0x64);
    EXPECT_EQ(Stored[1], 0x01);
    EXPECT_EQ(Stored[101], 99);
}

TEST(Archive, ArraysRoundTripSizedOnce)
{
    TArray<INT> Ints;
    TArray<_WORD> Words;
    TArray<FString> Strings;
    TArray<BYTE> Bytes;
    for (INT i = 0; i < 20; i++)
    {
        Ints.AddItem(i * 1000 - 7);
        Words.AddItem((_WORD)(i * 3001));
        // Every third string is empty, so stored forms of length zero are mixed with ordinary
        // ones.
        Strings.AddItem(i % 3 ? FString::Printf("s%i", i) : FString());
        Bytes.AddItem((BYTE)(i * 13));
    }
    FBufferArchive Writer;
    Writer << Ints << Words << Strings << Bytes;

    FBufferReader Reader(Writer.Bytes);
    TArray<INT> Ints2;
    // Leftover elements must be replaced by the load, not appended to.
    Ints2.AddItem(99);
    TArray<_WORD> Words2;
    TArray<FString> Strings2;
    Strings2.AddItem(FString("old"));
    TArray<BYTE> Bytes2;
    Reader << Ints2 << Words2 << Strings2 << Bytes2;
    EXPECT_TRUE(Reader.AtEnd());
    EXPECT_FALSE(Reader.ErrorFlag);

    ASSERT_EQ(Ints2.Num(), 20);
    // A capacity equal to the count shows that the buffer was sized once from the stored count.
    // Twenty single appends would have ended at 26.
    EXPECT_EQ(Ints2.Capacity, 20);
    ASSERT_EQ(Words2.Num(), 20);
    ASSERT_EQ(Strings2.Num(), 20);
    EXPECT_EQ(Strings2.Capacity, 20);
    ASSERT_EQ(Bytes2.Num(), 20);
    EXPECT_EQ(Bytes2.Capacity, 20);
    for (INT i = 0; i < 20; i++)
    {
        EXPECT_EQ(Ints2(i), Ints(i));
        EXPECT_EQ(Words2(i), Words(i));
        EXPECT_STREQ(*Strings2(i), *Strings(i));
        EXPECT_EQ(Strings2(i).Count, Strings(i).Count);
        EXPECT_EQ(Bytes2(i), Bytes(i));
    }
}

TEST(Archive, BadStoredArrayCountsFlagErrorsAndKeepTheArray)
{
    const struct
    {
        const char* What;
        // 0x81 is a count of -1. 0x06 promises six elements with four bytes left, too few even for
        // strings, since an empty string still takes one byte.
        std::vector<BYTE> Bytes;
    } Cases[] = {
        {"negative", {0x81, 1, 2, 3, 4}},
        {"more than the data", {0x06, 1, 2, 3, 4}},
        {"most negative", {0xC0, 0x80, 0x80, 0x80, 0x10}},
        {"huge", {0x7F, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        TArray<BYTE> Bytes;
        for (BYTE B : Case.Bytes)
            Bytes.AddItem(B);
        {
            FBufferReader Reader(Bytes);
            TArray<INT> Ints;
            Ints.AddItem(7);
            Reader << Ints;
            // A refused count must leave the array alone: emptying it before the check would lose
            // the 7.
            ASSERT_EQ(Ints.Num(), 1);
            EXPECT_EQ(Ints(0), 7);
            EXPECT_TRUE(Reader.ErrorFlag && Reader.CriticalErrorFlag);
        }
        {
            FBufferReader Reader(Bytes);
            TArray<FString> Strings;
            Reader << Strings;
            EXPECT_EQ(Strings.Num(), 0);
            EXPECT_TRUE(Reader.ErrorFlag && Reader.CriticalErrorFlag);
        }
    }

    // Byte arrays: a count beyond the data.
    const TArray<BYTE> Short = MakeBytes({0x05, 1, 2});
    FBufferReader Reader(Short);
    TArray<BYTE> Loaded = MakeBytes({9});
    Reader << Loaded;
    EXPECT_EQ(ToVector(Loaded), std::vector<BYTE>{9});
    EXPECT_TRUE(Reader.ErrorFlag && Reader.CriticalErrorFlag);
}

TEST(Archive, UnsizedArchiveRejectsCountsPastTwoGigabytes)
{
    // 0x20000000 four-byte elements: 2 GB of memory.
    FStreamArchive Stream;
    Stream.Loading = 1;
    // Decodes to 4 << 27, which is 0x20000000. Times four bytes that is 2^31, one more than an INT
    // can hold.
    Stream.Bytes = {0x40, 0x80, 0x80, 0x80, 0x04};
    TArray<INT> Ints;
    Stream << Ints;
    EXPECT_EQ(Ints.Num(), 0);
    EXPECT_TRUE(Stream.ErrorFlag && Stream.CriticalErrorFlag);

    // A count the stream cannot check is taken; when the stream runs dry the
    // load stops at the element that failed instead of reading on.
    FStreamArchive Short;
    Short.Loading = 1;
    // The count is 63 + 127 * 64 = 8191, followed by data for a single INT.
    Short.Bytes = {0x7F, 0x7F, 1, 0, 0, 0};
    TArray<INT> Loaded;
    Short << Loaded;
    // The failing element stays in the array as zero, so Num is 2. Capacity was already set to the
    // full 8191, because a stream gives no size to check the count against.
    ASSERT_EQ(Loaded.Num(), 2);
    EXPECT_EQ(Loaded(0), 1);
    EXPECT_EQ(Loaded(1), 0);
    EXPECT_EQ(Loaded.Capacity, 8191);
    EXPECT_TRUE(Short.ErrorFlag);
}

TEST(Archive, MapsStoreTheirPairsAndRehashOnLoad)
{
    TMap<char, char> Chars;
    Chars.Set('a', 'b');
    Chars.Set('c', 'd');
    // A count and then key and value in turn, in the order they were set. No hash data is stored,
    // so a load has to build the buckets itself.
    EXPECT_EQ(Saved([&](FArchive& Ar) { Ar << Chars; }), (std::vector<BYTE>{0x02, 'a', 'b', 'c', 'd'}));

    TMap<FString, FString> Map;
    for (INT i = 0; i < 40; i++)
        Map.Set(FString::Printf("Key%i", i), FString::Printf("Value%i", i));
    FBufferArchive Writer;
    Writer << Map;

    TMap<FString, FString> Loaded;
    Loaded.Set("Stale", "x");
    // The bucket count of the target before the load. It stays the same although 40 pairs replace
    // one.
    const INT Buckets = Loaded.BucketCount;
    FBufferReader Reader(Writer.Bytes);
    Reader << Loaded;
    EXPECT_FALSE(Reader.ErrorFlag);
    EXPECT_EQ(Loaded.Num(), 40);
    EXPECT_EQ(Loaded.BucketCount, Buckets);
    EXPECT_EQ(Loaded.Find("Stale"), nullptr);
    for (INT i = 0; i < 40; i++)
    {
        // Looks up "key" where "Key" was stored: string keys match without regard to case, and the
        // rebuilt hash must do so too.
        const FString* Value = Loaded.Find(FString::Printf("key%i", i));
        ASSERT_NE(Value, nullptr);
        EXPECT_STREQ(**Value, *FString::Printf("Value%i", i));
    }
}

TEST(Archive, BufferWriterGrowsAndZeroFillsGaps)
{
    TArray<BYTE> Target;
    FBufferWriter Writer(Target);
    EXPECT_TRUE(Writer.Saving);
    EXPECT_FALSE(Writer.Loading || Writer.Transacting || Writer.Persistent);
    DWORD Value = 0x44332211;
    Writer << Value;
    // Writing four bytes from position 2 overwrites the last two and appends two, so the size
    // becomes 6, not 8.
    Writer.Seek(2);
    Writer << Value;
    EXPECT_EQ(ToVector(Target), (std::vector<BYTE>{0x11, 0x22, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(Writer.Tell(), 6);
    EXPECT_EQ(Writer.TotalSize(), 6);

    // Two past the end. Seeking alone changes nothing; the next write fills bytes 6 and 7 with
    // zeros.
    Writer.Seek(8);
    BYTE B = 0xAA;
    Writer << B;
    EXPECT_EQ(ToVector(Target), (std::vector<BYTE>{0x11, 0x22, 0x11, 0x22, 0x33, 0x44, 0, 0, 0xAA}));
    EXPECT_FALSE(Writer.ErrorFlag);

    // The write that follows a negative seek is refused: it sets the error flag and leaves the
    // nine bytes in place.
    Writer.Seek(-1);
    Writer << B;
    EXPECT_TRUE(Writer.ErrorFlag);
    EXPECT_EQ(Target.Num(), 9);
}

TEST(Archive, BufferReaderPastTheEndYieldsZeros)
{
    const TArray<BYTE> Bytes = MakeBytes({1, 2});
    FBufferReader Reader(Bytes);
    EXPECT_TRUE(Reader.Loading);
    EXPECT_FALSE(Reader.Saving || Reader.Transacting || Reader.Persistent);
    INT Value = -1;
    Reader << Value; // only 2 of 4 bytes left
    // A short read gives zeros for the whole value, not the two bytes that were there, and moves
    // the position to the end.
    EXPECT_EQ(Value, 0);
    EXPECT_TRUE(Reader.ErrorFlag);
    EXPECT_TRUE(Reader.AtEnd());

    FBufferReader Negative(Bytes);
    // A negative position counts as outside the data as well, so the target is zeroed rather than
    // left at 0xFF.
    Negative.Seek(-1);
    BYTE B = 0xFF;
    Negative << B;
    EXPECT_EQ(B, 0);
    EXPECT_TRUE(Negative.ErrorFlag);
}
