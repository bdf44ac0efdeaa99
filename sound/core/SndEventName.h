// Event names: for every loaded map, its part of the project's event-name
// table file ("<project>.ET1") goes into one search tree keyed by the CRC-32
// of the event name, so that a name can be turned into an editor id. Names
// themselves are never kept, only their CRC.
#pragma once

#include "sound/core/SndMalloc.h"
#include "sound/core/SndTypes.h"

class CRC32
{
public:
    // The standard CRC-32 (zlib's) of the text up to its terminator.
    static DWORD CalcCRC32(const char* szText);
    static void InitializeTable();
    static DWORD ReverseBit(DWORD ulValue, INT lBits);

private:
    static DWORD s_aulTable[256];
    static bool s_bTableReady;
};

class CEventIdDecriptor
{
public:
    CEventIdDecriptor() = default;
    CEventIdDecriptor(DWORD Id, DWORD Crc) : m_ulEventId(Id), m_ulEventCRC(Crc) {}
    virtual ~CEventIdDecriptor() = default;
    bool operator<(const CEventIdDecriptor& Other) const { return m_ulEventCRC < Other.m_ulEventCRC; }
    bool operator==(const CEventIdDecriptor& Other) const { return m_ulEventCRC == Other.m_ulEventCRC; }

    DWORD m_ulEventId = 0xFFFFFFFFu;
    DWORD m_ulEventCRC = 0xFFFFFFFFu;
};

template <class T> struct BinaryNode
{
    T element;
    BinaryNode* left;
    BinaryNode* right;
    INT level;
};

// Andersson's balanced tree; nodes from the sound heap. A key present
// already is not inserted again (the first stays).
template <class T> class AATree
{
public:
    AATree()
    {
        nullNode = NewNode(T(), nullptr, nullptr, 0);
        if (nullNode)
            nullNode->left = nullNode->right = nullNode;
        root = lastFound = nullNode;
    }
    ~AATree()
    {
        MakeEmpty();
        FreeNode(nullNode);
    }
    AATree(const AATree&) = delete;
    AATree& operator=(const AATree&) = delete;

    bool IsValid() const { return nullNode != nullptr; }
    bool IsEmpty() const { return root == nullNode; }
    // False when the node could not be had.
    bool Insert(const T& x) { return Insert(x, root); }
    // True when x's key was there and is gone.
    bool Remove(const T& x)
    {
        deletedNode = nullNode;
        lastNode = nullNode;
        bool Found = false;
        Remove(x, root, Found);
        return Found;
    }
    const T& Find(const T& x)
    {
        nullNode->element = x;
        BinaryNode<T>* t = root;
        while (!(t->element == x))
            t = x < t->element ? t->left : t->right;
        lastFound = t;
        return t->element;
    }
    bool WasFound() const { return lastFound != nullNode; }
    void MakeEmpty()
    {
        if (!nullNode)
            return;
        MakeEmpty(root);
        root = lastFound = nullNode;
    }

private:
    static BinaryNode<T>* NewNode(const T& x, BinaryNode<T>* l, BinaryNode<T>* r, INT level)
    {
        void* Block = SND_fn_pvMallocSnd(sizeof(BinaryNode<T>));
        return Block ? new (Block) BinaryNode<T>{x, l, r, level} : nullptr;
    }
    static void FreeNode(BinaryNode<T>* t)
    {
        if (!t)
            return;
        t->~BinaryNode<T>();
        SND_fn_vFreeSnd(t);
    }
    bool Insert(const T& x, BinaryNode<T>*& t)
    {
        if (t == nullNode)
        {
            BinaryNode<T>* n = NewNode(x, nullNode, nullNode, 1);
            if (!n)
                return false;
            t = n;
            return true;
        }
        bool Ok;
        if (x < t->element)
            Ok = Insert(x, t->left);
        else if (t->element < x)
            Ok = Insert(x, t->right);
        else
            return true;
        Skew(t);
        Split(t);
        return Ok;
    }
    void Remove(const T& x, BinaryNode<T>*& t, bool& Found)
    {
        if (t == nullNode)
            return;
        lastNode = t;
        if (x < t->element)
            Remove(x, t->left, Found);
        else
        {
            deletedNode = t;
            Remove(x, t->right, Found);
        }
        if (t == lastNode)
        {
            if (deletedNode == nullNode || !(deletedNode->element == x))
                return;
            deletedNode->element = t->element;
            deletedNode = nullNode;
            BinaryNode<T>* Gone = t;
            t = t->right;
            FreeNode(Gone);
            lastNode = nullNode;
            Found = true;
        }
        else if (t->left->level < t->level - 1 || t->right->level < t->level - 1)
        {
            if (t->right->level > --t->level)
                t->right->level = t->level;
            Skew(t);
            Skew(t->right);
            Skew(t->right->right);
            Split(t);
            Split(t->right);
        }
    }
    // The sentinel is never rotated: its level stays 0.
    void Skew(BinaryNode<T>*& t)
    {
        if (t != nullNode && t->left->level == t->level)
        {
            BinaryNode<T>* k = t->left;
            t->left = k->right;
            k->right = t;
            t = k;
        }
    }
    void Split(BinaryNode<T>*& t)
    {
        if (t != nullNode && t->right != nullNode && t->right->right->level == t->level)
        {
            BinaryNode<T>* k = t->right;
            t->right = k->left;
            k->left = t;
            t = k;
            t->level++;
        }
    }
    void MakeEmpty(BinaryNode<T>* t)
    {
        if (t == nullNode)
            return;
        MakeEmpty(t->left);
        MakeEmpty(t->right);
        FreeNode(t);
    }

    BinaryNode<T>* root = nullptr;
    BinaryNode<T>* nullNode = nullptr;
    BinaryNode<T>* lastFound = nullptr;
    BinaryNode<T>* deletedNode = nullptr;
    BinaryNode<T>* lastNode = nullptr;
};

class CEventNameConverter
{
public:
    static void* operator new(size_t Size) { return SND_fn_pvMallocSnd((unsigned int)Size); }
    static void operator delete(void* Block) { SND_fn_vFreeSnd(Block); }

    UBOOL bLoadEventsForSpecificMap(const char* szMapName, const char* szFileName);
    UBOOL bUnloadEventsForSpecificMap(const char* szMapName, const char* szFileName);
    UBOOL bUnloadAllEvents();
    // -1 when the name is not in the loaded tables.
    DWORD ulGetEditorIdFromSoundEventName(const char* szName);
    bool IsEmpty() const { return m_Tree.IsEmpty(); }
    bool IsValid() const { return m_Tree.IsValid(); }

private:
    // The map's event list (N records of CRC, editor id), from the sound
    // heap; null when the file has no such map or does not hold its list.
    BYTE* bGetEventListAndNbOfEvent(INT hFile, const char* szMapName, DWORD* pulNbEvents);

    AATree<CEventIdDecriptor> m_Tree;
};

extern CEventNameConverter* g_pEventNameConverter;

// The map layer's calls: nothing to do (and success) when the project does
// not use event names.
UBOOL fn_bLoadEventNameTableForSpecificMap(const char* szMapName);
UBOOL fn_bUnloadEventNameTableForSpecificMap(const char* szMapName);
// Destroys the converter (the map layer's shut-down).
void fn_vDestroyEventNameConverter();
