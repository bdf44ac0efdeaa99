// The disc's textures and fonts: the default canvas font, the HUD atlas, a
// package of sample textures and the menus' data, all generated here.
#include <cstring>
#include <string>
#include <utility>

#include "core/FFileManager.h"
#include "core/XnFile.h"
#include "core/XnPackage.h"
#include "materials/XnFont.h"
#include "materials/XnTexture.h"
#include "tools/HudPackages.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDisc.h"
#include "tools/SampleMenuPages.h"
#include "tools/SampleMenuXml.h"

namespace
{
// Draws textures, palettes and bitmap fonts from small tables and arithmetic, then packs them into
// packages and menu data files. The drawing goes through MakeTexture, which calls a plain function
// pointer for each texel; such a function cannot capture, so whatever it needs sits in statics or
// template arguments. One glyph table feeds both the canvas font and the menus' font file. The
// Build functions return a package in memory, and the writers save it and then forget it. The
// sample textures are the exception: they are rooted and stay loaded for the packages written
// after them.
constexpr DWORD SampleFlags = OF_Public | OF_Standalone;

// The font's glyphs: a character and its 3 x 5 bitmap, one octal digit per
// row, top row first (bit 2 the left column); a sixth row lies below the
// line (the underline). Lower case draws as upper.
const char* const GlyphTable[] = {
    "A 25755", "B 65656", "C 34443", "D 65556", "E 74647", "F 74644", "G 34553", "H 55755", "I 72227",
    "J 11152", "K 55655", "L 44447", "M 57755", "N 65555", "O 25552", "P 65644", "Q 25563", "R 65655",
    "S 34216", "T 72222", "U 55557", "V 55552", "W 55775", "X 55255", "Y 55222", "Z 71247", "0 75557",
    "1 26227", "2 61247", "3 61216", "4 55711", "5 74616", "6 34757", "7 71222", "8 75757", "9 75716",
    ". 00002", ", 00024", "! 22202", "? 61202", "- 00700", ": 02020", "' 22000", "/ 11244", "+ 02720",
    "_ 000007", "& 25253",
};

// Entry i is the colour shown by texels whose byte is i, so Count must exceed the highest index
// the texture uses.
UPalette* MakePalette(UObject* Outer, const char* Name, INT Count, FColor (*Colour)(INT))
{
    UPalette* Palette = ConstructObject<UPalette>(UPalette::StaticClass(), Outer, FName(Name), SampleFlags);
    for (INT i = 0; i < Count; i++)
        Palette->Colors.AddItem(Colour(i));
    return Palette;
}

// A texture of Levels mip levels halving from U x V, texel (x, y) of level
// L from Texel: its colour (red, green, blue, alpha) for 32-bit colour, else
// its bytes.
UTexture* MakeTexture(UClass* Class, UObject* Outer, const char* Name, BYTE Format, INT U, INT V, INT Levels,
                      void (*Texel)(INT L, INT X, INT Y, BYTE* Out))
{
    // Class is a parameter so that the same code can make a UCubemap; the cast holds only for
    // classes derived from UTexture.
    UTexture* T = (UTexture*)UObject::StaticConstructObject(Class, Outer, FName(Name), SampleFlags);
    T->Format = Format;
    T->USize = T->UClamp = U;
    T->VSize = T->VClamp = V;
    // The logarithm rounds up, so it matches the size exactly only for powers of two, which is
    // what the callers here pass.
    T->UBits = appCeilLogTwo(U);
    T->VBits = appCeilLogTwo(V);
    // Every format other than TEXF_RGBA8 is laid out as one byte per texel.
    const INT Bytes = Format == TEXF_RGBA8 ? 4 : 1;
    T->Mips.Empty(Levels);
    for (INT L = 0; L < Levels; L++)
    {
        // A side never drops below 1: a 64 x 16 texture would be 2 x 1 at level 5, not 2 x 0. A
        // full chain for 256 x 256 takes nine levels, as 256 >> 8 is 1.
        const INT W = U >> L > 0 ? U >> L : 1, H = V >> L > 0 ? V >> L : 1;
        FMipmap& Mip = *new (T->Mips) FMipmap(appCeilLogTwo(W), appCeilLogTwo(H), W * H * Bytes);
        for (INT Y = 0; Y < H; Y++)
            for (INT X = 0; X < W; X++)
            {
                // Rows are stored top first without padding, so texel (X, Y) lies Y * W + X texels
                // into the level.
                BYTE* Out = &Mip.DataArray((Y * W + X) * Bytes);
                if (Format != TEXF_RGBA8)
                {
                    // Here Out points straight into the mip, so a one-byte texel function may
                    // write Out[0] and nothing further.
                    Texel(L, X, Y, Out);
                    continue;
                }
                // Texel functions give red, green, blue, alpha in that order; going through this
                // buffer leaves the stored layout to StoreTexel.
                BYTE Rgba[4];
                Texel(L, X, Y, Rgba);
                StoreTexel(Out, FColor(Rgba[0], Rgba[1], Rgba[2], Rgba[3]));
            }
    }
    return T;
}

// The menus' pixmap font file: 96 glyphs in cells of 8 x 16 texels on a
// 128 x 128 coverage bitmap, each glyph of the table doubled into its cell
// at (1, 2); advance 8, the baseline 12 texels below the cell's top.
std::string MenuFontFile()
{
    enum { Size = 128 };
    static BYTE Cells[96][6];
    // The array is static and outlives the call, so it is cleared first; characters the table
    // lacks then stay blank.
    std::memset(Cells, 0, sizeof(Cells));
    for (const char* Entry : GlyphTable)
        for (INT Row = 0; Row < 6 && Entry[2 + Row]; Row++)
        {
            // The digits start at index 2, after the character and a space, and the loop ends at
            // the string's terminator, so five-row glyphs leave row 5 empty.
            const BYTE Bits = (BYTE)(Entry[2 + Row] - '0');
            // The cells start at the space, code 32: 'A' (65) goes to cell 33 and its lower case
            // copy to cell 65.
            Cells[Entry[0] - 32][Row] = Bits;
            if (Entry[0] >= 'A' && Entry[0] <= 'Z')
                Cells[Entry[0] - 'A' + 'a' - 32][Row] = Bits;
        }
    // The file is built strictly in order: this 64-byte header, 5 bytes, 96 glyph records of 22
    // bytes, 8 bytes of underline, 4 bytes of size and 128 * 128 bytes of coverage, 18577 in all.
    // Adding or dropping a byte shifts everything behind it.
    std::string File(64, '\0');
    std::memcpy(File.data(), "Menu", 4);
    File += (char)12;
    File += std::string(4, '\0');
    // Copies the float's bytes as they lie in memory, so the file takes the byte order of the
    // machine that runs this.
    auto Float = [&File](FLOAT F) { File.append((const char*)&F, 4); };
    for (INT g = 0; g < 96; g++)
    {
        // 'A' is glyph 33, so its cell starts at (8, 32): column 33 % 16 = 1, row 33 / 16 = 2.
        const INT X0 = (g % 16) * 8, Y0 = (g / 16) * 16;
        const char Record[6] = {0, 8, 14, 0, 12, 8};
        File.append(Record, 6);
        // The rectangle is given as fractions of the bitmap: for 'A', 8/128 to 16/128 across and
        // 33/128 to 47/128 down. It skips the cell's first and last rows, which the bitmap below
        // leaves blank.
        Float((FLOAT)X0 / (FLOAT)Size);
        Float((FLOAT)(Y0 + 1) / (FLOAT)Size);
        Float((FLOAT)(X0 + 8) / (FLOAT)Size);
        Float((FLOAT)(Y0 + 15) / (FLOAT)Size);
    }
    Float(-2.0f); // underline offset and thickness
    Float(1.0f);
    // Width and height are each written as two bytes, low byte first: 128 becomes 0x80, 0x00.
    File += (char)(Size & 0xFF);
    File += (char)(Size >> 8);
    File += (char)(Size & 0xFF);
    File += (char)(Size >> 8);
    for (INT Y = 0; Y < Size; Y++)
        for (INT X = 0; X < Size; X++)
        {
            // The bitmap has room for 16 x 8 = 128 cells but only 96 glyphs, hence the g < 96
            // test, which must come before Cells[g] is read.
            const INT g = (Y / 16) * 16 + X / 8;
            // Halving draws each glyph bit as 2 x 2 texels. Division rounds towards zero, so
            // column 0 would also give CX 0; the separate X % 8 >= 1 and Y % 16 >= 2 tests keep
            // the margins empty.
            const INT CX = (X % 8 - 1) / 2, CY = (Y % 16 - 2) / 2;
            const bool Inside = g < 96 && X % 8 >= 1 && CX < 3 && Y % 16 >= 2 && CY < 6;
            // Bit 2 is the left column, hence the shift by 2 - CX. The top row of 'A' is 2, binary
            // 010, so only CX 1 lights up: texels 3 and 4 of the cell.
            File += (char)(Inside && (Cells[g][CY] >> (2 - CX) & 1) ? 255 : 0);
        }
    return File;
}

} // namespace

// Bare file names; WriteSampleMenuFiles writes both of them under Zolva/Data.
const char* const SampleMenuPackages[2] = {"Shared.xml", "FrontEnd.xml"};

// The groups "BG" and "BP" are packages inside "Zolva", so returning the outer one hands the
// caller all the pictures to save together.
UPackage* BuildMenuPictures()
{
    UPackage* Pictures = UObject::CreatePackage(nullptr, "Zolva");
    UPackage* Backgrounds = UObject::CreatePackage(Pictures, "BG");
    MakeTexture(UTexture::StaticClass(), Backgrounds, "menu", TEXF_RGBA8, 64, 64, 1, [](INT, INT X, INT Y, BYTE* Out) {
        // With X and Y up to 63, red runs from 90 to 153 and green from 40 to 71, so neither
        // wraps.
        Out[0] = (BYTE)(90 + X), Out[1] = (BYTE)(40 + Y / 2), Out[2] = 30, Out[3] = 255;
    });
    // Opaque white, tinted by the images that show it.
    MakeTexture(UTexture::StaticClass(), Backgrounds, "white", TEXF_RGBA8, 4, 4, 1,
                [](INT, INT, INT, BYTE* Out) { Out[0] = Out[1] = Out[2] = Out[3] = 255; });
    MakeLobbyIcons(Backgrounds);
    BuildCustomMenuPictures(Backgrounds);
    // The operatives' faces (a head of its own colour in a dark frame) and
    // the pad pictures (four round buttons; a ring for a stick).
    UPackage* Pads = UObject::CreatePackage(Pictures, "BP");
    static const BYTE Skin[8][3] = {{224, 172, 140}, {196, 140, 100}, {150, 100, 70}, {236, 196, 160},
                                    {120, 80, 56},   {210, 160, 120}, {180, 128, 96}, {100, 70, 50}};
    for (INT i = 0; i < 8; i++)
    {
        char Name[16];
        appSnprintf(Name, sizeof(Name), "zoom_head_%d", i);
        // The texel function cannot capture i, so it reads this static. That works because
        // MakeTexture fills every texel before it returns, while Face still holds this turn's
        // value.
        static INT Face;
        Face = i;
        MakeTexture(UTexture::StaticClass(), Pads, Name, TEXF_RGBA8, 32, 32, 1, [](INT, INT X, INT Y, BYTE* Out) {
            const INT DX = X - 16, DY = Y - 14;
            // An ellipse slightly taller than wide: it reaches 10 texels to either side of (16,
            // 14) and 12 up and down, as 12 * 12 * 3 = 432 is below 484 and 13 * 13 * 3 = 507 is
            // not.
            const bool Head = DX * DX * 4 + DY * DY * 3 < 11 * 11 * 4;
            for (INT c = 0; c < 3; c++)
                Out[c] = Head ? Skin[Face][c] : (BYTE)(30 + c * 10);
            Out[3] = 255;
        });
    }
    MakeTexture(UTexture::StaticClass(), Pads, "controller_buttons", TEXF_RGBA8, 32, 32, 1,
                [](INT, INT X, INT Y, BYTE* Out) {
                    // Triangle, circle, cross and square: top, right, bottom, left.
                    static const INT Centre[4][2] = {{16, 6}, {26, 16}, {16, 26}, {6, 16}};
                    static const BYTE Colour[4][3] = {{60, 200, 120}, {230, 70, 60}, {90, 140, 240}, {220, 120, 200}};
                    // Texels outside all four buttons keep this transparent black.
                    Out[0] = Out[1] = Out[2] = Out[3] = 0;
                    for (INT b = 0; b < 4; b++)
                    {
                        const INT DX = X - Centre[b][0], DY = Y - Centre[b][1];
                        // Radius 5. Neighbouring centres lie about 14 apart, so the discs never
                        // overlap and the order of the loop does not matter.
                        if (DX * DX + DY * DY <= 25)
                            Out[0] = Colour[b][0], Out[1] = Colour[b][1], Out[2] = Colour[b][2], Out[3] = 255;
                    }
                });
    MakeTexture(UTexture::StaticClass(), Pads, "controller_tumbstick", TEXF_RGBA8, 32, 32, 1,
                [](INT, INT X, INT Y, BYTE* Out) {
                    const INT D = (X - 16) * (X - 16) + (Y - 16) * (Y - 16);
                    // Squared distances avoid a root. The ring covers radius 10 to 14 and the cap
                    // up to 6; the gap between them stays transparent.
                    const bool Ring = D <= 14 * 14 && D >= 10 * 10, Cap = D <= 6 * 6;
                    Out[0] = Out[1] = Out[2] = Ring ? 200 : Cap ? 120 : 0;
                    Out[3] = Ring || Cap ? 255 : 0;
                });
    return Pictures;
}

bool WriteSampleMenus()
{
    UPackage* Pictures = BuildMenuPictures();
    SavePackageFile(Pictures, "Zolva.u");
    // Only after the save, which still needs the pictures in memory.
    ForgetPackage(Pictures);
    return WriteSampleMenuFiles();
}

// Puts all the texts and the font together in memory before saving any of them. The first save
// that fails ends the function with false, and the files saved before it remain on disk.
bool WriteSampleMenuFiles()
{
    using namespace menuxml;
    // Both materials cut from the one picture "menu" in the group "BG": the background takes all
    // 64 x 64 texels, the buttons the top left 16 x 16.
    const std::string Materials = Material("Background", "BG\\menu.tga", 0, "0 0 64 64") +
                                  Material("Buttons", "BG\\menu.tga", 1, "0 0 16 16") + MenuPanelMaterial();
    std::string Bar;
    const char* const Buttons[] = {"A", "B", "X", "Y"};
    for (INT i = 0; i < 4; i++)
    {
        // The buttons start at 40, 190, 340 and 490. Each text ends at X + 140, the last at 630,
        // inside the 640 wide page.
        const INT X = 40 + i * 150;
        Bar += Image((std::string(Buttons[i]) + "_Image").c_str(), "Buttons", X, 400, X + 16, 416, true);
        Bar += Text((std::string(Buttons[i]) + "_Text").c_str(), X + 22, 402, X + 140, 416, "");
    }
    const std::string Shared =
        Package("Shared", Materials,
                Area("AREA", "A_NavigationBar", Bar) +
                    Area("PAGE", "P_Shared",
                         Image("I_Background", "Background", 0, 0, 640, 480) +
                             Text("L_Title", 60, 60, 580, 80, "SAMPLE MENU") + NavigationLink()) +
                    SharedPopupAreas());
    // Comes before the saves, which write into this directory and the one above it.
    GFileManager->MakeDirectory("Zolva/Data/Fonts", 1);
    const std::string Font = MenuFontFile();
    TArray<BYTE> FontBytes;
    // The font holds zero bytes, so it travels as a counted byte array; the XML texts go through
    // c_str(), which would end at the first zero. Add makes the room that memcpy then fills.
    FontBytes.Add((INT)Font.size());
    std::memcpy(FontBytes.GetData(), Font.data(), Font.size());
    const std::pair<const char*, std::string> Files[] = {
        {"Zolva/Data/Shared.xml", Shared},
        {"Zolva/Data/FrontEnd.xml", FrontEndMenuXml()},
        {"Zolva/Data/Options.xml", OptionsMenuXml()},
        {"Zolva/Data/Keyboard.xml", KeyboardMenuXml()},
        {"Zolva/Data/InGame.xml", InGameMenuXml()},
        {"Zolva/Data/Multiplayer.xml", MultiplayerMenuXml()},
        {"Zolva/Data/Gear.xml", GearMenuXml()},
    };
    for (const auto& [Name, Text] : Files)
        if (!appSaveStringToFile(FString(Text.c_str()), Name, GFileManager))
            return false;
    return appSaveArrayToFile(FontBytes, "Zolva/Data/Fonts/Menu.mft", GFileManager);
}

// Draws one page with a cell for each of the 256 character codes and hangs two fonts on it. The
// caller saves the package.
UPackage* BuildSampleFont()
{
    UPackage* Package = UObject::CreatePackage(nullptr, "KvFont");
    // 16 x 16 cells of 8 x 16 texels; each glyph doubled into its cell at
    // (1, 3). Index 1 is white, 0 transparent.
    static BYTE Cells[256][6];
    // Static so that the texel function can read it, and cleared so that codes without a glyph
    // draw nothing.
    std::memset(Cells, 0, sizeof(Cells));
    for (const char* Entry : GlyphTable)
        for (INT Row = 0; Row < 6 && Entry[2 + Row]; Row++)
        {
            const BYTE Bits = (BYTE)(Entry[2 + Row] - '0');
            // Indexed by the full code, without the menu font's offset of 32; the cast keeps the
            // index from being negative where char is signed.
            Cells[(BYTE)Entry[0]][Row] = Bits;
            if (Entry[0] >= 'A' && Entry[0] <= 'Z')
                Cells[(BYTE)(Entry[0] - 'A' + 'a')][Row] = Bits;
        }
    UTexture* Page = MakeTexture(UTexture::StaticClass(), Package, "Talvern8_15pt_PAL_Page0", TEXF_P8, 128, 256, 1,
                                 [](INT, INT X, INT Y, BYTE* Out) {
                                     // 'A' (65) fills column 1 of row 4, the cell at (8, 64).
                                     const INT Code = (Y / 16) * 16 + X / 8;
                                     // Glyph rows cover cell rows 3 to 14. Row 2 would also round
                                     // to CY 0, so the test for Y % 16 >= 3 is needed as well.
                                     const INT CX = (X % 8 - 1) / 2, CY = (Y % 16 - 3) / 2;
                                     const bool Inside = X % 8 >= 1 && CX < 3 && Y % 16 >= 3 && CY < 6;
                                     *Out = Inside && (Cells[Code][CY] >> (2 - CX) & 1) ? 1 : 0;
                                 });
    Page->bMaskedAlpha = 1;
    // Two entries are enough, as the page's texels are only ever 0 or 1.
    Page->Palette = MakePalette(Package, "Talvern8_15pt_PAL_Pal", 2,
                                [](INT i) { return i ? FColor(255, 255, 255, 255) : FColor(0, 0, 0, 0); });

    // The large font shares the small one's page.
    for (const char* Name : {"Talvern8_15pt_PAL", "Talvern8_22pt_PAL"})
    {
        UFont* Font = ConstructObject<UFont>(UFont::StaticClass(), Package, FName(Name), SampleFlags);
        // One page then covers every code, so a single FFontPage is added.
        Font->CharsPerPage = 256;
        FFontPage& FontPage = *new (Font->Pages) FFontPage();
        FontPage.Texture = Page;
        // Characters are found by position, so they are added in code order, blank ones included;
        // entry 65 is {8, 64, 8, 16}.
        for (INT Code = 0; Code < 256; Code++)
            *new (FontPage.Characters) FFontCharacter() = {(Code % 16) * 8, (Code / 16) * 16, 8, 16};
    }
    return Package;
}

// The five heartbeat traces "HeartBeat0" to "HeartBeat4", health states 0
// to 4: palettised, their ring of 31 entries behind the fixed entry 0.
template <INT State>
void AddHeartBeatTraces(UPackage* Package)
{
    // Ends the recursion while compiling; a plain if would go on instantiating State + 1. State is
    // a template argument so that the texel and colour functions can use it without capturing.
    if constexpr (State < 5)
    {
        // The longest name, "HeartBeat4Pal", takes 14 bytes with its terminator.
        char Name[16];
        appSprintf(Name, "HeartBeat%i", State);
        UTexture* Trace = MakeTexture(UTexture::StaticClass(), Package, Name, TEXF_P8, 64, 16, 1,
                                      [](INT, INT X, INT Y, BYTE* Out) { *Out = HeartBeatTexel(State, X, Y); });
        appSprintf(Name, "HeartBeat%iPal", State);
        Trace->Palette = MakePalette(Package, Name, 256, [](INT i) { return HeartBeatColour(State, i); });
        Trace->bMaskedAlpha = 1;
        AddHeartBeatTraces<State + 1>(Package);
    }
}

UPackage* BuildHudTextures()
{
    UPackage* Package = UObject::CreatePackage(nullptr, "KvHUD");
    // The message box's frame pieces and the command rose's pictures lie in
    // the top level's free places; the panels, the radar and the button
    // glyphs below and beside them.
    UTexture* Atlas = MakeTexture(UTexture::StaticClass(), Package, "KvHudTextures", TEXF_P8, 512, 512, 10,
                                  [](INT L, INT X, INT Y, BYTE* Out) {
                                      // At level 0 the three sources are asked in turn and the
                                      // first that returns 0 or more wins; a negative value passes
                                      // the texel on. What none claims, and every smaller level,
                                      // gets an XOR pattern: texel (3, 5) is 6 at level 0 and 12 +
                                      // 16 = 28 at level 1.
                                      INT Frame = L == 0 ? HudAtlasFrameTexel(X, Y) : -1;
                                      if (L == 0 && Frame < 0)
                                          Frame = HudPanelTexel(X, Y);
                                      if (L == 0 && Frame < 0)
                                          Frame = HudOverlayTexel(X, Y);
                                      *Out = Frame >= 0 ? (BYTE)Frame : (BYTE)(((X ^ Y) << L) + 16 * L);
                                  });
    Atlas->Palette = MakePalette(Package, "KvHudTexturesPal", 256, [](INT i) { return HudAtlasColour(i); });
    // The training atlas: rings round each 32 x 32 cell's centre.
    MakeTexture(UTexture::StaticClass(), Package, "KvTrainingTextures", TEXF_RGBA8, 64, 64, 1,
                [](INT, INT X, INT Y, BYTE* Out) {
                    const INT Dx = X % 32 - 16, Dy = Y % 32 - 16;
                    // The band number grows with the squared distance, and odd bands are bright in
                    // blue: the first change comes about 6.3 texels from the centre, the next at
                    // about 8.9.
                    const INT Ring = (Dx * Dx + Dy * Dy) / 40;
                    Out[0] = (BYTE)(200 - 60 * (Y / 32));
                    Out[1] = (BYTE)(120 + 30 * (X / 32));
                    Out[2] = (BYTE)(Ring & 1 ? 230 : 40);
                    Out[3] = 255;
                });
    AddHeartBeatTraces<0>(Package);
    return Package;
}

namespace
{
void WriteFont()
{
    UPackage* Package = BuildSampleFont();
    SavePackageFile(Package, "KvFont.u");
    ForgetPackage(Package);
}

void WriteHudTextures()
{
    UPackage* Package = BuildHudTextures();
    SavePackageFile(Package, "KvHUD.u");
    ForgetPackage(Package);
}

// Saves the package but does not forget it: its objects are added to the root set, and the caller
// gets it still loaded.
UPackage* WriteTextureSamples()
{
    UPackage* Package = UObject::CreatePackage(nullptr, "SampleTextures");
    auto Colour = [](INT L, INT X, INT Y, BYTE* Out) {
        // Red tells the mip level, 0 to 224 over nine levels. Green and blue wrap every 64 texels,
        // so the 256 wide "Gradient" repeats four times along each side at level 0.
        Out[0] = (BYTE)(L * 28);
        Out[1] = (BYTE)(Y * 4);
        Out[2] = (BYTE)(X * 4);
        Out[3] = 255;
    };
    MakeTexture(UTexture::StaticClass(), Package, "Small", TEXF_RGBA8, 4, 4, 1, Colour);
    MakeTexture(UTexture::StaticClass(), Package, "Gradient", TEXF_RGBA8, 256, 256, 9, Colour);
    UCubemap* Cube = (UCubemap*)MakeTexture(UCubemap::StaticClass(), Package, "Cube", TEXF_RGBA8, 4, 4, 1, Colour);
    for (INT Face = 0; Face < 6; Face++)
    {
        char Name[16];
        appSprintf(Name, "CubeFace%i", Face);
        // Each face is a texture of its own, made in the same package so that it is saved with the
        // cube.
        Cube->Faces[Face] = MakeTexture(UTexture::StaticClass(), Package, Name, TEXF_RGBA8, 4, 4, 1, Colour);
    }
    // Eight soft round spots on a 4 x 2 grid (cells of 16 x 16 numbered down
    // each column first), warming from blue to yellow, for the sample
    // sprites' sub-images; a plain warm white for the sparks.
    MakeTexture(UTexture::StaticClass(), Package, "Sparkle", TEXF_RGBA8, 64, 32, 1, [](INT, INT X, INT Y, BYTE* Out) {
        // Texel (20, 18) lies in column 1, row 1, so in cell 1 * 2 + 1 = 3.
        const INT Cell = (X / 16) * 2 + Y / 16;
        const FLOAT Dx = (FLOAT)(X % 16) - 7.5f, Dy = (FLOAT)(Y % 16) - 7.5f;
        // Falls from nearly 1 at the centre to 0 at 8 texels. The cell's corners lie about 10.6
        // away and come out negative, so alpha is held at 0 before the cast to a byte.
        const FLOAT Rim = 1.0f - appSqrt(Dx * Dx + Dy * Dy) / 8.0f;
        // Cell 7 gives 249, 232 and 45, so no channel wraps.
        Out[0] = (BYTE)(60 + Cell * 27);
        Out[1] = (BYTE)(120 + Cell * 16);
        Out[2] = (BYTE)(255 - Cell * 30);
        Out[3] = (BYTE)(Rim > 0.0f ? 255.0f * Rim : 0.0f);
    });
    MakeTexture(UTexture::StaticClass(), Package, "SparkWhite", TEXF_RGBA8, 8, 8, 1, [](INT, INT, INT, BYTE* Out) {
        Out[0] = Out[1] = Out[3] = 255;
        Out[2] = 200;
    });
    SavePackageFile(Package, "SampleTextures.u");
    // Held through the collections of the packages written next.
    for (UObject* Object : UObject::GObjObjects)
        if (Object && Object->IsIn(Package))
            Object->AddToRoot();
    return Package;
}

// "VQ8Menus": the menus' default mission pictures, "Preview.P_Default",
// "Preview.P_None" and "Briefing.B_Default", each a plain colour.
void WriteMenuPictures()
{
    UPackage* Package = UObject::CreatePackage(nullptr, "VQ8Menus");
    UPackage* Preview = UObject::CreatePackage(Package, "Preview");
    UPackage* Briefing = UObject::CreatePackage(Package, "Briefing");
    const struct
    {
        UObject* Group;
        const char* Name;
        void (*Texel)(INT, INT, INT, BYTE*);
    } Pictures[] = {
        {Preview, "P_Default", [](INT, INT, INT, BYTE* Out) { Out[0] = 160, Out[1] = 90, Out[2] = 40, Out[3] = 255; }},
        {Preview, "P_None", [](INT, INT, INT, BYTE* Out) { Out[0] = Out[1] = Out[2] = 0, Out[3] = 255; }},
        {Briefing, "B_Default", [](INT, INT, INT, BYTE* Out) { Out[0] = 40, Out[1] = 120, Out[2] = 60, Out[3] = 255; }},
    };
    for (const auto& Picture : Pictures)
        MakeTexture(UTexture::StaticClass(), Picture.Group, Picture.Name, TEXF_RGBA8, 8, 8, 1, Picture.Texel);
    // Adds to the same "Preview" group, so it has to run before the package is saved.
    BuildMissionPreviews(Preview);
    SavePackageFile(Package, "VQ8Menus.u");
    ForgetPackage(Package);
}
} // namespace

UPackage* BuildEffectTextures()
{
    UPackage* Package = UObject::CreatePackage(nullptr, "VODazudod");
    UClass* TextureClass = UTexture::StaticClass();
    // Alpha noise over white: a hash of the texel's place.
    MakeTexture(TextureClass, Package, "noise_in_alpha", TEXF_RGBA8, 64, 64, 1, [](INT, INT X, INT Y, BYTE* Out) {
        // Unsigned arithmetic wraps by rule, so the noise is the same on every run. Alpha takes
        // the product's top byte, which depends on all the lower bits of the hash.
        const DWORD H = (DWORD)X * 73856093u ^ (DWORD)Y * 19349663u;
        Out[0] = Out[1] = Out[2] = 255;
        Out[3] = (BYTE)((H * 2654435761u) >> 24);
    });
    auto Solid = [](INT, INT, INT, BYTE* Out) { Out[0] = Out[1] = Out[2] = Out[3] = 255; };
    MakeTexture(TextureClass, Package, "White", TEXF_RGBA8, 8, 8, 1, Solid);
    MakeTexture(TextureClass, Package, "pure_white", TEXF_RGBA8, 8, 8, 1, Solid);
    MakeTexture(TextureClass, Package, "pure_black", TEXF_RGBA8, 8, 8, 1, [](INT, INT, INT, BYTE* Out) {
        Out[0] = Out[1] = Out[2] = 0;
        Out[3] = 255;
    });
    // Heat ramps: blue through red to white along U, the reference a 2D
    // spread of colours.
    auto Ramp = [](INT, INT X, INT, BYTE* Out) {
        // The halves meet at X 32, pure red: X 31 gives (248, 0, 7), X 32 gives (255, 0, 0), and X
        // 63 ends near white at (255, 248, 248).
        Out[0] = (BYTE)(X < 32 ? X * 8 : 255);
        Out[1] = (BYTE)(X < 32 ? 0 : (X - 32) * 8);
        Out[2] = (BYTE)(X < 32 ? 255 - X * 8 : (X - 32) * 8);
        Out[3] = 255;
    };
    MakeTexture(TextureClass, Package, "colorful_2d_4", TEXF_RGBA8, 64, 64, 1, [](INT, INT X, INT Y, BYTE* Out) {
        Out[0] = (BYTE)(X * 4);
        Out[1] = (BYTE)(Y * 4);
        Out[2] = (BYTE)(255 - X * 4);
        Out[3] = 255;
    });
    MakeTexture(TextureClass, Package, "actor_heat_map", TEXF_RGBA8, 64, 8, 1, Ramp);
    MakeTexture(TextureClass, Package, "HandHeatTex", TEXF_RGBA8, 64, 8, 1, Ramp);
    // A bright streak fading out to both sides.
    MakeTexture(TextureClass, Package, "bullet_trace", TEXF_RGBA8, 8, 32, 1, [](INT, INT X, INT, BYTE* Out) {
        // Counts 0, 1, 2, 3, 3, 2, 1, 0 across the width, so alpha steps through 0, 85, 170 and
        // 255 and back.
        const INT Edge = X < 4 ? X : 7 - X;
        Out[0] = Out[1] = Out[2] = 255;
        Out[3] = (BYTE)(Edge * 85);
    });
    return Package;
}

// Kept apart from WriteSampleTextures because its caller receives the live package.
UPackage* WriteSampleTexturePackage()
{
    return WriteTextureSamples();
}

void WriteSampleTextures()
{
    WriteFont();
    WriteHudTextures();
    WriteMenuPictures();
    UPackage* Effects = BuildEffectTextures();
    SavePackageFile(Effects, "VODazudod.u");
    ForgetPackage(Effects);
}

// Draws a strip of eight 8 x 8 icons side by side into the caller's group, each cell with its own
// colour and shape.
void MakeLobbyIcons(UObject* Backgrounds)
{
    MakeTexture(UTexture::StaticClass(), Backgrounds, "lobby", TEXF_RGBA8, 64, 8, 1, [](INT, INT X, INT Y, BYTE* Out) {
        static const BYTE Colour[8][3] = {{90, 220, 90},  {200, 200, 200}, {90, 220, 230}, {190, 120, 230},
                                          {250, 200, 60}, {90, 150, 250},  {120, 230, 90}, {200, 60, 50}};
        const INT Cell = X / 8, CX = X % 8, CY = Y;
        // The centre of an 8 wide cell falls at 3.5, between texels; doubling keeps it in whole
        // numbers, with offsets running from -7 to 7 in steps of 2.
        const INT DX = 2 * CX - 7, DY = 2 * CY - 7; // from the cell's centre, doubled
        bool Inside;
        switch (Cell)
        {
        case 0: // a diamond
            // The top row has DY -7, so only the two middle texels, with DX -1 and 1, reach
            // exactly 8 and are drawn.
            Inside = (DX < 0 ? -DX : DX) + (DY < 0 ? -DY : DY) <= 8;
            break;
        case 4: // a square with its corners cut
            Inside = !((CX == 0 || CX == 7) && (CY == 0 || CY == 7));
            break;
        case 6:
        case 7: // a full bar
            Inside = true;
            break;
        default: // a disc
            // Offsets (7, 1) and (5, 5) both give 50 and are drawn; (7, 3) gives 58 and is not.
            Inside = DX * DX + DY * DY <= 50;
            break;
        }
        for (INT c = 0; c < 3; c++)
            Out[c] = Inside ? Colour[Cell][c] : 0;
        Out[3] = Inside ? 255 : 0;
    });
}
