// Packages, fonts and materials for tests: test factories, a font that
// measures every glyph alike and records what it draws, files written under
// a scratch root that the engine's file manager serves, and the steps the
// engine binding takes to load a package.
#pragma once

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "menu/framework/FNT_FontServer.h"
#include "menu/framework/MNU_Factory.h"
#include "menu/framework/MNU_LoadVisitor.h"
#include "menu/framework/MNU_Material.h"
#include "menu/framework/MNU_Package.h"
#include "tests/fixtures/HostTree.h"

namespace menutest
{
// The scratch root the file manager serves (set by the test environment).
inline fs::path Root;

inline void Put(const std::string& name, const std::string& bytes)
{
    WriteFile(Root / name, bytes);
}

// A material whose texture is 128 x 64 once a file is given.
class TestMaterial : public MNU_CMaterial
{
public:
    std::string File;
    std::vector<std::string> Defaults;
    void LoadTexture(MNU_CPackage*, const char*, const char* file) override { File = file; }
    void ApplyDefaultMaterial(MNU_CMaterial* now, MNU_CMaterial* old) override
    {
        Defaults.push_back((now ? now->m_strName : "-") + "/" + (old ? old->m_strName : "-"));
    }
    MNU_CPoint GetTextureSize() const override { return File.empty() ? MNU_CPoint{} : MNU_CPoint{128, 64}; }
};

// A pixmap font that draws nothing (the library has no renderer).
class TestPixmapFont : public FNT_CPixmapFont
{
public:
    void DrawString(const char*, int, int, float, unsigned int, bool, bool, bool, int) const override {}
};

class TestWidgetFactory : public MNU_CWidgetFactory
{
public:
    MNU_CMaterial* MakeMaterial() const override { return new TestMaterial; }
};

class TestFontFactory : public FNT_CFactory
{
public:
    FNT_CFont* MakeFont(FNT_CFont::EType type) const override
    {
        if (type == FNT_CFont::Pixmap)
            return new TestPixmapFont;
        if (type == FNT_CFont::External)
            return new FNT_CExternalFont;
        return nullptr;
    }
};

// Every printable character advances Width; draws are logged as
// "text@x,y" (with the colour when it is not white).
class RecordingFont : public FNT_CFont
{
public:
    INT Width = 10;
    bool Scalable = true;
    mutable std::vector<std::string> Draws;
    explicit RecordingFont(BYTE size = 10) { m_nSize = size; }
    bool Load(const char*, const char*) override { return true; }
    void DrawString(const char* text, int x, int y, float scale, unsigned int colour, bool, bool, bool, int count) const override
    {
        std::string s = std::string(text, count) + "@" + std::to_string(x) + "," + std::to_string(y);
        if (colour != 0xFFFFFFFFu)
            s += " c" + std::to_string(colour);
        if (scale != 1.0f)
            s += " s" + std::to_string(scale);
        Draws.push_back(s);
    }
    INT GetCharLength(char c) const override { return (signed char)c < 32 ? 0 : Width; }
    INT GetStringLength(const char* text) const override
    {
        INT n = 0;
        for (; (signed char)*text >= 32; text++)
            n += Width;
        return n;
    }
    bool IsScalable() const override { return Scalable; }
    EType GetType() const override { return Pixmap; }
};

// A ".mft" file: the stored name (64 bytes, cut or padded), size, glyph
// advances for ' ' + i, and a texture of w x h coverage bytes (fewer when
// coverage is given shorter).
inline std::string Mft(const std::string& name, BYTE size, const std::vector<SBYTE>& advances, _WORD w, _WORD h,
                       INT coverage = -1)
{
    std::string b(64, '\0');
    memcpy(b.data(), name.data(), name.size() < 64 ? name.size() : 64);
    b += (char)size;
    b += std::string(4, '\0');
    for (INT g = 0; g < 96; g++)
    {
        const char record[6] = {0, 8, 8, 0, 8, (char)(g < (INT)advances.size() ? advances[g] : 0)};
        b.append(record, 6);
        b += std::string(16, '\0');
    }
    b += std::string(8, '\0');
    b += (char)(w & 0xFF);
    b += (char)(w >> 8);
    b += (char)(h & 0xFF);
    b += (char)(h >> 8);
    b += std::string(coverage < 0 ? (size_t)w * h : (size_t)coverage, '\x40');
    return b;
}

// A package text: NAME, VERSION, then the given materials, extra tags
// (dictionaries, fonts) and children, then the tail (LASTACTIVEAREA ...).
inline std::string Package(const std::string& name, const std::string& children, const std::string& materials = "",
                           const std::string& fonts = "", const char* version = "4.01", const std::string& tail = "")
{
    return "<?xml version=\"1.0\"?><PACKAGE><NAME>" + name + "</NAME><VERSION>" + version + "</VERSION><MATERIALS>" +
           materials + "</MATERIALS>" + fonts + "<CHILDREN>" + children + "</CHILDREN>" + tail + "</PACKAGE>";
}

// An area of a type with its elements.
inline std::string Area(const char* type, const std::string& name, const std::string& elements, const char* rate = "10",
                        const std::string& after = "")
{
    return std::string("<") + type + "><NAME>" + name + "</NAME><FRAMERATE>" + rate +
           "</FRAMERATE><CURRENTFRAME>3</CURRENTFRAME><CHILDREN>" + elements + "</CHILDREN>" + after + "</" + type + ">";
}

// The steps of the engine binding's LoadPackage: null when the file cannot
// be read or parsed; else the package, appended to packages.
inline MNU_CPackage* LoadPackage(const char* dir, const char* file, std::list<MNU_CPackage*>& packages)
{
    MNU_CPackage* package = new MNU_CPackage(file);
    MNU_CLoadVisitor* visitor = MNU_CFactory::S()->MakeLoadVisitor(package, dir, packages);
    if (!visitor->Load(file))
    {
        delete visitor;
        delete package;
        return nullptr;
    }
    package->Accept(*visitor);
    packages.push_back(package);
    delete visitor;
    return package;
}
} // namespace menutest
