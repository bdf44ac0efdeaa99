/*
 * Shares out GS memory among textures and palettes and writes the registers that draw with them.
 * ResetTextureAddress divides the memory above the depth buffer into slots of fixed size classes;
 * UploadTexture finds or takes a slot for a texture, sends its texels and makes its palettes
 * resident; SetTextureRegs then turns the slot into register writes. The least recently used
 * unlocked slot is the one reused, by the clock timeCount. LastUpload and LastRegs skip repeated
 * work, so they have to be cleared whenever slots lose their contents.
 */
#include "ps2render/XnPS2TextureCache.h"

#include <algorithm>
#include <cstring>

#include "console/Gs.h"
#include "core/XnObj.h"
#include "core/FMalloc.h"
#include "core/FOutputDevice.h"
#include "materials/XnTexture.h"
#include "physics/XnModelLight.h"
#include "ps2render/XnPS2Dma.h"
#include "ps2render/XnPSX2RenderInterface.h"
#include "render/XnRenderInterface.h"

FTextureCacheHolder TextureCacheHolder;
FTexItem* TextureSlots[TEXCACHE_SETS][TEXCACHE_CLASSES][TEXCACHE_ENTRIES] = {};
namespace
{
// The slots themselves, one for each place of the table, apart for the
// frame's layout and the effects' one: laying a table out afresh takes no
// memory, and a layout comes back as it was left when nothing took a slot of
// it since (an effect's lock and unlock in a frame that uploads nothing).
FTexItem TextureSlotItems[2][TEXCACHE_SETS][TEXCACHE_CLASSES][TEXCACHE_ENTRIES];
// Which of the two addHeightSlots lays out into.
INT SlotLayout = 0;
// A layout as ResetTextureAddress left it on an empty table, while every
// slot of it is still fresh: its key, the table and the blocks it took.
struct FSavedLayout
{
    bool bFresh = false;
    bool bFlash = false;
    _WORD MipOfs = 0;
    // Part of the key because fresh slots are aged relative to the clock; at another time their
    // LastUsed would differ.
    INT TimeCount = 0;
    _WORD Blocks = 0;
    // Holds pointers only: the slots themselves stay in TextureSlotItems, so the copy is good just
    // as long as those are untouched.
    FTexItem* Slots[TEXCACHE_SETS][TEXCACHE_CLASSES][TEXCACHE_ENTRIES] = {};
};
FSavedLayout SavedLayouts[2];
// No slot is in the table (RemoveAllTextureCache ran, addHeightSlots not).
bool GSlotTableEmpty = true;

// A slot of the current layout is taken or the table changed: it is laid
// out in full next time.
void SlotsTouched()
{
    // The other layout has slots of its own, so its saved copy stays usable.
    SavedLayouts[SlotLayout].bFresh = false;
}
} // namespace
// Raised when a slot is taken or found again and stored in its LastUsed, so the smallest value
// marks the slot idle longest.
INT timeCount = 0;
// First block of the texture area, in GS blocks of 256 bytes; TextureBlocksAllocated counts on
// from here.
_WORD mipOfs = 0;
_WORD TextureAreaTop = 0;
_WORD TextureBlocksAllocated = 0;

namespace
{
// A slot that no class can hold is reported once per run.
bool GReportedOversize = false;

bool IsIndexed(INT Format)
{
    return Format == TEXF_P8 || Format == TEXF_P4 || Format == TEXF_P4_PADDED || Format == TEXF_P8_PADDED;
}

// Marks the slot free of its id, aged so that it is taken first.
void Forget(FTexItem* Item)
{
    if (Item->CacheId)
        TextureCacheHolder.Remove(Item->CacheId);
    Item->CacheId = 0;
    // Puts the slot 65536 uses into the past, behind slots in recent use.
    Item->LastUsed = timeCount - 0x10000;
}

// Sends 16 x 16 32-bit texels of a palette to its slot, copied into the
// immediate buffer so that two variants of one palette in one frame each
// keep their own.
void SendPalette(FTexItem* Slot, UPalette* Palette, INT Lightmap, bool Masked)
{
    alignas(16) DWORD Colors[256];
    if (!Palette)
        appMemcpy(Colors, PSX2RenderInterface->AlphaRamp, sizeof(Colors));
    else
    {
        UpdatePalette(Palette, Masked ? 0x2 : 0, Lightmap, Colors);
        if (!Lightmap)
        {
            // In the masked variant entry 0 gets alpha 0, so the alpha test drops its texels.
            // Otherwise it is halved to the GS scale, where 128 is 1.0: 255 becomes 128.
            const DWORD Alpha0 =
                Masked ? 0 : (Palette->Colors.Num() > 0 ? ((DWORD)Palette->Colors(0).A + 1) / 2 : 0);
            Colors[0] = (Colors[0] & 0x00FFFFFF) | Alpha0 << 24;
        }
    }
    // No data is passed, so the texels are written by the loop below. Colors holds 256 words,
    // which is 64 qwords, and the count returned must not exceed that.
    const INT Qwords = SendImage((SWORD)Slot->MipBase[0], 1, SCE_GS_PSMCT32, 16, 16, 32, nullptr);
    for (INT q = 0; q < Qwords; q++)
        PutQword(dmaPtr + 16 * q, (QWORD)Colors[4 * q] | (QWORD)Colors[4 * q + 1] << 32,
                 (QWORD)Colors[4 * q + 2] | (QWORD)Colors[4 * q + 3] << 32);
    dmaPtr += 16 * Qwords;
    // The image data ended the previous GIF tag's run, so register writes need a new one; the
    // flush then keeps draws from using stale texels.
    OpenGifTag();
    DmaAddAD(GS_REG_TEXFLUSH, 0);
}

// ResidentPalette's search, new slot and sending.
FTexItem* FindOrMakePalette(QWORD Id, UPalette* Palette, INT Lightmap, INT Revision, bool Resend, FTexItem* Held)
{
    FTexItem* Slot = Held && Held->CacheId == Id ? Held : TextureCacheHolder.Find(Id);
    if (Slot)
        Slot->LastUsed = ++timeCount;
    else
    {
        // A palette of 16 x 16 texels is class 4, raised to 5 for its 32 bits, which is the class
        // ResetTextureAddress lays out in set 1.
        Slot = createCacheSlot(1, Id, 1, 32, SCE_GS_PSMCT32, 4, 16, 0, Revision, false);
        Resend = true;
    }
    if (Resend)
    {
        Slot->Revision = Revision;
        // Bit 32 of the id is the masked variant, set by UploadTexture.
        SendPalette(Slot, Palette, Lightmap, (Id >> 32) & 1);
    }
    return Slot;
}

// The palette slot of Id, made resident (and sent) on a miss or when Resend.
// Held: the slot the texture drew with last, when it still holds Id.
inline FTexItem* ResidentPalette(QWORD Id, UPalette* Palette, INT Lightmap, INT Revision, bool Resend, FTexItem* Held)
{
    // The usual case, kept short enough to inline: the slot the texture held
    // last time still holds its palette and nothing is to be sent.
    if (Held && Held->CacheId == Id && !Resend)
    {
        Held->LastUsed = ++timeCount;
        return Held;
    }
    return FindOrMakePalette(Id, Palette, Lightmap, Revision, Resend, Held);
}

// Every upload hands the DMA half over; between draws it is usually empty,
// which is tested here without the call.
void FlushAfterUpload()
{
    if (!DmaHalfEmpty())
        FlushDMA(1, 0);
}

// Makes the slot's registers for the owner's size at an upload.
void SetUploadedSize(FTexItem* Item, INT Width, INT Height)
{
    Width = std::max(1, Width);
    Height = std::max(1, Height);
    INT Dbw[4];
    // Buffer widths count 64 texels and halve per level without reaching 0: a width of 256 gives
    // 4, 2, 1, 1.
    Dbw[0] = std::max(1, Width / 64);
    for (INT i = 1; i < 4; i++)
        Dbw[i] = std::max(1, Dbw[i - 1] / 2);
    Item->MipTbp = Item->MipBase[1] | (QWORD)Dbw[1] << 14 | (QWORD)Item->MipBase[2] << 20 | (QWORD)Dbw[2] << 34 |
                   (QWORD)Item->MipBase[3] << 40 | (QWORD)Dbw[3] << 54;
    // Sizes go in as powers of two, rounded up: a width of 100 gives 7. Bit 34 makes the texture's
    // alpha count. The palette fields stay 0 here and are filled in by Tex0.
    Item->Tex0 = Item->MipBase[0] | (QWORD)Dbw[0] << 14 | (QWORD)Item->GsFormat << 20 |
                 (QWORD)appCeilLogTwo((DWORD)Width) << 26 | (QWORD)appCeilLogTwo((DWORD)Height) << 30 | (QWORD)1 << 34;
    // Index 0 repeats within the region by masking the coordinate with size - 1 (255 for 256
    // texels), which wraps properly for powers of two; index 1 clamps at the last texel.
    // SetTextureRegs ORs one U half with one V half.
    Item->ClampU[0] = 3 | (QWORD)(Width - 1) << 4;
    Item->ClampU[1] = 2 | (QWORD)(Width - 1) << 14;
    Item->ClampV[0] = 3 << 2 | (QWORD)(Height - 1) << 24;
    Item->ClampV[1] = 2 << 2 | (QWORD)(Height - 1) << 34;
}

// The object index sits above the low 8 bits, so index 5 gives 0x500 plus the kind. Bit 32 stays
// free for the masked variant as long as the index is below 2^24.
QWORD PaletteId(UPalette* Palette)
{
    return ((QWORD)(Palette ? (DWORD)Palette->GetIndex() : 0) << 8) + (QWORD)PALETTE_CACHE_KIND;
}
} // namespace

FTexItem* FTextureCacheHolder::Find(QWORD CacheId) const
{
    // Id 0 marks a free entry, so looking it up would match an empty one.
    if (!CacheId)
        return nullptr;
    // The hint is only a first guess. The id is compared before it is used, so a hint left stale
    // by Remove or Flush costs a search and nothing else.
    BYTE& Hint = Hints[HintOf(CacheId)];
    if (Entries[Hint].CacheId == CacheId)
        return Entries[Hint].Item;
    for (INT i = 0; i < TEXCACHE_HOLDER_ENTRIES; i++)
        if (Entries[i].CacheId == CacheId)
        {
            Hint = (BYTE)i;
            return Entries[i].Item;
        }
    return nullptr;
}

// Does not look for the id first: callers add one only after Find has missed, which keeps ids
// unique.
void FTextureCacheHolder::Add(QWORD CacheId, FTexItem* Item)
{
    for (INT i = 0; i < TEXCACHE_HOLDER_ENTRIES; i++)
        if (!Entries[i].CacheId)
        {
            Entries[i] = {CacheId, Item};
            Hints[HintOf(CacheId)] = (BYTE)i;
            // The highest entry ever filled since the last Flush. Remove does not lower it, so
            // Flush still covers every filled entry.
            Used = std::max(Used, i + 1);
            return;
        }
    appErrorf("TextureCacheHolder: all %d entries are in use", TEXCACHE_HOLDER_ENTRIES);
}

void FTextureCacheHolder::Remove(QWORD CacheId)
{
    for (FEntry& E : Entries)
        if (E.CacheId == CacheId)
            E = {0, nullptr};
}

void FTextureCacheHolder::Flush()
{
    for (INT i = 0; i < Used; i++)
        Entries[i] = {0, nullptr};
    Used = 0;
}

// Both caches recognise a slot by its id or pointer and would take a reassigned slot for the one
// already set up.
void ClearTextureStateCaches()
{
    LastUpload = FLastUpload();
    ClearTextureRegsCache();
}

void addHeightSlots(INT Set, SWORD SizeClass, SWORD Count)
{
    if (Set < 0 || Set >= TEXCACHE_SETS || SizeClass < 0 || SizeClass >= TEXCACHE_CLASSES || Count < 0 ||
        Count > TEXCACHE_ENTRIES)
        appErrorf("addHeightSlots: set %d, class %d, count %d out of range", Set, SizeClass, Count);
    SlotsTouched();
    GSlotTableEmpty = false;
    FTexItem** Class = TextureSlots[Set][SizeClass];
    // New slots go behind those the class already has, so repeated calls add up.
    INT Entry = 0;
    while (Entry < TEXCACHE_ENTRIES && Class[Entry])
        Entry++;
    if (Entry + Count > TEXCACHE_ENTRIES)
        appErrorf("addHeightSlots: class %d of set %d has no room for %d more slots", SizeClass, Set, Count);
    // A class is a square of side 2^class at 8 bits a texel, in 256-byte blocks, followed by three
    // smaller levels of at least one block each. Class 8 takes 256 + 64 + 16 + 4 = 340 blocks,
    // class 5 takes 4 + 1 + 1 + 1 = 7.
    const INT S0 = (1 << (2 * SizeClass)) / 256;
    const INT S1 = std::max(1, S0 / 4), S2 = std::max(1, S1 / 4), S3 = std::max(1, S2 / 4);
    for (INT i = 0; i < Count; i++)
    {
        FTexItem* Item = &TextureSlotItems[SlotLayout][Set][SizeClass][Entry];
        *Item = FTexItem();
        const INT Base = mipOfs + TextureBlocksAllocated;
        Item->MipBase[0] = (_WORD)Base;
        Item->MipBase[1] = (_WORD)(Base + S0);
        Item->MipBase[2] = (_WORD)(Base + S0 + S1);
        Item->MipBase[3] = (_WORD)(Base + S0 + S1 + S2);
        Item->LastUsed = timeCount - 0x10000;
        TextureBlocksAllocated = (_WORD)(TextureBlocksAllocated + S0 + S1 + S2 + S3);
        Class[Entry++] = Item;
    }
}

void ResetTextureAddress(bool ForEffects)
{
    FPSX2RenderInterface& RI = *PSX2RenderInterface;
    const bool Flash = RI.FlashDuration > 0.0f;
    // The whole GS memory is 16384 blocks (4 MB); the effects' layout ends lower, and a running
    // flash takes 512 blocks off either.
    INT Top = ForEffects ? 11904 : 16384;
    if (Flash)
        Top -= 512;
    // The depth base counts pages of 32 blocks. The depth buffer is reckoned at 16 bits a pixel,
    // 128 pixels to a block: 640 x 448 takes 2240 blocks.
    mipOfs = (_WORD)(RI.DepthBase * 32 + RI.Width * RI.Height / 128);
    const INT Layout = ForEffects ? 1 : 0;
    FSavedLayout& Saved = SavedLayouts[Layout];
    // The saved table may only replace an empty one, and only if every input of the layout is the
    // same.
    if (GSlotTableEmpty && Saved.bFresh && Saved.bFlash == Flash && Saved.MipOfs == mipOfs &&
        Saved.TimeCount == timeCount)
    {
        // Every slot of the layout is as laying it out would leave it.
        std::memcpy(TextureSlots, Saved.Slots, sizeof(TextureSlots));
        GSlotTableEmpty = false;
        SlotLayout = Layout;
        TextureBlocksAllocated = Saved.Blocks;
    }
    else
    {
        // Noted now, because addHeightSlots clears the flag.
        const bool bWasEmpty = GSlotTableEmpty;
        SlotLayout = Layout;
        TextureBlocksAllocated = 0;
        struct FClassCount
        {
            INT Set, Class, Normal, Effect;
        };
        // Set, class, then the count for the frame and for effects. Without a flash the frame's
        // slots take 2720 + 3400 + 850 + 220 + 70 + 70 + 40 = 7370 blocks and the effects' 2481;
        // with one, 6010 and 1971.
        const FClassCount Counts[] = {
            {0, 9, Flash ? 1 : 2, 1},  {0, 8, 10, Flash ? 1 : 2}, {0, 7, 10, Flash ? 1 : 3}, {0, 6, 10, 4},
            {0, 5, 10, 4},             {1, 5, 10, 10},            {0, 4, 10, 0},
        };
        for (const FClassCount& C : Counts)
            addHeightSlots(C.Set, (SWORD)C.Class, (SWORD)(ForEffects ? C.Effect : C.Normal));
        // Saved only if laid out from nothing, since otherwise the table also holds older slots.
        // It has to follow the loop, where each addHeightSlots call clears bFresh.
        if (bWasEmpty)
        {
            Saved.bFresh = true;
            Saved.bFlash = Flash;
            Saved.MipOfs = mipOfs;
            Saved.TimeCount = timeCount;
            Saved.Blocks = TextureBlocksAllocated;
            std::memcpy(Saved.Slots, TextureSlots, sizeof(TextureSlots));
        }
    }
    // The last block taken must lie below Top: the 7370 blocks of a normal frame fit while mipOfs
    // is at most 9014.
    if (TextureBlocksAllocated > Top - mipOfs)
        appErrorf("ResetTextureAddress: %d blocks of textures do not fit below block %d", TextureBlocksAllocated,
                  Top);
    TextureAreaTop = (_WORD)Top;
    RI.EffectAreaBase = (_WORD)Top;
}

void RemoveAllTextureCache()
{
    TextureCacheHolder.Flush();
    // Only the table is cleared, not the slots, so a layout still fresh can be put back by
    // ResetTextureAddress. Until that or addHeightSlots runs, createCacheSlot finds nothing and
    // stops with an error.
    std::memset(TextureSlots, 0, sizeof(TextureSlots));
    GSlotTableEmpty = true;
    ClearTextureStateCaches();
    // Draws that still name a slot find it gone and make their material
    // resident again.
    for (FTexItem*& Info : SavedTextureInfo)
        Info = nullptr;
}

FTexItem* createCacheSlot(INT Set, QWORD CacheId, SWORD MipCount, SWORD BitsPerTexel, SWORD GsFormat,
                          SWORD SizeClass, SWORD, SWORD Mode, INT Revision, bool)
{
    // Classes are measured in 8-bit texels, and 32 bits take four times the room, which is one
    // class more: a 64 x 64 texture of 32 bits needs class 7.
    INT Class = std::max<INT>(SizeClass, 3) + (BitsPerTexel == 32 ? 1 : 0);
    FTexItem* Victim = nullptr;
    // A larger class is tried only when the smaller one has no unlocked slot at all; a class that
    // is merely full gives up its oldest. Among equal ages the first in the table wins.
    for (; Class < TEXCACHE_CLASSES && !Victim; Class++)
        for (FTexItem* Item : TextureSlots[Set][Class])
            if (Item && !Item->Locked && (!Victim || Item->LastUsed < Victim->LastUsed))
                Victim = Item;
    if (!Victim)
        appErrorf("createCacheSlot: no free slot of class %d or above in set %d", std::max<INT>(SizeClass, 3), Set);
    SlotsTouched();
    // Done while the slot still has its old id, so that the holder drops that id and has an entry
    // free for the new one.
    Forget(Victim);
    Victim->CacheId = CacheId;
    Victim->LastUsed = ++timeCount;
    Victim->MipCount = (_WORD)MipCount;
    Victim->BitsPerTexel = (_WORD)BitsPerTexel;
    Victim->GsFormat = (_WORD)GsFormat;
    Victim->Mode = (BYTE)Mode;
    Victim->Revision = Revision;
    Victim->Owner = nullptr;
    Victim->Palette = nullptr;
    // The former owner's palettes must not pass as held slots for the new one.
    for (FTexItem*& P : Victim->LightmapPalettes)
        P = nullptr;
    TextureCacheHolder.Add(CacheId, Victim);
    return Victim;
}

void UpdatePalette(UPalette* Palette, DWORD, INT Lightmap, DWORD* Dest)
{
    const BYTE* Clut = PSX2RenderInterface->ClutIndex;
    const INT Count = Palette->Colors.Num();
    for (INT i = 0; i < 256; i++)
    {
        // Ordinary palettes are reordered through the CLUT index table here; MakeChannelPalette
        // has already stored lightmap palettes in that order.
        const INT From = Lightmap ? i : Clut[i];
        // Indices past the end of a short palette become black with alpha 0.
        if (From >= Count)
        {
            Dest[i] = 0;
            continue;
        }
        const FColor C = Palette->Colors(From);
        // Ordinary alpha is halved to the GS scale, 255 to 128. Lightmap alpha is already on that
        // scale and is copied as it is.
        Dest[i] = Lightmap ? (DWORD)C.B | (DWORD)C.G << 8 | (DWORD)C.R << 16 | (DWORD)C.A << 24
                           : (DWORD)C.R | (DWORD)C.G << 8 | (DWORD)C.B << 16 | (DWORD)((C.A + 1) / 2) << 24;
    }
}

FTexItem* UploadTexture(FBaseTexture* Texture, DWORD PolyFlags, INT Lightmap, INT Flags)
{
    FTexture* Tex = Texture ? Texture->GetTextureInterface() : nullptr;
    if (!Tex)
        return nullptr;
    const QWORD Id = Tex->GetCacheId();
    const INT Revision = Tex->GetRevision();
    // The same texture with the same flags and contents as last time needs neither a search nor
    // new palettes.
    if (LastUpload.Item && Id == LastUpload.CacheId && PolyFlags == LastUpload.PolyFlags &&
        LastUpload.Item->Revision == Revision)
    {
        FlushAfterUpload();
        return LastUpload.Item;
    }

    const INT Format = Tex->GetFormat();
    FTexItem* Item = TextureCacheHolder.Find(Id);
    bool Send = false, Changed = false;
    if (Item)
    {
        Item->LastUsed = ++timeCount;
        if (Item->Owner != Tex)
            appErrorf("UploadTexture: cache id 0x%llx is held by another texture", (unsigned long long)Id);
        // A new revision is sent into the slot it has. The slot keeps its class, pixel format and
        // level count, so these have to suit the new contents too.
        if (Item->Revision != Revision)
        {
            Item->Revision = Revision;
            Send = Changed = true;
        }
    }
    else
    {
        // Formats not picked out below are stored as 8-bit indices.
        INT Bits = 8, GsFormat = SCE_GS_PSMT8;
        if (!Lightmap && Format == TEXF_RGBA8)
            Bits = 32, GsFormat = SCE_GS_PSMCT32;
        else if ((!Lightmap && (Format == TEXF_P4 || Format == TEXF_P4_PADDED)) || (Lightmap && Format == TEXF_P4))
            Bits = 4, GsFormat = SCE_GS_PSMT4;
        // The larger side decides the class: a tall texture fills its slot
        // as a wide one does.
        const INT Width = Tex->GetWidth(), Height = Tex->GetHeight();
        // A 256 x 64 texture gets class 8, the same as 256 x 256.
        const INT SizeClass = (INT)appCeilLogTwo((DWORD)std::max(Width, Height));
        // Reckons the class as createCacheSlot does, so that an oversized texture is refused here
        // instead of stopping the program there.
        if (Width <= 0 || Height <= 0 || std::max(SizeClass, 3) + (Bits == 32) >= TEXCACHE_CLASSES)
        {
            if (!GReportedOversize)
                GLog->Logf("UploadTexture: a %d x %d texture of %d bits per texel fits no cache slot; drawn "
                           "untextured",
                           Width, Height, Bits);
            GReportedOversize = true;
            return nullptr;
        }
        // A slot has room for four levels: with 9 levels and the first at 2, 7 remain and 4 are
        // sent.
        const INT Mips = Lightmap ? 1 : std::clamp(Tex->GetNumMips() - Tex->GetFirstMip(), 1, 4);
        Item = createCacheSlot(0, Id, (SWORD)Mips, (SWORD)Bits, (SWORD)GsFormat, (SWORD)SizeClass, (SWORD)Width, 0,
                               Revision, Flags != 0);
        Item->Owner = Tex;
        Send = true;
    }

    if (Send)
    {
        PSX2RenderInterface->StatTextures++;
        const INT Width = Tex->GetWidth(), Height = Tex->GetHeight(), First = Tex->GetFirstMip();
        SetUploadedSize(Item, Width, Height);
        Item->TextureFormat = (BYTE)Format;
        for (INT m = 0; m < Item->MipCount; m++)
        {
            void* Data = Tex->GetRawTextureData(First + m);
            if (!Data)
                continue;
            // Has to agree with the buffer widths from SetUploadedSize. For a width of 256 the
            // levels use 4, 2, 1, 1 and are 256, 128, 64 and 32 texels wide.
            INT Dbw = std::max(1, (Width / 64) >> m), W = std::max(1, Width >> m);
            if (Lightmap && Format == TEXF_RRRGGGBBB)
                Dbw *= 3, W *= 3;
            SendImage((SWORD)Item->MipBase[m], (SWORD)Dbw, (SWORD)Item->GsFormat, (SWORD)W,
                      (SWORD)std::max(1, Height >> m), (SWORD)Item->BitsPerTexel, Data);
        }
    }

    QWORD PalId = 0;
    // An indexed lightmap is drawn once per colour channel with the same texels, so it needs three
    // palettes; Item->Palette stays null, which sends SetTextureRegs to these.
    if (Lightmap && Format != TEXF_RRRGGGBBB)
        for (INT i = 0; i < 3; i++)
        {
            UPalette* P = (UPalette*)(PSX2RenderInterface->bNightVision ? Texture->GetPS2LightmapNVPalette(i)
                                                                         : Texture->GetPS2LightmapPalette(i));
            Item->LightmapPalettes[i] =
                ResidentPalette(PaletteId(P), P, 1, Revision, Changed, Item->LightmapPalettes[i]);
        }
    else
    {
        UTexture* Owner = Tex->GetUTexture();
        UPalette* P = Owner ? Owner->Palette : nullptr;
        PalId = PaletteId(P);
        // Textures without indices of their own share one palette id, under which the alpha ramp
        // is sent.
        if (!IsIndexed(Format) && !Lightmap)
            PalId = 1;
        // The masked variant differs in entry 0, so it gets an id and a slot of its own.
        if (PolyFlags & 0x2)
            PalId |= (QWORD)1 << 32;
        // Palettes take slots of set 1 and textures of set 0, so this cannot evict Item. Changed
        // sends the palette again along with new texels.
        Item->Palette =
            ResidentPalette(PalId, Lightmap || PalId == 1 ? nullptr : P, Lightmap, Revision, Changed, Item->Palette);
    }

    LastUpload = {Id, PalId, PolyFlags, Item};
    FlushAfterUpload();
    return Item;
}

namespace
{
// A palette of one lightmap channel: intensity in alpha (0x80 = 1.0),
// colour 0, entries in CLUT order; Boost adds night vision's 48.
UPalette* MakeChannelPalette(const FStaticLightMapTexture& Page, INT Channel, INT Used, bool Boost)
{
    UPalette* P = ConstructObject<UPalette>(UPalette::StaticClass());
    P->SetFlags(OF_Native);
    P->Colors.AddZeroed(256);
    const BYTE* Clut = PSX2RenderInterface->ClutIndex;
    for (INT k = 0; k < Used; k++)
    {
        const FColor& C = Page.Palette[k];
        // Channels run blue, green, red, the order in which FBMasks opens the frame's channels.
        const INT Value = Channel == 0 ? C.B : Channel == 1 ? C.G : C.R;
        // The boost saturates where the sum would leave a byte: 100 becomes 148, while 208 and
        // above become 255.
        P->Colors(Clut[k]).A = (BYTE)(Boost ? (Value >= 208 ? 255 : Value + 48) : Value);
    }
    return P;
}
} // namespace

FBaseTexture* CatchLightmapTexture(FBaseTexture* Lightmap)
{
    if (!Lightmap)
        return nullptr;
    if (Lightmap->GetTextureInterface())
        return Lightmap;
    FCompositeTexture* Composite = Lightmap->GetCompositeTextureInterface();
    FLightMapTexture* Page = Composite ? Composite->GetLightMapTextureInterface() : nullptr;
    if (!Page)
        return nullptr;
    FStaticLightMapTexture& Static = Page->StaticTexture;
    // The first palette doubles as the mark that the page is converted; without this test a second
    // call would shift the texels again.
    if (Static.PS2Palettes[0])
        return &Static;
    if (Static.Format != TEXF_P8 && Static.Format != TEXF_P4)
        appErrorf("CatchLightmapTexture: a lightmap of format %d (only 8- or 4-bit indices are drawn)",
                  (INT)Static.Format);

    FMemDebugScope Scope(16);
    // The texels move to the first 128-byte boundary past the array's start.
    TArray<BYTE>& Data = Static.Data[0];
    const INT Bytes = Data.Num();
    if (Bytes)
    {
        // The array grows first, as that may move it, and the addresses are taken afterwards.
        // Source and target overlap, hence the memmove.
        Data.AddZeroed(128);
        appMemmove((BYTE*)Data.GetData() + Static.AlignedTexelOffset(), Data.GetData(), Bytes);
    }
    const INT Used = Static.Format == TEXF_P4 ? 16 : 256;
    for (INT i = 0; i < 3; i++)
    {
        Static.PS2Palettes[i] = MakeChannelPalette(Static, i, Used, false);
        Static.PS2NVPalettes[i] = MakeChannelPalette(Static, i, Used, true);
    }
    return &Static;
}

// Forgets the contents but keeps the slots and their addresses, so textures can be uploaded again
// without a new layout.
void PSX2Render_FlushAllTextureCache()
{
    SlotsTouched();
    for (auto& Set : TextureSlots)
        for (auto& Class : Set)
            for (FTexItem* Item : Class)
                if (Item && Item->CacheId)
                    Forget(Item);
    ClearTextureStateCaches();
}

/*-----------------------------------------------------------------------------
	The registers of a draw.
-----------------------------------------------------------------------------*/

namespace
{
// A set bit protects that bit of the frame. Entries 1 to 3 let only blue, green or red through; 4
// to 6 protect only red, green or blue.
constexpr DWORD FBMasks[7] = {0, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFF00, 0x000000FF, 0x0000FF00, 0x00FF0000};

QWORD Tex0(const FTexItem* Item, const FTexItem* Palette)
{
    QWORD V = Item->Tex0;
    // Adds the palette's base and format, and a load mode that makes the GS reload its palette
    // buffer on this write.
    if (Palette)
        V |= (QWORD)Palette->MipBase[0] << 37 | (QWORD)Palette->GsFormat << 51 | (QWORD)2 << 61;
    return V;
}

inline QWORD Frame(const FPSX2RenderInterface& RI, DWORD Mask)
{
    const _WORD* Override = RI.RenderTargetOverride;
    // A base of 0 means no override. Widths go in as units of 64 pixels, so 640 becomes 10.
    if (Override[0])
        return Override[0] | (QWORD)(Override[2] / 64) << 16 | (QWORD)Override[1] << 24 | (QWORD)Mask << 32;
    return RI.DrawnBase() | (QWORD)(RI.Width / 64) << 16 | (QWORD)RI.FramePsm << 24 | (QWORD)Mask << 32;
}
} // namespace

QWORD CurrentTargetFrame(DWORD Mask)
{
    return Frame(*PSX2RenderInterface, Mask);
}

QWORD TestRegisterValue(INT PolyFlags, DWORD AlphaRef)
{
    const bool ZTest = SavedZTest && !PSX2RenderInterface->EffectNoZTest;
    // With flag 0x2, texels pass only if their alpha is greater than AlphaRef, and failing ones
    // change neither colour nor depth. The depth test stays enabled throughout: 2 passes greater
    // or equal depths, while 1 passes everything and so stands for no test.
    return ((PolyFlags & 0x2) ? 1 | 6 << 1 | (QWORD)(AlphaRef & 0xFF) << 4 : 0) | 1 << 15 | 1 << 16 |
           (QWORD)(ZTest ? 2 : 1) << 17;
}

void ClearTextureRegsCache()
{
    LastRegs = FLastRegs();
}

INT SetTextureRegs(FTexItem* Item, INT Stage, INT PolyFlags, INT Channel, BYTE*& Out, INT MaskColor,
                   ETextureRegsTarget Target)
{
    FPSX2RenderInterface& RI = *PSX2RenderInterface;
    const bool Immediate = Target == TEXREGS_Immediate;
    // The flush at the end works on dmaPtr, so an immediate caller has to pass that very variable.
    XN_CHECK(!Immediate || &Out == &dmaPtr);
    // Written through a local cursor (the caller's may be any pointer, so
    // every store would reload it), stored back at the end.
    BYTE* const Start = Out;
    BYTE* P = Start;
    auto Put = [&P](DWORD Reg, QWORD Value) {
        PutQword(P, Value, Reg);
        P += 16;
    };
    if (!SetsTexture(Item))
    {
        // 0x44 blends by source alpha: (source - frame) x alpha + frame.
        Put(GS_REG_ALPHA_1, 0x44);
        Put(GS_REG_FRAME_1, Frame(RI, MaskColor ? 0xFFFFFFFFu : 0));
        // The blend changed under the last textured draw's registers.
        if (Immediate)
            LastRegs = FLastRegs();
    }
    else
    {
        const bool Lit = Channel != 0;
        FTexItem* Palette = Item->Palette;
        if (!Palette && Channel >= 1 && Channel <= 3)
            Palette = Item->LightmapPalettes[Channel - 1];

        // Bump passes are always written anew, because their blend changes from pass to pass under
        // the same id, stage and flags.
        const bool Same = (Immediate || Lit) && LastRegs.bValid && LastRegs.CacheId == Item->CacheId &&
                          LastRegs.Stage == Stage && LastRegs.PolyFlags == PolyFlags && BumpPass < 0;
        if (!Same)
        {
            // The values first, then the stores (which could alias what the
            // values are read from).
            const QWORD MipTbp = Item->MipTbp;
            const QWORD Tex0Value = Tex0(Item, Palette);
            const QWORD Clamp = Item->ClampU[SavedUClamp != 0] | Item->ClampV[SavedVClamp != 0];
            const QWORD Mag = (PolyFlags & 0x800) ? 0 : 1;
            // With two levels or more, 5 filters within and between levels; a single level uses
            // the magnification filter.
            const QWORD Min = Item->MipCount >= 2 ? 5 : Mag;
            // The bias is signed and is cut to the 12 bits of its field. Four levels give a
            // highest level of 3.
            const QWORD Tex1 = (QWORD)(Item->MipCount - 1) << 2 | Mag << 5 | Min << 6 |
                               (QWORD)(SavedMipScale & 3) << 19 | (QWORD)(SavedMipBias & 0xFFF) << 32;

            // The first match wins, so environment maps, bump passes and lightmaps override the
            // flags. 0 replaces the frame. 0x68 adds and 0x62 subtracts the source times the
            // constant in the upper half, where 0x80 is 1.0, so 0x40 is a half. 0x48 adds source
            // times alpha, 0x89 multiplies the frame by source alpha, and 0x09 does that and adds
            // the source colour, which is 0 in a lightmap palette.
            QWORD Alpha = 0;
            if (SavedEnvMapMask)
                Alpha = EnvMapPass == 0 ? 0x00 : 0x19;
            else if (BumpPass == 1)
                Alpha = 0x62 | (QWORD)0x30 << 32;
            else if (BumpPass == 2)
                Alpha = 0x68 | (QWORD)0x30 << 32;
            else if (BumpPass >= 0)
                appErrorf("SetTextureRegs: bump pass %d", BumpPass);
            else if (Lit)
                Alpha = 0x09;
            else if (PolyFlags & 0x1000)
                Alpha = 0x44;
            else if (PolyFlags & 0x4)
                Alpha = 0x68 | (QWORD)0x40 << 32;
            else if (PolyFlags & 0x400)
                Alpha = 0x62 | (QWORD)0x40 << 32;
            else if (PolyFlags & 0x10)
                Alpha = 0x48;
            else if (PolyFlags & 0x40)
                Alpha = 0x89;

            // Opaque texels have alpha 128, which passes the reference of 121.
            const QWORD Test = TestRegisterValue(PolyFlags, 0x79);
            const DWORD Flags = (DWORD)PolyFlags;
            // Draws with the listed flags leave depth alone, unless bit 0x2 or the top bit asks
            // for it; an effect can forbid depth writes for everything.
            bool NoZWrite = ((Flags & 0x1047) && !(Flags & 0x80000002)) || RI.EffectNoZWrite;
            // An environment map writes depth whatever its flags say, though not against the
            // effect's ban.
            if (SavedEnvMapMask && !RI.EffectNoZWrite)
                NoZWrite = false;
            const _WORD* Override = RI.RenderTargetOverride;
            const QWORD ZBase = Override[0] ? Override[4] : RI.DepthBase;
            const QWORD ZPsm = Override[0] ? Override[5] : RI.DepthPsm;
            // The dither matrix by the texture's own format (8-bit indexed
            // or not), not the slot's pixel format.
            const QWORD Dither =
                Item->TextureFormat == TEXF_P8 ? 0x3030121230301212ull : 0x0303212103032121ull;
            const QWORD Dimx = (Flags & 0x1046) ? Dither : 0x1706534206174253ull;
            Put(GS_REG_MIPTBP1_1, MipTbp);
            Put(GS_REG_TEX0_1, Tex0Value);
            Put(GS_REG_CLAMP_1, Clamp);
            Put(GS_REG_TEX1_1, Tex1);
            Put(GS_REG_ALPHA_1, Alpha);
            Put(GS_REG_TEST_1, Test);
            Put(GS_REG_ZBUF_1, ZBase | (ZPsm & 0xF) << 24 | (QWORD)NoZWrite << 32);
            Put(GS_REG_DIMX, Dimx);
            LastRegs.CacheId = Item->CacheId;
            LastRegs.Stage = Stage;
            LastRegs.PolyFlags = PolyFlags;
            LastRegs.bValid = true;
        }
        RI.UScale = SavedUScale;
        RI.VScale = SavedVScale;

        // Channels of one lightmap share id, stage and flags, so the block above may have been
        // skipped with another channel's palette still set.
        if (Lit && !(PolyFlags & 0x40))
        {
            if (Channel >= 2)
            {
                FTexItem* ChannelPalette =
                    Item->Palette ? Item->Palette : (Channel <= 3 ? Item->LightmapPalettes[Channel - 1] : nullptr);
                Put(GS_REG_TEX0_1, Tex0(Item, ChannelPalette));
            }
            // A lightmap repeats whatever wrapping is saved for the material.
            Put(GS_REG_CLAMP_1, Item->ClampU[0] | Item->ClampV[0]);
        }
        // Into the immediate buffer the frame register is written only when
        // it changes (a colour mask or another channel).
        const QWORD FrameValue = Frame(RI, MaskColor ? 0xFFFFFFFFu : FBMasks[std::clamp(Channel, 0, 6)]);
        // A packet written elsewhere always gets the register, since LastRegs.Frame tracks only
        // what went into the immediate buffer.
        if (!Immediate || !LastRegs.bFrameValid || LastRegs.Frame != FrameValue)
            Put(GS_REG_FRAME_1, FrameValue);
        if (Immediate)
        {
            LastRegs.Frame = FrameValue;
            LastRegs.bFrameValid = true;
        }
    }
    // Stored before the flush: in immediate use Out is dmaPtr, which the flush needs up to date.
    Out = P;
    const INT Written = (INT)((P - Start) / 16);
    // (A flush of the empty packet would do nothing.)
    if (Immediate && !DmaHalfEmpty())
        FlushDMA(1, 0);
    return Written;
}
