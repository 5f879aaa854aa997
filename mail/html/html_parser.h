#pragma once
// THTMLParser: turns the lines of an HTML message part into a flat list of elements, tags
// (upper-case name and key/value parameters) and runs of text (blanks collapsed, character
// references decoded). It builds no tree, checks no nesting and knows no tag; the renderer
// walks the list in order. It accepts any input and reports nothing.
//
// Text is UTF-8; the markup characters it splits on are all ASCII. A numeric reference from
// 0 to 255 stands for the character of that code in the program's code page (windows-1250),
// given as UTF-8; codes 0 to 31 and 160 become a blank. A numeric reference outside 0 to 255
// is left as it stands.
#include <memory>
#include <string>
#include <vector>

namespace zuv {

class THTMLElement {
public:
    virtual ~THTMLElement() = default;
    std::string Source;  // the collected text, as it stood
};

class THTMLParam {
public:
    std::string Source;  // key, "=" and value, quotes included
    std::string Name;    // the key in upper case
    std::string Value;   // after the first "=", one pair of surrounding double quotes removed
    void SetText(const std::string& text);
};

class THTMLTag : public THTMLElement {
public:
    std::string Name;  // Source up to its first blank, upper case ("/B" for a closing tag)
    std::vector<THTMLParam> Params;
    void SetText(const std::string& text);
};

class THTMLText : public THTMLElement {
public:
    std::string Text;  // line feeds as blanks, blanks collapsed, references decoded
    void SetText(const std::string& text);
};

class THTMLParser {
public:
    std::vector<std::string> Lines;
    std::vector<std::unique_ptr<THTMLElement>> Elements;

    // Scans Lines and appends what it finds to Elements.
    void Execute();

private:
    void FlushText();
    void FlushTag();

    std::string textBuffer_, tagBuffer_;
    bool inTag_ = false;
};

// The decoding of character references in a text run (step of THTMLText::SetText).
std::string DecodeCharacterReferences(const std::string& text);

}  // namespace zuv
