/*
 * Defines the one shared hook table; its hooks start out null.
 */
#include "platform/MovieHooks.h"

FMovieHooks GMovieHooks;
