// The XML reader kit: a parsed document and a cursor made of a current
// element and a current child. Searches run forward from the current child
// and see element children only; names compare exactly.
#pragma once

#include <memory>
#include <string>

class FXmlCursor
{
public:
    FXmlCursor();
    ~FXmlCursor();
    FXmlCursor(const FXmlCursor&) = delete;
    FXmlCursor& operator=(const FXmlCursor&) = delete;

    // Parses the text (8-bit, kept byte for byte). False for an empty text,
    // one without an element, or one that is not well-formed (a broken tail
    // after the first element included). The cursor then stands before the
    // first top-level element.
    bool SetDoc(const char* text);
    // Makes the first top-level element the current element.
    bool FindElem();
    // The next element child after the current child (from the first when
    // there is none) with that tag, or of any tag with null; on success it
    // becomes the current child, else nothing moves.
    bool FindChildElem(const char* name = nullptr);
    // The current child's text and CDATA pieces joined, entities decoded,
    // nothing trimmed; empty without a current child.
    std::string GetChildData() const;
    // The current child's tag; empty without one.
    std::string GetChildTagName() const;
    // The current child (or, without one, the first child) becomes the
    // current element, with no current child. False when there is none.
    bool IntoElem();
    // The parent becomes the current element again, with the element just
    // left as its current child.
    bool OutOfElem();

private:
    struct FState;
    std::unique_ptr<FState> State;
};
