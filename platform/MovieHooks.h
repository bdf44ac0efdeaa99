// The movie player sits at the top of the program (program/PSX2Movie.h);
// engine code below it (the level loader's preload, the render device's
// video operations, the game engine's draw) reaches the player through these
// hooks, which the program installs at every pass of start-up. Unset hooks
// mean there is no movie.
#pragma once

#include "core/CoreTypes.h"

// The current player as the render device and the draw see it: its flags
// and fade value (pointers into the player) and its chain's address.
struct FMoviePlayerView
{
    BYTE* Repeat;
    BYTE* Playing;
    INT* Fade;
    DWORD ChainAddr;
};

struct FMovieHooks
{
    // Reads the menu background movie into memory for the in-game movie.
    void (*PreloadInGameMenuMovie)();
    // Opens the in-game movie Name (from the preloaded movie) at Width x
    // Height for the render device's display list; 1 when a player was made.
    INT (*OpenInGame)(const char* Name, INT Width, INT Height);
    // The current player; false when there is none.
    bool (*Current)(FMoviePlayerView& Out);
    // Of the current player (which must exist): the next picture (0 at the
    // end), a restart, the canvas chain at (X, Y); and its release.
    INT (*PlayMpeg)(bool Advance);
    INT (*RestartMpeg)();
    void (*PreRender2)(INT X, INT Y, FLOAT Scale);
    INT (*ReleaseMpeg)();
};

extern FMovieHooks GMovieHooks;
