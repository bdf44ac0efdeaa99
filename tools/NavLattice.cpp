/*
 * Builds a square grid of linked path points and works out reference route costs over it.
 * BuildNavLattice makes all points first, then the links between neighbours, and leaves the link
 * lengths to RandomizeNavLattice, which can be called again later with another seed.
 * LatticeDistances reads those lengths through each point's own ReachSpecs, so its results hold
 * until the next randomizing.
 */
#include "tools/NavLattice.h"

#include <climits>

#include "core/XnPackage.h"
#include <queue>
#include <unordered_map>

namespace
{
struct FLatticeRandom
{
    // Seed 0 is taken as 1, so both give the same extras.
    DWORD State;
    explicit FLatticeRandom(DWORD Seed) : State(Seed ? Seed : 1) {}
    INT Extra(INT MaxExtra)
    {
        // The state advances even when MaxExtra is 0. The shift drops the low bits, which repeat
        // soonest in a generator modulo 2^32.
        State = State * 1664525u + 1013904223u;
        return MaxExtra > 0 ? (INT)((State >> 8) % (DWORD)(MaxExtra + 1)) : 0;
    }
};

FName IndexedName(const char* Prefix, INT Index)
{
    char Text[32];
    appSnprintf(Text, sizeof(Text), "%s%d", Prefix, Index);
    return FName(Text);
}
} // namespace

FNavLattice BuildNavLattice(INT Size, ALevelInfo* Info, UObject* Outer, DWORD Seed, INT MaxExtra)
{
    FNavLattice Lattice;
    Lattice.Size = Size;
    for (INT Y = 0; Y < Size; Y++)
    {
        UObject* Row = UObject::CreatePackage(Outer, *IndexedName("NavRow", Y));
        for (INT X = 0; X < Size; X++)
        {
            ANavigationPoint* Point = (ANavigationPoint*)UObject::StaticConstructObject(
                APathNode::StaticClass(), Row, IndexedName("NavPoint", X));
            Point->Location = FVector(100.0f * (FLOAT)X, 100.0f * (FLOAT)Y, 0.0f);
            Point->Level = Info;
            Point->XLevel = Info ? Info->XLevel : nullptr;
            Point->ClearSearchState();
            Lattice.Points.push_back(Point);
        }
    }
    // Written as i + 1 < size, since size - 1 would wrap round for an empty lattice.
    for (size_t i = 0; i + 1 < Lattice.Points.size(); i++)
        Lattice.Points[i]->NextNavigationPoint = Lattice.Points[i + 1];
    if (Info && !Lattice.Points.empty())
        Info->NavigationPointList = Lattice.Points[0];
    // A second pass, because a link's end can be a point of a later row.
    for (INT Y = 0; Y < Size; Y++)
        for (INT X = 0; X < Size; X++)
        {
            // Restarts at each point, whose specs live inside it: with Size 3 a corner gets
            // NavPath0 to NavPath2, the centre NavPath0 to NavPath7.
            INT Made = 0;
            for (INT DY = -1; DY <= 1; DY++)
                for (INT DX = -1; DX <= 1; DX++)
                {
                    const INT NX = X + DX, NY = Y + DY;
                    if ((DX == 0 && DY == 0) || NX < 0 || NY < 0 || NX >= Size || NY >= Size)
                        continue;
                    UReachSpec* Spec = (UReachSpec*)UObject::StaticConstructObject(
                        UReachSpec::StaticClass(), Lattice.At(X, Y), IndexedName("NavPath", Made++));
                    Spec->Init();
                    Spec->Start = Lattice.At(X, Y);
                    Spec->End = Lattice.At(NX, NY);
                    Spec->CollisionRadius = 40;
                    Spec->CollisionHeight = 85;
                    Spec->ReachFlags = REACH_Walk;
                    Spec->Start->ReachSpecs.AddItem(Spec);
                    Lattice.Specs.push_back(Spec);
                }
        }
    RandomizeNavLattice(Lattice, Seed, MaxExtra);
    return Lattice;
}

void RandomizeNavLattice(FNavLattice& Lattice, DWORD Seed, INT MaxExtra)
{
    FLatticeRandom Random(Seed);
    // Draws follow the order of Specs, so one seed repeats the same costs. With MaxExtra 100 a
    // straight path gets 100 to 200, a diagonal one (141.4, truncated) 141 to 241.
    for (UReachSpec* Spec : Lattice.Specs)
        Spec->Distance = appTrunc((Spec->End->Location - Spec->Start->Location).Size()) + Random.Extra(MaxExtra);
}

std::vector<INT> LatticeDistances(const FNavLattice& Lattice, INT Start, const APawn* Pawn)
{
    std::unordered_map<const ANavigationPoint*, INT> IndexOf;
    for (size_t i = 0; i < Lattice.Points.size(); i++)
        IndexOf[Lattice.Points[i]] = (INT)i;
    const INT Radius = appTrunc(Pawn->bCanCrouch ? Pawn->CrouchRadius : Pawn->CollisionRadius);
    const INT Height = appTrunc(Pawn->bCanCrouch ? Pawn->CrouchHeight : Pawn->CollisionHeight);
    const INT MaxFall = appTrunc(Pawn->MaxFallSpeed);
    const DWORD Moves = (DWORD)Pawn->calcMoveFlags();
    std::vector<INT> Dist(Lattice.Points.size(), INT_MAX);
    using FEntry = std::pair<long long, INT>;
    // std::greater puts the smallest distance on top; equal distances come out by lower index.
    std::priority_queue<FEntry, std::vector<FEntry>, std::greater<FEntry>> Open;
    Dist[(size_t)Start] = 0;
    Open.push({0, Start});
    while (!Open.empty())
    {
        const auto [D, Index] = Open.top();
        Open.pop();
        // A point reached again by a shorter way is pushed a second time; its older, longer entry
        // is dropped here.
        if (D != Dist[(size_t)Index])
            continue;
        const ANavigationPoint* Point = Lattice.Points[(size_t)Index];
        // A blocked point keeps the distance at which it was reached, but no route leads on
        // through it, even from Start.
        if (Point->bPathBlocked)
            continue;
        for (const UReachSpec* Spec : Point->ReachSpecs)
        {
            // Every one of the spec's ten low reach flags must be among the pawn's moves; higher
            // flags are not looked at.
            if (Spec->CollisionRadius < Radius || Spec->CollisionHeight < Height ||
                (Spec->ReachFlags & 0x3FF & ~Moves) != 0 || Spec->MaxLandingVelocity > MaxFall)
                continue;
            const INT To = IndexOf[Spec->End];
            // Summed in 64 bits; a sum is stored only when below the old INT distance, so the cast
            // back fits.
            const long long Next = D + Spec->Distance + Spec->End->TraversalCost;
            if (Next < Dist[(size_t)To])
            {
                Dist[(size_t)To] = (INT)Next;
                Open.push({Next, To});
            }
        }
    }
    return Dist;
}
