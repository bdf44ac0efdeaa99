// The VU1 microprograms of this build, written in C++ (console/vu1/Vu1.h runs
// them), by program id.
#pragma once

#include "console/vu1/Vu1.h"

enum
{
    VU1_PROGRAM_STATIC_MESH = 0,
    VU1_PROGRAM_TERRAIN = 1,
    VU1_PROGRAM_PARTICLES = 3,
    VU1_PROGRAM_THERMAL = 5,
    VU1_PROGRAM_GLOW = 6,
    VU1_PROGRAM_TERRAIN_THERMAL = 7,
    VU1_PROGRAM_HELPER = 9,
    VU1_PROGRAM_OCEAN = 10,
    VU1_PROGRAM_SPRITE = 12,
};

// The program with that id; null when there is none.
FVu1Program Vu1BuiltInProgram(DWORD Id);

// Static meshes (id 0), in heat vision (id 5) and into the glow target
// (id 6): entry 0 (the environment's start) answers 26; entry 26 (each
// patch's MSCNT) runs the patch's vertex commands until code 0 (2
// transform, 4 colour, 12 strip; another code is fatal) and answers 26.
// The environment at data 0-48, the patch at the top VIF1 hands over; what
// they read and send is told at console/vu1/StaticMeshProgram.cpp. Another
// entry is fatal, naming the program.
DWORD Vu1StaticMeshProgram(DWORD Entry);
DWORD Vu1ThermalProgram(DWORD Entry);
DWORD Vu1GlowProgram(DWORD Entry);

// Sprite strips (id 12): entry 0 clears, entry 34 copies a strip of
// 8-pixel sprites. The packet at data 0: a GIF tag (PRIM and register list
// for the sprites), the colour (four integers), (width, height, depth,
// width / 8), the origin (x, y) in pixels; a copy adds the offset (x, y) in
// pixels and (s, source height), s = 8 x source width / width. The program
// writes width / 8 sprites from data 100 on (NLOOP = width / 8, EOP): the
// colour; a clear's corners (x + 8k, y) and (x + 8k + 8, y + height); a copy's
// UV (16ks + 8, 8), corner, UV (16(k + 1)s + 8, 16 source height + 8), corner,
// its corners moved by the offset; positions in 12.4 (x 16, truncated), both
// with the depth; then sends them (XGKICK).
DWORD Vu1SpriteProgram(DWORD Entry);

// Helper (id 9): entry 85 keeps the environment at data 0-10 (the
// local-to-screen matrix's rows, the projection (16s, 16s, z scale, 1), the
// screen centre (x, y, z offset) in 12.4, the inverse camera-to-screen rows,
// (s, s, s)); entry 158 draws the triangle at data 2-10 (per vertex its
// colour as integers, position, and (u, v)): its vertices go to camera space,
// the polygon is clipped to z >= 1 and to a guard band of 64 pixels inside
// the GS's 4096, projected (X = centre + 16s x / z rounded, Z = z scale / z +
// z offset, S = u s / z, T = v s / z, Q = s / z) and sent as a fan with the
// template at data 1 (its registers sent as ST, RGBAQ, XYZ2, so that each
// vertex's RGBAQ carries its own Q). Nothing is sent when less than a
// triangle is left.
DWORD Vu1HelperProgram(DWORD Entry);

// Terrain sectors (id 1), in heat vision (id 7): entry 0 answers 20; entry
// 20 (each layer's MSCNT) draws the layer at the top VIF1 hands over, one
// strip a grid row; told at console/vu1/TerrainProgram.cpp.
DWORD Vu1TerrainProgram(DWORD Entry);
DWORD Vu1TerrainThermalProgram(DWORD Entry);

// Particles (id 3): entry 0 answers 37, or 162 for lines; either draws the
// patch at the top (console/Vu1ParticlePatch.h) as sprites or lines; told at
// console/vu1/ParticleProgram.cpp.
DWORD Vu1ParticleProgram(DWORD Entry);

// The ocean (id 10): entry 0 draws the grid of the ocean block at data
// 0-208; told at console/vu1/OceanProgram.cpp.
DWORD Vu1OceanProgram(DWORD Entry);
