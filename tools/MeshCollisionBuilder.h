// Static-mesh collision data built in code, for tests, benchmarks and fuzz
// targets: triangles (cubes, spheres, grids, single ones) turned into a
// mesh's vertices, collision triangles with their planes and edge planes,
// and a tree over them.
//
// A triangle is given with (B - A) x (C - A) pointing to its front; it is
// stored as C, B, A, so that its plane's normal is (V1 - V2) x (V0 - V2).
// The tree: each node's triangle plane splits the rest (triangles in that
// plane form the node's coplanar chain; a triangle crossing it is cut into
// pieces, which go to both sides as triangles of their own), every node box
// holding the triangles below it; or, for a convex mesh, a chain of nodes
// whose back child is the next one. Vertices at one place are shared;
// triangles (and cut pieces) of no area are left out.
#pragma once

#include <vector>

#include "mesh/XnPrimitive.h"

struct FMeshCollisionBuilder
{
    struct FTriangle
    {
        FVector A, B, C;
        BYTE Material;
    };
    std::vector<FTriangle> Triangles;
    // Each splitter chosen for few cuts and even sides (else the first
    // triangle of its part splits it).
    UBOOL bBalanced = 0;

    void AddTriangle(const FVector& A, const FVector& B, const FVector& C, BYTE Material = 0)
    {
        Triangles.push_back({A, B, C, Material});
    }
    // Twelve triangles facing out: +X, -X, +Y, -Y, +Z, -Z, two each.
    void AddCube(const FVector& Center, FLOAT Half, BYTE Material = 0)
    {
        AddBox(FBox(Center - FVector(Half, Half, Half), Center + FVector(Half, Half, Half)), Material);
    }
    void AddBox(const FBox& Box, BYTE Material = 0);
    // Rings x Segments quads (two triangles each) facing out.
    void AddSphere(const FVector& Center, FLOAT Radius, INT Rings, INT Segments, BYTE Material = 0);
    // Count triangles in the plane z = Z over a square of side Size at
    // Origin, facing up (+Z).
    void AddGrid(const FVector& Origin, FLOAT Size, INT Count, BYTE Material = 0);

    // Fills the mesh's vertices, collision triangles, nodes and bounding box;
    // a tree, or a chain when bChain is set.
    void Build(UStaticMesh* Mesh, UBOOL bChain = 0) const;
};
