// The font server: makes fonts through its factory, shares loaded fonts by
// name with a reference count, and knows the directory of the font files.
#pragma once

#include <string>
#include <vector>

#include "menu/framework/FNT_Font.h"

class FNT_CFontServer
{
public:
    struct ManagedFont
    {
        FNT_CFont* m_pFont; // owned
        INT m_nRefCount;
    };

    std::vector<ManagedFont> m_lstManagedFonts;
    FNT_CFactory* m_pFactory; // owned
    std::string m_strFontPath;

    static void CreateSingleton(FNT_CFactory* factory);
    // Destroys every managed font whatever its count.
    static void DeleteSingleton();
    static FNT_CFontServer* S() { return m_pSingleton; }

    // A new font the server does not manage (the caller owns it).
    FNT_CFont* MakeFont(FNT_CFont::EType type) const;
    void SetFontPath(const std::string& directory) { m_strFontPath = directory; }
    // The managed font of exactly that name (one more reference), else a new
    // font loaded from the font path; null when it cannot be made or loaded.
    FNT_CFont* RequestFont(const char* name, FNT_CFont::EType type);
    // One reference less; the font is destroyed with its last.
    void ReleaseFont(FNT_CFont* font);

private:
    explicit FNT_CFontServer(FNT_CFactory* factory) : m_pFactory(factory) {}
    ~FNT_CFontServer();
    static inline FNT_CFontServer* m_pSingleton = nullptr;
};
