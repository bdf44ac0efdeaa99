// The engine binding of the menu library: the engine object that owns the
// library's singletons and the loaded packages, packages that own an engine
// package, materials that show engine textures, and the factories that make
// them. The library itself uses no engine object.
#pragma once

#include <list>

#include "menu/framework/MNU_Factory.h"
#include "menu/framework/MNU_LoadVisitor.h"
#include "menu/framework/MNU_Material.h"
#include "menu/framework/MNU_Package.h"
#include "menu/framework/MNU_Singleton.h"

class FArchive;
class UGameEngine;
class UPackage;
class UTexture;
class UTextureFactory;

class MNU_CEngineOstral
{
public:
    std::list<MNU_CPackage*> m_lstPackages; // owned, in load order
    UGameEngine* m_pGameEngine = nullptr;

    // Makes the factory, interpolator and font-server singletons.
    MNU_CEngineOstral();
    // Destroys the packages still listed, then the singletons (the packages
    // release their fonts at the font server).
    ~MNU_CEngineOstral();
    MNU_CEngineOstral(const MNU_CEngineOstral&) = delete;
    MNU_CEngineOstral& operator=(const MNU_CEngineOstral&) = delete;

    void SetUGameEngine(UGameEngine* engine) { m_pGameEngine = engine; }
    // Reads directory\file; null (nothing kept) when the file is missing or
    // not well-formed. The packages loaded before it solve its links.
    MNU_CPackage* LoadPackage(const char* directory, const char* file);
    // Drops every list entry of the package, destroys it (listed or not) and
    // nulls the caller's pointer.
    void UnloadPackage(MNU_CPackage*& package);
};

class MNU_CPackageOstral : public MNU_CPackage
{
public:
    UPackage* m_pUPackage = nullptr;
    // Made with the package; the menus make no call on it.
    UTextureFactory* m_pTextureImporter = nullptr;

    explicit MNU_CPackageOstral(const char* name);
    // The engine objects are left to the garbage collector.
    ~MNU_CPackageOstral() override;
    // The engine package of the package's current name, its flag word 1.
    void CreateUPackage();
};

class MNU_CMaterialOstral : public MNU_CMaterial
{
public:
    UTexture* m_pTexture = nullptr; // not owned; kept alive through Serialize

    // The engine texture the FILE value names (see the definition), else the
    // default material's texture. The region is not changed.
    void LoadTexture(MNU_CPackage* package, const char* directory, const char* file) override;
    void ApplyDefaultMaterial(MNU_CMaterial* newDefault, MNU_CMaterial* oldDefault) override;
    MNU_CPoint GetTextureSize() const override;
    // The texture, with the whole texture as region (all 0 without one).
    void SetUTexture(UTexture* texture);
    // Hands the texture to the garbage collector's reference walk.
    void Serialize(FArchive& ar);

    // The engine texture name of a FILE value under directory.
    static std::string TextureName(const char* directory, const char* file);
};

class MNU_CWidgetFactoryOstral : public MNU_CWidgetFactory
{
public:
    MNU_CImage* MakeImage() const override;
    MNU_CMaterial* MakeMaterial() const override { return new MNU_CMaterialOstral; }
};

// Reads a package as the library does, after making its engine package.
class MNU_CLoadVisitorOstral : public MNU_CLoadVisitor
{
public:
    using MNU_CLoadVisitor::MNU_CLoadVisitor;
    void VisitPackage(MNU_CPackage* package) override;
};

class MNU_CVisitorFactoryOstral : public MNU_CVisitorFactory
{
public:
    MNU_CLoadVisitor* MakeLoadVisitor(MNU_CPackage* package, const char* path,
                                      std::list<MNU_CPackage*>& packages) const override
    {
        return new MNU_CLoadVisitorOstral(package, path, packages);
    }
};
