#pragma once

#include <string>
#include <vector>

#include "toolkit/BaseTypes.h"

class CDrawContext;
class CFontDesc;

// Text laid out in a width before it is drawn: broken into lines at blanks,
// or cut short with an ellipsis, as one font measures it.
class TextMeasure
{
public:
    explicit TextMeasure(CFontDesc* font);
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    CCoord width(const std::string& text) const;
    // Lines no wider than width where the words allow; a word wider than a
    // line stands alone on its own.
    std::vector<std::string> wrap(const std::string& text, CCoord width) const;
    // The text, or as many of its words as fit followed by an ellipsis.
    std::string fit(const std::string& text, CCoord width) const;

private:
    CDrawContext* m_context = nullptr;
};
