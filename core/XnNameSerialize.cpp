// The stored form of a name entry, as package name tables hold it: the text
// as a string (cut to 63 characters on loading), then the 32-bit flags.
#include "core/XnArchive.h"
#include "core/XnName.h"

FArchive& operator<<(FArchive& Ar, FNameEntry& Entry)
{
    if (Ar.IsLoading())
    {
        FString Text;
        Ar << Text;
        appStrncpy(Entry.Name, *Text, NAME_SIZE);
    }
    else
    {
        FString Text(Entry.Name);
        Ar << Text;
    }
    return Ar << Entry.Flags;
}
