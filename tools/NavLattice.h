// A square lattice of navigation points joined to their eight neighbours by
// reach specs of random extra cost, for tests and benchmarks of route
// finding: points 100 units apart on the Z 0 plane, row by row, chained
// from the level info's NavigationPointList.
#pragma once

#include <vector>

#include "physics/XnPawn.h"

#include "world/XnEngineClasses.h"

struct FNavLattice
{
    INT Size = 0;
    std::vector<ANavigationPoint*> Points; // row-major: (X, Y) is Points[Y * Size + X]
    std::vector<UReachSpec*> Specs;

    ANavigationPoint* At(INT X, INT Y) const { return Points[(size_t)(Y * Size + X)]; }
};

// Size x Size points (outside the level's actor list) with their specs:
// radius 40, height 85, flags REACH_Walk, Distance the length plus a random
// extra in [0, MaxExtra] drawn from Seed. With Info, the chain hangs from
// it. The objects take a few names again and again (a package per row, a
// point's specs inside it), so large lattices keep the name table small;
// each lattice needs an Outer of its own.
FNavLattice BuildNavLattice(INT Size, ALevelInfo* Info, UObject* Outer, DWORD Seed, INT MaxExtra = 100);
// New random extras for every path of the lattice.
void RandomizeNavLattice(FNavLattice& Lattice, DWORD Seed, INT MaxExtra);

// The reference search: a plain Dijkstra with std::priority_queue over the
// lattice's specs that Pawn may use (its size, fall speed and reach flags,
// as the route search tests them), each costing its Distance plus the end
// point's TraversalCost (the lattice's specs are all of standing height).
// The distance of every point from Start, INT_MAX where unreached.
std::vector<INT> LatticeDistances(const FNavLattice& Lattice, INT Start, const APawn* Pawn);
