// Points and rectangles of the 640 x 480 menu screen, y downwards.
#pragma once

#include "console/BaseTypes.h"

struct MNU_CPoint
{
    SWORD x = 0;
    SWORD y = 0;
};

struct MNU_CRect
{
    SWORD LEFT = 0;
    SWORD RIGHT = 0;
    SWORD TOP = 0;
    SWORD BOTTOM = 0;

    // Moves the rectangle so that (LEFT, TOP) = p, keeping its width and
    // height (in 16 bits, as stored).
    void SetPosition(const MNU_CPoint& p)
    {
        RIGHT = (SWORD)(p.x + (RIGHT - LEFT));
        BOTTOM = (SWORD)(p.y + (BOTTOM - TOP));
        LEFT = p.x;
        TOP = p.y;
    }
    // Grows this rectangle to hold other too.
    void Union(const MNU_CRect& other)
    {
        if (other.LEFT < LEFT)
            LEFT = other.LEFT;
        if (other.RIGHT > RIGHT)
            RIGHT = other.RIGHT;
        if (other.TOP < TOP)
            TOP = other.TOP;
        if (other.BOTTOM > BOTTOM)
            BOTTOM = other.BOTTOM;
    }
    // Moves the rectangle by p.
    void Offset(const MNU_CPoint& p)
    {
        LEFT = (SWORD)(LEFT + p.x);
        RIGHT = (SWORD)(RIGHT + p.x);
        TOP = (SWORD)(TOP + p.y);
        BOTTOM = (SWORD)(BOTTOM + p.y);
    }
};

// Copies a name into a fixed character array, cut to fit with its
// terminator; null gives the empty name.
template <int N>
inline void MNU_CopyName(char (&out)[N], const char* in)
{
    int i = 0;
    if (in)
        for (; i < N - 1 && in[i]; i++)
            out[i] = in[i];
    out[i] = 0;
}

// The time in seconds of a frame at a frame duration in milliseconds. The
// product is formed in 64 bits so large frames do not wrap.
inline FLOAT MNU_FrameToTime(INT frame, INT frameDuration)
{
    return (FLOAT)((SQWORD)frame * (SQWORD)frameDuration) / 1000.0f;
}
