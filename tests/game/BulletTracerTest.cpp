// The bullet tracers: their flight and expiry, their drawing (colours, the
// device prepared only when there is something to draw) and the vertex
// stream a generic device reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/XnGameplaySettings.h"
#include "world/XnBulletTracer.h"
#include "game/pawns/XnKvPawn.h"
#include "tests/fixtures/LevelFixture.h"

namespace
{
// The tracer settings of a test, put back afterwards.
struct FTracerSettings
{
    // The member initialisers run before the constructor body, so both globals are saved before
    // the body overwrites them.
    UKvGameplaySettings* Kept = GGameplaySettings;
    UBOOL KeptFixed = GBulletTracerFixedColours;
    UKvGameplaySettings* S = NewBareObject<UKvGameplaySettings>("TracerSettings");
    // The defaults are a speed of 5000 units a second and a streak 200 units long; the life times
    // and end points expected below are worked out from them.
    FTracerSettings(FLOAT Speed = 5000.0f, FLOAT Length = 200.0f)
    {
        GGameplaySettings = S;
        S->m_fTracerSpeed = Speed;
        S->m_fTracerLength = Length;
        // The colours differ in each channel, and none has an alpha of 255, so a swapped colour or
        // an alpha taken from the settings shows up.
        S->m_TracerColourTeamTail = FColor(10, 20, 30, 40);
        S->m_TracerColourTeamHead = FColor(11, 21, 31, 41);
        S->m_TracerColourOtherTail = FColor(50, 60, 70, 80);
        S->m_TracerColourOtherHead = FColor(51, 61, 71, 0);
        GBulletTracerFixedColours = 0;
    }
    ~FTracerSettings()
    {
        GGameplaySettings = Kept;
        GBulletTracerFixedColours = KeptFixed;
    }
};

// The level's events on the classes this test spawns, once.
void AddTracerEvents()
{
    static const UBOOL Ready = [] {
        // A spawned actor takes its starting values from the class's default object, so setting
        // Role there gives the actors spawned later authority.
        for (UClass* Class : {AKvTalvern::StaticClass(), AKvTerrorist::StaticClass()})
        {
            AddLevelEvents(Class);
            ((AActor*)Class->GetDefaultObject())->Role = ROLE_Authority;
        }
        return 1;
    }();
    (void)Ready;
}

// Records the drawing: "start", then one line per tracer.
struct FLineRecorder : FTracerLineSink
{
    // Holds copies, because the sink is handed references that need not stay valid after the call.
    struct FLine
    {
        FVector Tail, Head;
        FColor TailColour, HeadColour;
    };
    INT Starts = 0;
    std::vector<FLine> Lines;
    void StartTracers() override { Starts++; }
    void TracerLine(const FVector& Tail, const FVector& Head, const FColor& TailColour,
                    const FColor& HeadColour) override
    {
        Lines.push_back({Tail, Head, TailColour, HeadColour});
    }
};

// A tracer flying along X at 100 units a second, built directly so that its life time and age can
// be set without the calculation in Add.
FBulletTracerVertex Record(FLOAT X, FLOAT LifeTime, INT bTeamShot = 0, FLOAT Age = 0.0f)
{
    return FBulletTracerVertex{FVector(X, 0, 0), FVector(1, 0, 0), 100.0f, LifeTime, Age, bTeamShot};
}
} // namespace

TEST(BulletTracers, FlyTheirPathAndExpireAsTheHeadArrives)
{
    FTracerSettings Settings;
    FBulletTracerManager Tracers;
    Tracers.Add(FVector(0, 0, 0), FVector(1000, 0, 0), nullptr);
    ASSERT_EQ(Tracers.Tracers.Num(), 1);
    // The head starts 200 units ahead and must stop at the target, so the tail flies 1000 - 200 =
    // 800 units, which takes 800 / 5000 = 0.16 seconds.
    EXPECT_FLOAT_EQ(Tracers.Tracers(0).LifeTime, 0.16f);
    EXPECT_EQ(Tracers.Tracers(0).Direction, FVector(1, 0, 0));

    FLineRecorder First;
    Tracers.Draw(First);
    ASSERT_EQ(First.Lines.size(), 1u);
    EXPECT_EQ(First.Lines[0].Tail, FVector(0, 0, 0));
    EXPECT_EQ(First.Lines[0].Head, FVector(200, 0, 0));
    // Its whole life in one tick: still there (not below 0), drawn at the end.
    Tracers.Update(0.16f);
    FLineRecorder Last;
    Tracers.Draw(Last);
    ASSERT_EQ(Last.Lines.size(), 1u);
    // After 0.16 seconds at 5000 units a second the tail is at 800 and the head, 200 further, is
    // exactly on the target at 1000.
    EXPECT_NEAR(Last.Lines[0].Tail.X, 800.0f, 1e-3f);
    EXPECT_NEAR(Last.Lines[0].Head.X, 1000.0f, 1e-3f);
    EXPECT_FLOAT_EQ(Tracers.Tracers(0).Age, 0.16f);
    // Takes the remaining life from about 0 to -0.01, and only a value below 0 removes the tracer.
    Tracers.Update(0.01f);
    EXPECT_EQ(Tracers.Tracers.Num(), 0);

    // A path no longer than the streak starts spent; a tracer that does not
    // fly (speed 0) would never expire and is not added.
    Tracers.Add(FVector(0, 0, 0), FVector(150, 0, 0), nullptr);
    Tracers.Update(0.0001f);
    EXPECT_EQ(Tracers.Tracers.Num(), 0);
    Settings.S->m_fTracerSpeed = 0.0f;
    Tracers.Add(FVector(0, 0, 0), FVector(1000, 0, 0), nullptr);
    EXPECT_EQ(Tracers.Tracers.Num(), 0);
}

TEST(BulletTracers, ExpiredRecordsLeaveInPlaceAndTheRestStillMove)
{
    FTracerSettings Settings;
    FBulletTracerManager Tracers;
    // The records at 10 and 20 expire together and lie next to each other. Removing the first
    // moves the second into its place, so a loop that steps on regardless would skip it. The
    // record at 40 covers removal at the end of the list.
    for (const FBulletTracerVertex& R : {Record(0, 1.0f), Record(10, 0.05f), Record(20, 0.05f), Record(30, 1.0f),
                                         Record(40, 0.05f)})
        Tracers.Tracers.AddItem(R);
    Tracers.Update(0.1f);
    ASSERT_EQ(Tracers.Tracers.Num(), 2);
    // Both that followed each other went, the one after them moved on too.
    EXPECT_FLOAT_EQ(Tracers.Tracers(0).Position.X, 10.0f);
    // This is the record from 30: it moved 100 x 0.1 = 10 units even though two records before it
    // were removed in the same update.
    EXPECT_FLOAT_EQ(Tracers.Tracers(1).Position.X, 40.0f);
    EXPECT_FLOAT_EQ(Tracers.Tracers(1).LifeTime, 0.9f);
    EXPECT_FLOAT_EQ(Tracers.Tracers(1).Age, 0.1f);
}

TEST(BulletTracers, ColoursByShooterOpaqueAndFixedOnRequest)
{
    FTracerSettings Settings;
    FBulletTracerManager Tracers;
    Tracers.Tracers.AddItem(Record(0, 1.0f, 1));
    Tracers.Tracers.AddItem(Record(0, 1.0f, 0));
    FLineRecorder Lines;
    Tracers.Draw(Lines);
    // The device is prepared once for the whole list, not once for each tracer.
    EXPECT_EQ(Lines.Starts, 1);
    ASSERT_EQ(Lines.Lines.size(), 2u);
    EXPECT_EQ(Lines.Lines[0].TailColour, FColor(10, 20, 30, 255));
    EXPECT_EQ(Lines.Lines[0].HeadColour, FColor(11, 21, 31, 255));
    EXPECT_EQ(Lines.Lines[1].TailColour, FColor(50, 60, 70, 255));
    // The settings give this head an alpha of 0, yet it must be drawn opaque.
    EXPECT_EQ(Lines.Lines[1].HeadColour, FColor(51, 61, 71, 255));

    // The switch is read at drawing time, so the tracers already in the list change colour:
    // reddish for team shots and bluish for others, with the same colour at both ends. The
    // destructor of Settings restores the switch.
    GBulletTracerFixedColours = 1;
    FLineRecorder Fixed;
    Tracers.Draw(Fixed);
    ASSERT_EQ(Fixed.Lines.size(), 2u);
    EXPECT_EQ(Fixed.Lines[0].TailColour, FColor(255, 64, 64, 255));
    EXPECT_EQ(Fixed.Lines[0].HeadColour, FColor(255, 64, 64, 255));
    EXPECT_EQ(Fixed.Lines[1].TailColour, FColor(64, 64, 255, 255));
    EXPECT_EQ(Fixed.Lines[1].HeadColour, FColor(64, 64, 255, 255));
}

TEST(BulletTracers, AnEmptyManagerLeavesTheDeviceAlone)
{
    FTracerSettings Settings;
    FBulletTracerManager Tracers;
    FLineRecorder Lines;
    Tracers.Draw(Lines);
    EXPECT_EQ(Lines.Starts, 0);
    EXPECT_TRUE(Lines.Lines.empty());
    // Null arguments are acceptable here only because the list is empty, so Render must return
    // before it uses either of them.
    Tracers.Render(nullptr, nullptr);
}

TEST(BulletTracers, TeamShotsAreTheTeamMembers)
{
    FTracerSettings Settings;
    FLevelFixture F;
    AddTracerEvents();
    AKvTalvern* Member = F.Spawn<AKvTalvern>();
    // The shot is classed by the shooter's PawnType; a null shooter counts as not on the team.
    Member->PawnType = PAWN_TeamMember;
    AKvTerrorist* Terrorist = F.Spawn<AKvTerrorist>();
    Terrorist->PawnType = PAWN_Terrorist;
    FBulletTracerManager Tracers;
    F.Level->BulletTracers = &Tracers;
    // Through the shooter's level, which owns the tracers.
    for (AActor* Shooter : {(AActor*)Member, (AActor*)Terrorist, (AActor*)nullptr})
        Member->AddBulletTracer(FVector(0, 0, 0), FVector(0, 1000, 0), Shooter);
    // Tracers is declared after F and so is destroyed before it; the level must not keep pointing
    // at it while the fixture is torn down. This comes ahead of the ASSERT, which can leave the
    // test early.
    F.Level->BulletTracers = nullptr;
    ASSERT_EQ(Tracers.Tracers.Num(), 3);
    EXPECT_EQ(Tracers.Tracers(0).bTeamShot, 1);
    EXPECT_EQ(Tracers.Tracers(1).bTeamShot, 0);
    EXPECT_EQ(Tracers.Tracers(2).bTeamShot, 0);
    EXPECT_EQ(Tracers.Tracers(0).Direction, FVector(0, 1, 0));
}

TEST(BulletTracers, StreamHasTwoVerticesATracerFadingIn)
{
    FTracerSettings Settings;
    FBulletTracerManager A, B;
    // Each manager's stream takes the next count.
    EXPECT_EQ(A.VertexStream.GetCacheId() & 0xFF, 0xE1u);
    // The low byte is the same kind of tag for both streams and the count sits above it, hence the
    // shift by 8. A and B are constructed one after the other, so their counts differ by 1.
    EXPECT_EQ((B.VertexStream.GetCacheId() >> 8) - (A.VertexStream.GetCacheId() >> 8), 1u);
    EXPECT_EQ(A.VertexStream.GetRevision(), 1);
    EXPECT_EQ(A.VertexStream.GetStride(), 32);
    FVertexComponent Components[4];
    ASSERT_EQ(A.VertexStream.GetComponents(Components), 2);
    EXPECT_EQ(Components[0].Type, CT_Float3);
    EXPECT_EQ(Components[0].Function, FVF_Position);
    EXPECT_EQ(Components[1].Type, CT_Color);
    EXPECT_EQ(Components[1].Function, FVF_Diffuse);
    // Starts as a non-null pointer, so the null afterwards proves that the call wrote it.
    void* Raw = &A;
    A.VertexStream.GetRawStreamData(&Raw, 0);
    EXPECT_EQ(Raw, nullptr);

    // Alpha 512 x age up to 0.25 s: 0, 51, 128, then held at 128.
    const FLOAT Ages[] = {0.0f, 0.1f, 0.25f, 3.0f};
    // 512 x 0.1 is 51.2 and is cut to 51; 512 x 0.25 is 128, and an age of 3 seconds stays at that
    // value.
    const BYTE Alphas[] = {0, 51, 128, 128};
    for (FLOAT Age : Ages)
        A.Tracers.AddItem(Record(10, 1.0f, 1, Age));
    // The size follows the current list: four tracers with two vertices of 32 bytes each make 256
    // bytes.
    EXPECT_EQ(A.VertexStream.GetSize(), 32 * 2 * 4);
    std::vector<FBulletTracerVertexStream::FVertex> Data(8);
    A.VertexStream.GetStreamData(Data.data());
    for (INT i = 0; i < 4; i++)
    {
        // Each tracer fills two neighbouring vertices, the tail at 2 x i and the head at 2 x i +
        // 1. The head lies one streak length ahead, at 10 + 200 = 210.
        EXPECT_EQ(Data[2 * i].X, 10.0f);
        EXPECT_EQ(Data[2 * i + 1].X, 210.0f);
        EXPECT_EQ(Data[2 * i].Colour, FColor(10, 20, 30, Alphas[i])) << i;
        EXPECT_EQ(Data[2 * i + 1].Colour, FColor(11, 21, 31, Alphas[i])) << i;
    }
    // Fixed colours stay opaque.
    GBulletTracerFixedColours = 1;
    A.VertexStream.GetStreamData(Data.data());
    // This tracer has age 0 and had an alpha of 0 in the pass before, so 255 shows that the fixed
    // colours skip the fade.
    EXPECT_EQ(Data[0].Colour, FColor(255, 64, 64, 255));
    EXPECT_EQ(Data[1].Colour, FColor(255, 64, 64, 255));
}
