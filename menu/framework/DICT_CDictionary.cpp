/*
 * Loads the key names of a binary dictionary file and finds loaded dictionaries by name. LoadBin
 * derives the dictionary's name from the path, then reads counted records into keys. Ownership
 * runs downwards: the manager deletes its dictionaries, and each dictionary deletes its keys.
 */
#include "menu/framework/DICT_CDictionary.h"

#include <cstring>
#include <string>

#include "core/FFileManager.h"
#include "core/FOutputDevice.h"
#include "core/XnArchive.h"
#include "menu/framework/MNU_Geometry.h"

void DICT_CKey::SetKeyName(char* name)
{
    delete[] m_szKeyName;
    // Nulled at once so that a null name leaves the key unnamed rather than pointing at freed
    // memory.
    m_szKeyName = nullptr;
    if (!name)
        return;
    const size_t n = strlen(name);
    m_szKeyName = new char[n + 1];
    memcpy(m_szKeyName, name, n + 1);
}

DICT_CDictionary::~DICT_CDictionary()
{
    for (size_t i = m_lstKeys.size(); i-- > 0;)
        delete m_lstKeys[i];
}

INT DICT_CDictionary::LoadBin(char* path)
{
    // The name: the last path part without its extension and the three
    // characters before it (the "_" and the language).
    const std::string p = path ? path : "";
    const size_t sep = p.find_last_of("/\\");
    std::string name;
    if (sep != std::string::npos)
    {
        name = p.substr(sep + 1);
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.resize(dot);
        // For example, "menu/strings_en.bin" becomes "strings_en", then "strings". A name of three
        // characters or fewer becomes empty, as does a path without a separator.
        name.resize(name.size() > 3 ? name.size() - 3 : 0);
    }
    MNU_CopyName(m_szName, name.c_str());

    FArchive* ar = GFileManager->CreateFileReader(p.c_str(), 0, GNull);
    if (!ar)
        return 2;
    SBYTE count = 0;
    *ar << count;
    // The count is a signed byte, so zero or a negative value reads no keys.
    for (INT k = 0; k < count && !ar->GetError(); k++)
    {
        SBYTE nameLength = 0;
        *ar << nameLength;
        if (nameLength < 0 || ar->GetError())
            break;
        // A signed length is at most 127, which leaves room for the terminator.
        char keyName[128];
        ar->Serialize(keyName, nameLength);
        keyName[nameLength] = 0;
        SBYTE stringLength = 0;
        *ar << stringLength;
        if (stringLength < 0 || ar->GetError())
            break;
        UNICHAR dropped[128];
        // The text is read only to move the archive on to the next record; two bytes are taken per
        // character.
        ar->Serialize(dropped, stringLength * 2);
        if (ar->GetError())
            break;
        // Created only once the whole record has been read, so a failed read adds no partial key
        // and the earlier ones stay.
        DICT_CKey* key = new DICT_CKey;
        key->SetKeyName(keyName);
        m_lstKeys.push_back(key);
    }
    ar->Close();
    delete ar;
    return 1;
}

DICT_CDictionaryMgr::~DICT_CDictionaryMgr()
{
    for (DICT_CDictionary* d : m_lstDictionaries)
        delete d;
}

DICT_CDictionary* DICT_CDictionaryMgr::GetDictionary(const char* name) const
{
    // With duplicate names, the one added first is found.
    for (DICT_CDictionary* d : m_lstDictionaries)
        if (strcmp(d->GetDicName(), name) == 0)
            return d;
    return nullptr;
}

bool DICT_CDictionaryMgr::AddDictionary(DICT_CDictionary* dictionary)
{
    // From here the manager owns the pointer, so the caller must not delete it or add it twice.
    m_lstDictionaries.push_back(dictionary);
    return true;
}
