/*
 * Writes the math types to a byte buffer, checks the stored sizes, and reads them back in the same
 * order. The format has no tags, so a reader has to follow the order of the writer exactly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/FBufferArchive.h"
#include "core/XnMathArchive.h"


TEST(MathArchive, StoredSizesAndOrder)
{
    TArray<BYTE> Data;
    FBufferWriter Writer(Data);
    FVector V(1.0f, 2.0f, 3.0f);
    V.W = 99.0f; // never stored
    FPlane P(1.0f, 0.0f, 0.0f, 5.0f);
    FRotator R(1, -2, 3);
    FBox B(FVector(0, 0, 0), FVector(1, 1, 1));
    FColor C(0x11, 0x22, 0x33, 0x44);
    Writer << V;
    EXPECT_EQ(Data.Num(), 12);
    Writer << P << R << B << C;
    // A box takes 25 bytes: two corners of 12 and one byte for IsValid, which therefore lies 24
    // bytes into the box.
    EXPECT_EQ(Data.Num(), 12 + 16 + 12 + 25 + 4);
    // Red, green, blue, alpha, whatever the order in memory.
    EXPECT_EQ(std::vector<BYTE>(Data.end() - 4, Data.end()), (std::vector<BYTE>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(Data(12 + 16 + 12 + 24), 1); // IsValid

    FBufferReader Reader(Data);
    FVector V2;
    // W is set beforehand to show that loading a vector leaves it alone. V2 and V still compare
    // equal with 7 and 99 in W, so equality ignores that component.
    V2.W = 7.0f;
    FPlane P2;
    FRotator R2;
    FBox B2(0);
    FColor C2;
    Reader << V2 << P2 << R2 << B2 << C2;
    EXPECT_FALSE(Reader.GetError());
    EXPECT_EQ(V2, V);
    EXPECT_EQ(V2.W, 7.0f);
    EXPECT_EQ(P2.W, 5.0f);
    EXPECT_EQ(R2, R);
    EXPECT_EQ(B2.Max, FVector(1, 1, 1));
    EXPECT_EQ(B2.IsValid, 1);
    EXPECT_EQ(C2, C);
}

TEST(MathArchive, VectorArrayRoundTrips)
{
    TArray<FVector> Points;
    Points.AddItem(FVector(1, 2, 3));
    Points.AddItem(FVector(-4, 5, -6));
    TArray<BYTE> Data;
    FBufferWriter Writer(Data);
    Writer << Points;
    // One byte for the element count, then 12 for each vector.
    EXPECT_EQ(Data.Num(), 1 + 2 * 12);

    TArray<FVector> Loaded;
    FBufferReader Reader(Data);
    Reader << Loaded;
    ASSERT_EQ(Loaded.Num(), 2);
    EXPECT_EQ(Loaded(1), FVector(-4, 5, -6));
}
