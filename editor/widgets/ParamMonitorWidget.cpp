/*
 * Shows the name, label and value text of one effect parameter in a CParameterValueDisplay, styled
 * by Text widgets built from the "parameterinfo" and "valueinfo" children. select() fetches the
 * name and label for an index, and showValue() fetches the value for m_current, so the value
 * always follows the last selected index. The touch, release, show and reset calls only set the
 * flags that the header's query methods read back.
 */
#include "editor/widgets/ParamMonitorWidget.h"

#include "Source/Zentrova.h"
#include "Source/ticpp/ticpp.h"
#include "editor/layout/GuiInfo.h"
#include "editor/widgets/TextWidget.h"
#include "editor/widgets/WidgetFactory.h"

namespace
{
// Ownership passes from the factory's Widget pointer to the TextWidget pointer only after the type
// check succeeds; if the check throws, the unique_ptr still deletes the widget.
std::unique_ptr<TextWidget> textStyleHolder(ticpp::Element* element, const char* child, CFrame* frame,
                                            GuiInfo& guiInfo)
{
    ticpp::Element* style = element->FirstChildElement(child);
    std::unique_ptr<Widget> widget(WidgetFactory::create("Text", style, nullptr, frame, nullptr, guiInfo));
    auto* text = dynamic_cast<TextWidget*>(widget.get());
    if (!text)
        throw ticpp::Exception("A text style must be of type Text");
    widget.release();
    return std::unique_ptr<TextWidget>(text);
}

using ParameterText = void (Zentrova::*)(VstInt32, char*);

std::string parameterText(Zentrova* effect, ParameterText get, std::int64_t index)
{
    // A null effect or an index outside 0..kNumParameters-1 (such as -1 after reset) gives an
    // empty text, and the effect is never called.
    if (!effect || index < 0 || index >= Zentrova::kNumParameters)
        return std::string();
    char text[256] = {};
    (effect->*get)(static_cast<VstInt32>(index), text);
    // Forcing a terminator at the last byte keeps the string bounded even if the getter fills all
    // 256 bytes.
    text[sizeof text - 1] = 0;
    return text;
}
} // namespace

ParamMonitorWidget::ParamMonitorWidget(ticpp::Element* element, CViewContainer* parent, CFrame* frame,
                                       ZentrovaEditor* editor, GuiInfo& guiInfo)
    : Widget(element, parent, frame, editor, guiInfo)
{
    m_parameterInfo = textStyleHolder(element, "parameterinfo", frame, guiInfo);
    m_valueInfo = textStyleHolder(element, "valueinfo", frame, guiInfo);
    m_styles[0] = m_parameterInfo->makeTextStyle();
    m_styles[1] = m_valueInfo->makeTextStyle();
    m_display = new CParameterValueDisplay(getRect(), m_bitmap, m_styles[0], m_styles[1]);
    bindView(m_display);
}

ParamMonitorWidget::~ParamMonitorWidget() = default;

void ParamMonitorWidget::setOpacity(float factor)
{
    if (m_display)
        m_display->setFontColours(blendColour(m_styles[0].backColour, m_styles[0].fontColour, factor),
                                  blendColour(m_styles[1].backColour, m_styles[1].fontColour, factor));
}

void ParamMonitorWidget::select(std::int64_t index)
{
    m_current = index;
    Zentrova* effect = m_guiInfo.effect();
    const std::string name = parameterText(effect, &Zentrova::getParameterDisplayName, index);
    const std::string label = parameterText(effect, &Zentrova::getParameterLabel, index);
    if (m_display)
        m_display->setNameAndLabel(name.c_str(), label.c_str());
}

void ParamMonitorWidget::showValue()
{
    if (m_current < 0 || !m_display)
        return;
    const std::string value = parameterText(m_guiInfo.effect(), &Zentrova::getParameterDisplay, m_current);
    m_display->setValueText(value.c_str());
}

void ParamMonitorWidget::parameterChanged(std::int64_t index)
{
    // With -2 the current selection stays and only its value is refreshed; any other new index is
    // selected first.
    if (index != -2 && index != m_current)
        select(index);
    // What the user changes shows, even where the pointer's own look came
    // too late to show it.
    if (index >= 0)
        m_shown = true;
    showValue();
}

void ParamMonitorWidget::touched()
{
    m_touched = true;
    m_active = true;
}

void ParamMonitorWidget::released()
{
    // The hold runs from the release, not from when the monitor came up.
    m_touched = true;
    m_active = false;
}

void ParamMonitorWidget::reset()
{
    // Leaves m_shown and m_touched as they were; clearShown() instead clears m_shown but keeps
    // m_active.
    m_current = -1;
    m_active = false;
}

void ParamMonitorWidget::showParameter(std::int64_t index, const std::string& text)
{
    if (index != m_current)
        select(index);
    if (m_display)
        m_display->setSampleText(text.c_str());
    m_touched = true;
    m_shown = true;
    showValue();
}

void ParamMonitorWidget::clearShown()
{
    m_current = -1;
    m_shown = false;
}
