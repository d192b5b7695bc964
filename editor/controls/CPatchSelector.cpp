/*
 * Holds an option menu of the current bank's patch names and a text label in the same rectangle,
 * with only one of them a child at a time. showText and showMenu swap them, and the selector keeps
 * its own reference on both. rebuild refills the menu from m_effect and appends one extra last
 * entry when the playing program has no bank entry. selectCurrent keeps the tick in step and
 * rebuilds only when the need for that entry changes. A menu choice returns through valueChanged,
 * which selects the program on m_effect.
 */
#include "editor/controls/CPatchSelector.h"

#include "Source/Zentrova.h"
#include "toolkit/CMenuItem.h"
#include "toolkit/COptionMenu.h"
#include "toolkit/CTextLabel.h"
#include "toolkit/SharedPointer.h"

#include <cstring>

CPatchSelector::CPatchSelector(const CRect& size, CFrame* frame, CControlListener*, std::int64_t tag,
                               CBitmap* background, Zentrova* effect)
    : CViewContainer(size, frame, background), m_effect(effect)
{
    CViewContainer::setTransparency(true);
    const CRect inside(0, 0, size.width(), size.height());
    // The selector is the menu's listener, so choices arrive in valueChanged.
    m_menu = new COptionMenu(inside, this, tag, nullptr, nullptr, kCheckStyle);
    m_menu->setTransparency(true);
    m_label = new CTextLabel(inside);
    m_label->setTransparency(true);
    // Both stay held here; the one shown is the container's child too.
    m_menu->retain();
    addView(m_menu);
}

CPatchSelector::~CPatchSelector()
{
    // Each forget drops the selector's own reference. The shown view also has the container's.
    m_menu->forget();
    m_label->forget();
}

void CPatchSelector::rebuild()
{
    m_menu->removeAllEntry();
    // A null patch still gets an empty entry, so entry i stays program i.
    if (m_effect)
        for (const PatchInfoPointer& patch : m_effect->getCurrentBankPatches())
            m_menu->addEntry(new CMenuItem(patch ? patch->name.c_str() : ""));
    // This counts only the bank's entries, taken before any extra one is appended.
    m_bankEntries = m_menu->getNbEntries();
    // The patch that plays is named in an entry of its own after the bank's
    // when no entry gives it: in an empty bank (which opens no menu), for a
    // patch that no program gives and for an empty slot past the bank's end.
    const int program = m_effect ? m_effect->getCurrentProgramIndex() : 0;
    // For example, with 8 bank entries and program 10, entry 8 is appended. showProgram then names
    // it and ticks it.
    m_standIn = needsStandIn(program);
    if (m_standIn)
        m_menu->addEntry(new CMenuItem(""));
    showProgram(program);
    m_menu->setDirty(true);
}

void CPatchSelector::selectCurrent()
{
    if (!m_effect)
        return;
    const int program = m_effect->getCurrentProgramIndex();
    // The menu is rebuilt only when the need for the extra entry changes, such as moving from
    // program 3 to program 12 in an 8-entry bank. Otherwise only the tick moves.
    if (needsStandIn(program) != m_standIn)
        rebuild();
    else
        showProgram(program);
}

bool CPatchSelector::needsStandIn(int program) const
{
    return m_bankEntries == 0 || program < 0 || program >= m_bankEntries;
}

void CPatchSelector::showProgram(int program)
{
    if (m_standIn)
    {
        const std::int64_t last = m_menu->getNbEntries() - 1;
        renameEntry(last);
        m_menu->setValue(static_cast<float>(last));
        return;
    }
    // The value, not only the index: the pop-up ticks the value's entry.
    if (program >= 0 && program < m_bankEntries)
        m_menu->setValue(static_cast<float>(program));
}

void CPatchSelector::renameEntry(std::int64_t program)
{
    if (!m_effect)
        return;
    // When the extra entry is present, any program outside the bank names that last entry.
    if (m_standIn && (program < 0 || program >= m_bankEntries))
        program = m_menu->getNbEntries() - 1;
    CMenuItem* entry = m_menu->getEntry(program);
    if (program < 0 || !entry)
        return;
    char name[CParamDisplay::kTextBufferSize] = {};
    // An index past the bank takes the current program's name. The current program at or above
    // kEditBufferProgram is read at kEditBufferProgram, and any other index is read by its own
    // number.
    if (program >= m_bankEntries)
        m_effect->getProgramName(name);
    else if (program >= Zentrova::kEditBufferProgram && program == m_effect->getCurrentProgramIndex())
        m_effect->getProgramNameIndexed(0, Zentrova::kEditBufferProgram, name);
    else
        m_effect->getProgramNameIndexed(0, static_cast<VstInt32>(program), name);
    // The buffer is terminated even if the name filled it.
    name[sizeof name - 1] = 0;
    entry->setTitle(name);
    m_menu->setDirty(true);
}

void CPatchSelector::showText(const char* text)
{
    m_label->setText(text);
    // The swap happens only while the menu is shown, so repeated messages just change the text.
    // removeView with true drops the container's reference on the menu. retain gives the label one
    // for the container, which leaves the selector's own reference untouched.
    if (isChild(m_menu))
    {
        removeView(m_menu, true);
        m_label->retain();
        addView(m_label);
    }
    m_label->setDirty(true);
    setDirty(true);
}

void CPatchSelector::showMenu()
{
    if (isChild(m_label))
    {
        removeView(m_label, true);
        m_menu->retain();
        addView(m_menu);
    }
    m_menu->setDirty(true);
    setDirty(true);
}

bool CPatchSelector::isShowingText() const
{
    return isChild(m_label);
}

void CPatchSelector::setFont(CFontDesc* font)
{
    m_menu->setFont(font);
    m_label->setFont(font);
}

void CPatchSelector::setFontColor(const CColor& colour)
{
    m_menu->setFontColor(colour);
    m_label->setFontColor(colour);
    m_menu->setDirty(true);
    m_label->setDirty(true);
}

void CPatchSelector::setBackColor(const CColor& colour)
{
    m_menu->setBackColor(colour);
    m_label->setBackColor(colour);
}

void CPatchSelector::setTransparency(bool state)
{
    m_menu->setTransparency(state);
    m_label->setTransparency(state);
}

const CColor& CPatchSelector::getFontColor() const
{
    return m_menu->getFontColor();
}

CMouseEventResult CPatchSelector::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kButtonLeft))
        return kMouseResultHandled;
    // Nothing opens while the label is shown, or when the bank is empty and the menu holds only
    // the extra entry.
    if (!isChild(m_menu) || (m_standIn && m_bankEntries == 0))
        return kMouseResultHandled;
    // This holds a reference on the selector for the length of the nested menu call. m_busy
    // reports that call to isBusy.
    SharedPointer<CPatchSelector> self(this);
    m_busy = true;
    selectCurrent();
    // The menu fills the selector from its origin, so the point is made local to it.
    CPoint local(where.h - m_size.left, where.v - m_size.top);
    m_menu->onMouseDown(local, buttons);
    m_busy = false;
    return kMouseResultHandledNoTracking;
}

void CPatchSelector::valueChanged(CControl* control)
{
    if (control != m_menu || !m_effect)
        return;
    const auto program = static_cast<std::int64_t>(m_menu->getValue());
    // The stand-in entry is no program: choosing it changes nothing.
    const std::int64_t entries = m_menu->getNbEntries() - (m_standIn ? 1 : 0);
    // For example, 8 bank entries plus the extra one give 9 entries, but entries is 8, so choosing
    // entry 8 is ignored.
    if (program >= 0 && program < entries)
        m_effect->selectProgram(static_cast<int>(program), true, true);
}

bool CPatchSelector::isTypeOf(const char* className) const
{
    return std::strcmp(className, "CPatchSelector") == 0 || CViewContainer::isTypeOf(className);
}
