/*
 * Binds the menu library to the engine: MNU_CEngineOstral sets up the singletons and controls the
 * lifetime of the packages. LoadPackage gets a load visitor from the factory, lets it read the
 * file and then sends it through the package, where the engine package is made before the base
 * class takes over. Materials find their textures by a name built from the FILE value. The
 * singletons are global, so only one engine object should exist at a time.
 */
#include "menu/interaction/MNU_EngineOstral.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/FOutputDevice.h"
#include "core/XnArchive.h"
#include "core/XnPackage.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "materials/XnTextureFactory.h"
#include "menu/interaction/FNT_PixmapFontOstral.h"
#include "menu/interaction/MNU_ImageOstral.h"
#include "menu/framework/FNT_FontServer.h"
#include "menu/framework/MNU_Interpolator.h"

/*-----------------------------------------------------------------------------
	The engine object.
-----------------------------------------------------------------------------*/

MNU_CEngineOstral::MNU_CEngineOstral()
{
    MNU_CFactory::CreateSingleton(new MNU_CWidgetFactoryOstral, new MNU_CVisitorFactoryOstral);
    MNU_CSingleton<MNU_CInterpolator>::m_pSingleton = new MNU_CInterpolator;
    FNT_CFontServer::CreateSingleton(new FNT_CFactoryOstral);
}

MNU_CEngineOstral::~MNU_CEngineOstral()
{
    // Packages still listed go first: they release their fonts at the font
    // server, which must still be there.
    for (MNU_CPackage* package : m_lstPackages)
        delete package;
    m_lstPackages.clear();
    FNT_CFontServer::DeleteSingleton();
    delete MNU_CSingleton<MNU_CInterpolator>::m_pSingleton;
    MNU_CSingleton<MNU_CInterpolator>::m_pSingleton = nullptr;
    MNU_CFactory::DeleteSingleton();
}

MNU_CPackage* MNU_CEngineOstral::LoadPackage(const char* directory, const char* file)
{
    MNU_CPackageOstral* package = new MNU_CPackageOstral(file);
    MNU_CLoadVisitor* visitor = MNU_CFactory::S()->MakeLoadVisitor(package, directory, m_lstPackages);
    if (!visitor->Load(file))
    {
        // Neither object has been stored anywhere by this method yet, so a failed load has to
        // destroy both here.
        delete visitor;
        delete package;
        return nullptr;
    }
    package->Accept(*visitor);
    // Added only after the walk, so the list given to the visitor holds just the packages loaded
    // earlier while links are solved.
    m_lstPackages.push_back(package);
    delete visitor;
    return package;
}

void MNU_CEngineOstral::UnloadPackage(MNU_CPackage*& package)
{
    // The argument must not be an entry of m_lstPackages itself: remove frees that entry, while
    // the delete and the null assignment still use the reference.
    m_lstPackages.remove(package);
    delete package;
    package = nullptr;
}

/*-----------------------------------------------------------------------------
	Packages.
-----------------------------------------------------------------------------*/

MNU_CPackageOstral::MNU_CPackageOstral(const char* name) : MNU_CPackage(name)
{
    m_pTextureImporter = ConstructObject<UTextureFactory>(UTextureFactory::StaticClass());
    m_pTextureImporter->StaticConstructor();
}

MNU_CPackageOstral::~MNU_CPackageOstral()
{
    m_pUPackage = nullptr;
    m_pTextureImporter = nullptr;
}

void MNU_CPackageOstral::CreateUPackage()
{
    m_pUPackage = UObject::CreatePackage(nullptr, m_szName);
    m_pUPackage->PackageFlags = 1;
}

// The cast relies on the visitor being used with an MNU_CPackageOstral, the type LoadPackage
// creates.
void MNU_CLoadVisitorOstral::VisitPackage(MNU_CPackage* package)
{
    // Made under the name the package was constructed with, before NAME.
    static_cast<MNU_CPackageOstral*>(package)->CreateUPackage();
    MNU_CLoadVisitor::VisitPackage(package);
}

/*-----------------------------------------------------------------------------
	Materials.
-----------------------------------------------------------------------------*/

std::string MNU_CMaterialOstral::TextureName(const char* directory, const char* file)
{
    // The base name: after the last backslash (the whole value without
    // one), less the four characters of the extension.
    const char* slash = strrchr(file, '\\');
    const char* start = slash ? slash + 1 : file;
    const size_t length = strlen(start);
    const std::string base(start, length >= 4 ? length - 4 : 0);
    // The group is chosen by the absence of a directory name.
    if (!strstr(file, "\\BG\\"))
        return "Zolva.BG." + base;
    if (!strstr(file, "\\gear\\"))
        return "Zolva.gear." + base;
    if (!strstr(file, "\\Maps\\"))
        return "Zolva.Maps." + base;
    return std::string(directory ? directory : "") + (file[0] == '\\' ? "" : "\\") + file + base;
}

void MNU_CMaterialOstral::LoadTexture(MNU_CPackage*, const char* directory, const char* file)
{
    const std::string name = TextureName(directory, file ? file : "");
    m_pTexture = Cast<UTexture>(UObject::StaticLoadObject(UTexture::StaticClass(), nullptr, name.c_str(), nullptr, 2,
                                                          nullptr));
    if (!m_pTexture)
    {
        // The abstract class's defaults are its property block.
        BYTE* defaults = (BYTE*)UMaterial::StaticClass()->GetDefaultObject();
        // The default material is taken only if it is itself a texture; otherwise m_pTexture stays
        // null and the image is not drawn.
        m_pTexture =
            defaults ? Cast<UTexture>(*(UMaterial**)(defaults + STRUCT_OFFSET(UMaterial, DefaultMaterial))) : nullptr;
    }
}

void MNU_CMaterialOstral::SetUTexture(UTexture* texture)
{
    m_pTexture = texture;
    // A 256 by 128 texture gives 0, 256, 0, 128: the horizontal limits first, then the vertical
    // ones.
    if (texture)
        m_xRegion = MNU_CRect{0, (SWORD)texture->MaterialUSize(), 0, (SWORD)texture->MaterialVSize()};
    else
        m_xRegion = MNU_CRect{0, 0, 0, 0};
}

void MNU_CMaterialOstral::ApplyDefaultMaterial(MNU_CMaterial* newDefault, MNU_CMaterial* oldDefault)
{
    MNU_CMaterialOstral* previous = static_cast<MNU_CMaterialOstral*>(oldDefault);
    // A texture shared with the old default counts as borrowed and is dropped, so that the new
    // default can replace it. With old default T1 and new default T2, a material showing T1
    // changes to T2 and one showing T3 keeps it; without a new default the first ends up with no
    // texture. The old default itself is exempt from this test.
    if (previous && previous != this && previous->m_pTexture == m_pTexture)
        m_pTexture = nullptr;
    if (!m_pTexture && newDefault)
        m_pTexture = static_cast<MNU_CMaterialOstral*>(newDefault)->m_pTexture;
}

MNU_CPoint MNU_CMaterialOstral::GetTextureSize() const
{
    if (!m_pTexture)
        return MNU_CPoint{0, 0};
    return MNU_CPoint{(SWORD)m_pTexture->MaterialUSize(), (SWORD)m_pTexture->MaterialVSize()};
}

void MNU_CMaterialOstral::Serialize(FArchive& ar)
{
    // The texture pointer is not written to saved data or read from it here; it is only reported
    // to other walks.
    if (!ar.IsLoading() && !ar.IsSaving() && m_pTexture)
        SerializeRecordRef(ar, m_pTexture);
}

MNU_CImage* MNU_CWidgetFactoryOstral::MakeImage() const
{
    return new MNU_CImageOstral;
}
