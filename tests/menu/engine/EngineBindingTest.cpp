// The engine binding: texture names from FILE values, images drawn as canvas
// quads, package loading and unloading, and what a garbage collection keeps.
#include "menu/interaction/MNU_ImageOstral.h"
#include "menu/framework/MNU_DisplayStack.h"
#include "menu/framework/MNU_Util.h"
#include "tests/fixtures/MenuEngineFixture.h"

namespace
{
// Joins one material, one texture and one image by hand, so the tests draw through the recording
// viewport without loading a package. The image holds only a plain pointer to the material, and
// the material one to the texture, so a test can swap or clear either link between draws. The
// binding is needed only by the package test, but is made and deleted around each test.
class EngineBindingTest : public MenuEngineTest
{
protected:
    MNU_CEngineOstral* Binding = nullptr;
    UTexture* Texture = nullptr;
    MNU_CMaterialOstral Material;
    MNU_CImageOstral Image;

    void SetUp() override
    {
        // The base set-up comes first, because the texture made below is an engine object and
        // needs the engine running.
        MenuEngineTest::SetUp();
        Binding = new MNU_CEngineOstral;
        Texture = MakeTexture(128, 64);
        Material.m_strName = "Picture";
        Material.SetUTexture(Texture);
        Image.m_pMaterial = &Material;
        // The sides are given as left, right, top, bottom: a square of 100 by 100 with its corner
        // at (100, 50).
        State().m_xRect = MNU_CRect{100, 200, 50, 150};
    }
    void TearDown() override
    {
        // Deleting the binding also destroys packages still in its list, so it has to happen while
        // the base fixture's engine is up.
        delete Binding;
        MenuEngineTest::TearDown();
    }
    // The image keeps its state behind a base pointer. The cast is unchecked and relies on the
    // image having made an image state for itself.
    MNU_CImageState& State() { return *static_cast<MNU_CImageState*>(Image.m_pState); }
};
} // namespace

TEST(TextureNameTest, TheGroupIsChosenByTheDirectoryThatIsAbsent)
{
    // The groups are tried in the order BG, gear, Maps, and the first one that does not occur
    // between two backslashes in the value is taken. "BG\menu.tga" has no backslash before BG, so
    // BG still counts as absent, while "\BG\menu.tga" moves on to gear. With all three present the
    // result is the directory, the value and the bare name run together.
    const struct
    {
        const char* File;
        const char* Name;
    } Cases[] = {
        {"BG\\menu.tga", "Zolva.BG.menu"},
        {"\\gear\\rifle.tga", "Zolva.BG.rifle"},
        {"\\BG\\menu.tga", "Zolva.gear.menu"},
        {"\\BG\\gear\\x.tga", "Zolva.Maps.x"},
        {"\\BG\\gear\\Maps\\y.tga", "..\\Zolva\\Data\\BG\\gear\\Maps\\y.tgay"},
        // Without a backslash the whole value less its extension; nothing
        // is left of a value under four characters.
        {"plain.tga", "Zolva.BG.plain"},
        {"abc", "Zolva.BG."},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(MNU_CMaterialOstral::TextureName("..\\Zolva\\Data", Case.File), Case.Name) << Case.File;
}

TEST_F(EngineBindingTest, MaterialsFindTheirTextureOrShowTheDefault)
{
    // Made under the very name that "BG\menu.tga" resolves to, so the load below can find it.
    UTexture* Menu = MakeTexture(32, 16, "Zolva.BG", "menu");
    UTexture* Fallback = MakeTexture(8, 8);
    // The default material lives in the class's default object, shared by the whole process. It is
    // reached by its offset and bound as a reference so that it can be replaced and put back.
    UMaterial*& DefaultMaterial =
        *(UMaterial**)((BYTE*)UMaterial::StaticClass()->GetDefaultObject() + STRUCT_OFFSET(UMaterial, DefaultMaterial));
    UMaterial* SavedDefault = DefaultMaterial;
    DefaultMaterial = Fallback;
    MNU_CMaterialOstral Found, Unknown;
    Found.m_xRegion = MNU_CRect{1, 2, 3, 4};
    Found.LoadTexture(nullptr, "..\\Zolva\\Data", "BG\\menu.tga");
    // Resolves to Zolva.BG.nothing, which no texture carries, so the default material has to step
    // in.
    Unknown.LoadTexture(nullptr, "..\\Zolva\\Data", "\\gear\\nothing.tga");
    // Both loads are done, so the shared default goes back at once; later tests would otherwise
    // meet a texture belonging to this one.
    DefaultMaterial = SavedDefault;
    EXPECT_EQ(Found.m_pTexture, Menu);
    EXPECT_EQ(Found.m_xRegion.RIGHT, 2) << "the region is not changed";
    EXPECT_EQ(Unknown.m_pTexture, Fallback);
    EXPECT_EQ(Found.GetTextureSize().x, 32);

    // The whole texture becomes the region; none clears it.
    Found.SetUTexture(Fallback);
    EXPECT_EQ(Found.m_xRegion.RIGHT, 8);
    Found.SetUTexture(nullptr);
    EXPECT_EQ(Found.m_xRegion.BOTTOM, 0);
    EXPECT_EQ(Found.GetTextureSize().x, 0);

    // A new default replaces only a texture taken from the old one.
    MNU_CMaterialOstral Old, New, Own;
    Old.m_pTexture = Fallback;
    New.m_pTexture = Menu;
    Found.m_pTexture = Fallback;
    Own.m_pTexture = Texture;
    Found.ApplyDefaultMaterial(&New, &Old);
    Own.ApplyDefaultMaterial(&New, &Old);
    // Here the material is its own old default. Were it to take the new texture, materials applied
    // after it would no longer match it and would keep the old picture.
    Old.ApplyDefaultMaterial(&New, &Old);
    EXPECT_EQ(Found.m_pTexture, Menu);
    EXPECT_EQ(Own.m_pTexture, Texture);
    EXPECT_EQ(Old.m_pTexture, Fallback) << "the old default keeps its own";
}

TEST_F(EngineBindingTest, ImagesWrapTheirTextureCoordinates)
{
    // The texture is 128 texels wide. The whole part of the offset is dropped, then the tiling
    // gives the width: 0.25 with tiling 0.5 runs from u 0.25 to 0.75, which is texel 32 to 96, and
    // the high side gives up one texel, leaving 95.
    const struct
    {
        FLOAT Offset, Tiling;
        FLOAT LeftU, RightU; // texels at the top corners
    } Cases[] = {
        {-1.25f, 1.0f, 0.0f, 95.0f}, // u -0.25 to 0.75 (the packet holds no negative texel)
        {0.0f, -1.0f, 127.0f, 0.0f}, // u 1 to 0: the high side loses its texel
        {0.25f, 0.5f, 32.0f, 95.0f},
    };
    for (const auto& Case : Cases)
    {
        // The recorder keeps batches from draw to draw, so without this the corners of earlier
        // rows would be counted too.
        RI.Batches.clear();
        State().m_fOffsetU = Case.Offset;
        State().m_fTilingU = Case.Tiling;
        Image.Draw();
        const std::vector<FOrthoVertex> C = Corners();
        ASSERT_EQ(C.size(), 4u) << Case.Offset;
        EXPECT_FLOAT_EQ(C[0].U, Case.LeftU) << Case.Offset;
        EXPECT_FLOAT_EQ(C[1].U, Case.RightU) << Case.Offset;
        // The corners go round from the top left, so corner 3 lies below corner 0 and must share
        // its U.
        EXPECT_FLOAT_EQ(C[3].U, Case.LeftU) << Case.Offset;
    }
}

TEST_F(EngineBindingTest, ImagesStretchUnlessNamedOrTurned)
{
    // Unequal factors tell the axes apart: x 100 to 200 becomes 150 to 300, y 50 to 150 becomes 60
    // to 180. "Selector" has its top moved to 60 but ends at 60 + 100 = 160.
    Canvas->SetStretch(1.5f, 1.2f);
    const struct
    {
        const char* Name;
        FLOAT Rotation;
        FLOAT Left, Top, Right, Bottom; // pixels of the quad's box
    } Cases[] = {
        {"Picture", 0.0f, 150.0f, 60.0f, 300.0f, 180.0f},
        {"Selector", 0.0f, 150.0f, 60.0f, 300.0f, 160.0f}, // keeps its 100 pixels of height
        {"selector", 0.0f, 150.0f, 60.0f, 300.0f, 180.0f}, // names match exactly
    };
    for (const auto& Case : Cases)
    {
        RI.Batches.clear();
        Material.m_strName = Case.Name;
        State().m_fRotation = Case.Rotation;
        Image.Draw();
        const std::vector<FOrthoVertex> C = Corners();
        ASSERT_EQ(C.size(), 4u) << Case.Name;
        EXPECT_FLOAT_EQ(C[0].X, Case.Left) << Case.Name;
        EXPECT_FLOAT_EQ(C[0].Y, Case.Top) << Case.Name;
        EXPECT_FLOAT_EQ(C[2].X, Case.Right) << Case.Name;
        EXPECT_FLOAT_EQ(C[2].Y, Case.Bottom) << Case.Name;
    }
    // Turned, the unstretched rectangle goes to the drawer, whose turn
    // stretches it: its centre is the stretched centre.
    RI.Batches.clear();
    Material.m_strName = "Picture";
    State().m_fRotation = 10.0f;
    Image.Draw();
    const std::vector<FOrthoVertex> C = Corners();
    ASSERT_EQ(C.size(), 4u);
    // The mean of the four corners does not depend on the angle. The rectangle's centre (150, 100)
    // must land at (225, 120).
    EXPECT_NEAR((C[0].X + C[1].X + C[2].X + C[3].X) / 4, 150.0f * 1.5f, 0.1f);
    EXPECT_NEAR((C[0].Y + C[1].Y + C[2].Y + C[3].Y) / 4, 100.0f * 1.2f, 0.1f);
    // Y grows downwards, so a right corner lower than the left one means a clockwise turn.
    EXPECT_GT(C[1].Y, C[0].Y) << "turned clockwise";
}

TEST_F(EngineBindingTest, BlendOperationsColoursAndWhatIsNotDrawn)
{
    // The colour words hold alpha in the top byte and red in the lowest. Entry 0 colours corner 0
    // and entry 2 corner 2, which the checks after the loop rely on.
    State().m_anColors[0] = 0x800000FEu; // red 254, alpha 128
    State().m_anColors[2] = 0x0000FE00u; // green 254
    // Pairs of the material's blend operation and the blending expected in the final blend. Values
    // beyond 5 fall back to 0, as 6 and 255 show.
    const BYTE Modes[][2] = {{0, 0}, {1, 4}, {2, 2}, {3, 0}, {4, 8}, {5, 1}, {6, 0}, {255, 0}};
    for (const auto& Mode : Modes)
    {
        RI.Batches.clear();
        Material.m_nBlendOp = Mode[0];
        Image.Draw();
        ASSERT_EQ(RI.Batches.size(), 1u);
        UFinalBlend* Blend = Cast<UFinalBlend>(RI.Batches[0].Material);
        ASSERT_NE(Blend, nullptr);
        EXPECT_EQ(Blend->FrameBufferBlending, Mode[1]) << (INT)Mode[0];
        EXPECT_EQ(Blend->Material, Texture);
    }
    // Each pass cleared the batches, so these are the corners of the last mode's draw alone.
    const std::vector<FOrthoVertex> C = Corners();
    EXPECT_EQ(C[0].Color.R, 127); // the device's colours are halved
    EXPECT_EQ(C[0].Color.A, 64);
    EXPECT_EQ(C[2].Color.G, 127);
    EXPECT_EQ(C[2].Color.R, 0);

    // A button's material replaces the image's while it is drawn.
    MNU_CMaterialOstral Other;
    Other.SetUTexture(MakeTexture(16, 16));
    RI.Batches.clear();
    MNU_CDisplayStack::m_pMaterial = &Other;
    Image.Draw();
    // The pointer is static and Other is local: left set, later images would be drawn with a
    // material that no longer exists.
    MNU_CDisplayStack::m_pMaterial = nullptr;
    ASSERT_EQ(RI.Batches.size(), 1u);
    EXPECT_EQ(Cast<UFinalBlend>(RI.Batches[0].Material)->Material, Other.m_pTexture);

    // No texture, no material, no viewport: nothing.
    RI.Batches.clear();
    Material.m_pTexture = nullptr;
    Image.Draw();
    Image.m_pMaterial = nullptr;
    Image.Draw();
    // Both links are restored before the viewport goes, so that the last draw has only one reason
    // to stay empty.
    Image.m_pMaterial = &Material;
    Material.m_pTexture = Texture;
    Client->Viewports.Empty();
    Image.Draw();
    EXPECT_TRUE(RI.Batches.empty());
}

TEST_F(EngineBindingTest, PackagesLoadInOrderAndUnload)
{
    Put("Zolva/Data/First.xml", "<?xml version=\"1.0\"?><PACKAGE><NAME>First</NAME><VERSION>4.01</VERSION>"
                                "<MATERIALS/><CHILDREN><PAGE><NAME>P_One</NAME><FRAMERATE>10</FRAMERATE>"
                                "<CURRENTFRAME>0</CURRENTFRAME><CHILDREN/></PAGE></CHILDREN></PACKAGE>");
    // The missing file is asked for first, while the list is still empty, so that a half-made
    // entry would show.
    EXPECT_EQ(Binding->LoadPackage("Zolva\\Data", "Missing.xml"), nullptr);
    EXPECT_TRUE(Binding->m_lstPackages.empty()) << "nothing is kept of a missing file";
    MNU_CPackage* First = Binding->LoadPackage("Zolva\\Data", "First.xml");
    ASSERT_NE(First, nullptr);
    ASSERT_EQ(Binding->m_lstPackages.size(), 1u);
    EXPECT_NE(MNU_CUtil::FindAreaInPackage(First, "P_One"), nullptr);
    MNU_CPackageOstral* Engine = static_cast<MNU_CPackageOstral*>(First);
    ASSERT_NE(Engine->m_pUPackage, nullptr);
    EXPECT_STREQ(Engine->m_pUPackage->GetPathName(), "First.xml") << "made under the file's name, before NAME";
    EXPECT_EQ(Engine->m_pUPackage->PackageFlags, 1u);
    EXPECT_NE(Engine->m_pTextureImporter, nullptr);

    // A package that is not listed is still destroyed.
    MNU_CPackage* Stray = new MNU_CPackageOstral("Stray");
    // The pointer is passed by reference and comes back null, even though the listed package stays
    // untouched.
    Binding->UnloadPackage(Stray);
    EXPECT_EQ(Stray, nullptr);
    EXPECT_EQ(Binding->m_lstPackages.size(), 1u);
    Binding->UnloadPackage(First);
    EXPECT_EQ(First, nullptr);
    EXPECT_TRUE(Binding->m_lstPackages.empty());
    // Packages left in the list go with the binding, before its font server.
    ASSERT_NE(Binding->LoadPackage("Zolva\\Data", "First.xml"), nullptr);
}

TEST_F(EngineBindingTest, ACollectionRemakesTheBlendAndKeepsTexturesInUse)
{
    UKvZolvaInteraction* Menus = MakeObject<UKvZolvaInteraction>();
    Menus->AddToRoot();
    MNU_CPackage* Package = new MNU_CPackageOstral("Kept");
    MNU_CMaterialOstral* InUse = new MNU_CMaterialOstral;
    InUse->SetUTexture(MakeTexture(4, 4));
    Package->m_lstMaterials.push_back(InUse);
    // The null entry stands for a package position that was not filled. The collection has to step
    // over it and still reach the texture behind it.
    g_pMenuPackages = {nullptr, Package};
    UTexture* Unused = MakeTexture(4, 4);
    // Indices are noted beforehand because the pointers may dangle after the collection. A slot
    // that then reads null tells that its object was destroyed.
    const INT KeptIndex = InUse->m_pTexture->GetIndex(), UnusedIndex = Unused->GetIndex();
    // The fixture's material is in no listed package, so its texture needs a root of its own to be
    // there for the second draw.
    Texture->AddToRoot();

    Image.Draw();
    UFinalBlend* First = Cast<UFinalBlend>(RI.Batches[0].Material);
    const INT BlendIndex = First->GetIndex();
    UObject::CollectGarbage(OF_Native);
    EXPECT_EQ(UObject::GObjObjects(BlendIndex), nullptr);
    EXPECT_EQ(UObject::GObjObjects(UnusedIndex), nullptr);
    EXPECT_EQ(UObject::GObjObjects(KeptIndex), InUse->m_pTexture) << "the menus' texture survives";
    RI.Batches.clear();
    Image.Draw();
    ASSERT_EQ(RI.Batches.size(), 1u);
    EXPECT_NE(Cast<UFinalBlend>(RI.Batches[0].Material), nullptr) << "a new blend is made";

    // The global list is emptied before the package is deleted, so it never holds a dead pointer.
    g_pMenuPackages.clear();
    delete Package;
    Texture->RemoveFromRoot();
    Menus->RemoveFromRoot();
}
