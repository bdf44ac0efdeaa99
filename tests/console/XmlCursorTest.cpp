// The XML reader kit's cursor: forward searches among element children,
// entering and leaving elements, child text as it stands, refused documents.
#include <gtest/gtest.h>

#include "console/XmlCursor.h"

TEST(XmlCursor, SearchesRunForwardFromTheCurrentChild)
{
    FXmlCursor x;
    ASSERT_TRUE(x.SetDoc("<?xml version=\"1.0\"?><!-- c --><ROOT><A>1</A><!-- c --><B>2</B><A>3</A>text<C/></ROOT>"));
    EXPECT_FALSE(x.FindChildElem("A")); // before FindElem: the document's children
    ASSERT_TRUE(x.FindElem());
    EXPECT_TRUE(x.FindChildElem("B"));
    EXPECT_EQ(x.GetChildData(), "2");
    EXPECT_FALSE(x.FindChildElem("b")); // exact names; a miss does not move
    EXPECT_EQ(x.GetChildTagName(), "B");
    EXPECT_TRUE(x.FindChildElem("A"));
    EXPECT_EQ(x.GetChildData(), "3");
    EXPECT_TRUE(x.FindChildElem()); // any tag: elements only
    EXPECT_EQ(x.GetChildTagName(), "C");
    EXPECT_FALSE(x.FindChildElem());
}

TEST(XmlCursor, IntoAndOutOf)
{
    FXmlCursor x;
    ASSERT_TRUE(x.SetDoc("<R><P><Q>in</Q></P><S/></R>"));
    x.FindElem();
    EXPECT_EQ(x.GetChildData(), ""); // no current child
    ASSERT_TRUE(x.IntoElem());        // no current child: the first one
    EXPECT_EQ(x.GetChildTagName(), "");
    EXPECT_TRUE(x.FindChildElem("Q"));
    EXPECT_TRUE(x.IntoElem());  // into Q
    EXPECT_FALSE(x.IntoElem()); // Q has no children
    x.OutOfElem();
    EXPECT_EQ(x.GetChildTagName(), "Q");
    x.OutOfElem();
    EXPECT_EQ(x.GetChildTagName(), "P"); // the element left is the current child
    EXPECT_TRUE(x.FindChildElem("S"));
}

TEST(XmlCursor, ChildTextAsItStands)
{
    FXmlCursor x;
    ASSERT_TRUE(x.SetDoc("<R><A> </A><B>  a &amp; b&lt;&#65;  </B><C> <![CDATA[<x>&amp;]]> \n</C><D>\xE9t\xE9</D></R>"));
    x.FindElem();
    const char* expected[][2] = {{"A", " "}, {"B", "  a & b<A  "}, {"C", " <x>&amp; \n"}, {"D", "\xE9t\xE9"}};
    for (const auto& e : expected)
    {
        ASSERT_TRUE(x.FindChildElem(e[0]));
        EXPECT_EQ(x.GetChildData(), e[1]) << e[0];
    }
}

TEST(XmlCursor, RefusedDocuments)
{
    const char* bad[] = {"", "   ", "just text", "<!-- only -->", "<A><B></A>", "<A>", "<A/><B", "<A/>&junk;<", "<A x=1/>"};
    for (const char* text : bad)
    {
        FXmlCursor x;
        EXPECT_FALSE(x.SetDoc(text)) << text;
        EXPECT_FALSE(x.FindElem()) << text;
    }
    FXmlCursor x;
    EXPECT_FALSE(x.SetDoc(nullptr));
}
