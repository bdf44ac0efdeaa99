// The heat haze: hot particles report where they are each frame; after the
// level's glow the finished frame is copied aside and redrawn through a mesh
// of 16 x 16-pixel cells whose texture coordinates are jittered at random
// around the reported hot spots. A member of the render interface, laid out
// again whenever the resolution is set.
#pragma once

#include "core/XnVector.h"

// The mesh's vertices across and down: the screen's size / 16 + 1 (33 x 33
// for 512 x 512), set by Init.
extern INT GRID_NUM_X, GRID_NUM_Y;

// The cell mesh: one GIF packet for PATH2 of 10 x cells + 3 qwords (an A+D
// tag with PRMODE, then a tag of ten A+D registers a cell: PRIM, and ST,
// RGBAQ after the first, XYZ2 for the corners top-left, top-right,
// bottom-left, bottom-right); cell c = x + y x (GRID_NUM_X - 1).
class SpriteList
{
public:
    BYTE* Packet = nullptr;
    INT NumCells = 0;
    BYTE* WritePtr = nullptr;
    INT LastIndex = 0;
    INT Qwords = 0;

    // Writes cell Index: Rect (x0, y0, x1, y1) in pixels, the top and bottom
    // corners' (s, t), Colour with Q 1.0; PRIM 0x5C (strip, Gouraud,
    // textured, blended) when textured, else 0x4C.
    void Draw2DSprite(INT* Rect, FLOAT* TopST, FLOAT* BottomST, DWORD Colour, bool bTextured, INT Index);
};

class HotAirPS2
{
public:
    enum
    {
        MAX_CONTROLS = 100,
    };
    struct FControl
    {
        FVector Position;
        FLOAT Radius;
    };

    // A hot spot was accepted this frame (the pass draws).
    BYTE bActive = 0;
    SpriteList Sprites;
    FControl Controls[MAX_CONTROLS] = {};
    INT NumControls = 0;
    // Jitter amplitude per mesh vertex, in texture units (1/1024 of the
    // frame copy's span); GRID_NUM_X x GRID_NUM_Y.
    FLOAT* Grid = nullptr;

    HotAirPS2() = default;
    ~HotAirPS2();
    HotAirPS2(const HotAirPS2&) = delete;
    HotAirPS2& operator=(const HotAirPS2&) = delete;

    // Lays the mesh out for the screen's size (freeing an earlier one) and
    // writes it undistorted.
    void Init();
    void PreRender();
    // A hot spot of this frame, in the space of the saved local-to-world
    // matrix: ignored past 100, behind the eye, or within a quarter of the
    // two radii of an earlier one; stored but without haze when it is under
    // 50 pixels on screen; else it raises the amplitude of the vertices over
    // it (ten times as far above as below), to at most 5 / 1024.
    void AddControlPosition(const FVector& Position, FLOAT Radius);
    // Every vertex inside the two outer rings takes coordinates jittered by
    // its amplitude, one random draw each for s and t.
    void FillGrid();
    // Copies the back buffer into the depth buffer's memory and makes that
    // copy the texture.
    void BackupFrameToZBuffer();
    // Draws the haze when a spot was accepted; then forgets the frame's
    // spots and amplitudes.
    void Render();
};
