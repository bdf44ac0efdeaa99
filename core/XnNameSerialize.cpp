// The stored form of a name entry, as package name tables hold it: the text
// as a string (cut to 63 characters on loading), then the 32-bit flags.
#include <cstring>

#include "core/XnArchive.h"
#include "core/XnName.h"

FArchive& operator<<(FArchive& Ar, FNameEntry& Entry)
{
    if (Ar.IsLoading())
    {
        FString Text;
        Ar << Text;
        // Up to the text's first zero, at most NAME_SIZE - 1 characters.
        const size_t Length = strnlen(*Text, NAME_SIZE - 1);
        appMemcpy(Entry.Name, *Text, (INT)Length);
        Entry.Name[Length] = 0;
    }
    else
    {
        FString Text(Entry.Name);
        Ar << Text;
    }
    return Ar << Entry.Flags;
}
