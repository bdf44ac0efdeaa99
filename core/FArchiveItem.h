// One directory entry of a disc archive, and the directory's stored form: a
// compact count, then per entry its name (string), Offset, Size and Extra
// (int32 each).
#pragma once

#include "core/XnArchive.h"

struct FArchiveItem
{
    FString Name;
    INT Offset; // where the file's data starts in the archive
    INT Size;   // the file's length in bytes
    INT Extra;  // carried with the entry for the archive's file manager

    FArchiveItem() : Offset(0), Size(0), Extra(0) {}
};

template <> struct TArchiveTag<FArchiveItem> { static constexpr const char* Name = "FArchiveItem"; };
// A stored entry takes at least an empty name's byte and three int32.
template <> constexpr INT ArchiveStoredSize<FArchiveItem>() { return 13; }

FArchive& operator<<(FArchive& Ar, FArchiveItem& Item);
