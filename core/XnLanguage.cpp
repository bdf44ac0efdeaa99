/*
 * Holds the one out-of-line piece of ULanguage, its IMPLEMENT_CLASS line.
 */
#include "core/XnLanguage.h"

IMPLEMENT_CLASS(ULanguage)
