#include "monitor/tarif/input_mask.h"

#include <cstring>

#include "platform/base/format.h"

namespace zuv {

std::string QtInputMask(const std::string& mask) {
    // Fields: the mask, whether literals are kept in the text (Qt always keeps them), and
    // the character shown in empty places.
    std::string body = mask;
    std::string blank = "_";
    if (const size_t last = mask.rfind(';'); last != std::string::npos && last > 0 && mask[last - 1] != '\\') {
        const size_t first = mask.find(';');
        if (first != last && last + 1 < mask.size()) blank = mask.substr(last + 1, 1);
        else if (first == last && last + 1 < mask.size() && mask[last + 1] != '0' && mask[last + 1] != '1')
            blank = mask.substr(last + 1, 1);
        body = mask.substr(0, first);
    }
    static const char kQtMeta[] = "AaNnXx90Dd#HhBb><!{}[]\\";
    auto literal = [&](char c) {
        std::string s;
        if (std::strchr(kQtMeta, c)) s += '\\';
        s += c;
        return s;
    };
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        switch (c) {
            case '0': out += '9'; break;  // required digit
            case '9': out += '0'; break;  // optional digit
            case '#': out += '#'; break;  // optional digit or sign
            case 'L': out += 'A'; break;  // required letter
            case 'l': out += 'a'; break;
            case 'A': out += 'N'; break;  // required letter or digit
            case 'a': out += 'n'; break;
            case 'C': out += 'X'; break;  // required character
            case 'c': out += 'x'; break;
            case '>': out += '>'; break;
            case '<':
                if (i + 1 < body.size() && body[i + 1] == '>') {
                    out += '!';
                    ++i;
                } else {
                    out += '<';
                }
                break;
            case '!': break;  // where blanks of optional places stand: Qt leaves them out of the text
            case ':': out += literal(FormatSettings().TimeSeparator); break;
            case '/': out += literal(FormatSettings().DateSeparator); break;
            case '\\':
                if (i + 1 < body.size()) out += literal(body[++i]);
                break;
            default: out += literal(c); break;
        }
    }
    return out + ";" + blank;
}

}  // namespace zuv
