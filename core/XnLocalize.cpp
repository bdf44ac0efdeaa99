#include "core/XnLocalize.h"

#include "core/FConfigCache.h"
#include "core/XnObj.h"
#include "core/XnPSX2.h"
#include "core/XnString.h"

FConfigCache* GConfig = nullptr;

namespace
{
enum { LOCALIZATION_FILENAME_SIZE = 256 };

// The current language's extension: the object system's.
const char* CurrentLanguage()
{
    return GLanguage;
}

// A package or language name is a part of a file name, never a path.
bool SafeNamePart(const char* Name)
{
    if (!Name)
        return false;
    for (const char* P = Name; *P; P++)
    {
        if (*P == '/' || *P == '\\' || *P == ':')
            return false;
        if (P[0] == '.' && P[1] == '.')
            return false;
    }
    return true;
}

// Looks the key up in "<Package>.<Lang>"; Result is left empty when the file
// name is refused or the key is missing.
bool LookUp(const char* Section, const char* Key, const char* Package, const char* Lang, char* Result)
{
    Result[0] = 0;
    if (!SafeNamePart(Package) || !SafeNamePart(Lang))
        return false;
    char Filename[LOCALIZATION_FILENAME_SIZE];
    const INT Needed = appStrlen(Package) + 1 + appStrlen(Lang);
    if (Needed >= LOCALIZATION_FILENAME_SIZE)
        return false;
    appSnprintf(Filename, LOCALIZATION_FILENAME_SIZE, "%s.%s", Package, Lang);
    if (GConfig->GetString(Section, Key, Result, STATIC_STRING_SIZE, Filename))
        return true;
    Result[0] = 0;
    return false;
}
} // namespace

const char* Localize(const char* Section, const char* Key, const char* Package, const char* LangExt, INT Optional,
                     INT DefaultLanguage)
{
    char* Result = appStaticString1024();
    if (!GIsStarted || !GConfig)
    {
        appStrncpy(Result, Key ? Key : "", STATIC_STRING_SIZE);
        return Result;
    }
    const char* Lang = DefaultLanguage ? "int" : LangExt ? LangExt : CurrentLanguage();
    if (LookUp(Section, Key, Package, Lang, Result))
        return Result;
    if (appStricmp(Lang, "int") != 0)
    {
        Lang = "int";
        if (LookUp(Section, Key, Package, Lang, Result))
            return Result;
    }
    if (!Optional)
        appSnprintf(Result, STATIC_STRING_SIZE, "<?%s?%s.%s.%s?>", Lang, Package ? Package : "",
                    Section ? Section : "", Key ? Key : "");
    return Result;
}

const char* LocalizeGeneral(const char* Key, const char* Package, const char* LangExt)
{
    return Localize("General", Key, Package, LangExt);
}

const char* LocalizeQuery(const char* Key, const char* Package, const char* LangExt)
{
    return Localize("Query", Key, Package, LangExt);
}

const char* LocalizeProgress(const char* Key, const char* Package, const char* LangExt)
{
    return Localize("Progress", Key, Package, LangExt);
}

const char* LocalizeError(const char* Key, const char* Package, const char* LangExt)
{
    return Localize("Errors", Key, Package, LangExt);
}

/*-----------------------------------------------------------------------------
	Format checking.
-----------------------------------------------------------------------------*/

namespace
{
// What one argument of a format is read as.
enum EFormatArg : BYTE
{
    FORMAT_Int,        // int and the smaller types promoted to it
    FORMAT_Long,       // 64-bit integers: long, long long, size_t, ...
    FORMAT_Double,
    FORMAT_LongDouble,
    FORMAT_String,
    FORMAT_WideString,
    FORMAT_Pointer,
};

enum
{
    MAX_FORMAT_ARGS = 64,
    MAX_FORMAT_FIELD = 1024,
};

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// Reads a field width or precision: "*" takes an int argument, digits must
// stay within MAX_FORMAT_FIELD.
bool ReadField(const char*& P, EFormatArg* Args, INT& NumArgs)
{
    if (*P == '*')
    {
        P++;
        if (NumArgs >= MAX_FORMAT_ARGS)
            return false;
        Args[NumArgs++] = FORMAT_Int;
        return true;
    }
    INT Value = 0;
    for (; IsDigit(*P); P++)
    {
        Value = Value * 10 + (*P - '0');
        if (Value > MAX_FORMAT_FIELD)
            return false;
    }
    return true;
}

// The arguments Format reads, in order; -1 for a format that matches nothing.
INT FormatArgs(const char* Format, EFormatArg* Args)
{
    if (!Format)
        return -1;
    INT NumArgs = 0;
    for (const char* P = Format; *P; P++)
    {
        if (*P != '%')
            continue;
        P++;
        if (*P == '%')
            continue;
        // Positional arguments ("%1$s") are refused.
        {
            const char* D = P;
            while (IsDigit(*D))
                D++;
            if (*D == '$')
                return -1;
        }
        while (*P == '-' || *P == '+' || *P == ' ' || *P == '#' || *P == '0' || *P == '\'')
            P++;
        if (!ReadField(P, Args, NumArgs))
            return -1;
        if (*P == '.')
        {
            P++;
            if (!ReadField(P, Args, NumArgs))
                return -1;
        }
        // Length: 0 none, 1 short or char, 2 long and the other 64-bit ones,
        // 3 long double.
        int Length = 0;
        if (*P == 'h')
        {
            Length = 1;
            P += P[1] == 'h' ? 2 : 1;
        }
        else if (*P == 'l')
        {
            Length = 2;
            P += P[1] == 'l' ? 2 : 1;
        }
        else if (*P == 'q' || *P == 'j' || *P == 'z' || *P == 'Z' || *P == 't')
        {
            Length = 2;
            P++;
        }
        else if (*P == 'L')
        {
            Length = 3;
            P++;
        }
        EFormatArg Arg;
        switch (*P)
        {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            Arg = Length >= 2 ? FORMAT_Long : FORMAT_Int;
            break;
        case 'c':
            if (Length == 1 || Length == 3)
                return -1;
            Arg = FORMAT_Int;
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (Length == 1)
                return -1;
            Arg = Length == 3 ? FORMAT_LongDouble : FORMAT_Double;
            break;
        case 's':
            if (Length == 1 || Length == 3)
                return -1;
            Arg = Length == 2 ? FORMAT_WideString : FORMAT_String;
            break;
        case 'p':
            if (Length != 0)
                return -1;
            Arg = FORMAT_Pointer;
            break;
        default:
            // "%n" writes through its argument; anything else is unknown, and
            // a format must not end inside a conversion.
            return -1;
        }
        if (NumArgs >= MAX_FORMAT_ARGS)
            return -1;
        Args[NumArgs++] = Arg;
    }
    return NumArgs;
}
} // namespace

UBOOL appFormatMatches(const char* Format, const char* Reference)
{
    EFormatArg FormatList[MAX_FORMAT_ARGS];
    EFormatArg ReferenceList[MAX_FORMAT_ARGS];
    const INT NumFormat = FormatArgs(Format, FormatList);
    const INT NumReference = FormatArgs(Reference, ReferenceList);
    if (NumFormat < 0 || NumFormat != NumReference)
        return 0;
    for (INT i = 0; i < NumFormat; i++)
        if (FormatList[i] != ReferenceList[i])
            return 0;
    return 1;
}

const char* LocalizeFormat(const char* Localized, const char* BuiltIn)
{
    return appFormatMatches(Localized, BuiltIn) ? Localized : BuiltIn;
}
