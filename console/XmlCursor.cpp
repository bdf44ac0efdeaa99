/*
 * Walks a pugixml tree with two node handles, Elem and Child. SetDoc parses and puts the cursor
 * before the root, FindElem steps onto it, FindChildElem moves along its children, and IntoElem
 * and OutOfElem change level. The handles point into Doc, so SetDoc resets them with it.
 */
#include "console/XmlCursor.h"

#include <cstring>

#include <pugixml.hpp>

struct FXmlCursor::FState
{
    pugi::xml_document Doc;
    pugi::xml_node Elem;  // the current element (the document before FindElem)
    pugi::xml_node Child; // the current child, or none
};

FXmlCursor::FXmlCursor() : State(new FState)
{
    State->Elem = State->Doc;
}

// Defined here because unique_ptr needs the complete FState to delete it.
FXmlCursor::~FXmlCursor() = default;

bool FXmlCursor::SetDoc(const char* text)
{
    State->Doc.reset();
    State->Elem = State->Doc;
    State->Child = pugi::xml_node();
    if (!text || !*text)
        return false;
    // Whitespace-only text is kept, so texts of spaces read as they stand;
    // bytes pass through unconverted.
    const unsigned flags = pugi::parse_default | pugi::parse_ws_pcdata;
    const pugi::xml_parse_result result = State->Doc.load_buffer(text, strlen(text), flags, pugi::encoding_utf8);
    if (result)
        for (pugi::xml_node n = State->Doc.first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_element)
                return true;
    // A failed parse can leave the nodes read before the error; dropping them makes later searches
    // find nothing.
    State->Doc.reset();
    return false;
}

bool FXmlCursor::FindElem()
{
    for (pugi::xml_node n = State->Doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
        {
            State->Elem = n;
            State->Child = pugi::xml_node();
            return true;
        }
    return false;
}

bool FXmlCursor::FindChildElem(const char* name)
{
    // Among children a, b, a, two searches for "a" give the first and third; another fails and
    // stays on the third.
    pugi::xml_node n = State->Child ? State->Child.next_sibling() : State->Elem.first_child();
    for (; n; n = n.next_sibling())
        if (n.type() == pugi::node_element && (!name || strcmp(n.name(), name) == 0))
        {
            State->Child = n;
            return true;
        }
    return false;
}

std::string FXmlCursor::GetChildData() const
{
    std::string out;
    // Only direct text counts: <t>a<b>x</b>c</t> gives "ac".
    for (pugi::xml_node n = State->Child.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            out += n.value();
    return out;
}

std::string FXmlCursor::GetChildTagName() const
{
    return State->Child ? State->Child.name() : "";
}

bool FXmlCursor::IntoElem()
{
    pugi::xml_node into = State->Child;
    if (!into)
        for (pugi::xml_node n = State->Elem.first_child(); n && !into; n = n.next_sibling())
            if (n.type() == pugi::node_element)
                into = n;
    if (!into)
        return false;
    State->Elem = into;
    State->Child = pugi::xml_node();
    return true;
}

bool FXmlCursor::OutOfElem()
{
    // A top-level element's parent is the document, so this can go back to before FindElem; the
    // document itself has no parent.
    pugi::xml_node parent = State->Elem.parent();
    if (!parent)
        return false;
    // Child must take the old element before Elem is overwritten; the next FindChildElem then
    // continues with its siblings.
    State->Child = State->Elem;
    State->Elem = parent;
    return true;
}
