#pragma once
// How deep the XML parser would nest elements reading a document, found without parsing it. The
// parser (TinyXML) recurses once per open element, so a document nested some tens of thousands
// deep overflows the stack; the texts refuse such a document before they parse it.

#include <cstddef>

// The deepest element nesting TinyXML reaches reading `size` bytes as a document in its legacy
// encoding, never less. One pass without recursion reads tags, attribute values, entities,
// comments, CDATA sections, declarations and unknown tags as the parser reads them and stops
// where the parser stops (a zero byte, text at the top level, a tag it cannot read); past that
// point the parser builds nothing. Counting ends once the nesting passes `limit`, which then
// gives limit + 1.
size_t XmlNestingDepth(const char* data, size_t size, size_t limit);
