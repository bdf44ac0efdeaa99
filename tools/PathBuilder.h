// Builds a level's navigation network, each step after the ones it relies
// on: the markers other actors place, every point's paths cleared and the
// level's chain of points linked again in actor-list order, ladders and
// doors set up, every point's paths measured (doors open), door paths
// marked, redundant paths pruned, then the points that must be reachable
// from everywhere reviewed (reports go to GWarn's map check).
#pragma once

#include "physics/XnPawn.h"

class ULevel;

struct FPathBuildStats
{
    INT Points = 0; // navigation points in the chain
    INT Paths = 0;  // paths kept
    INT Pruned = 0; // paths pruning found redundant
};

// Scout: a scout spawned in Level; the build moves it about. Markers an
// earlier build placed are destroyed first, so building again gives the
// same network.
FPathBuildStats BuildPaths(ULevel* Level, AScout* Scout);
