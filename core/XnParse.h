// Reading values out of command lines, console commands and
// configuration-like text: a key with "=" and its value anywhere in a text, a
// switch after "-" or "/", a leading command word, the next token, the next
// line. Functions that consume input advance the caller's stream pointer.
// Every copy into a caller's buffer stops at MaxLen - 1 characters and is
// terminated; a buffer size below 1 receives nothing.
#pragma once

#include "core/CoreTypes.h"

class FName;
class FString;

// Finds Match (a key with its "=", such as "INI=") as a word start, letter
// case ignored, and reads the value after it: a value in double quotes runs
// to the closing quote, any other to the first space, tab, line end or comma.
// Answers whether the key was found (also for an empty value); Value is left
// untouched when it was not.
UBOOL Parse(const char* Stream, const char* Match, char* Value, INT MaxLen);
// As above, through a 4096-character buffer.
UBOOL Parse(const char* Stream, const char* Match, FString& Value);
// Into a name made in add mode; an empty value gives None.
UBOOL Parse(const char* Stream, const char* Match, FName& Name);
// Numbers as the runtime library reads them: text that is no number gives 0;
// a signed value out of range saturates.
UBOOL Parse(const char* Stream, const char* Match, INT& Value);
UBOOL Parse(const char* Stream, const char* Match, DWORD& Value);
UBOOL Parse(const char* Stream, const char* Match, FLOAT& Value);

// Whether the switch Param (given without its lead character) appears right
// after a "-" or "/", letter case ignored; a longer switch that begins with
// Param counts too.
UBOOL ParseParam(const char* Stream, const char* Param);

// Whether the stream, past spaces and tabs, begins with the word Match
// (letter case ignored) not followed by a letter or digit. On a match the
// stream moves past the word and the blanks after it; otherwise it stays past
// the leading blanks.
UBOOL ParseCommand(const char** Stream, const char* Match);

// The next token, past spaces and tabs: a double-quoted text (with UseEscape,
// a backslash takes the next character as it is) or a run up to a space or
// tab. Answers whether the token holds a character.
UBOOL ParseToken(const char*& Str, char* Result, INT MaxLen, UBOOL UseEscape);

// The next line. Outside Exact mode, "//" starts a comment to the end of the
// line and "|" ends the line, except inside double quotes. Answers whether
// anything was read or input remains.
UBOOL ParseLine(const char** Stream, char* Result, INT MaxLen, UBOOL Exact = 0);
// As above, through a 4096-character buffer.
UBOOL ParseLine(const char** Stream, FString& Result, UBOOL Exact = 0);

// Moves the stream past blanks, line ends and ";" comments.
void ParseNext(const char** Stream);
