/*
 * One operator both loads and saves an entry; its order fixes the stored layout.
 */
#include "core/FArchiveItem.h"

FArchive& operator<<(FArchive& Ar, FArchiveItem& Item)
{
    return Ar << Item.Name << Item.Offset << Item.Size << Item.Extra;
}
