/*
 * Gives storage and zero or empty start-up values to the flags, paths and counters shared between
 * layers.
 */
#include "platform/PSX2Main.h"

#include "console/KeptState.h"

UBOOL GLoadGVs = 0;
XN_KEPT UBOOL GSplitScreenMenu = 0;
UBOOL GSplitScreen = 0;
XN_KEPT INT GDemoMovieID = 0;
XN_KEPT _WORD playmode = 0;
XN_KEPT _WORD to_inactive = 0;
XN_KEPT _WORD to_total = 0;
XN_KEPT UBOOL GUseDiskImage = 0;
UBOOL GNoSound = 0;
char gargv0[ARGV0_SIZE] = "";
char GCdPath[CD_PATH_SIZE] = "";

INT loop_count = 0;
INT gFrameRate = 0;
