#include "platform/base/collate.h"

#include <unicode/ucol.h>

#include <memory>

#include "platform/base/format.h"

namespace zuv {

namespace {

struct CollatorClose {
    void operator()(UCollator* c) const { ucol_close(c); }
};

// The Czech collator, made once; strength "secondary" tells accents apart and ignores case.
// None when the collation data cannot be loaded.
UCollator* CzechCollator() {
    static const std::unique_ptr<UCollator, CollatorClose> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCollator, CollatorClose> c(ucol_open("cs_CZ", &status));
        if (U_FAILURE(status)) return std::unique_ptr<UCollator, CollatorClose>();
        ucol_setStrength(c.get(), UCOL_SECONDARY);
        return c;
    }();
    return collator.get();
}

}  // namespace

int AnsiCompareText(const std::string& a, const std::string& b) {
    if (UCollator* collator = CzechCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                    static_cast<int32_t>(b.size()), &status);
        if (U_SUCCESS(status)) return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    }
    // Without the collation data (or for a text that is no UTF-8): code point order, ignoring case.
    const std::string la = AnsiLowerCase(a), lb = AnsiLowerCase(b);
    return la < lb ? -1 : la > lb ? 1 : 0;
}

}  // namespace zuv
