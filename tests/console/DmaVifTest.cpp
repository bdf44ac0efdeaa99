#include <algorithm>
#include <cstring>
#include <vector>

#include "GraphicsFixture.h"

namespace
{
enum
{
    VIF_NOP = 0x00,
    VIF_STCYCL = 0x01,
    VIF_OFFSET = 0x02,
    VIF_BASE = 0x03,
    VIF_STMOD = 0x05,
    VIF_MSCAL = 0x14,
    VIF_MSCALF = 0x15,
    VIF_MSCNT = 0x17,
    VIF_STMASK = 0x20,
    VIF_MPG = 0x4A,
    VIF_DIRECT = 0x50,
    TEST_PROGRAM = 77,
};

constexpr DWORD Unpack(DWORD Vn, DWORD Vl, DWORD Num, DWORD Addr, bool Flg = false, bool Usn = false,
                       bool Masked = false)
{
    return VifCode(0x60 | (DWORD)Masked << 4 | Vn << 2 | Vl, Num, Addr | (DWORD)Usn << 14 | (DWORD)Flg << 15);
}

// The test program records its calls: the entry (or where MSCNT went on)
// and the top VIF1 handed it; it stops 10 instructions on.
std::vector<DWORD> GEntries, GTops;
DWORD TestProgram(DWORD Entry)
{
    GEntries.push_back(Entry);
    GTops.push_back(Vu1Itops());
    return Entry + 10;
}

// Makes the test program resident through the stream: MPG of its header.
void LoadTestProgram()
{
    Vu1HostSetProgram(TEST_PROGRAM, TestProgram);
    FQwords Q(1);
    Q.Words(0, VifCode(VIF_MPG, 1, 0), 0x50315556 /* "VU1P" */, TEST_PROGRAM);
    Vif1Feed(Q.At(), 4);
    GEntries.clear();
    GTops.clear();
}

void Feed(std::initializer_list<DWORD> Words)
{
    FQwords Q((Words.size() + 3) / 4);
    std::vector<DWORD> W(Words);
    W.resize((W.size() + 3) / 4 * 4);
    for (size_t i = 0; i < W.size(); i += 4)
        Q.Words(W[i], W[i + 1], W[i + 2], W[i + 3]);
    Vif1Feed(Q.At(), Words.size());
}

DWORD VuWord(DWORD Addr, INT F)
{
    return Vu1GetI(Addr, F);
}

INT GHandlerCalls;
INT CountingHandler(INT)
{
    GHandlerCalls++;
    return 0;
}

class DmaVifTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGraphics(); }
};
} // namespace

TEST_F(DmaVifTest, TheWalkerFollowsTagsCallsAndReturns)
{
    LoadTestProgram();
    // Every tag's VIF words call the program with the tag's number, and
    // every tag's data with 100 more; the order of the calls is the order in
    // which the walker sent them.
    FQwords Main(8), Sub1(4), Sub2(2), Sub2b(2), Ref(1);
    Ref.Words(0, 0, 0, VifCode(VIF_MSCAL, 0, 103));
    Main.Tag(TAG_CALL, 1, Sub1.Addr(), 0, VifCode(VIF_MSCAL, 0, 2));
    Main.Words(0, 0, 0, VifCode(VIF_MSCAL, 0, 102));
    Main.Tag(TAG_REF, 1, Ref.Addr(), 0, VifCode(VIF_MSCAL, 0, 3));
    Main.Tag(TAG_END, 0, 0, 0, VifCode(VIF_MSCAL, 0, 4));
    Sub1.Tag(TAG_CALL, 0, Sub2.Addr(), 0, VifCode(VIF_MSCAL, 0, 5));
    Sub1.Tag(TAG_RET, 1, 0, 0, VifCode(VIF_MSCAL, 0, 6));
    Sub1.Words(0, 0, 0, VifCode(VIF_MSCAL, 0, 106));
    Sub2.Tag(TAG_NEXT, 0, Sub2b.Addr(), 0, VifCode(VIF_MSCAL, 0, 7));
    Sub2b.Tag(TAG_RET, 0, 0, 0, VifCode(VIF_MSCAL, 0, 8));

    GHandlerCalls = 0;
    const INT Id = AddDmacHandler(1, CountingHandler, 0);
    EXPECT_GT(Id, 0);
    EXPECT_EQ(AddDmacHandler(1, CountingHandler, 0), Id);
    EXPECT_EQ(EnableDmac(1), 1);
    RunChain(Main);
    EXPECT_EQ(GEntries, (std::vector<DWORD>{2, 102, 5, 7, 8, 6, 106, 3, 103, 4}));
    EXPECT_EQ(GHandlerCalls, 1);
    EXPECT_EQ(DmaGetReg(D1_CHCR) & DMA_CHCR_STR, 0u);
    EXPECT_EQ(DmaGetReg(D_STAT) & 2, 2u);
    DmaPutReg(D_STAT, 2);
    EXPECT_EQ(DmaGetReg(D_STAT) & 2, 0u);
    EXPECT_EQ(sceDmaSync(sceDmaGetChan(1), 0, 0), 0);

    // A ret with no call to go back to ends the chain; a removed handler no
    // longer runs.
    FQwords Ret(1);
    Ret.Tag(TAG_RET, 0, 0, 0, VifCode(VIF_MSCAL, 0, 9));
    EXPECT_EQ(RemoveDmacHandler(1, Id), 0);
    EXPECT_EQ(RemoveDmacHandler(1, Id), -1);
    RunChain(Ret);
    EXPECT_EQ(GEntries.back(), 9u);
    EXPECT_EQ(GHandlerCalls, 1);
}

TEST_F(DmaVifTest, AOneTagEndChainRunsTheHandlerOnce)
{
    FQwords Chain(1);
    Chain.Tag(TAG_END, 0);
    GHandlerCalls = 0;
    AddDmacHandler(1, CountingHandler, 0);
    RunChain(Chain);
    EXPECT_EQ(GHandlerCalls, 0); // the channel's interrupt is off
    EnableDmac(1);
    RunChain(Chain);
    EXPECT_EQ(GHandlerCalls, 1);
    EXPECT_EQ(DmaHostStats().Chains, 2u);
}

TEST_F(DmaVifTest, BrokenChainsAreFatal)
{
    // Three call levels: the third names its tag's address.
    FQwords A(2), B(2), C(2), D(1);
    A.Tag(TAG_CALL, 0, B.Addr());
    B.Tag(TAG_CALL, 0, C.Addr());
    C.Tag(TAG_CALL, 0, D.Addr());
    D.Tag(TAG_RET, 0);
    char Address[16];
    std::snprintf(Address, sizeof(Address), "0x%08X", C.Addr());
    EXPECT_DEATH(RunChain(A), std::string("third call level at ") + Address);

    FQwords Refe(1), Outside(1), Loop(1);
    Refe.Tag(0, 0);
    EXPECT_DEATH(RunChain(Refe), "tag refe \\(ID 0\\) at 0x[0-9A-F]+ is not supported");
    Outside.Tag(TAG_REF, 4, 0x10);
    EXPECT_DEATH(RunChain(Outside), "data of 64 bytes at 0x00000010 .* is outside main memory");
    Loop.Tag(TAG_NEXT, 0, Loop.Addr());
    DmaHostSetTagLimit(1000);
    EXPECT_DEATH(RunChain(Loop), "does not end within 1000 tags");
    DmaPutReg(D1_QWC, 0);
    DmaPutReg(D1_TADR, Loop.Addr());
    EXPECT_DEATH(DmaPutReg(D1_CHCR, 0x101), "only source chains");
}

TEST_F(DmaVifTest, DoubleBufferedUnpacksAndTops)
{
    LoadTestProgram();
    // BASE 550, OFFSET 236: FLG unpacks go to TOPS = 550 until a call.
    Feed({VifCode(VIF_BASE, 0, 550), VifCode(VIF_OFFSET, 0, 236), VifCode(VIF_STCYCL, 0, 0x0104),
          Unpack(3, 2, 3, 8, true, true), 0x04030201, 0x08070605, 0x0C0B0A09, VifCode(VIF_MSCALF, 0, 0)});
    EXPECT_EQ(VuWord(558, 0), 1u);
    EXPECT_EQ(VuWord(558, 3), 4u);
    EXPECT_EQ(VuWord(562, 1), 6u);
    EXPECT_EQ(VuWord(566, 3), 12u);
    EXPECT_EQ(VuWord(559, 0), 0u);
    ASSERT_EQ(GTops.size(), 1u);
    EXPECT_EQ(GTops[0], 550u);
    // After the call the other buffer: 550 + 236; MSCNT goes on where the
    // program stopped, handing over 786 and flipping back.
    Feed({VifCode(VIF_STCYCL, 0, 0x0101), Unpack(0, 0, 1, 2, true), 0x1234, VifCode(VIF_MSCNT)});
    EXPECT_EQ(VuWord(788, 0), 0x1234u);
    EXPECT_EQ(GEntries.back(), 10u);
    EXPECT_EQ(GTops.back(), 786u);
    EXPECT_EQ(Vif1State().Tops, 550u);
    // OFFSET clears the toggle.
    Feed({VifCode(VIF_MSCAL, 0, 5), VifCode(VIF_OFFSET, 0, 100), VifCode(VIF_MSCAL, 0, 5)});
    EXPECT_EQ(GTops.back(), 550u);
}

TEST_F(DmaVifTest, UnpackFormatsMasksAndSkipping)
{
    struct FCase
    {
        const char* Name;
        DWORD Code;
        std::vector<DWORD> Data;
        DWORD Expected[4];
    };
    const DWORD Old = 0xEEEEEEEE;
    const FCase Cases[] = {
        {"V4-32", Unpack(3, 0, 1, 0), {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"V3-32", Unpack(2, 0, 1, 0), {1, 2, 3}, {1, 2, 3, Old}},
        {"V2-32", Unpack(1, 0, 1, 0), {5, 6}, {5, 6, Old, Old}},
        {"S-32", Unpack(0, 0, 1, 0), {9}, {9, 9, 9, 9}},
        {"S-16 signed", Unpack(0, 1, 1, 0), {0xFFFE}, {0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE}},
        {"S-8 USN", Unpack(0, 2, 1, 0, false, true), {0x80}, {0x80, 0x80, 0x80, 0x80}},
        {"V3-8 signed", Unpack(2, 2, 1, 0), {0x00817F}, {0x7F, 0xFFFFFF81, 0, Old}},
        {"V4-8 USN", Unpack(3, 2, 1, 0, false, true), {0x80FF0102}, {2, 1, 0xFF, 0x80}},
        {"V4-5", Unpack(3, 3, 1, 0), {0x8000 | 31 << 10 | 1 << 5 | 2}, {16, 8, 248, 128}},
        {"V2-16 USN", Unpack(1, 1, 1, 0, false, true), {0xFFFF0001}, {1, 0xFFFF, Old, Old}},
    };
    for (const FCase& C : Cases)
    {
        for (INT f = 0; f < 4; f++)
            Vu1SetI(0, f, Old);
        FQwords Q(4);
        std::vector<DWORD> W{VifCode(VIF_STCYCL, 0, 0x0101), C.Code};
        W.insert(W.end(), C.Data.begin(), C.Data.end());
        W.resize(8);
        Q.Words(W[0], W[1], W[2], W[3]);
        Q.Words(W[4], W[5], W[6], W[7]);
        Vif1Feed(Q.At(), 2 + C.Data.size());
        for (INT f = 0; f < 4; f++)
            EXPECT_EQ(VuWord(0, f), C.Expected[f]) << C.Name << " field " << f;
    }

    // STMASK 0xFCFCFCFC protects Y, Z and W: a masked S-16 writes only X.
    for (INT f = 0; f < 4; f++)
        Vu1SetI(20, f, Old);
    Feed({VifCode(VIF_STMASK), 0xFCFCFCFC, Unpack(0, 1, 1, 20, false, false, true), 0x0007});
    EXPECT_EQ(VuWord(20, 0), 7u);
    EXPECT_EQ(VuWord(20, 1), Old);
    EXPECT_EQ(VuWord(20, 3), Old);

    // WL 2, CL 3: two vectors written, one skipped; the data may come in
    // pieces.
    FQwords Q(3);
    Q.Words(VifCode(VIF_STCYCL, 0, 0x0203), Unpack(0, 0, 4, 40), 1, 2);
    Q.Words(3, 4, 0, 0);
    Vif1Feed(Q.At(), 3);
    Vif1Feed(Q.At() + 12, 3);
    EXPECT_EQ(VuWord(40, 0), 1u);
    EXPECT_EQ(VuWord(41, 0), 2u);
    EXPECT_EQ(VuWord(42, 0), 0u);
    EXPECT_EQ(VuWord(43, 0), 3u);
    EXPECT_EQ(VuWord(44, 0), 4u);
}

TEST_F(DmaVifTest, ProgramsByIdAndCodesThatAreRefused)
{
    // A program id without a program is counted; its calls do nothing.
    FQwords Q(1);
    Q.Words(0, VifCode(VIF_MPG, 1, 0), 0x50315556, 4242);
    Vif1Feed(Q.At(), 4);
    Feed({VifCode(VIF_MSCAL, 0, 0), VifCode(VIF_MSCNT)});
    EXPECT_EQ(Vu1Stats().UnknownPrograms, 2u);
    EXPECT_EQ(Vu1Stats().Calls, 0u);

    EXPECT_DEATH(Feed({VifCode(0x07)}), "VIF1: code 0x07000000 is not supported");
    EXPECT_DEATH(Feed({VifCode(VIF_STMOD, 0, 1)}), "STMOD 1 is not supported");
    EXPECT_DEATH(Feed({VifCode(VIF_STCYCL, 0, 0x0201), Unpack(0, 0, 1, 0), 1}), "CL 1 WL 2");
    EXPECT_DEATH(Feed({VifCode(VIF_DIRECT, 0, 1), 0, 0, 0, 0}), "DIRECT data .* does not start at a qword");
}

TEST_F(DmaVifTest, MicroprogramsLoadAtTheirAddressAndWrapAtTheEnd)
{
    // Three doublewords from the last one of micro memory (its address given
    // past the memory's end, which wraps too): the rest from 0; the bytes on
    // either side keep theirs.
    BYTE* Micro = Vu1MicroMemory();
    std::memset(Micro, 0xAB, VU1_MICRO_BYTES);
    Feed({0, VifCode(VIF_MPG, 3, 0x17FF), 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666});
    const auto Word = [Micro](DWORD At) { return appGetLE32(Micro + At); };
    EXPECT_EQ(Word(VU1_MICRO_BYTES - 12), 0xABABABABu);
    EXPECT_EQ(Word(VU1_MICRO_BYTES - 8), 0x11111111u);
    EXPECT_EQ(Word(VU1_MICRO_BYTES - 4), 0x22222222u);
    EXPECT_EQ(Word(0), 0x33333333u);
    EXPECT_EQ(Word(12), 0x66666666u);
    EXPECT_EQ(Word(16), 0xABABABABu);
    // A whole 256 doublewords from the middle, in order.
    std::vector<DWORD> Words = {0, VifCode(VIF_MPG, 0, 0x100)};
    for (DWORD i = 0; i < 512; i++)
        Words.push_back(i * 2654435761u);
    Words.resize(Words.size() + 2); // NOPs to the qword's end
    FQwords Q(Words.size() / 4);
    for (size_t i = 0; i < Words.size(); i += 4)
        Q.Words(Words[i], Words[i + 1], Words[i + 2], Words[i + 3]);
    Vif1Feed(Q.At(), Words.size());
    for (DWORD i = 0; i < 512; i++)
        ASSERT_EQ(Word(0x800 + i * 4), i * 2654435761u) << i;
    EXPECT_EQ(Word(0x800 + 2048), 0xABABABABu);
}

TEST_F(DmaVifTest, GifPacketsSplitOverDirectsAndModes)
{
    // An A+D packet of three writes split over two DIRECTs sets what one does.
    FQwords Q(8);
    Q.Words(0, 0, 0, VifCode(VIF_DIRECT, 0, 2));
    Q.Put(GifTag(3, true, 0, 1), 0xE);
    Q.Put(0x1111, GS_REG_FOGCOL);
    Q.Words(0, 0, 0, VifCode(VIF_DIRECT, 0, 2));
    Q.Put(0x2222, GS_REG_TEXA);
    Q.Put(0x3333, GS_REG_DIMX);
    Vif1Feed(Q.At(), Q.Size() * 4);
    EXPECT_EQ(GsRegister(GS_REG_FOGCOL), 0x1111u);
    EXPECT_EQ(GsRegister(GS_REG_TEXA), 0x2222u);
    EXPECT_EQ(GsRegister(GS_REG_DIMX), 0x3333u);
    EXPECT_TRUE(GifPathIdle(GIF_PATH2));

    // PACKED: PRE sets PRIM, RGBAQ takes the Q of the last ST, XYZF2 with ADC
    // adds a vertex without drawing; REGLIST takes 64-bit values two to a
    // qword; a tag with NLOOP 0 carries nothing.
    GsHostTrace(true);
    FQwords P(12);
    P.Put(GifTag(1, false, 0, 4, true, GS_PRIM_SPRITE), 0x4412); // ST, RGBAQ, XYZF2, XYZF2
    P.Words(0x3F000000, 0x3F800000, 0x40000000, 0);
    P.Words(10, 20, 30, 40);
    P.Words(16, 32, 5 << 4, 0x8000 | 7 << 4);
    P.Words(48, 64, 6 << 4, 8 << 4);
    P.Put(GifTag(0, false, 0, 1), 0xE);
    P.Put(GifTag(3, true, 1, 1), GS_REG_FOG);
    P.Put((QWORD)1 << 56, (QWORD)2 << 56);
    P.Put((QWORD)3 << 56, 0xDEAD);
    GifFeed(GIF_PATH2, P.At(), P.Size());
    EXPECT_EQ(GsRegister(GS_REG_PRIM), (QWORD)GS_PRIM_SPRITE);
    EXPECT_EQ(GsRegister(GS_REG_RGBAQ), GsRgbaq(10, 20, 30, 40, 0x40000000));
    EXPECT_EQ(GsRegister(GS_REG_FOG), (QWORD)3 << 56);
    ASSERT_EQ(GsHostTraced().size(), 1u);
    const FGsTraceEntry& Sprite = GsHostTraced()[0];
    EXPECT_EQ(Sprite.Type, GS_PRIM_SPRITE);
    EXPECT_EQ(Sprite.V[0].X, 16);
    EXPECT_EQ(Sprite.V[0].F, 7);
    EXPECT_EQ(Sprite.V[1].Z, 6u);
    EXPECT_EQ(Sprite.V[1].Q, 2.0f);
    GsHostTrace(false);
}

TEST_F(DmaVifTest, PackedDataInPiecesDrawsAsWhole)
{
    // 30 loops of three registers (90 qwords, more than one batch of writes)
    // fed whole, then in pieces that cut loops and batches anywhere: the same
    // primitives in the same order. A list of vertex registers alone, and one
    // with TEX0 (state; each a CLUT load) among them.
    for (const QWORD List : {0x512ull, 0x651ull})
    {
        SCOPED_TRACE(testing::Message() << "list 0x" << std::hex << List);
        FQwords P(96);
        P.Put(GifTag(30, true, 0, 3, true, GS_PRIM_TRIANGLE), List);
        for (DWORD i = 0; i < 30; i++)
            for (INT r = 0; r < 3; r++)
                switch ((List >> (r * 4)) & 15)
                {
                case 0x2: P.Words(0x3F000000 + i, 0x3F800000, 0x40000000 + i * 0x1000, 0); break;
                case 0x1: P.Words(i, 2 * i, 3 * i, 128); break;
                case 0x5: P.Words(16 * i, 16 * (i % 7), i, 0); break;
                default: P.Put(GsTex0(i, 1, SCE_GS_PSMT8, 4, 4, 1, 0, 0, 0, 0, 0, 1), 0); break; // loads the CLUT
                }
        std::vector<std::vector<FGsTraceEntry>> Runs;
        for (size_t Piece : {P.Size(), (size_t)7, (size_t)64, (size_t)1})
        {
            SCOPED_TRACE(Piece);
            GsHostTrace(true);
            const QWORD Loads = GsClutLoads();
            for (size_t At = 0; At < P.Size(); At += Piece)
                ASSERT_EQ(GifFeed(GIF_PATH2, P.At() + At * 16, std::min(Piece, P.Size() - At)),
                          std::min(Piece, P.Size() - At));
            EXPECT_TRUE(GifPathIdle(GIF_PATH2));
            EXPECT_EQ(GsClutLoads() - Loads, List == 0x651 ? 30u : 0u);
            Runs.push_back(GsHostTraced());
            ASSERT_EQ(Runs.back().size(), 10u);
            for (size_t t = 0; t < Runs[0].size(); t++)
                for (INT v = 0; v < 3; v++)
                {
                    const FGsVertex &A = Runs.back()[t].V[v], &B = Runs[0][t].V[v];
                    ASSERT_TRUE(A.X == B.X && A.Y == B.Y && A.Z == B.Z && A.R == B.R && A.G == B.G && A.B == B.B &&
                                A.A == B.A && A.S == B.S && A.T == B.T && A.Q == B.Q)
                        << "triangle " << t << " vertex " << v;
                }
        }
        GsHostTrace(false);
        const FGsVertex& Last = Runs[0].back().V[2];
        EXPECT_EQ(Last.X, 16 * 29);
        EXPECT_EQ(Last.Y, 16);
        EXPECT_EQ(Last.Z, 29u);
        EXPECT_EQ(Last.R, 29);
        EXPECT_EQ(GsRegister(GS_REG_TEX0_1) & 0x3FFF, List == 0x651 ? 29u : 0u);
        if (List == 0x512)
        {
            FLOAT Q;
            const DWORD QBits = 0x40000000 + 29 * 0x1000;
            std::memcpy(&Q, &QBits, 4);
            EXPECT_EQ(Last.Q, Q);
        }
    }
}

TEST_F(DmaVifTest, XgkickSendsAPacketFromVuMemoryAcrossItsEnd)
{
    // A program kicks a packet that starts two qwords before the end of data
    // memory and wraps to its start.
    static DWORD (*const Kick)(DWORD) = [](DWORD) -> DWORD {
        Vu1XgKick(1022);
        return 0;
    };
    Vu1HostSetProgram(TEST_PROGRAM, Kick);
    auto PutQ = [](DWORD Addr, QWORD Lo, QWORD Hi) {
        Vu1SetI(Addr, 0, (DWORD)Lo), Vu1SetI(Addr, 1, (DWORD)(Lo >> 32));
        Vu1SetI(Addr, 2, (DWORD)Hi), Vu1SetI(Addr, 3, (DWORD)(Hi >> 32));
    };
    PutQ(1022, GifTag(1, false, 0, 1), 0xE);
    PutQ(1023, 0xAAAA, GS_REG_FOGCOL);
    PutQ(0, GifTag(1, true, 0, 1), 0xE);
    PutQ(1, 0xBBBB, GS_REG_TEXA);
    PutQ(2, GifTag(1, true, 0, 1), 0xE); // a later packet: not sent
    PutQ(3, 0xCCCC, GS_REG_DIMX);
    FQwords M(2);
    M.Words(0, VifCode(VIF_MPG, 1, 0), 0x50315556, TEST_PROGRAM);
    M.Words(VifCode(VIF_MSCAL), 0, 0, 0);
    Vif1Feed(M.At(), 5);
    EXPECT_EQ(GsRegister(GS_REG_FOGCOL), 0xAAAAu);
    EXPECT_EQ(GsRegister(GS_REG_TEXA), 0xBBBBu);
    EXPECT_EQ(GsRegister(GS_REG_DIMX), 0u);
    EXPECT_EQ(Vu1Stats().Kicks, 1u);
}

TEST(Vu1Ftoi0Test, TruncatesAndSaturatesAsTheVuDoes)
{
    const struct
    {
        FLOAT F;
        INT Expected;
    } Cases[] = {
        {1.9f, 1},
        {-1.9f, -1},
        {-0.5f, 0},
        {2147483520.0f, 2147483520},
        {2147483648.0f, 0x7FFFFFFF},
        {1e20f, 0x7FFFFFFF},
        {__builtin_inff(), 0x7FFFFFFF},
        {-2147483648.0f, INT32_MIN},
        {-1e20f, INT32_MIN},
        {-__builtin_inff(), INT32_MIN},
        {__builtin_nanf(""), 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Vu1Ftoi0(C.F), C.Expected) << C.F;
}
