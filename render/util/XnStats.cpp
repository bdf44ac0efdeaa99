/*
 * Holds the single definition of the string that includers of the header share.
 */
#include "render/util/XnStats.h"

FString slMapName;
