#include "engine/windowvisibility.h"

bool WindowVisibility::pass(bool shown)
{
    if (!m_visible && shown) {
        if (m_counter < 0)
            m_counter = 0;
        if (m_counter <= 7) {
            ++m_counter;
            return false;
        }
        m_visible = true;
        return true;
    }
    if (m_visible && !shown) {
        m_counter = -60;
        m_visible = false;
        return false;
    }
    if (!m_visible && !shown && m_counter < 0) {
        ++m_counter;
        return false;
    }
    m_counter = 0;
    m_visible = shown;
    return true;
}
