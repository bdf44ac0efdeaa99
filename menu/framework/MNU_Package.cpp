/*
 * Releases what the loader put into a package and answers lookups by name, where a substituted
 * font takes precedence over one requested from the font server.
 */
#include "menu/framework/MNU_Package.h"

#include <cstring>

#include "menu/framework/FNT_FontServer.h"
#include "menu/framework/MNU_Material.h"

MNU_CPackage::~MNU_CPackage()
{
    // Areas go before the materials, because their images hold pointers to them.
    for (MNU_CArea* area : m_lstAreas)
        delete area;
    for (MNU_CMaterial* material : m_lstMaterials)
        delete material;
    // After the font server is gone its fonts are too.
    if (FNT_CFontServer* server = FNT_CFontServer::S())
        for (FNT_CFont* font : m_lstFonts)
            server->ReleaseFont(font);
    for (auto& subst : m_mapFontSubst)
        delete subst.second;
}

void MNU_CPackage::SetDefaultMaterial(MNU_CMaterial* material)
{
    // Each material gets both the new and the old default, so m_pDefaultMaterial may change only
    // after the loop.
    for (MNU_CMaterial* m : m_lstMaterials)
        m->ApplyDefaultMaterial(material, m_pDefaultMaterial);
    m_pDefaultMaterial = material;
}

FNT_CFont* MNU_CPackage::GetFontSubst(const char* name) const
{
    auto it = m_mapFontSubst.find(name);
    return it != m_mapFontSubst.end() ? it->second : nullptr;
}

bool MNU_CPackage::AddFontSubst(const char* name, FNT_CFont* font)
{
    return m_mapFontSubst.emplace(name, font).second;
}

FNT_CFont* MNU_CPackage::GetFont(const char* name) const
{
    if (FNT_CFont* subst = GetFontSubst(name))
        return subst;
    // The match is case-sensitive.
    for (FNT_CFont* font : m_lstFonts)
        if (strcmp(font->m_szName, name) == 0)
            return font;
    return nullptr;
}
