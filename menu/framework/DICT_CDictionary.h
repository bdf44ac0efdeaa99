// Dictionaries: binary files of named strings for one language, read once
// per name and registered. Nothing looks keys up: the strings are dropped.
#pragma once

#include <vector>

#include "console/BaseTypes.h"

class DICT_CKey
{
public:
    char* m_szKeyName = nullptr;     // owned
    UNICHAR* m_szString = nullptr;   // never set

    DICT_CKey() = default;
    ~DICT_CKey() { delete[] m_szKeyName; }
    DICT_CKey(const DICT_CKey&) = delete;
    DICT_CKey& operator=(const DICT_CKey&) = delete;
    // Keeps a copy.
    void SetKeyName(char* name);
    void SetString(unsigned short*) {}
};

class DICT_CDictionary
{
public:
    char m_szName[32] = {};
    std::vector<DICT_CKey*> m_lstKeys; // owned, in file order

    DICT_CDictionary() = default;
    ~DICT_CDictionary();
    DICT_CDictionary(const DICT_CDictionary&) = delete;
    DICT_CDictionary& operator=(const DICT_CDictionary&) = delete;
    const char* GetDicName() const { return m_szName; }
    // Names the dictionary after the file ("Menu_en.dic" gives "Menu") and
    // reads its keys: 1, or 2 when the file cannot be opened. A negative
    // count or length, or an early end, stops the read with the keys read.
    INT LoadBin(char* path);
};

class DICT_CDictionaryMgr
{
public:
    std::vector<DICT_CDictionary*> m_lstDictionaries; // owned
    // Made by the package loader on first need.
    static inline DICT_CDictionaryMgr* sm_poSingleton = nullptr;

    DICT_CDictionaryMgr() = default;
    ~DICT_CDictionaryMgr();
    DICT_CDictionaryMgr(const DICT_CDictionaryMgr&) = delete;
    DICT_CDictionaryMgr& operator=(const DICT_CDictionaryMgr&) = delete;
    DICT_CDictionary* GetDictionary(const char* name) const;
    bool AddDictionary(DICT_CDictionary* dictionary);
};
