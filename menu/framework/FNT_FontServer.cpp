/*
 * Shares fonts by name, loading one only when no managed font carries the requested name. MakeFont
 * bypasses the list, so its result stays outside the counting. CreateSingleton must run before S()
 * gives a server, and calling it again destroys the old server with its fonts and factory.
 */
#include "menu/framework/FNT_FontServer.h"

#include <cstring>

FNT_CFontServer::~FNT_CFontServer()
{
    for (ManagedFont& m : m_lstManagedFonts)
        delete m.m_pFont;
    delete m_pFactory;
}

void FNT_CFontServer::CreateSingleton(FNT_CFactory* factory)
{
    DeleteSingleton();
    m_pSingleton = new FNT_CFontServer(factory);
}

void FNT_CFontServer::DeleteSingleton()
{
    delete m_pSingleton;
    m_pSingleton = nullptr;
}

FNT_CFont* FNT_CFontServer::MakeFont(FNT_CFont::EType type) const
{
    return m_pFactory ? m_pFactory->MakeFont(type) : nullptr;
}

FNT_CFont* FNT_CFontServer::RequestFont(const char* name, FNT_CFont::EType type)
{
    // The type is not compared; it matters only when a font has to be made.
    for (ManagedFont& m : m_lstManagedFonts)
        if (strcmp(m.m_pFont->m_szName, name) == 0)
        {
            m.m_nRefCount++;
            return m.m_pFont;
        }
    FNT_CFont* font = MakeFont(type);
    if (!font)
        return nullptr;
    if (!font->Load(m_strFontPath.c_str(), name))
    {
        delete font;
        return nullptr;
    }
    m_lstManagedFonts.push_back({font, 1});
    return font;
}

void FNT_CFontServer::ReleaseFont(FNT_CFont* font)
{
    for (size_t i = 0; i < m_lstManagedFonts.size(); i++)
        if (m_lstManagedFonts[i].m_pFont == font)
        {
            ManagedFont& m = m_lstManagedFonts[i];
            if (m.m_nRefCount > 0)
                m.m_nRefCount--;
            if (m.m_nRefCount == 0)
            {
                delete m.m_pFont;
                m_lstManagedFonts.erase(m_lstManagedFonts.begin() + (ptrdiff_t)i);
            }
            // After an erase, m and i no longer belong to this font, so the walk ends here.
            return;
        }
}
