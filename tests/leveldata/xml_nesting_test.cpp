// The nesting scan against TinyXML itself: for every document the scan's depth is the depth of
// the elements the parser builds (it links every element it starts, also when it stops on an
// error), and never less, whatever hides an end tag from the parser or shows it a false one.
#include "leveldata/xml_nesting.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <utility>
#include <vector>

#include "fixtures/xml_texts.h"

namespace {

// The element depth of what TinyXML parsed from the bytes, counted without recursion.
size_t ParsedDepth(const std::string& bytes) {
    TiXmlDocument document;
    document.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    return xmlfix::ElementDepth(document);
}

std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

constexpr size_t kNoLimit = static_cast<size_t>(1) << 40;

TEST(XmlNesting, TheScanFindsTheDepthTheParserReaches) {
    constexpr size_t k = 50;
    struct Case {
        const char* what;
        std::string bytes;
        size_t scan;
        size_t parsed;
    };
    const Case cases[] = {
        {"elements, text and an empty element", "<a>x<b/><c><d>y</d></c></a>", 3, 3},
        {"Windows-1251 names", "<\xC0\xC1><\xC2 \xC3=\"1\"/></\xC0\xC1>", 2, 2},
        {"declaration and comment at the top",
         xmlfix::Document(xmlfix::Comment("<a><a>") + xmlfix::Element("r", xmlfix::Element("s"))), 2, 2},
        {"end tags in quoted values", Repeat("<a x=\"</a>'\" y='</a>'>", k), k, k},
        {"end tags in comments", Repeat("<a><!--</a>-->", k), k, k},
        {"a comment is not closed by its own '>'", "<a><!--></a>--><b/></a>", 2, 2},
        {"end tags in CDATA", Repeat("<a><![CDATA[</a>]]>", k), k, k},
        {"end tags inside a hexadecimal entity in text", Repeat("<a>&#x</a>x41;", k), k, k},
        {"end tags inside a decimal entity in text", Repeat("<a>&#</a>#65;", k), k, k},
        {"an entity runs a quoted value past its quote", Repeat("<a v=\"&#x\"></a>x1;\">", k), k, k},
        {"a quoted version of a declaration holds '>'", Repeat("<a><?xml version=\"></a>\"?>", k), k, k},
        {"so does an upper-case one", Repeat("<a><?XML encoding='></a>'?>", k), k, k},
        {"another declaration attribute ends at '>'", Repeat("<a><?xml other=\"></a>", k), 1, 1},
        {"an unknown tag ends at its first '>'", Repeat("<a><!DOCTYPE x \"></a>", k), 1, 1},
        {"'/>' in text closes nothing", Repeat("<a>/>", k), k, k},
        {"empty elements with attributes", "<r>" + Repeat("<a b='1' c=d/>", k) + "</r>", 2, 2},
        {"an unquoted value with a quote stops the parser", "<r><a b=c\"d><e><e><e>", 2, 2},
        {"text at the top level ends the document", "<a/>x<b><b>", 1, 1},
        {"a zero byte ends the document", std::string("<a>\0<b><b><b>", 13), 1, 1},
        // The parser stops on the wrong end tag; the scan goes on and counts more, never less.
        {"a wrong end tag", "<a><b></a><c><c><c>", 4, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlNestingDepth(c.bytes.data(), c.bytes.size(), kNoLimit), c.scan) << c.what;
        EXPECT_EQ(ParsedDepth(c.bytes), c.parsed) << c.what;
    }
}

TEST(XmlNesting, CountingEndsPastTheLimit) {
    const std::string atLimit = xmlfix::Nested("a", 1000);
    const std::string deep = xmlfix::Nested("a", 100000, "", false);
    EXPECT_EQ(XmlNestingDepth(atLimit.data(), atLimit.size(), 1000), 1000u);
    EXPECT_EQ(XmlNestingDepth(deep.data(), deep.size(), 1000), 1001u);
    EXPECT_EQ(XmlNestingDepth(deep.data(), deep.size(), kNoLimit), 100000u);
    EXPECT_EQ(XmlNestingDepth(nullptr, 0, 1000), 0u);
}

}  // namespace
