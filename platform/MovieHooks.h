// The movie player sits at the top of the program (program/PSX2Movie.h);
// engine code below it reaches the player through these hooks, which the
// program installs at start-up. Unset hooks mean there is no movie.
#pragma once

#include "core/CoreTypes.h"

struct FMovieHooks
{
    // Reads the menu background movie into memory for the in-game movie.
    void (*PreloadInGameMenuMovie)();
};

extern FMovieHooks GMovieHooks;
