/*
 * Pulls values, switches, words, tokens and lines out of text by scanning characters in place. The
 * keyed readers share FindValue, which gives the text after a key or null, and the FString and
 * FName forms run the character-buffer form first and convert its copy. The consuming readers keep
 * no state of their own: their progress lives in the caller's stream pointer, so repeated calls
 * walk the text from front to back.
 */
#include "core/XnParse.h"

#include "core/XnName.h"
#include "core/XnString.h"

namespace
{
enum { PARSE_BUFFER_SIZE = 4096 };

bool IsAlnum(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
}

bool IsBlank(char C)
{
    return C == ' ' || C == '\t';
}

// The text right after the key, or null when the key is not there.
const char* FindValue(const char* Stream, const char* Match)
{
    const char* Found = appStrfind(Stream, Match);
    return Found ? Found + appStrlen(Match) : nullptr;
}
} // namespace

UBOOL Parse(const char* Stream, const char* Match, char* Value, INT MaxLen)
{
    const char* Start = FindValue(Stream, Match);
    if (!Start)
        return 0;
    // The key was found, so the answer is 1 although Value has no room even for a terminator and
    // stays unwritten.
    if (MaxLen < 1)
        return 1;
    INT Len = 0;
    if (*Start == '"')
    {
        for (const char* P = Start + 1; *P && *P != '"' && Len < MaxLen - 1; P++)
            Value[Len++] = *P;
    }
    else
    {
        for (const char* P = Start; *P && *P != ' ' && *P != '\r' && *P != '\n' && *P != '\t' && *P != ','
             && Len < MaxLen - 1;
             P++)
            Value[Len++] = *P;
    }
    Value[Len] = 0;
    return 1;
}

UBOOL Parse(const char* Stream, const char* Match, FString& Value)
{
    char Buffer[PARSE_BUFFER_SIZE];
    if (!Parse(Stream, Match, Buffer, PARSE_BUFFER_SIZE))
        return 0;
    Value = Buffer;
    return 1;
}

UBOOL Parse(const char* Stream, const char* Match, FName& Name)
{
    char Buffer[NAME_SIZE];
    if (!Parse(Stream, Match, Buffer, NAME_SIZE))
        return 0;
    Name = FName(Buffer, FNAME_Add);
    return 1;
}

UBOOL Parse(const char* Stream, const char* Match, INT& Value)
{
    const char* Start = FindValue(Stream, Match);
    if (!Start)
        return 0;
    Value = appAtoi(Start);
    return 1;
}

UBOOL Parse(const char* Stream, const char* Match, DWORD& Value)
{
    const char* Start = FindValue(Stream, Match);
    if (!Start)
        return 0;
    Value = (DWORD)appStrtoi(Start, nullptr, 10);
    return 1;
}

UBOOL Parse(const char* Stream, const char* Match, FLOAT& Value)
{
    const char* Start = FindValue(Stream, Match);
    if (!Start)
        return 0;
    Value = appAtof(Start);
    return 1;
}

UBOOL ParseParam(const char* Stream, const char* Param)
{
    if (!Stream || !*Stream)
        return 0;
    // Starting one character in keeps Found[-1] inside the text; a switch needs its lead character
    // before it anyway.
    for (const char* Start = Stream + 1;;)
    {
        const char* Found = appStrfind(Start, Param);
        if (!Found)
            return 0;
        if (Found[-1] == '-' || Found[-1] == '/')
            return 1;
        Start = Found + 1;
    }
}

UBOOL ParseCommand(const char** Stream, const char* Match)
{
    while (IsBlank(**Stream))
        (*Stream)++;
    const INT Len = appStrlen(Match);
    if (appStrnicmp(*Stream, Match, Len) != 0)
        return 0;
    const char* After = *Stream + Len;
    // With Match "GET", the text "GETALL" is refused here, while "GET ALL" goes on and leaves the
    // stream at "ALL".
    if (IsAlnum(*After))
        return 0;
    while (IsBlank(*After))
        After++;
    *Stream = After;
    return 1;
}

UBOOL ParseToken(const char*& Str, char* Result, INT MaxLen, UBOOL UseEscape)
{
    if (MaxLen < 1)
        return 0;
    while (IsBlank(*Str))
        Str++;
    INT Len = 0;
    if (*Str == '"')
    {
        Str++;
        while (*Str && *Str != '"' && Len < MaxLen - 1)
        {
            if (UseEscape && *Str == '\\')
            {
                // A backslash as the last character has nothing to take; it is consumed and the
                // token ends.
                if (!Str[1])
                {
                    Str++;
                    break;
                }
                Str++;
            }
            Result[Len++] = *Str++;
        }
        if (*Str == '"')
            Str++;
    }
    else
    {
        // A run too long for Result is cut there but still consumed whole, so the next call begins
        // at the next token.
        for (; *Str && !IsBlank(*Str); Str++)
            if (Len < MaxLen - 1)
                Result[Len++] = *Str;
    }
    Result[Len] = 0;
    return Len != 0;
}

UBOOL ParseLine(const char** Stream, char* Result, INT MaxLen, UBOOL Exact)
{
    if (MaxLen < 1)
        return 0;
    const char*& S = *Stream;
    INT Len = 0;
    UBOOL GotStream = 0;
    UBOOL Quoted = 0;
    UBOOL Comment = 0;
    // A comment copies nothing, so the buffer cannot fill while one runs.
    while (*S && *S != '\r' && *S != '\n' && Len < MaxLen - 1)
    {
        if (!Exact && !Quoted && !Comment)
        {
            if (S[0] == '/' && S[1] == '/')
                Comment = 1;
            else if (S[0] == '|')
                break;
        }
        if (Comment)
        {
            S++;
            GotStream = 1;
            continue;
        }
        if (*S == '"')
            Quoted = !Quoted;
        Result[Len++] = *S++;
        GotStream = 1;
    }
    Result[Len] = 0;
    if (Exact)
    {
        // Exact mode takes a single line end, so blank lines come back as empty ones: "a\n\nb"
        // gives "a", "" and "b". The other mode swallows the whole run and gives "a" and "b".
        if (*S == '\r')
            S++;
        if (*S == '\n')
            S++;
    }
    else
    {
        while (*S == '\r' || *S == '\n' || *S == '|')
            S++;
    }
    return GotStream || *S;
}

UBOOL ParseLine(const char** Stream, FString& Result, UBOOL Exact)
{
    char Buffer[PARSE_BUFFER_SIZE];
    const UBOOL Got = ParseLine(Stream, Buffer, PARSE_BUFFER_SIZE, Exact);
    Result = Buffer;
    return Got;
}

void ParseNext(const char** Stream)
{
    const char*& S = *Stream;
    for (;;)
    {
        while (*S == ' ' || *S == '\t' || *S == '\r' || *S == '\n')
            S++;
        if (*S != ';')
            return;
        // The comment stops at its line end, which the next round skips along with any blanks
        // before looking for another ";".
        while (*S && *S != '\r' && *S != '\n')
            S++;
    }
}
