// The stored form of a name entry, as package name tables hold it.
#if __has_include("core/XnArchive.h")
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
    BYTE Flags[4] = {(BYTE)Entry.Flags, (BYTE)(Entry.Flags >> 8), (BYTE)(Entry.Flags >> 16), (BYTE)(Entry.Flags >> 24)};
    Ar.Serialize(Flags, 4);
    if (Ar.IsLoading())
        Entry.Flags = (DWORD)Flags[0] | (DWORD)Flags[1] << 8 | (DWORD)Flags[2] << 16 | (DWORD)Flags[3] << 24;
    return Ar;
}
#endif
