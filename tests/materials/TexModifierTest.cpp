/*
 * Checks the matrices that texture coordinate modifiers build for a given time, and the coordinate
 * source they select. A test sets a modifier's fields, calls GetMatrix and reads single cells or
 * sends points through the result. The matrix belongs to the modifier and is rewritten by a later
 * call, while a null result means that only the coordinate source matters. Translations are read
 * from row 2, and offsets are in texels, divided by the size of the wrapped material.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "materials/XnTexModifier.h"
#include "materials/XnTexture.h"
#include "tests/materials/MaterialFixture.h"

namespace
{
// (u, v) through M as the row vector (u, v, 1, 1).
FVector Through(const FMatrix& M, FLOAT U, FLOAT V)
{
    // Rows 2 and 3 are both added because the vector has 1 in both places, so a translation counts
    // in either row.
    return FVector(U * M.M[0][0] + V * M.M[1][0] + M.M[2][0] + M.M[3][0],
                   U * M.M[0][1] + V * M.M[1][1] + M.M[2][1] + M.M[3][1], 0.0f);
}

UTexture* Sized(INT U, INT V)
{
    UTexture* T = Make<UTexture>();
    T->USize = U;
    T->VSize = V;
    return T;
}
} // namespace

TEST(TexModifiers, PannerFoldsItsTranslation)
{
    UTexPanner* Panner = Make<UTexPanner>();
    Panner->PanRate = 0.5f;
    // At a rate of 0.5, three seconds pan by 1.5, which folds to 0.5. Minus three seconds fold to
    // -0.5, so the sign is kept. A yaw of 16384 is a quarter turn and moves the pan from U to V.
    struct FCase
    {
        FLOAT Time, U, V;
        FRotator Direction;
    } Cases[] = {{3.0f, 0.5f, 0.0f, FRotator(0, 0, 0)},
                 {-3.0f, -0.5f, 0.0f, FRotator(0, 0, 0)},
                 {1.0f, 0.0f, 0.5f, FRotator(0, 16384, 0)}};
    for (const FCase& C : Cases)
    {
        Panner->PanDirection = C.Direction;
        const FMatrix* M = Panner->GetMatrix(C.Time);
        ASSERT_EQ(M, &Panner->M);
        EXPECT_NEAR(M->M[2][0], C.U, 1e-6) << C.Time;
        EXPECT_NEAR(M->M[2][1], C.V, 1e-6) << C.Time;
        EXPECT_EQ(M->M[0][0], 1.0f);
    }
}

TEST(TexModifiers, ScalerAndItsZeroGuards)
{
    UTexScaler* Scaler = Make<UTexScaler>();
    Scaler->UScale = 2.0f;
    Scaler->VScale = 0.5f;
    Scaler->UOffset = 16.0f;
    Scaler->Material = Sized(64, 32);
    FMatrix* M = Scaler->GetMatrix(0.0f);
    // The scales divide: 1 / 2 = 0.5 for U and 1 / 0.5 = 2 for V. The offset is 16 texels of 64,
    // or 0.25.
    EXPECT_FLOAT_EQ(M->M[0][0], 0.5f);
    EXPECT_FLOAT_EQ(M->M[1][1], 2.0f);
    EXPECT_FLOAT_EQ(M->M[2][0], 0.25f);

    // A zero scale leaves the axis unscaled; nothing wrapped, no offset term.
    Scaler->UScale = 0.0f;
    // UOffset is still 16, but without a material there is no width to divide it by.
    Scaler->Material = nullptr;
    M = Scaler->GetMatrix(0.0f);
    EXPECT_FLOAT_EQ(M->M[0][0], 1.0f);
    EXPECT_FLOAT_EQ(M->M[2][0], 0.0f);
    // A division by zero would leave an infinity or NaN in some cell, so the whole matrix is
    // searched.
    for (INT r = 0; r < 4; r++)
        for (INT c = 0; c < 4; c++)
            EXPECT_TRUE(std::isfinite(M->M[r][c]));
}

TEST(TexModifiers, OscillatorTypes)
{
    UTexOscillator* Osc = Make<UTexOscillator>();
    Osc->UOscillationAmplitude = 0.1f;
    // At one second a rate of 0.25 is a quarter period, where the sine is 1. Type 0 therefore
    // shifts by the full 0.1 and type 1 stretches to 1 + 0.1, while type 2 stretches to about
    // 1.038.
    Osc->UOscillationRate = 0.25f;
    struct FCase
    {
        BYTE Type;
        INT Row, Col;
        FLOAT Value;
    } Cases[] = {{0, 2, 0, 0.1f}, {1, 0, 0, 1.1f}, {2, 0, 0, 1.0382683f}, {5, 0, 0, 1.0f}};
    for (const FCase& C : Cases)
    {
        Osc->UOscillationType = C.Type;
        const FMatrix* M = Osc->GetMatrix(1.0f);
        EXPECT_NEAR(M->M[C.Row][C.Col], C.Value, 1e-6) << (INT)C.Type;
        // Type 5 must leave the coordinates alone, so for it the entire matrix is compared with
        // the identity.
        if (C.Type != 5)
            continue;
        for (INT r = 0; r < 4; r++)
            for (INT c = 0; c < 4; c++)
            {
                EXPECT_NEAR(M->M[r][c], FMatrix::Identity.M[r][c], 1e-6);
            }
    }

    // Centred: the stretch keeps the centre in place.
    Osc->UOscillationType = 1;
    // 32 of 64 texels is 0.5, so the stretch by 1.1 is taken about the middle of the texture and
    // (0.5, 0.5) maps to itself.
    Osc->UOffset = 32.0f;
    Osc->VOffset = 32.0f;
    Osc->Material = Sized(64, 64);
    const FVector Centre = Through(*Osc->GetMatrix(1.0f), 0.5f, 0.5f);
    EXPECT_NEAR(Centre.X, 0.5f, 1e-6);
    EXPECT_NEAR(Centre.Y, 0.5f, 1e-6);
}

TEST(TexModifiers, RotatorTurnsAboutItsCentre)
{
    UTexRotator* Rotator = Make<UTexRotator>();
    Rotator->RotationType = 1;
    // Type 1 turns by this much per second, so one second is a quarter turn. About the centre
    // (0.5, 0.5), (0, 0) goes to (1, 0) and (1, 0) goes to (1, 1).
    Rotator->Rotation = FRotator(0, 16384, 0);
    Rotator->UOffset = Rotator->VOffset = 32.0f;
    Rotator->Material = Sized(64, 64);
    const FMatrix M = *Rotator->GetMatrix(1.0f);
    const FVector A = Through(M, 0, 0), B = Through(M, 1, 0);
    EXPECT_NEAR(A.X, 1.0f, 1e-6);
    EXPECT_NEAR(A.Y, 0.0f, 1e-6);
    EXPECT_NEAR(B.X, 1.0f, 1e-6);
    EXPECT_NEAR(B.Y, 1.0f, 1e-6);

    // Oscillating with a whole period per 65535 units: the identity at 1 s.
    Rotator->RotationType = 2;
    Rotator->Rotation = FRotator(0, 0, 0);
    // The amplitude is a quarter turn, so an identity can only come from the sine being back at
    // zero after its whole period.
    Rotator->OscillationAmplitude = FRotator(0, 16384, 0);
    Rotator->OscillationRate = FRotator(0, 65535, 0);
    Rotator->UOffset = Rotator->VOffset = 0.0f;
    const FMatrix* I = Rotator->GetMatrix(1.0f);
    for (INT r = 0; r < 4; r++)
        for (INT c = 0; c < 4; c++)
            EXPECT_NEAR(I->M[r][c], FMatrix::Identity.M[r][c], 1e-6);

    // A long-running level saturates instead of leaving the range.
    Rotator->RotationType = 1;
    Rotator->Rotation = FRotator(0, 65535, 0);
    // 65535 units times 1e9 seconds is far beyond a 32-bit integer. The result is not looked at;
    // the call only has to return.
    Rotator->GetMatrix(1.0e9f);

    // The legacy bit turns into type 1 at load.
    Rotator->RotationType = 0;
    // PostLoad moves the setting into RotationType and clears the bit, so just one of the two
    // describes the rotation afterwards.
    Rotator->bConstantRotation = 1;
    Rotator->PostLoad();
    EXPECT_EQ(Rotator->RotationType, 1);
    EXPECT_FALSE(Rotator->bConstantRotation);
}

TEST(TexModifiers, SourcesEnvironmentMapsAndOwnedMatrices)
{
    UTexCoordSource* Source = Make<UTexCoordSource>();
    Source->Material = Make<UTexture>();
    struct FCase
    {
        INT Channel, Clamped;
    } Cases[] = {{9, 7}, {-1, 0}, {3, 3}};
    for (const FCase& C : Cases)
    {
        Source->SourceChannel = C.Channel;
        // The edit hook clamps the channel to 0..7 and copies it to TexCoordSource; setting the
        // field alone is not enough.
        Source->PostEditChange();
        EXPECT_EQ(Source->SourceChannel, C.Clamped);
        EXPECT_EQ(Source->TexCoordSource, C.Clamped);
        // Bit 0 is always in the mask: channel 9 clamps to 7 and gives 1 + 128, and channel -1
        // clamps to 0 and gives 1.
        EXPECT_EQ(Source->RequiredUVStreams(), 1 | (1 << C.Clamped));
    }
    EXPECT_EQ(Source->GetMatrix(0.0f), nullptr);

    UTexEnvMap* Env = Make<UTexEnvMap>();
    Env->TexCoordSource = 4;
    for (const auto& [Type, Result] : {std::pair{0, 10}, std::pair{1, 11}, std::pair{2, 14}, std::pair{3, 14}})
    {
        Env->EnvMapType = (BYTE)Type;
        // This call is also what sets TexCoordSource, so it has to come before the next check even
        // though it returns no matrix.
        EXPECT_EQ(Env->GetMatrix(0.0f), nullptr);
        EXPECT_EQ(Env->TexCoordSource, Result) << Type;
    }

    UTexMatrix* Owned = Make<UTexMatrix>();
    Owned->M = FMatrix::Identity;
    // A value the identity lacks, to show that GetMatrix hands out the stored matrix unchanged
    // whatever the time.
    Owned->M.M[3][1] = 7.0f;
    EXPECT_EQ(Owned->GetMatrix(5.0f), &Owned->M);
    EXPECT_EQ(Owned->M.M[3][1], 7.0f);
    EXPECT_EQ((uintptr_t)&Owned->M % 16, 0u);
}
