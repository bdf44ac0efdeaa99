// Localised texts: a key's text in the current language, read from the
// package's localisation file "<package>.<language>" through the
// configuration cache, falling back to the default language "int" and then to
// the visible placeholder "<?language?package.section.key?>".
//
// Results live in the rotating static buffers of appStaticString1024 and stay
// valid for 64 further uses of them.
#pragma once

#include "core/CoreTypes.h"

// The key's text. LangExt null means the current language; DefaultLanguage
// looks in "int" only; Optional gives the empty text in place of the
// placeholder. Before start-up (GIsStarted clear) or without a configuration
// cache, the key itself. A package or language name that could leave the
// localisation directory (holding "/", "\\", ":" or "..") or that does not fit
// the 256-character file name is never looked up: it counts as missing.
const char* Localize(const char* Section, const char* Key, const char* Package, const char* LangExt = nullptr,
                     INT Optional = 0, INT DefaultLanguage = 0);
// Localize from the sections "General", "Query", "Progress" and "Errors".
const char* LocalizeGeneral(const char* Key, const char* Package, const char* LangExt = nullptr);
const char* LocalizeQuery(const char* Key, const char* Package, const char* LangExt = nullptr);
const char* LocalizeProgress(const char* Key, const char* Package, const char* LangExt = nullptr);
const char* LocalizeError(const char* Key, const char* Package, const char* LangExt = nullptr);

// Whether Format, used as a printf format, takes the same arguments in the
// same order as Reference. A format that would write through an argument
// ("%n"), names its arguments by position, ends inside a conversion, uses an
// unknown conversion or a field width or precision above 1024 matches
// nothing.
UBOOL appFormatMatches(const char* Format, const char* Reference);
// The format to use for a localised text: Localized when it matches the
// built-in text the caller passes its arguments for, else BuiltIn. A
// localised text is data and never decides what is read from the arguments.
const char* LocalizeFormat(const char* Localized, const char* BuiltIn);
