// The GS texture cache: textures and palettes kept resident in the GS's
// local memory above the frame buffers, in a fixed layout of power-of-two
// slots replaced least-recently-used, and the texture, blend, test and frame
// registers a draw sets for the slot it draws with.
//
// Addresses are in blocks of 256 bytes. A class-n slot holds a 2^n x 2^n
// texture of 8 bits per texel with three further mip levels; set 0 holds
// textures, set 1 palettes (16 x 16 32-bit texels each).
#pragma once

#include "core/XnAnsi.h"

class FBaseTexture;
class FTexture;
class UPalette;

enum
{
    TEXCACHE_SETS = 2,
    TEXCACHE_CLASSES = 10,
    TEXCACHE_ENTRIES = 10,
    TEXCACHE_HOLDER_ENTRIES = 70,
    // A palette's cache id: (object index << 8) + this; bit 32 marks the
    // variant with index 0 transparent; 1 is the palette-less placeholder.
    PALETTE_CACHE_KIND = 0x25,
};

// One cache slot.
struct FTexItem
{
    QWORD CacheId = 0; // 0: free
    FTexItem* Palette = nullptr;
    FTexItem* LightmapPalettes[3] = {};
    FBaseTexture* Owner = nullptr;
    INT LastUsed = 0;
    INT Revision = 0;
    _WORD MipBase[4] = {};
    _WORD MipCount = 0;
    _WORD BitsPerTexel = 0;
    _WORD GsFormat = 0;     // the GS pixel format of the texels in the slot (PSM)
    BYTE TextureFormat = 0; // the owner texture's own format (ETextureFormat) at the last upload
    // The registers that depend on the slot and the owner's size at the last
    // upload, made then so that a draw only combines them: MIPTBP1, TEX0
    // without the palette's fields, CLAMP's halves (repeating, clamped).
    QWORD MipTbp = 0, Tex0 = 0;
    QWORD ClampU[2] = {}, ClampV[2] = {};
    BYTE Mode = 0;
    BYTE Locked = 0; // not replaced while set
};

// The map from cache ids to the slots holding them: a linear table.
class FTextureCacheHolder
{
public:
    struct FEntry
    {
        QWORD CacheId;
        FTexItem* Item;
    };
    FEntry Entries[TEXCACHE_HOLDER_ENTRIES] = {};

    // Searches the table, trying first the entry the id was last found at
    // (a direct-mapped hint, checked, so a stale one costs only the search).
    FTexItem* Find(QWORD CacheId) const;
    // Maps CacheId to Item in the first free entry; a full holder is fatal.
    void Add(QWORD CacheId, FTexItem* Item);
    void Remove(QWORD CacheId);
    // Empties the holder; the slots keep their ids.
    void Flush();

private:
    static INT HintOf(QWORD CacheId) { return (INT)((CacheId >> 8 ^ CacheId >> 14 ^ CacheId >> 32) & 63); }
    mutable BYTE Hints[64] = {};
    // Entries from here on are all free (Add takes the first free one).
    INT Used = 0;
};

extern FTextureCacheHolder TextureCacheHolder;
extern FTexItem* TextureSlots[TEXCACHE_SETS][TEXCACHE_CLASSES][TEXCACHE_ENTRIES];
extern INT timeCount;
extern _WORD mipOfs;
extern _WORD TextureAreaTop;
extern _WORD TextureBlocksAllocated;
// Lays the slot table out afresh: the normal layout, or the smaller one
// that leaves room for the effect buffers; while the flash-bang's
// after-image runs (the interface's FlashDuration above 0) its buffer takes
// the 512 blocks below the top.
void ResetTextureAddress(bool ForEffects);
// Appends Count slots of class SizeClass to Set.
void addHeightSlots(INT Set, SWORD SizeClass, SWORD Count);
// Frees every slot and empties the holder and both caches.
void RemoveAllTextureCache();
// Takes the least-recently-used unlocked slot of the texel class or the
// next class up that has one, for CacheId.
FTexItem* createCacheSlot(INT Set, QWORD CacheId, SWORD MipCount, SWORD BitsPerTexel, SWORD GsFormat,
                          SWORD SizeClass, SWORD Width, SWORD Mode, INT Revision, bool Clamped);
// Makes Texture resident with its palette; answers its slot, null when
// there is no texture or no slot can hold it (drawn untextured).
FTexItem* UploadTexture(FBaseTexture* Texture, DWORD PolyFlags, INT Lightmap, INT Flags);
// Writes Palette's 256 colours in the GS's form to Dest: CLUT index order,
// red and blue exchanged, alpha halved (0x80 opaque); with Lightmap, as
// they stand. Missing entries are zero.
void UpdatePalette(UPalette* Palette, DWORD PolyFlags, INT Lightmap, DWORD* Dest);
// Prepares a lightmap for drawing: an ordinary texture as it is; a light-map
// page answers its static texture, whose texels are moved to a 128-byte
// boundary for DMA and whose channel palettes (plain and night-vision) are
// made at the first use. Null for no lightmap or an incomplete page; a
// format other than 8- or 4-bit indices is fatal.
FBaseTexture* CatchLightmapTexture(FBaseTexture* Lightmap);
// Every slot forgets its texture; the layout stays.
void PSX2Render_FlushAllTextureCache();
// Forgets the last upload and the last register set.
void ClearTextureStateCaches();

// Where SetTextureRegs writes: a packet of the caller's, or the immediate
// buffer (Out is then dmaPtr).
enum ETextureRegsTarget
{
    TEXREGS_Packet,
    TEXREGS_Immediate,
};

// Appends the texture, blend, test and frame registers of a draw with Item
// (null: untextured) at Out and answers the qwords written. Into the
// immediate buffer a repeat of the last textured draw's registers is left
// out and the buffer is flushed afterwards. Channel 1-3 draws one lightmap
// channel (blue, green, red).
INT SetTextureRegs(FTexItem* Item, INT Stage, INT PolyFlags, INT Channel, BYTE*& Out, INT MaskColor,
                   ETextureRegsTarget Target);
// Whether SetTextureRegs sets a texture for Item; without one it writes only
// the blend and frame registers, and the draw must itself go untextured.
inline bool SetsTexture(const FTexItem* Item)
{
    return Item && Item->Owner;
}
// TEST_1 of a draw: with a masked texture (PolyFlags 0x2) the alpha test
// keeps out pixels whose alpha is not above AlphaRef; then the depth test.
QWORD TestRegisterValue(INT PolyFlags, DWORD AlphaRef);
// Makes the next draw write every register.
void ClearTextureRegsCache();
// FRAME_1 for the current target (the render-target override while one is
// set, else the drawn buffer) with the write mask Mask.
QWORD CurrentTargetFrame(DWORD Mask);
